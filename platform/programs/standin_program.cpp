#include "platform/programs/standin_program.h"

#include <csignal>
#include <exception>
#include <fstream>
#include <iostream>

#include "platform/programs/case_container.h"
#include "platform/programs/standin_results.h"

namespace standin {

namespace {

constexpr int failure_exit_code = 2;
constexpr int expected_argument_count = 6;

// Appends one record: each argument followed by a NUL, the record ended by
// a line feed.
void log_arguments(const std::string& control_path, int argc, char** argv) {
    std::ofstream log(control_path + ".log", std::ios::app | std::ios::binary);
    for (int i = 0; i < argc; ++i) {
        // The NUL after each argument keeps arguments with blanks or line feeds apart.
        log << argv[i] << '\0';
    }
    log << '\n';
}

bool has_error_message(const std::vector<output_writer::output_message>& messages) {
    for (const auto& message : messages) {
        if (message.message_class == "E" || message.message_class == "T") {
            return true;
        }
    }
    return false;
}

int compute(program_kind kind, int argc, char** argv) {
    if (argc != expected_argument_count) {
        std::cerr << "usage: " << argv[0]
                  << " <case file> <output file> <bin directory> <bin directory> <case name>\n";
        return failure_exit_code;
    }
    const std::string case_path = argv[1];
    const std::string output_path = argv[2];
    const std::string bin_directory = argv[3];
    const std::string control_path = control_file_for(case_path);
    const program_controls controls = read_controls(control_path, kind);
    if (controls.log) {
        log_arguments(control_path, argc, argv);
    }
    if (controls.empty_output) {
        // The temporary stream is closed at the end of this statement, so the empty file exists
        // before a signal can end the process.
        std::ofstream(output_path, std::ios::trunc | std::ios::binary);
    }
    if (controls.exit_code) {
        return *controls.exit_code;
    }
    if (controls.signal_number) {
        // Restores the default action, since an inherited "ignore" would let the process survive
        // the signal.
        std::signal(*controls.signal_number, SIG_DFL);
        std::raise(*controls.signal_number);
        return failure_exit_code;
    }

    program_messages messages;
    if (kind == program_kind::steady) {
        messages.steady = controls.messages;
    } else {
        // The same control file is read again as the steady program would read it, to repeat that
        // program's messages.
        messages.steady = read_controls(control_path, program_kind::steady).messages;
        messages.unsteady = controls.messages;
    }
    // A status directive wins over the messages. Without one, this program's own messages decide;
    // in an unsteady run the repeated steady ones have no influence.
    const int status = controls.status.value_or(has_error_message(controls.messages) ? 0 : 1);

    case_container case_file(case_path, 'u');
    const case_inputs inputs = read_case_inputs(case_file);
    case_file.put_int("STATUS", "Status_unsteady", 1, status);
    // Closed before the output is written, so the status is already stored if writing fails or is
    // switched off.
    case_file.close();

    if (!controls.no_output) {
        write_results(output_path, inputs, quantity_postfixes(bin_directory + "flumodef.dat"),
                      time_axis(inputs, kind == program_kind::unsteady), messages);
    }
    return 0;
}

} // namespace

int run_program(program_kind kind, int argc, char** argv) {
    try {
        // The program name goes in front of the message, so the two programs' errors can be told
        // apart.
        return compute(kind, argc, argv);
    } catch (const std::exception& failure) {
        std::cerr << program_name(kind) << ": " << failure.what() << '\n';
        return failure_exit_code;
    }
}

} // namespace standin
