/*
 * Builds the names of files beside a case by swapping the tail of its path, and rejects paths with
 * an embedded NUL.
 */
#include "model/case_file_paths.h"

#include <stdexcept>

namespace {
constexpr std::size_t extension_length = 3;
}

std::string case_file_with_extension(const std::string& case_path, const std::string& extension) {
    if (case_path.size() < extension_length) {
        return case_path + extension;
    }
    // A dot before the extension stays, so "a.abc" with "xyz" gives "a.xyz".
    return case_path.substr(0, case_path.size() - extension_length) + extension;
}

void refuse_nul_in_path(const std::string& path, const char* what) {
    if (path.find('\0') != std::string::npos) {
        // Cut before the NUL, where what() would otherwise end the message.
        throw std::invalid_argument(std::string("The ") + what + " holds a NUL character: " +
                                    path.substr(0, path.find('\0')) + "\\0...");
    }
}
