// Builds a container file from its JSON description (format in README.md).
#ifndef FIXTURE_BUILD_H
#define FIXTURE_BUILD_H

#include <nlohmann/json.hpp>
#include <string>

namespace fixture {

// Throws std::runtime_error naming the place in the text that is wrong.
void build_container(const nlohmann::json& text, const std::string& path);

} // namespace fixture

#endif
