// The value elements of the three table groups, read a block of cells at a
// time while the value pass reads the tables of every item.
#pragma once

#include <string>

#include "model/element_blocks.h"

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
};
