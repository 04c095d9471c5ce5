// The property template file reader and the string splitter.
#pragma once

#include "container/flumo_export.h"
#include "items/flumo_prop_template.h"

#include <string>
#include <vector>

class FLUMO_API flumo_helper_functions {
  public:
    // Reads a tab-separated template file. A missing path is refused with
    // std::invalid_argument; a path that cannot be read gives no entries.
    static flumo_prop_template_map load_template(const std::string& path);
    // The pieces between delimiters: no piece for the empty text and no empty
    // last piece after a closing delimiter.
    static std::vector<std::string> split(const std::string& text, char delimiter);
};

// Turns the rows of a table entry into columns: as many columns as the first
// row has cells, one cell per row, empty where a row is short. Cells beyond
// the first row's count have no column and are dropped.
std::vector<std::vector<std::string>>
transpose_rows(const std::vector<std::vector<std::string>>& rows);
