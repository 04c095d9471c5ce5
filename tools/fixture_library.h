// The fixture tool's use of the container-file library: calls whose failure
// becomes an exception with the library's text, and an open file that
// closes itself.
#ifndef FIXTURE_LIBRARY_H
#define FIXTURE_LIBRARY_H

#include <string>

namespace fixture {

// Throws std::runtime_error "<what>: <library text>" for a nonzero code.
void check(int code, const std::string& what);

// Text of a fixed-width field with trailing blanks and NULs removed.
std::string trimmed(const char* field, std::size_t width);

class open_file {
  public:
    // Opens an existing file ('r') or creates a new one.
    static open_file read(const std::string& path);
    static open_file create(const std::string& path);
    open_file(open_file&& other) noexcept : fd_(other.fd_) { other.fd_ = 0; }
    open_file& operator=(open_file&&) = delete;
    ~open_file();

    int* fd() { return &fd_; }
    // Closes, committing what was written.
    void close();

  private:
    explicit open_file(int fd) : fd_(fd) {}
    int fd_ = 0;
};

} // namespace fixture

#endif
