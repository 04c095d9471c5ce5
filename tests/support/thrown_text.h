// Test helper shared by the test areas: the text of what a call throws.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

// Runs the call and gives the text of what it threw, or "" when it threw
// nothing; fails the test when the exception is not of the expected type.
template <typename Expected, typename Call> std::string thrown_text(Call call) {
    try {
        call();
    } catch (const Expected& error) {
        return error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected exception type: " << error.what();
        return error.what();
    }
    return "";
}

// What a call threw, as "<kind>: <text>", or "none" when it threw nothing.
// The kinds: "string" for a thrown plain string, else the exception class.
template <typename Call> std::string refusal_of(Call&& call) {
    try {
        call();
    } catch (const std::string& text) {
        return "string: " + text;
    } catch (const std::invalid_argument& failure) {
        return std::string("invalid_argument: ") + failure.what();
    } catch (const std::length_error& failure) {
        return std::string("length_error: ") + failure.what();
    } catch (const std::out_of_range& failure) {
        return std::string("out_of_range: ") + failure.what();
    } catch (const std::runtime_error& failure) {
        return std::string("runtime_error: ") + failure.what();
    } catch (const std::exception& failure) {
        return std::string("exception: ") + failure.what();
    }
    return "none";
}
