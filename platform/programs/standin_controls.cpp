/*
 * Turns the lines of a control file into the settings of one program. Each line is parsed in two
 * passes: the first word decides whether the line concerns this program, and then the whole line
 * is parsed again for its action and arguments. A file that cannot be opened yields no lines, so
 * the defaults come back unchanged.
 */
#include "platform/programs/standin_controls.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace standin {

namespace {

int number_argument(std::istringstream& words, const std::string& line) {
    int value = 0;
    // Reads the leading integer and ignores what follows it on the line.
    if (!(words >> value)) {
        throw std::runtime_error("a number is missing in: " + line);
    }
    return value;
}

bool applies_to(const std::string& target, program_kind kind) {
    if (target == "both") {
        return true;
    }
    // Checked before the comparison, so a misspelt program name is an error in both programs
    // rather than a line that neither obeys.
    if (target != "steady" && target != "unsteady") {
        throw std::runtime_error("unknown program " + target);
    }
    return target == program_name(kind);
}

void apply_directive(const std::string& line, program_controls& controls) {
    std::istringstream words(line);
    std::string target;
    std::string action;
    words >> target >> action;
    if (action == "log") {
        controls.log = true;
    } else if (action == "exit") {
        controls.exit_code = number_argument(words, line);
    } else if (action == "signal") {
        controls.signal_number = number_argument(words, line);
    } else if (action == "empty-output") {
        controls.empty_output = true;
    } else if (action == "no-output") {
        controls.no_output = true;
    } else if (action == "status") {
        controls.status = number_argument(words, line);
    } else if (action == "message") {
        output_writer::output_message message;
        words >> message.item_key >> message.message_class;
        // Skips the blanks before the text but keeps those inside it. The text may stay empty, as
        // the check below covers the key and the class alone.
        std::getline(words >> std::ws, message.text);
        if (message.item_key.empty() || message.message_class.size() != 1) {
            throw std::runtime_error("a message needs a key and a one-letter class: " + line);
        }
        // Messages add up in file order, whereas a repeated exit, signal or status line replaces
        // the earlier value.
        controls.messages.push_back(message);
    } else {
        throw std::runtime_error("unknown directive: " + line);
    }
}

} // namespace

const char* program_name(program_kind kind) {
    return kind == program_kind::steady ? "steady" : "unsteady";
}

std::string control_file_for(const std::string& case_path) {
    // A path shorter than three characters is kept whole: "ab" becomes "abstandin".
    const std::size_t stem = case_path.size() < 3 ? case_path.size() : case_path.size() - 3;
    return case_path.substr(0, stem) + "standin";
}

program_controls read_controls(const std::string& control_path, program_kind kind) {
    program_controls controls;
    std::ifstream file(control_path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string target;
        if (!(words >> target) || target.front() == '#') {
            continue;
        }
        // Lines for the other program are dropped here, before their action is looked at.
        if (applies_to(target, kind)) {
            apply_directive(line, controls);
        }
    }
    return controls;
}

} // namespace standin
