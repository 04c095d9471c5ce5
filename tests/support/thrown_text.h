// Test helper shared by the test areas: the text of what a call throws.
#pragma once

#include <exception>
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
