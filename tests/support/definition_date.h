// The date of the definitions a case file was made for, read and written
// straight in the file (the upgrade compares it with the template's).
#pragma once

#include <string>
#include <vector>

#include "container/vexis_file.h"
#include "model/case_file_layout.h"

inline std::string definition_date(const std::string& path) {
    namespace layout = case_layout;
    vexis_file file(path);
    file.open('r');
    std::vector<std::string> texts(1);
    file.get_string_element(std::string(layout::groups::flumo.name),
                            std::string(layout::elements::date_time_hyf.name), 1, 1, 1,
                            layout::elements::date_time_hyf.width, texts);
    file.close();
    return texts.at(0);
}

inline void write_definition_date(const std::string& path, const std::string& date) {
    namespace layout = case_layout;
    vexis_file file(path);
    file.open('u');
    file.write_string_elements(std::string(layout::groups::flumo.name),
                               std::string(layout::elements::date_time_hyf.name), 1, 1, 1,
                               layout::elements::date_time_hyf.width, {date});
    file.flush();
    file.close();
}
