// Files that the library reads by a path a caller gave. Only a regular file
// has an end that a reader reaches: a FIFO blocks its reader until a writer
// comes, a device may never end, and a directory holds no content. Such a
// path is refused with a text that says what it names.
#pragma once

#include <cstddef>
#include <string>

#include "container/flumo_export.h"

// The refusal text for a path that names an existing file other than a
// regular file (symbolic links followed): the path, then " is a FIFO, not a
// regular file" or the like. Empty for a regular file and for a path that
// names nothing or cannot be examined, which the caller judges itself.
FLUMO_API std::string not_regular_file_refusal(const std::string& path);

// A regular file open for reading. The path is examined before it is opened,
// so a device is never opened, and the descriptor is examined again after an
// open that cannot block, so a FIFO put in the file's place between the two
// still cannot block the reader.
class FLUMO_API regular_file_reader {
  public:
    explicit regular_file_reader(const std::string& path);
    ~regular_file_reader();
    regular_file_reader(const regular_file_reader&) = delete;
    regular_file_reader& operator=(const regular_file_reader&) = delete;

    bool is_open() const { return descriptor >= 0; }
    // When it is not open: why, as not_regular_file_refusal words it, or
    // empty when the open itself failed (its errno in open_error).
    const std::string& refusal() const { return refusal_text; }
    int open_error() const { return error; }
    int get_descriptor() const { return descriptor; }
    // Hands the descriptor over to the caller, who closes it; -1 when it is
    // not open. The reader is then not open.
    int release_descriptor() {
        const int handed = descriptor;
        descriptor = -1;
        return handed;
    }

    // The file's size, or -1 when it cannot be had.
    long long size() const;
    // Reads `count` bytes at `offset`; false when the file has fewer or a
    // read fails.
    bool read_at(long long offset, void* into, std::size_t count) const;
    // Appends the file's content from its start; false when a read fails.
    bool read_all(std::string& content) const;

  private:
    int descriptor = -1;
    int error = 0;
    std::string refusal_text;
};

// Copies the regular file `from` to `to`, made anew or emptied, with the
// permission bits of `from` for a file it makes. Both are examined after an
// open that cannot block. Throws std::invalid_argument with the refusal text
// when either names something other than a regular file, and
// std::runtime_error naming both files when the copy fails.
FLUMO_API void copy_regular_file(const std::string& from, const std::string& to);
