// Runs one of the package's computation programs as a child process and
// waits for it.
//
// The program is started directly with an argument vector (no shell, and no
// command text that anything splits). The command text the package's
// programs were always given (the double-quoted program, two blanks, each
// argument double-quoted and separated by one blank) is still composed, for
// the length limits that callers rely on. The child reads and writes
// /dev/null, inherits no other descriptor, and starts with default signal
// handling and an empty signal mask.
#pragma once

#include <string>
#include <vector>

#include "container/flumo_export.h"

namespace program_runner {

// The argument in double quotes.
std::string quoted(const std::string& text);
// The command text: quoted program, then " " + quoted argument for each.
FLUMO_API std::string command_text(const std::string& program_path,
                                   const std::vector<std::string>& arguments);

// Throws std::runtime_error when the quoted program is longer than 260
// characters, the command text and its terminator longer than 32768, a path
// or argument holds a NUL byte, the program cannot be started, it dies by a
// signal (reported as exit code 128 + the signal's number), or it ends with
// a non-zero exit code.
FLUMO_API void run_executable(const std::string& program_path,
                              const std::vector<std::string>& arguments);

} // namespace program_runner
