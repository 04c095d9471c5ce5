// The outcome of an action as text, for tables of expected failures.
#pragma once

#include <exception>
#include <functional>
#include <string>

// What the action threw ("exception: " + what()), or "no exception".
inline std::string outcome_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& failure) {
        return std::string("exception: ") + failure.what();
    }
    return "no exception";
}
