/*
 * Turns edited definition text into a database on disk and runs code against it in a separate
 * process. The text is written as JSON, converted by the external fixture tool, and the resulting
 * directory is handed to a call in a forked child. The child's answer comes back through a pipe as
 * plain text.
 */
#include "variant_database.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

nlohmann::json sample_definitions_text() {
    std::ifstream in(FLUMO_SAMPLE_DEFINITIONS_TEXT);
    return nlohmann::json::parse(in);
}

// The reference points into the given text, so writing through it edits that text. When the group
// is absent the caller gets a static null value, and the test carries on as failed.
nlohmann::json& group_named(nlohmann::json& text, const std::string& name) {
    for (nlohmann::json& group : text["groups"]) {
        if (group["name"] == name) {
            return group;
        }
    }
    ADD_FAILURE() << "no group " << name;
    static nlohmann::json none;
    return none;
}

std::string build_bin_directory(const nlohmann::json& text, const std::string& name) {
    const std::filesystem::path directory =
        std::filesystem::path(::testing::TempDir()) / ("flumo_variant_" + name);
    std::filesystem::create_directories(directory);
    const std::filesystem::path source = directory / "flumodef.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool reads it.
    std::ofstream(source) << text.dump();
    const std::string command = std::string(FLUMO_FIXTURE_TOOL) + " build '" + source.string() +
                                "' '" + (directory / "flumodef.dat").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return directory.string() + "/";
}

namespace {

// A write may take fewer bytes than asked for, so it is repeated from the first unsent byte; an
// error ends the loop.
void write_all(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace

std::string run_in_child(const std::function<std::string()>& call) {
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return "";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string result;
        try {
            result = call();
        } catch (const std::exception& error) {
            // An exception becomes part of the answer and the child still exits with 0, so the
            // caller can compare its text.
            result = std::string("exception: ") + error.what();
        }
        write_all(channel[1], result);
        close(channel[1]);
        _exit(0);
    }
    // While the parent held this write end open, the read loop below would never see the end of
    // the data.
    close(channel[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    // The pipe is emptied before waitpid: a child with a long answer blocks in write until someone
    // reads, and waiting for it first would hang both.
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child failed: " << status;
    return result;
}
