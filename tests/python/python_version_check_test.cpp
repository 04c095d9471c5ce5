/*
 * Checks that an interpreter is accepted by its whole major and minor number, whatever follows
 * them, and that the refusal text quotes both versions.
 */
#include <gtest/gtest.h>

#include "python/python_version_check.h"

namespace {

struct version_case {
    const char* running;
    bool accepted;
};

TEST(PythonVersionCheck, AcceptsOnlyTheBuiltMajorMinor) {
    // A plain prefix comparison would wrongly accept "3.110", which starts with "3.11" but has
    // minor number 110.
    const version_case cases[] = {
        {"3.11.7 (main, Dec 10 2026, 12:00:00) [GCC 12.2.0]", true},
        {"3.11", true},
        {"3.11+ (heads/main)", true},
        {"3.1.0", false},
        {"3.110", false},
        {"3.12.1", false},
        {"3.7.9", false},
        {"2.11.0", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(python_version_accepted("3.11", c.running), c.accepted) << c.running;
    }
}

TEST(PythonVersionCheck, RefusalNamesBothVersions) {
    EXPECT_EQ(python_version_mismatch_text("3.11", "3.8.10 (default)"),
              "Python version mismatch: module was compiled for Python 3.11, but the interpreter "
              "version is incompatible: 3.8.10 (default).");
}

} // namespace
