/*
 * Finds class records by testing a 64-byte header window at every 4-byte step of a module.
 * scan_class_records first collects the offsets that pass is_candidate, then uses the smallest
 * header word 1 among them to drop some, and only then copies names, declarations and words. Each
 * declaration goes through parse_class_declaration, which lays its statements out with the sizes
 * and alignments of kPropertyTypes. The second pass relies on the candidate test: it uses
 * text_length without checking for -1.
 */
#include "formats/class_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "formats/decode_error.h"
#include "formats/name_hash.h"

namespace pel {

// Rows hold a type name, its size in bytes and its alignment. The row count must match
// kPropertyTypeCount: a missing row would be filled with a null type, which the parser's
// comparison would then read as text.
const std::array<PropertyTypeRow, kPropertyTypeCount> kPropertyTypes = {{
    {"u8", 1, 1},        {"s8", 1, 1},           {"Toggle", 1, 1},       {"char", 1, 1},
    {"bool", 1, 1},      {"u16", 2, 2},          {"s16", 2, 2},          {"u32", 4, 4},
    {"s32", 4, 4},       {"f32", 4, 4},          {"int", 4, 4},          {"float", 4, 4},
    {"TriggerLink", 4, 4}, {"MobyLink", 4, 4},   {"CurveLink", 4, 4},    {"TieLink", 4, 4},
    {"ShrubLink", 4, 4}, {"VEC2", 8, 4},         {"VEC3", 12, 4},        {"VEC4", 16, 4},
    {"MATRIX4", 64, 4},  {"QUAT", 16, 4},        {"Navigate", 44, 4},    {"NavBound", 52, 4},
    {"Launch", 28, 4},   {"ANIM_Manipulator", 68, 4}, {"ChasePosEntry", 24, 4},
    {"BotControllerEntry", 28, 4}, {"TargetEntry", 16, 4},
}};

namespace {

// Declaration text kept over all records; beyond it a crafted module could make
// every overlapping header share one long declaration and exhaust memory.
constexpr std::uint64_t kMaxDeclarationBytes = 4u << 20;

// Plain ASCII ranges, so the result does not depend on the locale and bytes from 0x80 up are not
// letters.
bool is_alpha(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool is_space(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the NUL-terminated text at offset when it ends within max_length
// characters inside the module; -1 otherwise.
std::int64_t text_length(ByteSpan m, std::uint64_t offset, std::uint64_t max_length) {
    if (offset >= m.size) return -1;
    // One byte more than max_length is searched so that the NUL of a text of exactly max_length
    // characters is found: 49 bytes for a limit of 48.
    const std::uint64_t window = std::min<std::uint64_t>(max_length + 1, m.size - offset);
    const void* nul = std::memchr(m.data + offset, 0, window);
    if (!nul) return -1;
    return static_cast<const std::uint8_t*>(nul) - (m.data + offset);
}

// A name is an identifier of 3 to 48 characters that starts with a letter or underscore; a missing
// NUL gives -1 and fails the same length test.
bool valid_name(ByteSpan m, std::uint64_t offset) {
    const std::int64_t n = text_length(m, offset, 48);
    if (n < 3) return false;
    const std::uint8_t* s = m.data + offset;
    if (!is_alpha(s[0]) && s[0] != '_') return false;
    for (std::int64_t i = 1; i < n; ++i)
        if (!is_alpha(s[i]) && !is_digit(s[i]) && s[i] != '_') return false;
    return true;
}

// The header window at h passes every acceptance rule of a class record.
bool is_candidate(ByteSpan m, std::uint64_t h) {
    const std::uint64_t size = m.size;
    const std::uint64_t w0 = m.u32_at(h);
    if (w0 < 256 || w0 >= size) return false;
    const std::uint64_t w1 = m.u32_at(h + 4);
    if (w1 == 0 || w1 % 4 != 0 || w1 >= size) return false;
    // Words 2 to 4 may be zero, unlike word 1.
    for (int i = 2; i <= 4; ++i) {
        const std::uint64_t w = m.u32_at(h + 4 * i);
        if (w % 4 != 0 || w >= size) return false;
    }
    const std::uint32_t w6 = m.u32_at(h + 24);
    if (w6 > kMaxInstanceSize) return false;
    if (m.u32_at(h + 28) > 65536) return false;
    if (!valid_name(m, w0)) return false;
    const std::uint64_t w5 = m.u32_at(h + 20);
    // Without a declaration the instance size need only be a multiple of 4, zero included. With
    // one, the text must hold a semicolon and the size must be non-zero, but it need not be a
    // multiple of 4.
    if (w5 == 0) return w6 % 4 == 0;
    const std::int64_t n = text_length(m, w5, kMaxDeclarationLength);
    if (n < 1 || w6 == 0) return false;
    return std::memchr(m.data + w5, ';', static_cast<std::size_t>(n)) != nullptr;
}

// Copies an 11-entry per-level block when its offset is usable; true when
// every value lies in [0, 1].
bool read_level_block(ByteSpan m, std::uint64_t header, std::uint64_t at, std::array<float, 11>& block) {
    // The block must start after its header, and its 44 bytes (11 floats) must end inside the
    // module.
    if (at <= header || at % 4 != 0 || at + 44 > m.size) return false;
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = m.f32_at(at + 4 * i);
    // The negated range test also catches NaN. Zeroing the block again keeps a rejected one from
    // leaving partial values behind.
    for (float v : block)
        if (!(v >= 0.0f && v <= 1.0f)) {
            block.fill(0.0f);
            return false;
        }
    return true;
}

}  // namespace

// Searches in declaration order; the result points into properties and goes stale when that vector
// changes.
const ClassProperty* ClassRecord::find_property(const char* name, std::size_t length) const {
    const std::string_view wanted(name, length);
    for (const ClassProperty& p : properties)
        if (p.name == wanted) return &p;
    return nullptr;
}

// Splits the text at semicolons and lays out each statement that comes down to two words, type and
// name. For "u8 a; VEC3 b[2];" a lands at 0, b is aligned from 1 up to 4, and layout_size becomes
// 4 + 12 * 2 = 28.
bool parse_class_declaration(const char* text, std::size_t length, std::vector<ClassProperty>& out,
                             std::uint32_t& layout_size) {
    out.clear();
    layout_size = 0;
    bool all_good = true;
    std::uint64_t running = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text);
    std::size_t start = 0;
    // The <= lets the text after the last semicolon run as a statement too; when it is empty it
    // adds nothing and is no error.
    while (start <= length) {
        std::size_t end = start;
        while (end < length && s[end] != ';') ++end;

        bool bad = false;
        bool pointer = false;
        std::uint64_t count = 1;
        std::vector<std::string_view> words;
        std::size_t i = start;
        while (i < end && !bad) {
            const std::uint8_t c = s[i];
            if (is_space(c)) {
                ++i;
            } else if (c == '*') {
                // A star anywhere in the statement marks a pointer, and several stars count as
                // one.
                pointer = true;
                ++i;
            } else if (c == '[') {
                std::size_t close = i + 1;
                while (close < end && s[close] != ']') ++close;
                if (close == end) { bad = true; break; }
                std::uint64_t value = 0;
                bool digits = false;
                for (std::size_t k = i + 1; k < close; ++k) {
                    if (is_digit(s[k])) {
                        digits = true;
                        // The clamp keeps a long run of digits from overflowing, yet stays above
                        // 4096 so that the size is still refused.
                        value = std::min<std::uint64_t>(value * 10 + (s[k] - '0'), 100000);
                    } else if (!is_space(s[k])) {
                        bad = true;
                    }
                }
                if (!digits || value < 1 || value > 4096) bad = true;
                // Nested sizes may multiply past 32 bits; such a statement is not laid out.
                if (!bad) count *= value;
                if (count > std::numeric_limits<std::uint32_t>::max()) bad = true;
                i = close + 1;
            } else if (is_alpha(c) || c == '_') {
                // Colons are accepted so that a qualified name such as A::B stays one word.
                std::size_t k = i + 1;
                while (k < end && (is_alpha(s[k]) || is_digit(s[k]) || s[k] == '_' || s[k] == ':')) ++k;
                words.emplace_back(text + i, k - i);
                i = k;
            } else {
                bad = true;
            }
        }
        // Dropped before the words are counted, so "const struct Foo* p" leaves just Foo and p.
        std::erase_if(words, [](std::string_view w) { return w == "const" || w == "struct"; });

        if (bad) {
            all_good = false;
        } else if (words.size() == 2) {
            // A pointer takes 4 bytes whatever it points to, so its type is not looked up. An
            // unknown plain type keeps these defaults as well, but clears all_good.
            std::uint32_t size = 4;
            std::uint32_t align = 4;
            if (!pointer) {
                const auto row = std::find_if(kPropertyTypes.begin(), kPropertyTypes.end(),
                                              [&](const PropertyTypeRow& r) { return words[0] == r.type; });
                if (row == kPropertyTypes.end()) {
                    all_good = false;
                } else {
                    size = row->size;
                    align = row->alignment;
                }
            }
            // Rounds up to the alignment: running 5 with align 4 gives (5 + 3) / 4 * 4 = 8.
            const std::uint64_t offset = (running + align - 1) / align * align;
            const std::uint64_t next = offset + std::uint64_t{size} * count;
            if (next > std::numeric_limits<std::uint32_t>::max()) {
                all_good = false;  // a layout past 4 GiB cannot describe a block
            } else {
                ClassProperty p;
                p.type.assign(words[0]);
                p.name.assign(words[1]);
                p.offset = static_cast<std::uint32_t>(offset);
                p.element_size = size;
                p.count = static_cast<std::uint32_t>(count);
                p.pointer = pointer;
                out.push_back(std::move(p));
                // Only a stored property moves running, so later offsets are laid out as if a
                // skipped statement were absent.
                running = next;
            }
        } else if (!words.empty()) {
            all_good = false;
        }
        start = end + 1;
    }
    layout_size = static_cast<std::uint32_t>(running);
    return all_good;
}

bool scan_class_records(ByteSpan module, std::vector<ClassRecord>& out, std::string* error) {
    out.clear();
    std::vector<std::uint64_t> candidates;
    std::uint64_t smallest_w1 = std::numeric_limits<std::uint64_t>::max();
    // header_offset has 32 bits, so the scan stops at 4 GiB.
    const std::uint64_t last = std::min<std::uint64_t>(module.size, std::uint64_t{1} << 32);
    for (std::uint64_t h = 0; h + kClassHeaderSize <= last; h += 4) {
        if (!is_candidate(module, h)) continue;
        candidates.push_back(h);
        smallest_w1 = std::min<std::uint64_t>(smallest_w1, module.u32_at(h + 4));
    }
    if (candidates.empty()) return decode_fail(error, "No class records in this module");

    std::vector<ClassRecord> records;
    std::uint64_t declaration_bytes = 0;
    for (const std::uint64_t h : candidates) {
        const std::uint64_t w1 = module.u32_at(h + 4);
        // A header must lie above the smallest word 1 of all candidates, which is why a full first
        // pass is needed, and above its own word 1. If the smallest is 0x400, a header at 0x300 is
        // dropped, while one at 0x500 stays when its own word 1 is 0x400.
        if (h <= smallest_w1 || w1 >= h) continue;
        ClassRecord r;
        r.header_offset = static_cast<std::uint32_t>(h);
        const std::uint64_t name_at = module.u32_at(h);
        r.name.assign(reinterpret_cast<const char*>(module.data + name_at),
                      static_cast<std::size_t>(text_length(module, name_at, 48)));
        r.class_id = hash_name(r.name.data(), r.name.size());
        const std::uint64_t decl_at = module.u32_at(h + 20);
        if (decl_at != 0) {
            const auto n = static_cast<std::size_t>(text_length(module, decl_at, kMaxDeclarationLength));
            // Counted before the copy, so the limit acts before the memory is used. Failing here
            // leaves out empty, because the records so far are local.
            declaration_bytes += n;
            if (declaration_bytes > kMaxDeclarationBytes)
                return decode_fail(error, "Class record declarations exceed the size limit");
            r.declaration.assign(reinterpret_cast<const char*>(module.data + decl_at), n);
        }
        for (int i = 0; i < 4; ++i) r.header_words[i] = module.u32_at(h + 4 + 4 * i);
        r.instance_size = module.u32_at(h + 24);
        r.header_word7 = module.u32_at(h + 28);
        for (int i = 0; i < 8; ++i) r.extra_words[i] = module.u32_at(h + 32 + 4 * i);

        if (!r.declaration.empty()) {
            std::uint32_t layout = 0;
            const bool parsed = parse_class_declaration(r.declaration.data(), r.declaration.size(), r.properties, layout);
            // Up to 15 spare bytes are accepted: a layout of 28 fits an instance size of 32, but
            // not 48, which leaves 20. Testing layout <= instance_size first keeps the unsigned
            // subtraction from wrapping.
            r.layout_fits = parsed && layout <= r.instance_size && r.instance_size - layout <= 15;
        }
        // Extra words 5 and 6 are the offsets of the two blocks. The second is tried only when the
        // first is valid; if it fails it stays zero and has_level_blocks remains true.
        if (read_level_block(module, h, r.extra_words[5], r.level_block_1)) {
            r.has_level_blocks = true;
            read_level_block(module, h, r.extra_words[6], r.level_block_2);
        }
        records.push_back(std::move(r));
    }
    out = std::move(records);
    decode_ok(error);
    return !out.empty();
}

}  // namespace pel
