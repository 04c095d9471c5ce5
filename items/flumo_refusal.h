// Refusals whose texts quote what a caller gave: a name, a complete name
// spec, a description. Such a text may hold NUL characters, and what() of a
// standard exception ends at the first of them, as a C string does; a
// refusal of this kind keeps the whole text as well. It is thrown and caught
// as the standard exception it derives from.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "container/flumo_export.h"

class FLUMO_API flumo_whole_text {
  public:
    explicit flumo_whole_text(const std::string& text);
    virtual ~flumo_whole_text();
    const std::string& whole_text() const noexcept { return *text; }

  private:
    // Shared, so that copying the exception cannot fail.
    std::shared_ptr<const std::string> text;
};

template <class Standard> class flumo_refusal : public Standard, public flumo_whole_text {
  public:
    explicit flumo_refusal(const std::string& text) : Standard(text), flumo_whole_text(text) {}
};

// The whole text of a failure: every character of a flumo_refusal's text,
// else what() of the exception.
FLUMO_API std::string failure_text(const std::exception& failure);
