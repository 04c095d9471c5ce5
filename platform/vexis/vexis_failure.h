// The failure every library call turns into a nonzero return code and the
// text that Vexerr hands out.
#ifndef VEXIS_FAILURE_H
#define VEXIS_FAILURE_H

#include <stdexcept>
#include <string>

namespace vexis {

// Return codes of the C interface; 0 is success.
enum failure_code : int {
    bad_argument = 1,     // a null pointer, bad name, bad range or bad definition
    not_found = 2,        // unknown handle, group, cell, element or attribute
    read_only = 3,        // a write on a file opened with 'r'
    buffer_too_small = 4, // the caller's buffer cannot hold the selection
    bad_file = 5,         // not a container file, or a damaged one
    storage_failure = 6,  // the storage engine refused an operation
    end_of_walk = 7,      // the group walk has no further group
    injected_failure = 8, // a failure requested through the test hook
    busy = 9,             // another process held the file locked for too long
    replaced = 10,        // the path names another file than the one opened
};

class failure : public std::runtime_error {
  public:
    failure(failure_code code, const std::string& text) : std::runtime_error(text), code_(code) {}
    failure_code code() const { return code_; }

  private:
    failure_code code_;
};

} // namespace vexis

#endif
