/*
 * Keeps a refusal's text past its first NUL and recovers it from a plain std::exception through a
 * dynamic_cast.
 */
#include "items/flumo_refusal.h"

flumo_whole_text::flumo_whole_text(const std::string& text)
    : text(std::make_shared<const std::string>(text)) {}

flumo_whole_text::~flumo_whole_text() = default;

std::string failure_text(const std::exception& failure) {
    if (const auto* whole = dynamic_cast<const flumo_whole_text*>(&failure)) {
        return whole->whole_text();
    }
    return failure.what();
}
