/*
 * Holds flumo_stof to the behaviour of std::stof in the "C" locale, for converted values as well
 * as for the two exception classes. It then switches LC_NUMERIC to show that flumo_stof keeps to
 * the decimal point where std::stof follows the locale. That switch affects the whole process, so
 * the test has to put the old locale back.
 */
#include "items/flumo_float_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

// Texts whose conversion must match std::stof in the "C" locale.
const char* const texts_like_stof[] = {
    "100",   "  5",  "\t-2.5", "+7",    "12abc", "1e3",       "1e",      ".5",   "5.",
    "0x1p3", "0x10", "0xz",    "-0x.8", "inf",   "-Infinity", "1.5e+2x", "3,25", "\n42",
};

TEST(FloatText, ConvertsLikeStofInTheCLocale) {
    for (const char* text : texts_like_stof) {
        EXPECT_EQ(flumo_stof(text), std::stof(text)) << text;
    }
    // NaN is unequal to itself, so these texts cannot go through the EXPECT_EQ loop above.
    EXPECT_TRUE(std::isnan(flumo_stof("nan")));
    EXPECT_TRUE(std::isnan(flumo_stof(" -nan(1)")));
}

TEST(FloatText, RefusesTextWithoutANumberAndValuesOutOfRange) {
    // The last text is a UTF-8 byte order mark before a digit. It is split in two because the hex
    // escape would otherwise take in the 1.
    const char* const no_number[] = {"",
                                     "   ",
                                     "x1",
                                     "-",
                                     "+-1",
                                     "--1",
                                     ".",
                                     "e5",
                                     "\xEF\xBB\xBF"
                                     "1"};
    for (const char* text : no_number) {
        EXPECT_THROW(flumo_stof(text), std::invalid_argument) << text;
        EXPECT_THROW(std::stof(text), std::invalid_argument) << text;
    }
    // The largest float is about 3.4e38 and the smallest normal one about 1.2e-38, so 1e-40 and
    // -1e-38 are refused although a subnormal float could hold them.
    for (const char* text : {"1e39", "-1e39", "1e400", "1e-50", "1e-40", "-1e-38"}) {
        EXPECT_THROW(flumo_stof(text), std::out_of_range) << text;
        EXPECT_THROW(std::stof(text), std::out_of_range) << text;
    }
}

// Switches LC_NUMERIC to a locale with a decimal comma: an installed one, or
// one compiled into a temporary directory when the locale sources are there.
bool switch_to_decimal_comma_locale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            return true;
        }
    }
    // The process id keeps test runs at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("flumo-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    bool switched = false;
    if (std::system(command.c_str()) == 0) {
        ::setenv("LOCPATH", dir.c_str(), 1);
        // LOCPATH has to be set only while setlocale looks for the compiled locale.
        switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        ::unsetenv("LOCPATH");
    }
    std::filesystem::remove_all(dir);
    return switched;
}

TEST(FloatText, DoesNotFollowTheProcessLocale) {
    // Kept as a string because a later setlocale call may overwrite the text returned here.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!switch_to_decimal_comma_locale()) {
        GTEST_SKIP() << "no locale with a decimal comma can be had here";
    }
    // All conversions run before the locale is restored, and the checks come after it, so a failed
    // check cannot leave the comma locale in force.
    const float std_with_comma = std::stof("2,5");
    const float with_point = flumo_stof("2.5");
    const float with_comma = flumo_stof("2,5");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(std_with_comma, 2.5f) << "the locale in use reads a decimal comma";
    EXPECT_EQ(with_point, 2.5f);
    // The conversion stops at the comma and gives the 2 before it.
    EXPECT_EQ(with_comma, 2.0f);
}

} // namespace
