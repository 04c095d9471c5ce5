// Test helper: the text of the exception of the given class that a call
// throws, or a marker text when it throws nothing or something else.
#pragma once

#include <functional>
#include <string>

template <class Exception> std::string thrown_text(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    } catch (...) {
        return "<other exception>";
    }
    return "<no exception>";
}
