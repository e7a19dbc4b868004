/*
 * Checks reading of the LOC_DATA localization container and the conversion of its raw text bytes
 * to UTF-8. Inputs come from write_loc_data, are read back through read_loc_data, and for the
 * failure cases are damaged at known byte positions before the read. Those positions depend on a
 * first successful read, which supplies the language offsets and text end used by the edits. The
 * conversion is checked against fixed pairs and against an equivalent Python script.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "authoring/loc_data_writer.h"
#include "formats/loc_data.h"
#include "tests/formats/byte_span_of.h"

namespace {

using pel::LocTable;
using pel::authoring::LocDataSpec;
using pel::authoring::write_loc_data;

// Overwrites four bytes in place, least significant first. The vector is never grown, so at + 3
// must already lie inside it.
void put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Reads back what put writes. Only the top byte is cast, because a byte of 0x80 or more shifted
// left by 24 does not fit a signed int, while the lower shifts do.
std::uint32_t get(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Both languages carry ids 10, 11 and 12, and the texts cover an empty string, the two-byte 0x90
// code and a byte above 0x7F. The failure edits depend on this shape: three definitions of 12
// bytes make a 36-byte table per language.
LocDataSpec two_languages() {
    LocDataSpec s;
    s.header_word = 0x01020304;
    s.language_ids = {7, 9};
    s.languages.push_back({{{10, "Hello"}, {11, ""}, {12, "Bolts: \x90\x01 left"}}});
    s.languages.push_back({{{10, "Bonjour"}, {11, "x"}, {12, "Caf\xE9"}}});
    return s;
}

// Only the raw bytes vary between cases, so the other members are left at zero.
std::string utf8(const std::string& raw) { return pel::loc_text_to_utf8({0, 0, raw}); }

}  // namespace

TEST(LocData, ReadsLanguagesAndTexts) {
    const auto f = write_loc_data(two_languages());
    LocTable t;
    // Starts non-empty so that a successful read has to clear it.
    std::string err = "stale";
    ASSERT_TRUE(pel::read_loc_data(span(f), t, &err)) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(t.header_word, 0x01020304u);
    EXPECT_EQ(t.language_ids, (std::vector<std::uint32_t>{7, 9}));
    ASSERT_EQ(t.languages.size(), 2u);
    // The + 1 turns the strict comparison into "ends at or before": extents may touch but not
    // overlap.
    EXPECT_LT(t.languages[0].offset + t.languages[0].size, t.languages[1].offset + 1);
    ASSERT_EQ(t.languages[1].texts.size(), 3u);
    // The arguments are text id, then language index, not the language id 9. Without the second
    // argument the lookup uses language 0, as the "Hello" check below shows.
    const pel::LocText* cafe = t.find(12, 1);
    ASSERT_NE(cafe, nullptr);
    EXPECT_EQ(cafe->text, "Caf\xE9");
    // A text's offset counts from the start of the whole file, although the definition stores it
    // relative to its language.
    EXPECT_EQ(std::string(f.begin() + cafe->offset, f.begin() + cafe->offset + 4), "Caf\xE9");
    EXPECT_EQ(t.find(10)->text, "Hello");
    EXPECT_EQ(t.find(11)->text, "");
    EXPECT_EQ(t.find(13), nullptr);
    // A language index past the end gives null rather than falling back to another language.
    EXPECT_EQ(t.find(10, 2), nullptr);

    // Reads into the table that still holds two languages, so leftovers from the first read would
    // show up in the last two checks. A spec without language ids is also valid.
    LocDataSpec one;
    one.languages.push_back({{{1, "only"}}});
    const auto g = write_loc_data(one);
    ASSERT_TRUE(pel::read_loc_data(span(g), t));
    EXPECT_NE(t.find(1, 0), nullptr);
    EXPECT_EQ(t.find(1, 1), nullptr);
    EXPECT_TRUE(t.language_ids.empty());
}

// The limit is inclusive and leaves out the terminator: 65536 characters load, 65537 fail. The
// excess shares its message with an unterminated text.
TEST(LocData, TextLengthLimit) {
    for (std::size_t n : {65536u, 65537u}) {
        LocDataSpec s;
        s.languages.push_back({{{1, std::string(n, 'a')}}});
        const auto f = write_loc_data(s);
        LocTable t;
        std::string err;
        EXPECT_EQ(pel::read_loc_data(span(f), t, &err), n == 65536) << n;
        if (n == 65536) {
            EXPECT_EQ(t.find(1)->text.size(), n);
        } else {
            EXPECT_EQ(err, "Localization text is unterminated or excessive");
        }
    }
}

TEST(LocData, SharedLongTextsHaveABudget) {
    // 1,000 definitions naming one 64 KB text would copy 64 MB.
    LocDataSpec s;
    s.languages.emplace_back();
    // Only definition 0 gets a long text, so the untouched file loads and its offsets can be taken
    // from the result.
    for (std::uint32_t i = 0; i < 1000; ++i) s.languages[0].texts.push_back({i, i == 0 ? std::string(65536, 'a') : ""});
    auto f = write_loc_data(s);
    LocTable t;
    ASSERT_TRUE(pel::read_loc_data(span(f), t));
    const std::uint32_t base = t.languages[0].offset;
    // Definitions are 12 bytes each: marker, id, then the text offset at +8, relative to the
    // language's start.
    const std::uint32_t first = get(f, base + 8);
    // Points the other 999 definitions at the first text. Their ids stay distinct, so the
    // duplicate check cannot be what rejects the file.
    for (std::uint32_t j = 1; j < 1000; ++j) put(f, base + 12 * j + 8, first);
    std::string err;
    EXPECT_FALSE(pel::read_loc_data(span(f), t, &err));
    EXPECT_EQ(err, "Localization text is unterminated or excessive");
    // The table was filled by the earlier read, so this shows that a failed read empties it.
    EXPECT_TRUE(t.languages.empty());
}

TEST(LocData, Failures) {
    const auto good = write_loc_data(two_languages());
    LocTable probe;
    ASSERT_TRUE(pel::read_loc_data(span(good), probe));
    // These positions come from a real read, so the edits follow wherever the writer placed the
    // languages. f0 and f1 are file offsets, while h0 is relative to f0.
    const std::uint32_t f0 = probe.languages[0].offset;
    const std::uint32_t f1 = probe.languages[1].offset;
    const std::uint32_t h0 = probe.languages[0].text_end;

    using Edit = void (*)(std::vector<std::uint8_t>&, std::uint32_t f0, std::uint32_t f1, std::uint32_t h0);
    // Captureless lambdas convert to the plain Edit pointer, which is why the offsets arrive as
    // arguments instead of captures.
    struct Row {
        const char* what;
        Edit edit;
        const char* message;
    };
    // The edits rely on this layout: language count at 12, text count from 13, SCOL at 16, LTOC at
    // 28, then 12-byte entries of offset, size and text end from 32. With two languages the
    // entries end at 56, so offset 50 lies inside them. Text offset 39 is one too low, since 36
    // bytes of definitions and a 4-byte ENTR must come before the first text.
    const Row rows[] = {
        {"55 bytes", [](auto& b, auto, auto, auto) { b.resize(55); }, "Not a supported LOC_DATA container"},
        {"magic", [](auto& b, auto, auto, auto) { b[3] = 'x'; }, "Not a supported LOC_DATA container"},
        {"SCOL", [](auto& b, auto, auto, auto) { b[16] = 'x'; }, "Not a supported LOC_DATA container"},
        {"no language", [](auto& b, auto, auto, auto) { b[12] = 0; }, "Invalid localization counts"},
        {"33 languages", [](auto& b, auto, auto, auto) { b[12] = 33; }, "Invalid localization counts"},
        {"no text", [](auto& b, auto, auto, auto) { b[13] = b[14] = 0; }, "Invalid localization counts"},
        {"no LTOC", [](auto& b, auto, auto, auto) { b[28] = 'x'; }, "Localization LTOC is missing or truncated"},
        {"LTOC table past the end", [](auto& b, auto, auto, auto) { b[12] = 32; b.resize(60); },
         "Localization LTOC is missing or truncated"},
        {"LTOC at 1044",
         [](auto& b, auto, auto, auto) {
             // Keeps the first 20 bytes, so magic, counts and SCOL still pass, and moves the
             // marker to 1044. It is present and has room after it, yet it must be reported as
             // missing.
             std::vector<std::uint8_t> c(b.begin(), b.begin() + 20);
             c.resize(1044);
             c.insert(c.end(), {'L', 'T', 'O', 'C'});
             c.resize(1200);
             b = c;
         },
         "Localization LTOC is missing or truncated"},
        {"extent inside the LTOC", [](auto& b, auto, auto, auto) { put(b, 32, 50); },
         "Localization language extent/table is out of bounds"},
        {"extents out of order",
         [](auto& b, auto, auto, auto) {
             // Exchanges the two 12-byte entries whole. Each extent remains valid by itself, so
             // only their order can cause the rejection.
             for (int k = 0; k < 12; ++k) std::swap(b[32 + k], b[44 + k]);
         },
         "Localization language extent/table is out of bounds"},
        {"extent past the end", [](auto& b, auto, auto, auto) { put(b, 48, get(b, 48) + 1); },
         "Localization language extent/table is out of bounds"},
        {"extent size near 4 GiB", [](auto& b, auto, auto, auto) { put(b, 48, 0xFFFFFFF0u); },
         "Localization language extent/table is out of bounds"},
        {"text end beyond the size", [](auto& b, auto, auto, auto) { put(b, 40, get(b, 36) + 1); },
         "Localization language extent/table is out of bounds"},
        {"text end inside the definitions", [](auto& b, auto, auto, auto) { put(b, 40, 35); },
         "Localization language extent/table is out of bounds"},
        {"definition marker", [](auto& b, auto f0, auto, auto) { b[f0 + 12] = 'X'; },
         "Localization text definition marker is invalid"},
        {"text offset inside the definitions", [](auto& b, auto f0, auto, auto) { put(b, f0 + 8, 39); },
         "Localization text reference is invalid or duplicated"},
        {"text offset at the text end", [](auto& b, auto f0, auto, auto h0) { put(b, f0 + 8, h0); },
         "Localization text reference is invalid or duplicated"},
        {"no ENTR", [](auto& b, auto f0, auto, auto) { b[f0 + get(b, f0 + 8) - 1] = 'X'; },
         "Localization text reference is invalid or duplicated"},
        {"duplicate id", [](auto& b, auto f0, auto, auto) { put(b, f0 + 28, 10); },
         "Localization text reference is invalid or duplicated"},
        {"duplicate id in the second language", [](auto& b, auto, auto f1, auto) { put(b, f1 + 4, 12); },
         "Localization text reference is invalid or duplicated"},
        {"unterminated", [](auto& b, auto f0, auto, auto h0) { b[f0 + h0 - 1] = '!'; },
         "Localization text is unterminated or excessive"},
    };
    for (const Row& r : rows) {
        // A fresh copy per row keeps one edit from hiding another.
        auto b = good;
        r.edit(b, f0, f1, h0);
        LocTable t;
        // Preloaded so that the final check can tell a cleared table from one the reader never
        // touched.
        t.language_ids = {1};
        std::string err;
        EXPECT_FALSE(pel::read_loc_data(span(b), t, &err)) << r.what;
        EXPECT_EQ(err, r.message) << r.what;
        EXPECT_TRUE(t.languages.empty() && t.language_ids.empty() && t.header_word == 0) << r.what;
    }
}

TEST(LocText, Utf8Conversion) {
    // 0x90 drops itself and the byte after it, so in "\x90\x90" followed by "A" the second 0x90 is
    // consumed and the A survives. With nothing after it, 0x90 prints as a glyph like the rest of
    // 0x80 to 0x9F. Bytes from 0xA0 map as Latin-1: 0xE9 becomes C3 A9. Literals are split because
    // a hex escape would otherwise swallow the following A.
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"A", "A"},
        {"\xE9", "\xC3\xA9"},
        {"\xA0", "\xC2\xA0"},
        {"\xFF", "\xC3\xBF"},
        {"a\x90" "Ab", "ab"},
        {"\x90\x90" "A", "A"},
        {"x\x85y", "x[glyph 85]y"},
        {"\x80\x9F", "[glyph 80][glyph 9F]"},
        {"end\x90", "end[glyph 90]"},
    };
    for (const auto& [raw, want] : rows) EXPECT_EQ(utf8(raw), want) << raw;
}

TEST(LocText, MatchesPythonLatin1) {
    if (std::system("python3 -c pass > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 absent";
    std::string raw;
    // Covers each byte value except 0. Inside the run 0x90 consumes 0x91, and the tail adds a
    // doubled 0x90 and one at the very end.
    for (int b = 1; b < 256; ++b) raw.push_back(static_cast<char>(b));
    raw += "\x90\x41\x90\x90\x42\x83\xA0\x90";
    std::string hex;
    // The unsigned type keeps both table indexes within 0 to 15 for bytes from 0x80 up. Hex lets
    // arbitrary bytes pass through the shell unchanged.
    for (unsigned char c : raw) {
        const char* d = "0123456789abcdef";
        hex.push_back(d[c >> 4]);
        hex.push_back(d[c & 15]);
    }
    const std::string out = testing::TempDir() + "pel_loc_text_expected";
    // The script is placed inside shell double quotes, so it must not contain a double quote,
    // dollar sign or backtick.
    const std::string script =
        "import re,sys\n"
        "b=bytes.fromhex(sys.argv[1])\n"
        "b=re.sub(rb'\\x90[\\x00-\\xff]',b'',b)\n"
        "t=''.join('[glyph %02X]'%c if 0x80<=c<0xA0 else bytes([c]).decode('latin-1') for c in b)\n"
        "open(sys.argv[2],'wb').write(t.encode('utf-8'))\n";
    const std::string cmd = "python3 -c \"" + script + "\" " + hex + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Deleted before the assertions, so a mismatch leaves no file behind.
    std::remove(out.c_str());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(utf8(raw), expected);
}
