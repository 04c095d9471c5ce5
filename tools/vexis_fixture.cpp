// vexis-fixture: builds a container file from its JSON description and
// dumps a container file to the same description.
//   vexis-fixture build <in.json> <out-file>
//   vexis-fixture dump <file> [out.json]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "fixture_build.h"
#include "fixture_dump.h"
#include "fixture_json_writer.h"

namespace {

// Status 2 marks wrong arguments, as opposed to 1 for a failed command.
int usage() {
    std::cerr << "usage: vexis-fixture build <in.json> <out-file>\n"
                 "       vexis-fixture dump <file> [out.json]\n";
    return 2;
}

nlohmann::json read_description(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(path + ": not valid JSON: " + e.what());
    }
}

void build(const std::string& in, const std::string& out) {
    // Outside the try, so an unreadable or malformed description leaves the output path untouched
    // and its message, which already names the input, gets no second prefix.
    nlohmann::json description = read_description(in);
    try {
        fixture::build_container(description, out);
    } catch (const std::exception& e) {
        // Removes whatever is at the output path, so that a failed build does not leave a partial
        // container there.
        std::remove(out.c_str());
        throw std::runtime_error(in + ": " + e.what());
    }
}

void dump(const std::string& file, const char* out) {
    // The whole text exists before the output is opened, so a failed dump does not truncate an
    // existing file.
    std::string text = fixture::pretty_text(fixture::dump_container(file));
    if (out == nullptr) {
        std::cout << text;
        return;
    }
    std::ofstream stream(out);
    stream << text;
    // Flushing brings out write errors that buffering would hide until the destructor. A failed
    // open is caught here too, as the stream stays in its failed state.
    if (!stream.flush()) {
        throw std::runtime_error(std::string("cannot write ") + out);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    std::string command = argv[1];
    try {
        if (command == "build" && argc == 4) {
            build(argv[2], argv[3]);
        } else if (command == "dump" && (argc == 3 || argc == 4)) {
            dump(argv[2], argc == 4 ? argv[3] : nullptr);
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::cerr << "vexis-fixture: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
