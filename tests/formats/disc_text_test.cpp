/*
 * Checks that pel::disc_text passes printable text and well-formed UTF-8 through unchanged, and
 * turns control bytes and the bytes of malformed sequences into visible escapes with lowercase
 * hex.
 */
#include <gtest/gtest.h>

#include "formats/disc_text.h"

namespace {

TEST(DiscText, ControlsAndBrokenUtf8BecomeVisibleEscapes) {
    struct Row { std::string in, out; };
    // A backslash already in the input stays single, as the path row shows, so escaped text cannot
    // be mapped back to its input. The NUL row passes a length of 3, because a plain literal would
    // end at the NUL.
    const Row rows[] = {
        {"", ""},
        {"hiresfrontend.gim", "hiresfrontend.gim"},
        {"C:\\discs\\a b=c.iso", "C:\\discs\\a b=c.iso"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},
        // Clearing the screen and retitling the window.
        {"\x1b[2J\x1b]0;owned\x07name", "\\x1b[2J\\x1b]0;owned\\x07name"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"line\r\nnext\tx\x7f", "line\\x0d\\x0anext\\x09x\\x7f"},
        {"\xc2\x9b" "31m \xc2\xa0", "\\xc2\\x9b31m \xc2\xa0"},           // C1 CSI escaped; no-break space kept
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xc3", "\\xc3"},                                            // cut sequence
        {"\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},      // overlong forms
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                          // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},                 // past U+10FFFF
        {"\xe2\x82x", "\\xe2\\x82x"},
    };
    for (const Row& r : rows) EXPECT_EQ(pel::disc_text(r.in), r.out) << r.out;
}

}  // namespace
