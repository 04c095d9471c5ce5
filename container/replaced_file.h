// The pages of a file that the system keeps in its cache are freed when the
// file has no name left and its last descriptor is closed: about a quarter
// of a second for each gigabyte, in the close. A program that replaces a
// large output makes the old one such a file, and the reader that closes it
// last pays for it.
#pragma once

#include <string>

#include "container/flumo_export.h"

// A descriptor of its own on a file that a program is about to replace. While
// it is held, the file's other readers close at no cost. Once the file is
// known to have been replaced, the pin's own close is left to a thread of its
// own, which frees the old pages beside the caller's work; a file that was
// not replaced is let go at once.
//
// Closing a descriptor of a file lets go of every lock this process holds on
// it. So the pin is let go, while the file still has a name, only where no
// reader of this process is inside a transaction on it; a file without a
// name can be locked by no other process, and its locks guard nothing.
class FLUMO_API replaced_file_pin {
  public:
    // Pins the regular file at `path`; pins nothing when it names none.
    explicit replaced_file_pin(const std::string& path);
    // As release().
    ~replaced_file_pin();
    replaced_file_pin(const replaced_file_pin&) = delete;
    replaced_file_pin& operator=(const replaced_file_pin&) = delete;
    replaced_file_pin(replaced_file_pin&& other) noexcept;
    replaced_file_pin& operator=(replaced_file_pin&& other) noexcept;

    bool is_held() const { return descriptor >= 0; }
    // Lets go at once of a file that still has a name; keeps the pin of one
    // that was replaced.
    void release_unless_replaced();
    // Lets go: of a replaced file in the background, of any other file at
    // once.
    void release();

  private:
    bool replaced() const;
    int descriptor = -1;
};

// Waits until every close left to the background has ended.
FLUMO_API void wait_for_background_closes();
