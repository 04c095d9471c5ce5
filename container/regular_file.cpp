/*
 * Reads and copies files by path, refusing whatever is not a regular file. A path is examined
 * twice: with stat before it is opened, so that a device or FIFO is not opened just to be refused,
 * and with fstat on the open descriptor, because the name may have come to mean another file in
 * between. A refusal is kept as text and a system failure as an errno value, and
 * copy_regular_file, which reads its source through regular_file_reader, throws a different
 * exception type for each.
 */
#include "container/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a file of this mode is, for a text that ends "..., not a regular
// file"; empty for a regular file.
std::string kind_of(mode_t mode) {
    if (S_ISREG(mode)) {
        return {};
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a special file";
}

// An empty result means the mode is acceptable; otherwise the text reads like "data.bin is a FIFO,
// not a regular file".
std::string refusal_for(const std::string& path, mode_t mode) {
    const std::string kind = kind_of(mode);
    return kind.empty() ? std::string() : path + " is " + kind + ", not a regular file";
}

} // namespace

std::string not_regular_file_refusal(const std::string& path) {
    struct stat status {};
    // A path that cannot be examined is not refused here. The open that follows reports the real
    // error, and a copy may name a target that does not exist yet.
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return refusal_for(path, status.st_mode);
}

// Does not throw for a file it cannot use: the outcome is a refusal text, an errno value in error,
// or an open descriptor, and the caller has to ask which.
regular_file_reader::regular_file_reader(const std::string& path) {
    refusal_text = not_regular_file_refusal(path);
    if (!refusal_text.empty()) {
        return;
    }
    // Opening a FIFO without O_NONBLOCK waits for a writer.
    const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened < 0) {
        error = errno;
        return;
    }
    struct stat status {};
    if (::fstat(opened, &status) != 0) {
        // Saved before the close, which may change errno.
        error = errno;
        ::close(opened);
        return;
    }
    refusal_text = refusal_for(path, status.st_mode);
    if (!refusal_text.empty()) {
        ::close(opened);
        return;
    }
    // O_NONBLOCK was wanted for the open alone, so it is taken off again and the other status
    // flags are kept.
    const int flags = ::fcntl(opened, F_GETFL);
    if (flags >= 0) {
        ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
    }
    // Stored only after the checks have passed. The earlier returns close the descriptor
    // themselves, and the destructor would close it a second time if it were already stored.
    descriptor = opened;
}

regular_file_reader::~regular_file_reader() {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

// Asks the system at each call, so growth since the open is seen; -1 means not open or not
// readable as a status.
long long regular_file_reader::size() const {
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
        return -1;
    }
    return static_cast<long long>(status.st_size);
}

// True only when all count bytes were read. With 10 bytes in the file, a read of 4 at offset 8
// gets 2, then meets the end and returns false, with those 2 bytes already in the buffer.
bool regular_file_reader::read_at(long long offset, void* into, std::size_t count) const {
    auto* bytes = static_cast<char*>(into);
    while (count > 0) {
        const ssize_t got = ::pread(descriptor, bytes, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        offset += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// Appends to content without clearing it, and after a failed read the part already appended stays
// there. Reading by explicit offset leaves the descriptor's own position alone, so each call
// starts at the beginning.
bool regular_file_reader::read_all(std::string& content) const {
    if (descriptor < 0) {
        return false;
    }
    char buffer[65536];
    for (long long offset = 0;;) {
        const ssize_t got = ::pread(descriptor, buffer, sizeof buffer, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        content.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

namespace {

[[noreturn]] void copy_failed(const std::string& from, const std::string& to, int error) {
    throw std::runtime_error("cannot copy " + from + " to " + to + ": " + std::strerror(error));
}

// Writes all of the bytes; false with errno set when a write fails.
bool write_all(int descriptor, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(descriptor, bytes, count);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        // A write may take fewer bytes than asked, so the rest is offered again from where it
        // stopped.
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

// Throws std::invalid_argument when either path names something other than a regular file, and
// std::runtime_error when a system call fails.
void copy_regular_file(const std::string& from, const std::string& to) {
    const regular_file_reader source(from);
    if (!source.refusal().empty()) {
        throw std::invalid_argument(source.refusal());
    }
    if (!source.is_open()) {
        copy_failed(from, to, source.open_error());
    }
    struct stat source_status {};
    if (::fstat(source.get_descriptor(), &source_status) != 0) {
        copy_failed(from, to, errno);
    }
    if (const std::string refusal = not_regular_file_refusal(to); !refusal.empty()) {
        throw std::invalid_argument(refusal);
    }
    // Opened without O_TRUNC: what `to` names is examined before it is emptied.
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                              source_status.st_mode & 07777);
    if (target < 0) {
        copy_failed(from, to, errno);
    }
    // Closes the target on the paths that leave by an exception.
    struct target_closer {
        int descriptor;
        ~target_closer() {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
    } closer{target};
    struct stat target_status {};
    if (::fstat(target, &target_status) != 0) {
        copy_failed(from, to, errno);
    }
    if (const std::string refusal = refusal_for(to, target_status.st_mode); !refusal.empty()) {
        throw std::invalid_argument(refusal);
    }
    // Without this, a 10-byte source copied over a 25-byte target would keep the old last 15
    // bytes. From here on the old content is gone, even if the copy then fails.
    if (::ftruncate(target, 0) != 0) {
        copy_failed(from, to, errno);
    }
    char buffer[65536];
    for (long long offset = 0;;) {
        const ssize_t got =
            ::pread(source.get_descriptor(), buffer, sizeof buffer, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            copy_failed(from, to, errno);
        }
        if (got == 0) {
            break;
        }
        if (!write_all(target, buffer, static_cast<std::size_t>(got))) {
            copy_failed(from, to, errno);
        }
        offset += got;
    }
    // Ownership is given up before the explicit close, so the descriptor is not closed twice. This
    // close is checked because some file systems report a failed write only then.
    closer.descriptor = -1;
    if (::close(target) != 0) {
        copy_failed(from, to, errno);
    }
}
