/*
 * Reads a LOC_DATA container into one text list per language and converts single texts to UTF-8
 * for display. After the header come language words up to the "LTOC" tag, then a 12-byte entry per
 * language that gives its extent; each extent starts with its definition table, whose entries
 * point at the texts. The table is built in a local object and moved out at the end, so a failed
 * read leaves the result empty.
 */
#include "formats/loc_data.h"

#include <cstring>
#include <unordered_set>

#include "formats/decode_error.h"

namespace pel {

namespace {

// Text bytes kept over the whole table. Many definitions may point at one long
// text; without a budget a small file could demand gigabytes of copies.
constexpr std::uint64_t kMaxLocTableTextBytes = 32u << 20;

// The range test comes first, so a tag that would run past the end is simply no match.
bool tag_at(ByteSpan f, std::uint64_t at, const char* tag, std::size_t n) {
    return f.has_range(at, n) && std::memcmp(f.data + at, tag, n) == 0;
}

}  // namespace

// The language is a position in LTOC order, not a value from language_ids. The search is linear,
// in definition order.
const LocText* LocTable::find(std::uint32_t id, std::uint64_t language) const {
    if (language >= languages.size()) return nullptr;
    for (const LocText& t : languages[language].texts)
        if (t.id == id) return &t;
    return nullptr;
}

bool read_loc_data(ByteSpan f, LocTable& out, std::string* error) {
    out = LocTable();
    if (f.size < 56 || !tag_at(f, 0, "LOC_DATA", 8) || !tag_at(f, 16, "SCOL", 4))
        return decode_fail(error, "Not a supported LOC_DATA container");
    const std::uint64_t languages = f.u8_at(12);
    const std::uint64_t texts = f.u16_at(13);
    if (languages < 1 || languages > 32 || texts == 0) return decode_fail(error, "Invalid localization counts");

    // Looks for the tag on 4-byte steps from 20 up to 1040, so at most 255 language words can
    // precede it.
    std::uint64_t c = 20;
    while (c < 1044 && c + 8 <= f.size && !tag_at(f, c, "LTOC", 4)) c += 4;
    if (c >= 1044 || !tag_at(f, c, "LTOC", 4) || !f.has_range(c, 4 + 12 * languages))
        return decode_fail(error, "Localization LTOC is missing or truncated");

    LocTable t;
    t.header_word = f.u32_at(8);
    for (std::uint64_t at = 20; at < c; at += 4) t.language_ids.push_back(f.u32_at(at));

    const std::uint64_t definitions = 12 * texts;
    // Lowest offset the next extent may start at. It begins behind the LTOC entries and moves to
    // each extent's end, which forces extents into ascending order without overlap.
    std::uint64_t floor = c + 4 + 12 * languages;
    std::uint64_t text_bytes = 0;
    for (std::uint64_t i = 0; i < languages; ++i) {
        const std::uint64_t entry = c + 4 + 12 * i;
        LocLanguage lang;
        lang.offset = f.u32_at(entry);
        lang.size = f.u32_at(entry + 4);
        lang.text_end = f.u32_at(entry + 8);
        const std::uint64_t base = lang.offset;
        const std::uint64_t g = lang.size;
        const std::uint64_t h = lang.text_end;
        // The order of tests matters: base must be known to lie within the file before f.size -
        // base is computed.
        if (base < floor || base > f.size || g > f.size - base || h > g || h < definitions)
            return decode_fail(error, "Localization language extent/table is out of bounds");
        floor = base + g;

        std::unordered_set<std::uint32_t> ids;
        ids.reserve(static_cast<std::size_t>(texts));
        lang.texts.reserve(static_cast<std::size_t>(texts));
        for (std::uint64_t j = 0; j < texts; ++j) {
            const std::uint64_t def = base + 12 * j;
            if (!tag_at(f, def, "TDEF", 4)) return decode_fail(error, "Localization text definition marker is invalid");
            const std::uint32_t id = f.u32_at(def + 4);
            const std::uint64_t rel = f.u32_at(def + 8);
            // Each text has "ENTR" in the four bytes before it, and that tag must lie behind the
            // definitions. With 10 texts the table takes 120 bytes, so the smallest valid offset
            // is 124.
            if (rel < definitions + 4 || rel >= h || !tag_at(f, base + rel - 4, "ENTR", 4) || !ids.insert(id).second)
                return decode_fail(error, "Localization text reference is invalid or duplicated");
            // The extra byte leaves room for the NUL, so a text of exactly kMaxLocTextLength bytes
            // is accepted.
            const std::uint64_t window = std::min(h - rel, kMaxLocTextLength + 1);
            const void* nul = std::memchr(f.data + base + rel, 0, static_cast<std::size_t>(window));
            if (!nul) return decode_fail(error, "Localization text is unterminated or excessive");
            const auto length = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(nul) - (f.data + base + rel));
            // Counted across languages and before the copy, so the budget stops the read before
            // the memory is taken.
            text_bytes += length;
            if (text_bytes > kMaxLocTableTextBytes)
                return decode_fail(error, "Localization text is unterminated or excessive");
            LocText text;
            text.id = id;
            text.offset = static_cast<std::uint32_t>(base + rel);
            text.text.assign(reinterpret_cast<const char*>(f.data + base + rel), static_cast<std::size_t>(length));
            lang.texts.push_back(std::move(text));
        }
        t.languages.push_back(std::move(lang));
    }
    out = std::move(t);
    return decode_ok(error);
}

std::string loc_text_to_utf8(const LocText& text) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::string& s = text.text;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        // A 0x90 swallows the byte after it. As the last byte of a text it has no partner and
        // comes out as "[glyph 90]".
        if (b == 0x90 && i + 1 < s.size()) {
            ++i;
        } else if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else if (b < 0xA0) {
            out += "[glyph ";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xF]);
            out.push_back(']');
        } else {
            // Two-byte UTF-8 form: 0xE9 becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

}  // namespace pel
