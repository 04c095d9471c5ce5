// Pretty-prints a fixture description: two-space indent, with arrays of
// numbers or texts and small flat objects kept on one line where they fit.
#ifndef FIXTURE_JSON_WRITER_H
#define FIXTURE_JSON_WRITER_H

#include <nlohmann/json.hpp>
#include <string>

namespace fixture {

std::string pretty_text(const nlohmann::ordered_json& value);

} // namespace fixture

#endif
