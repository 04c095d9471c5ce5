/*
 * Wraps the container library so that its nonzero return codes become exceptions and an open file
 * is closed when its owner goes away. A descriptor of 0 means there is nothing to close.
 */
#include "fixture_library.h"

#include <stdexcept>

#include "vexis_authoring.h"

namespace fixture {

void check(int code, const std::string& what) {
    if (code == 0) {
        return;
    }
    char text[VEXIS_ERROR_LEN] = {};
    int zero = 0;
    // The numeric code appears in the message only when Vexerr supplies no text.
    if (Vexerr(&zero, text) != 0) {
        throw std::runtime_error(what + ": error " + std::to_string(code));
    }
    throw std::runtime_error(what + ": " + text);
}

std::string trimmed(const char* field, std::size_t width) {
    while (width > 0 && (field[width - 1] == ' ' || field[width - 1] == '\0')) {
        --width;
    }
    return std::string(field, width);
}

open_file open_file::read(const std::string& path) {
    int fd = 0;
    check(Crevex(&fd, path.c_str(), path.c_str(), " ", "r"), "cannot open " + path);
    return open_file(fd);
}

open_file open_file::create(const std::string& path) {
    int fd = 0;
    check(Vexcreate(&fd, path.c_str()), "cannot create " + path);
    return open_file(fd);
}

open_file::~open_file() {
    // Zero after a move or a successful close, which prevents a second close.
    if (fd_ != 0) {
        Clsvex(&fd_);
    }
}

void open_file::close() {
    check(Clsvex(&fd_), "cannot close the file");
    fd_ = 0;
}

} // namespace fixture
