/*
 * Turns the sample's fixture text into altered databases and carries text results back from child
 * processes. A test parses the text, edits the JSON in place with the helpers here and has the
 * fixture tool build it into a fresh directory, which is then loaded inside an action passed to
 * run_in_child. The helpers keep no state between calls, and a missing group or a failed build is
 * reported by an exception.
 */
#include "variant_database.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

} // namespace

std::string sample_bin_dir() {
    return FLUMO_SAMPLE_BIN;
}

// FLUMO_TEST_DATA ends in a slash, so the first of the four parent_path() calls only drops that
// slash; the other three climb from data to the source root.
nlohmann::json sample_definition_text() {
    // The test data directory is tests/definition_variants/data/ of the source tree.
    const std::filesystem::path source_root = std::filesystem::path(FLUMO_TEST_DATA)
                                                  .parent_path()
                                                  .parent_path()
                                                  .parent_path()
                                                  .parent_path();
    std::ifstream in(source_root / "platform/bin/flumodef.json");
    if (!in) {
        throw std::runtime_error("sample definition text not found");
    }
    return nlohmann::json::parse(in);
}

std::string build_bin_dir(const nlohmann::json& text) {
    char pattern[] = "/tmp/flumo_definitions_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    const std::string directory = std::string(made) + "/";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool reads it.
    std::ofstream(directory + "flumodef.json") << text.dump();
    const std::string command = std::string(FLUMO_FIXTURE_TOOL) + " build " + directory +
                                "flumodef.json " + directory + "flumodef.dat";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("fixture tool failed: " + command);
    }
    std::filesystem::remove(directory + "flumodef.json");
    return directory;
}

// The returned reference points into text, so edits through it change the text itself; adding or
// removing groups may invalidate it.
nlohmann::json& group_of(nlohmann::json& text, const std::string& group) {
    for (nlohmann::json& entry : text["groups"]) {
        if (entry["name"] == group) {
            return entry;
        }
    }
    throw std::invalid_argument("no group " + group + " in the fixture text");
}

void set_value(nlohmann::json& text, const std::string& group, const std::string& element, int cell,
               const nlohmann::json& value) {
    // Cell 1 is index 0; at() throws for a cell past the end instead of growing the array.
    group_of(text, group)["data"][element].at(static_cast<size_t>(cell - 1)) = value;
}

void set_attribute(nlohmann::json& text, const std::string& group, const std::string& attribute,
                   int value) {
    group_of(text, group)["attributes"][attribute] = value;
}

void remove_group(nlohmann::json& text, const std::string& group) {
    auto& groups = text["groups"];
    for (auto entry = groups.begin(); entry != groups.end(); ++entry) {
        if ((*entry)["name"] == group) {
            groups.erase(entry);
            return;
        }
    }
    throw std::invalid_argument("no group " + group + " in the fixture text");
}

void copy_groups(nlohmann::json& text, const std::string& from, const std::string& to) {
    // Copies are gathered first because appending to the array while walking it would invalidate
    // the loop. With from SENSOR and to HNODE, SENSOR_CTR becomes HNODE_CTR.
    nlohmann::json copies = nlohmann::json::array();
    for (const nlohmann::json& entry : text["groups"]) {
        const std::string name = entry["name"];
        if (name.rfind(from + "_", 0) == 0) {
            nlohmann::json copy = entry;
            copy["name"] = to + name.substr(from.size());
            copies.push_back(copy);
        }
    }
    for (nlohmann::json& copy : copies) {
        text["groups"].push_back(copy);
    }
}

std::string run_in_child(const std::function<std::string()>& action) {
    int channel[2];
    if (pipe(channel) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string result;
        try {
            result = action();
        } catch (const std::exception& failure) {
            result = std::string("exception: ") + failure.what();
        }
        const char* next = result.data();
        size_t left = result.size();
        while (left > 0) {
            const ssize_t written = write(channel[1], next, left);
            if (written <= 0) {
                break;
            }
            next += written;
            left -= static_cast<size_t>(written);
        }
        close(channel[1]);
        // _exit skips the exit handlers and stdio flushing inherited from the test program.
        _exit(0);
    }
    // Without this close the parent would itself hold a write end, and read_all would never see
    // the end of the data.
    close(channel[1]);
    // Reading comes before waitpid because a child with more text than the pipe holds blocks until
    // someone reads it.
    const std::string result = read_all(channel[0]);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        return "child ended abnormally";
    }
    return result;
}
