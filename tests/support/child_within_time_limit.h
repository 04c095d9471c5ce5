// Test helper shared by the test areas: a call run in a child process with a
// time limit, so that a call that would block for good fails its test
// rather than hanging the suite.
#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct child_outcome {
    // Whether the child ended on its own within the limit.
    bool finished = false;
    // The text the call returned, or what became of the child.
    std::string text;
};

inline child_outcome in_child_within(unsigned seconds, const std::function<std::string()>& call) {
    int ends[2];
    if (pipe(ends) != 0) {
        return {false, "no pipe for the child"};
    }
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return {false, "no child process"};
    }
    if (child == 0) {
        close(ends[0]);
        // The alarm's default action ends a child that is still blocked.
        alarm(seconds);
        std::string text;
        try {
            text = call();
        } catch (...) {
            text = "an unexpected exception";
        }
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t put = write(ends[1], text.data() + at, text.size() - at);
            if (put <= 0) {
                break;
            }
            at += static_cast<std::size_t>(put);
        }
        _exit(0);
    }
    close(ends[1]);
    child_outcome outcome;
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) {
            outcome.text.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!outcome.finished) {
        outcome.text = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                           ? "still blocked after " + std::to_string(seconds) + " s"
                           : "the child ended with status " + std::to_string(status);
    }
    return outcome;
}
