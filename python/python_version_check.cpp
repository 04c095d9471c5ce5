/*
 * Matches version texts by prefix, without parsing numbers, and words the refusal from the same
 * two texts.
 */
#include "python/python_version_check.h"

bool python_version_accepted(std::string_view built_version, std::string_view running_version) {
    if (!running_version.starts_with(built_version)) {
        return false;
    }
    // Equal sizes after the prefix test mean equal texts; returning here keeps the index below
    // within running_version.
    if (running_version.size() == built_version.size()) {
        return true;
    }
    // Built "3.1" against running "3.12.0" gives '2' here, so it is refused.
    const char next = running_version[built_version.size()];
    return next < '0' || next > '9';
}

std::string python_version_mismatch_text(std::string_view built_version,
                                         std::string_view running_version) {
    return "Python version mismatch: module was compiled for Python " + std::string(built_version) +
           ", but the interpreter version is incompatible: " + std::string(running_version) + ".";
}
