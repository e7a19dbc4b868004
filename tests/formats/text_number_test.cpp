/*
 * Checks number parsing that skips leading white space, converts the numeric prefix and ignores
 * what follows it. Failures come as std::invalid_argument or std::out_of_range, and a helper folds
 * a result or a failure into one string, so that a table row can state either. The float tests
 * compare values directly and use the helper for their failures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "formats/text_number.h"

namespace {

// Gives "42" for a result of 42, and "range:" plus the message for std::out_of_range. An exception
// of another type passes through and fails the test.
template <typename F>
std::string outcome(F f) {
    try {
        return std::to_string(f());
    } catch (const std::invalid_argument& e) {
        return std::string("invalid:") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("range:") + e.what();
    }
}

}  // namespace

TEST(TextNumber, Integers) {
    struct Row { const char* text; std::string stoi, stoul; };
    // Unsigned parsing negates modulo 2^32: -7 becomes 4294967296 - 7 = 4294967289. The lower rows
    // step over the limits 2147483647 of int and 4294967295 of a 32-bit unsigned.
    const Row rows[] = {
        {"42", "42", "42"},
        {"  \t-7xyz", "-7", "4294967289"},
        {"+15", "15", "15"},
        {"", "invalid:invalid stoi argument", "invalid:invalid stoul argument"},
        {"abc", "invalid:invalid stoi argument", "invalid:invalid stoul argument"},
        {"-", "invalid:invalid stoi argument", "invalid:invalid stoul argument"},
        {"2147483647", "2147483647", "2147483647"},
        {"2147483648", "range:stoi argument out of range", "2147483648"},
        {"-2147483648", "-2147483648", "2147483648"},
        {"4294967295", "range:stoi argument out of range", "4294967295"},
        {"4294967296", "range:stoi argument out of range", "range:stoul argument out of range"},
        {"99999999999999999999999", "range:stoi argument out of range", "range:stoul argument out of range"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(outcome([&] { return pel::text_stoi(r.text); }), r.stoi) << r.text;
        EXPECT_EQ(outcome([&] { return pel::text_stoul(r.text); }), r.stoul) << r.text;
    }
    EXPECT_EQ(pel::text_stoul("0x1F", 16), 31u);
    EXPECT_EQ(pel::text_stoul("ff", 16), 255u);
    EXPECT_EQ(pel::text_stoul("0xg", 16), 0u);  // the 0 alone
}

TEST(TextNumber, Floats) {
    EXPECT_FLOAT_EQ(pel::text_stof(" 1.5e2abc"), 150.0f);
    EXPECT_FLOAT_EQ(pel::text_stof("-.25"), -0.25f);
    EXPECT_FLOAT_EQ(pel::text_stof("+3"), 3.0f);
    EXPECT_TRUE(std::isinf(pel::text_stof("inf")));
    EXPECT_TRUE(std::isnan(pel::text_stof("nan")));
    EXPECT_EQ(outcome([] { return pel::text_stof("x1"); }), "invalid:invalid stof argument");
    // 1e99 is past the largest float, about 3.4e38, but would fit a double, so stod needs 1e999 to
    // fail.
    EXPECT_EQ(outcome([] { return pel::text_stof("1e99"); }), "range:stof argument out of range");
    EXPECT_EQ(outcome([] { return pel::text_stod("1e999"); }), "range:stod argument out of range");
    EXPECT_DOUBLE_EQ(pel::text_stod("2.5"), 2.5);
}

TEST(TextNumber, HexadecimalFloats) {
    // As strtof: "0x" takes hexadecimal digits and a binary exponent; without a
    // hexadecimal digit after it only the 0 converts.
    struct Row { const char* text; float want; };
    // 0x1.8p1 is 1.5 * 2 = 3, 0X1P-2 is 1 / 4 and 0x.8 is 8 / 16.
    const Row rows[] = {
        {"0x10", 16.0f}, {" -0x1.8p1", -3.0f}, {"0X1P-2", 0.25f}, {"0x.8", 0.5f},
        {"0x", 0.0f},    {"0xg", 0.0f},        {"0x-1", 0.0f},    {"0xinf", 0.0f},
    };
    for (const Row& r : rows) EXPECT_EQ(pel::text_stof(r.text), r.want) << r.text;
    EXPECT_EQ(pel::text_stod("0x1p-3"), 0.125);
    EXPECT_EQ(outcome([] { return pel::text_stof("0x1p200"); }), "range:stof argument out of range");
}
