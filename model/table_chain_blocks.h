// The value elements of the three table groups, read a block of cells at a
// time while the value pass reads the tables of every item.
#pragma once

#include <array>
#include <map>
#include <string>

#include "model/element_blocks.h"
#include "model/tabcol_meta_record.h"

struct table_chain_blocks {
    table_chain_blocks(vexis_file& file, int tables, int numcolumns, int charcolumns)
        : tables(file, case_layout::groups::tables, case_layout::elements::table_values, tables),
          numcolumns(file, case_layout::groups::numcolumns, case_layout::elements::column_numval,
                     numcolumns),
          charcolumns(file, case_layout::groups::charcolumns, case_layout::elements::column_charval,
                      charcolumns) {}

    element_blocks<float> tables;
    element_blocks<float> numcolumns;
    element_blocks<std::string> charcolumns;

    // The table index entries of the two chain cells found last, the latest
    // first. An item's table columns mostly share a chain or follow the
    // chains of the item before in key order, one run of keys per group:
    // each is tried, and the entry after it, before a search of the index.
    using index_entry = std::map<std::string, tabcol_meta_record>::const_iterator;
    std::array<index_entry, 2> found_last{};
    std::size_t found_count = 0;
};
