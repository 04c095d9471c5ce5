// What a test asks of a stand-in program, read from the control file beside
// the case: the case path with "standin" in place of its last three
// characters (x.hyi -> x.standin). Without that file a program computes
// normally and logs nothing.
//
// One directive per line: the program it is for ("steady", "unsteady" or
// "both"), then the action and its arguments, separated by blanks:
//   log                       append the argument vector to <control file>.log
//   exit <code>               end with this exit code before anything is written
//   signal <number>           die by this signal before anything is written
//   empty-output              first create the output file empty, as a program
//                             killed as it begins to write leaves it
//   no-output                 compute and set the status, but write no output file
//   status <value>            set Status_unsteady to this value
//   message <key> <class> <text...>
//                             add a message on the item with this key text
// Lines that are empty or start with '#' are passed over; an unknown action
// is an error (exit code 2), so a misspelt directive is not silently lost.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/output_writer/output_file_writer.h"

namespace standin {

enum class program_kind { steady, unsteady };

const char* program_name(program_kind kind);

struct program_controls {
    bool log = false;
    std::optional<int> exit_code;
    std::optional<int> signal_number;
    bool empty_output = false;
    bool no_output = false;
    std::optional<int> status;
    std::vector<output_writer::output_message> messages;
};

// The control file's path for a case path.
std::string control_file_for(const std::string& case_path);
// The directives of the control file for the program; none when there is no
// file. Throws std::runtime_error on a directive it cannot read.
program_controls read_controls(const std::string& control_path, program_kind kind);

} // namespace standin
