/*
 * Builds the state of one running level from the disc and the decoded level data, and answers
 * questions about help pages and the refill price. load fills the loop in stages: level number,
 * help texts, destinations, mechanisms, ammo price and last the placements, where any failed stage
 * ends it with false. setup_objects comes after load, since it needs the stored level pointer and
 * the mechanisms' uids. The help functions share one convention: text 0 of the table is not a
 * page, so page N is text N + 1.
 */
#include "level_loop/level_loop.h"

#include <algorithm>
#include <cmath>

#include "formats/bog.h"
#include "formats/decode_error.h"
#include "levels/game_disc.h"
#include "levels/level_data.h"
#include "levels/object_catalog.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Little-endian read that yields 0 when four bytes do not fit. Testing at > size first keeps the
// subtraction from wrapping.
std::uint32_t read_u32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    if (at > bytes.size() || bytes.size() - at < 4) return 0;
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Adds the destination of one disc entry when its name carries a level number.
void add_destination(const std::string& path, const LocTable& level_texts, std::vector<Destination>& out) {
    // The prefix takes 5 characters and the suffix 4, so "/WAD/07.WAD" leaves the digits "07" and
    // the number 7.
    if (path.rfind("/WAD/", 0) != 0 || !ends_with(path, ".WAD") || path.size() < 9) return;
    const std::size_t end = path.size() - 4;
    std::string digits;
    std::uint64_t number = 0;
    for (std::size_t i = 5; i < end && is_digit(path[i]); ++i) {
        digits.push_back(path[i]);
        number = number * 10 + static_cast<std::uint64_t>(path[i] - '0');
        // Leaving here keeps a long run of digits from overflowing the 64-bit sum and makes the
        // cast to 32 bits below lossless.
        if (number > 0xFFFFFFFFu) return;
    }
    if (digits.empty() || number == 0) return;
    const auto n = static_cast<std::uint32_t>(number);
    out.push_back({static_cast<std::int32_t>(n), path, destination_name(n, path, digits, level_texts)});
}

