/*
 * Builds the whole message of a container-file failure at construction, joining the file's name
 * with the library's own text, so that what() has nothing left to do but return it.
 */
#include "container/vexis_exception.h"

#include "container/vexis_file.h"

namespace {

std::string compose_file_message(const vexis_file& failed_file) {
    // The library's text is fetched first: it is its most recent failure.
    std::string library_text = vexis_file::get_last_error();
    return "Vexis exception on file: " + failed_file.get_filename() + ", Error:" + library_text;
}

} // namespace

// Keeps the address of the file, not a copy, so get_file() can be used only while that file object
// lives.
vexis_exception::vexis_exception(const vexis_file& failed_file)
    : std::runtime_error(compose_file_message(failed_file)), file(&failed_file) {}

vexis_exception::vexis_exception(const std::string& text)
    : std::runtime_error(text), file(nullptr) {}

vexis_exception::vexis_exception(const char* text) : std::runtime_error(text), file(nullptr) {}

vexis_exception::~vexis_exception() = default;

const char* vexis_exception::what() const noexcept { return std::runtime_error::what(); }
