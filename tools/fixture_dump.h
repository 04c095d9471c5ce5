// Dumps a container file to its JSON description (format in README.md).
#ifndef FIXTURE_DUMP_H
#define FIXTURE_DUMP_H

#include <nlohmann/json.hpp>
#include <string>

namespace fixture {

nlohmann::ordered_json dump_container(const std::string& path);

} // namespace fixture

#endif
