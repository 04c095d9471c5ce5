/*
 * Copies between tables by column description, so the position of a column in either table does
 * not matter.
 */
#include "saving/table_column_copy.h"

#include <algorithm>
#include <string>
#include <vector>

void copy_matching_columns(flumo_table& target, const flumo_table& source) {
    const std::vector<std::string> target_columns = target.get_descriptions();
    for (const std::string& column : source.get_descriptions()) {
        if (std::find(target_columns.begin(), target_columns.end(), column) ==
            target_columns.end()) {
            continue;
        }
        // The source's column type picks the pair of getter and setter; the target's is not asked.
        if (source.is_string_column(column)) {
            target.set_string_column(column, source.get_string_column(column));
        } else {
            target.set_float_column(column, source.get_float_column(column));
        }
    }
}