// Sorts placements into the loop's lists by class id. Each case checks the property block's length
// before reading it, and a block that is too short drops the placement without failing the load.
void read_placements(LevelLoop& loop, const LevelContent& content) {
    for (const LevelInstance& instance : content.instances) {
        const LevelClass* cls = class_of(instance, content.classes);
        if (!cls) continue;
        const std::vector<std::uint8_t>& p = instance.properties;
        const std::array<float, 16>& m = instance.transform;
        switch (cls->class_id) {
            case kVendorClassId:
                if (p.size() < 16) break;
                loop.vendors.push_back({m, 1, 0.4f, 0, static_cast<std::uint8_t>(p[8] != 0 ? 1 : 0)});
                break;
            case kCheckpointClassId:
                if (p.size() < 8) break;
                // The position is the matrix translation, and the heading is the yaw of its third
                // axis: m[8] = 0 with m[10] = 1 gives 0, m[8] = 1 with m[10] = 0 gives a quarter
                // turn.
                loop.checkpoints.push_back({read_u32(p, 0), m[12], m[13], m[14], std::atan2(m[8], m[10]),
                                            static_cast<std::int32_t>(p[4]), 0});
                break;
            case kTutorialClassId: {
                if (p.size() < 40) break;
                static constexpr std::pair<std::size_t, std::int32_t> kPairs[8] = {
                    {0, -4}, {8, -6}, {12, -7}, {16, -8}, {20, -9}, {24, -10}, {32, -11}, {36, -159}};
                // One placement yields eight triggers, each an area id paired with a fixed negated
                // help id. The last read covers bytes 36 to 39, hence the minimum of 40.
                for (const auto& [offset, help_id] : kPairs) loop.tutorials.push_back({read_u32(p, offset), help_id});
                break;
            }
            case kMovieTriggerClassId: {
                if (p.size() < 32) break;
                const std::uint32_t value = read_u32(p, 4);
                // The letter index sits in bits 8 to 15 of the variant: 0x0200 gives 2.
                const std::uint32_t letter = (instance.variant >> 8) & 0xFF;
                if (value >= 1 && value <= 24 && letter < 26)
                    loop.movie_triggers.push_back({read_u32(p, 0), letter, static_cast<std::int32_t>(value), 0});
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

std::string destination_name(std::uint32_t number, const std::string& path, const std::string& digits,
                             const LocTable& level_texts) {
    if (number >= 1 && number <= 10) {
        // Levels 1 to 10 use texts 186 to 195, so level 3 reads 188. If the text is absent, the
        // digits stand in as written, leading zero included.
        const LocText* text = level_texts.find(185 + number);
        return text ? loc_text_to_utf8(*text) : digits;
    }
    std::string name;
    switch (number) {
        case 15: name = "Zarazer - Giant Gorbu"; break;
        case 20: name = "Multiplayer lobby"; break;
        case 21: name = "Zazodoz - Giant Gorbu"; break;
        case 22: name = "Dareziv - Skyboard race"; break;
        case 23: name = "Medical Outpost - Skyboard race"; break;
        case 24: name = "Quorrel Treehouse"; break;
        default: name = "Multiplayer arena " + std::to_string(number - 15u); break;
    }
    // Twelve characters leave three between the prefix and the suffix, one more than a plain
    // two-digit archive.
    if (path.size() == 12) name += " (co-op)";
    return name;
}

// Starts from a fresh LevelLoop, so a failed load leaves a partly filled one, not the previous
// level. The address of data is kept, so data must outlive the loop or its next load.
bool LevelLoop::load(GameDisc& disc, const LevelData& data, std::string* error, ActorAssets& assets) {
    *this = LevelLoop{};
    level = &data;

    const std::string& wad = data.wad_path;
    // These lengths guarantee that indexes 5 and 6 exist for the digit reads below.
    if ((wad.size() != 11 && wad.size() != 12) || wad.rfind("/WAD/", 0) != 0 || !ends_with(wad, ".WAD") ||
        !is_digit(wad[5]))
        return decode_fail(error, "Level loop requires an indexed WAD" + in_archive(wad));
    level_number = static_cast<std::uint32_t>(wad[5] - '0');
    if (is_digit(wad[6])) level_number = level_number * 10 + static_cast<std::uint32_t>(wad[6] - '0');

    // Both files hold LOC_DATA tables: a message about a table names its file.
    std::vector<std::uint8_t> help_file;
    if (!disc.image.read_file(kHelpDeskPath, help_file, error)) return false;
    std::string parse_error;
    if (!read_loc_data(ByteSpan{help_file.data(), help_file.size()}, help, &parse_error))
        return decode_fail(error, parse_error + in_archive(kHelpDeskPath));
    // Two texts are the minimum because the first is not a page.
    if (help.languages.empty() || help.languages[0].texts.size() < 2)
        return decode_fail(error, "Original help desk entries are missing" + in_archive(kHelpDeskPath));

    LocTable level_texts;
    std::vector<std::uint8_t> text_file;
    if (!disc.image.read_file(kLevelTextPath, text_file, error)) return false;
    if (!read_loc_data(ByteSpan{text_file.data(), text_file.size()}, level_texts, &parse_error))
        return decode_fail(error, parse_error + in_archive(kLevelTextPath));

    for (const IsoEntry& entry : disc.image.entries) add_destination(entry.path, level_texts, destinations);
    // Panel rows are indexes into this order, so it must not change while planet select is open.
    std::stable_sort(destinations.begin(), destinations.end(),
                     [](const Destination& a, const Destination& b) { return a.path < b.path; });
    if (destinations.empty()) return decode_fail(error, "No level destinations on disc");

    if (!mechanisms.setup(data, assets, error)) return false;

    std::vector<std::uint8_t> module;
    if (!disc.image.read_file(kVendorModulePath, module, error)) return false;
    // A module too short to hold the price gives 0, which the range check below rejects along with
    // implausible values.
    ammo_price = module.size() >= kVendorAmmoPriceOffset + 4 ? read_u32(module, kVendorAmmoPriceOffset) : 0;
    if (ammo_price < 1 || ammo_price > 10000)
        return decode_fail(error, "Unsupported vendor ammo definition" + in_archive(kVendorModulePath));

    read_placements(*this, data.content);
    if (error) error->clear();
    return true;
}

// The world's enemies must already exist, as their uids are gathered here to keep the object
// system from creating the same instances again.
void LevelLoop::setup_objects(const World& world, ObjectCatalog& catalog) {
    if (!level) return;
    std::vector<std::uint32_t> excluded;
    for (const Enemy& e : world.enemies) excluded.push_back(e.uid);
    for (const Mechanism& m : mechanisms.mechanisms) excluded.push_back(m.uid);
    for (const LevelInstance& instance : level->content.instances) {
        const LevelClass* cls = class_of(instance, level->content.classes);
        if (cls && (cls->class_id == kVendorClassId || cls->class_id == kWithheldPropClassId))
            excluded.push_back(instance.uid);
    }
    objects.populate(*level, catalog, excluded);
}

// With 12 texts there are 11 pages. Without any language this reports 1, yet help_page_text still
// returns an empty string.
std::uint32_t LevelLoop::help_page_count() const {
    if (help.languages.empty()) return 1;
    const std::size_t texts = help.languages[0].texts.size();
    return texts == 0 ? 0 : static_cast<std::uint32_t>(std::min<std::size_t>(texts - 1, 0xFFFFFFFFu));
}

std::string LevelLoop::help_page_text(std::uint32_t page, bool pad) const {
    if (help.languages.empty() || page >= help_page_count()) return {};
    return expand_help_glyphs(help.languages[0].texts[page + 1], pad);
}

// Capacity 50, ammo 20 and a unit price of 3 give 30 * 3 = 90. Ammo above capacity counts as full
// and costs 0; a price beyond 32 bits is capped at the maximum.
std::uint32_t LevelLoop::ammo_refill_price(const World& world) const {
    const std::uint64_t missing = world.ammo_capacity - std::min(world.ammo, world.ammo_capacity);
    const std::uint64_t price = missing * ammo_price;
    return price > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(price);
}

// Byte 0x81 becomes "X" for the pad and "F" for the keyboard. The names go into a copy of the
// LocText, so the final UTF-8 conversion sees its other fields unchanged.
std::string expand_help_glyphs(const LocText& text, bool pad) {
    static constexpr const char* kPad[4] = {"A", "X", "Y", "B"};
    static constexpr const char* kKeys[4] = {"Space", "F", "Tab", "E"};
    const std::string& raw = text.text;
    LocText expanded = text;
    expanded.text.clear();
    expanded.text.reserve(raw.size() + 16);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(raw[i]);
        // A 0x90 in last place has no partner and is copied as a plain byte.
        if (b == 0x90 && i + 1 < raw.size()) {
            // A control pair stays whole: its second byte is not a glyph.
            expanded.text.push_back(raw[i]);
            expanded.text.push_back(raw[++i]);
        } else if (b >= 0x80 && b <= 0x83) {
            expanded.text += (pad ? kPad : kKeys)[b - 0x80];
        } else {
            expanded.text.push_back(raw[i]);
        }
    }
    return loc_text_to_utf8(expanded);
}

}  // namespace pel
