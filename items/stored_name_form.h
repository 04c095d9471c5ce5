// The form in which a case file gives a name back: the container reads its
// texts without trailing blanks and NULs. Names, and complete name specs,
// that differ only there are one name once the case is saved, so the name
// indexes of a model hold and look up names in this form.
#pragma once

#include <string>
#include <string_view>

// The text without its trailing blanks and NULs, as a view into it.
inline std::string_view stored_name_view(std::string_view text) {
    std::size_t length = text.size();
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0')) {
        --length;
    }
    return text.substr(0, length);
}

inline std::string stored_name_form(std::string_view text) {
    return std::string(stored_name_view(text));
}
