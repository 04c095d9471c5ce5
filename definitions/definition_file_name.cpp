/*
 * Finds the path of the definition database by scanning one directory. Names are matched in lower
 * case, and the matching regular files are sorted by rank and then by name, so the choice does not
 * depend on the order in which the system lists the entries.
 */
#include "definitions/definition_file_name.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

const char separator = '/';

std::string lower_case(std::string text) {
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII letters.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Rank of a spelling: lower is preferred.
int spelling_rank(const std::string& name) {
    if (name == "FlumoDef.dat") {
        return 0;
    }
    if (name == "flumodef.dat") {
        return 1;
    }
    return 2;
}

} // namespace

std::string with_trailing_separator(const std::string& directory) {
    if (directory.empty() || directory.back() != separator) {
        return directory + separator;
    }
    return directory;
}

std::string find_definition_file(const std::string& bin_dir) {
    const std::string directory = with_trailing_separator(bin_dir);
    std::vector<std::string> matches;
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    // The error_code forms report failure without throwing. An error part way ends the loop, and
    // the matches found so far still count.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code kind_error;
        if (lower_case(name) == "flumodef.dat" && entries->is_regular_file(kind_error)) {
            matches.push_back(name);
        }
    }
    if (matches.empty()) {
        return "";
    }
    std::sort(matches.begin(), matches.end(), [](const std::string& a, const std::string& b) {
        const int rank_a = spelling_rank(a);
        const int rank_b = spelling_rank(b);
        // Only spellings of rank 2 can tie; byte order then puts "FLUMODEF.DAT" before
        // "FlumoDEF.dat".
        return rank_a != rank_b ? rank_a < rank_b : a < b;
    });
    return directory + matches.front();
}
