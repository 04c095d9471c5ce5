// Whether the running interpreter is the one the module was built for.
#pragma once

#include <string>
#include <string_view>

// True when the interpreter's version text begins with the built version
// ("major.minor") and the character after it, if any, is not a digit, so that
// "3.11.7 ..." matches "3.11" but "3.110" and "3.1.0" do not.
bool python_version_accepted(std::string_view built_version, std::string_view running_version);

// The text of the ImportError that refuses an interpreter.
std::string python_version_mismatch_text(std::string_view built_version,
                                         std::string_view running_version);
