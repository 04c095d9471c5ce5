/*
 * Starts a program with posix_spawn, blocks until it ends, and reports refused input, a failed
 * start or a bad ending as std::runtime_error. run_executable makes its checks before anything is
 * started, builds the argument vector, spawns with the attributes and file actions held by
 * spawn_setup, and passes the child's id to wait_for. The composed command text is only measured;
 * the child receives the separate arguments.
 */
#include "computation/program_runner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace program_runner {

namespace {

// The limits of the command text the package's programs accept.
constexpr std::size_t max_program_text = 260;
constexpr std::size_t max_command_text = 32768;
constexpr int signal_exit_code_base = 128;

// The strings reach the child through c_str(), where the first NUL ends them, so the child would
// see a shorter path or argument than the caller passed.
void refuse_nul_bytes(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
        throw std::runtime_error("A program path or argument holds a NUL byte");
    }
}

void check_lengths(const std::string& program_path, const std::vector<std::string>& arguments) {
    const std::string program = quoted(program_path);
    // The two quotes count towards the limit: a path of 258 characters gives 260 and passes, one
    // of 259 is refused.
    if (program.size() > max_program_text) {
        throw std::runtime_error("Executable path is longer than MAX_PATH: " + program);
    }
    const std::string command = command_text(program_path, arguments);
    // The added 1 stands for the terminator, so 32767 characters is the longest text that passes.
    // The size in the message leaves the terminator out.
    if (command.size() + 1 > max_command_text) {
        throw std::runtime_error("length of path = " + std::to_string(command.size()) +
                                 " max=32768");
    }
}

[[noreturn]] void start_failed(int error, const std::string& program_path) {
    throw std::runtime_error(
        "CreateProcess failed: " + std::to_string(static_cast<unsigned>(error)) + " = " +
        std::strerror(error) + "\npath=" + quoted(program_path));
}

// Spawn attributes and file actions, released however the start ends.
struct spawn_setup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t file_actions;

    spawn_setup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&file_actions);
        sigset_t all_signals;
        sigfillset(&all_signals);
        sigset_t no_signals;
        sigemptyset(&no_signals);
        posix_spawnattr_setsigdefault(&attributes, &all_signals);
        posix_spawnattr_setsigmask(&attributes, &no_signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        // File actions run in the order they were added: the three standard descriptors are first
        // reopened on /dev/null, then everything from descriptor 3 up is closed.
        for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            posix_spawn_file_actions_addopen(&file_actions, descriptor, "/dev/null",
                                             descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        }
        posix_spawn_file_actions_addclosefrom_np(&file_actions, STDERR_FILENO + 1);
    }
    ~spawn_setup() {
        posix_spawn_file_actions_destroy(&file_actions);
        posix_spawnattr_destroy(&attributes);
    }
    spawn_setup(const spawn_setup&) = delete;
    spawn_setup& operator=(const spawn_setup&) = delete;
};

int wait_for(pid_t child) {
    int status = 0;
    // A signal handled in this process can interrupt the wait with EINTR while the child still
    // runs, so only other errors end the loop.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("waitpid failed: ") + std::strerror(errno));
        }
    }
    // WEXITSTATUS has a meaning only for a normal exit, so a death by signal is told apart first.
    // A child killed by signal 9 gives 128 + 9 = 137.
    if (WIFSIGNALED(status)) {
        return signal_exit_code_base + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

} // namespace

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string command_text(const std::string& program_path,
                         const std::vector<std::string>& arguments) {
    std::string command = quoted(program_path) + " ";
    for (const std::string& argument : arguments) {
        command += " " + quoted(argument);
    }
    return command;
}

void run_executable(const std::string& program_path, const std::vector<std::string>& arguments) {
    refuse_nul_bytes(program_path);
    for (const std::string& argument : arguments) {
        refuse_nul_bytes(argument);
    }
    check_lengths(program_path, arguments);

    // The vector borrows the characters of program_path and arguments, which must stay unchanged
    // until posix_spawn returns. The casts only satisfy its signature; it does not write to the
    // strings.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program_path.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    spawn_setup setup;
    pid_t child = 0;
    // posix_spawn returns the error number instead of setting errno, and takes the path as given,
    // without a search of PATH. The child inherits this process's environment.
    const int error = posix_spawn(&child, program_path.c_str(), &setup.file_actions,
                                  &setup.attributes, argv.data(), environ);
    if (error != 0) {
        start_failed(error, program_path);
    }
    const int exit_code = wait_for(child);
    if (exit_code != 0) {
        throw std::runtime_error(
            "Process exit code: " + std::to_string(static_cast<unsigned>(exit_code)) + "\n ");
    }
}

} // namespace program_runner
