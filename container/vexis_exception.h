// The failure of a container-file operation.
#pragma once

#include <stdexcept>
#include <string>

#include "container/flumo_export.h"

class vexis_file;

// A container-file failure. Made for a file, it carries the library's text of
// its most recent failure; made from a text, it carries that text and refers
// to no file.
class FLUMO_API vexis_exception : public std::runtime_error {
  public:
    explicit vexis_exception(const vexis_file& failed_file);
    explicit vexis_exception(const std::string& text);
    explicit vexis_exception(const char* text);
    vexis_exception(const vexis_exception& other) = default;
    vexis_exception& operator=(const vexis_exception& other) = default;
    ~vexis_exception() override;

    const char* what() const noexcept override;

    // The file the failure refers to, or null for a text-made exception.
    const vexis_file* get_file() const { return file; }

  private:
    const vexis_file* file;
};
