#pragma once
// The loop of one running level: planet-select destinations, weapon vendors,
// the help desk, checkpoints, tutorial notices, movie triggers and the panels.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "formats/loc_data.h"
#include "input/menu_pad.h"
#include "input/pad_edges.h"
#include "mechanisms/mechanism_set.h"
#include "objects/object_world.h"

namespace pel {

struct ActorAssets;
struct DrawList;
struct GameDisc;
struct LevelData;
struct ObjectCatalog;
struct World;

using LevelPanel = std::int32_t;
inline constexpr LevelPanel kPanelNone = 0;
inline constexpr LevelPanel kPanelVendor = 1;
inline constexpr LevelPanel kPanelHelp = 2;
inline constexpr LevelPanel kPanelPlanetSelect = 3;

// Placement classes the loop reads, and one withheld from the object system.
inline constexpr std::uint32_t kVendorClassId = 0x05daf470;
inline constexpr std::uint32_t kCheckpointClassId = 0x9f887978;
inline constexpr std::uint32_t kTutorialClassId = 0xc81fe9f7;
inline constexpr std::uint32_t kMovieTriggerClassId = 0xa88a927c;
inline constexpr std::uint32_t kWithheldPropClassId = 0xfb84ad53;

inline constexpr const char* kHelpDeskPath = "/HUD/HELPDAT.BIN";
inline constexpr const char* kLevelTextPath = "/HUD/LOCALDAT.BIN";
inline constexpr const char* kVendorModulePath = "/LVL/LEVEL_01.REL";
inline constexpr std::uint64_t kVendorAmmoPriceOffset = 0x1F1024;

struct Destination {
    std::int32_t number = 0;
    std::string path;
    std::string name;
};

struct Vendor {
    std::array<float, 16> matrix{};
    std::uint32_t state = 1;  // 0 greeting, 1 idle, 2 talk loop (its clip)
    float timer = 0.4f;
    std::uint8_t hero_near = 0;
    std::uint8_t interactive = 0;
};

struct Checkpoint {
    std::uint32_t area = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float heading = 0.0f;
    std::int32_t value = 0;
    std::uint8_t inside = 0;
};

struct TutorialTrigger {
    std::uint32_t area = 0;
    std::int32_t help_id = 0;  // the negated id of a help text
};

struct MovieTrigger {
    std::uint32_t area = 0;
    std::uint32_t letter = 0;
    std::int32_t value = 0;
    std::uint8_t played = 0;
};

struct LevelLoop {
    std::vector<Destination> destinations;
    MechanismSet mechanisms;
    ObjectWorld objects;
    LevelPanel panel = kPanelNone;
    std::uint32_t row = 0;
    std::uint32_t checkpoints_reached = 0;
    std::uint32_t purchases = 0;
    std::int32_t near_vendor = -1;
    std::int32_t checkpoint_value = -1;
    std::int32_t last_checkpoint = -1;
    std::vector<Vendor> vendors;
    LocTable help;
    std::string message;
    std::string pending_movie;
    std::string pending_travel;
    float message_timer = 0.0f;
    std::int32_t movie_value = 0;
    std::array<std::string, 32> weapon_names;
    std::uint32_t ammo_price = 1;
    const LevelData* level = nullptr;
    std::vector<Checkpoint> checkpoints;
    std::vector<TutorialTrigger> tutorials;
    std::vector<MovieTrigger> movie_triggers;
    std::unordered_set<std::int32_t> announced;
    std::uint8_t input_blocked = 0;
    std::uint32_t level_number = 0;
    std::uint32_t help_page = 0;
    KeyRepeat key_repeat;
    // The panel and row of the last draw_panels call (planet select scrolls when they change).
    LevelPanel drawn_panel = kPanelNone;
    std::uint32_t drawn_row = 0;

    bool load(GameDisc& disc, const LevelData& data, std::string* error, ActorAssets& assets);
    // Creates the level objects, leaving out what the world and the loop handle themselves.
    void setup_objects(const World& world, ObjectCatalog& catalog);

    // Input gate before the world tick: false when the loop took the tick.
    bool handle_input(const PadEdges& edges, World& world);
    // Per-tick work after the world tick.
    void update(World& world, float dt);
    // The mechanisms, then the vendors (only with their three clips), between ticks at alpha.
    void draw(const ActorAssets& assets, float alpha, DrawList& list) const;
    // The prompt line or the open panel, into the current Dear ImGui frame;
    // clicked rows act at once. Nothing without an ImGui context.
    void draw_panels(World& world, bool pad_wording);

    void confirm_row(std::uint32_t selected, World& world);
    void close_panel();
    void open_planet_select();

    std::uint32_t help_page_count() const;
    std::string help_page_text(std::uint32_t page, bool pad) const;
    std::uint32_t ammo_refill_price(const World& world) const;

    // Rows of the open panel (browsing wraps within them); 0 without a panel.
    std::uint32_t panel_row_count(const World& world) const;
};

// The help text with its button glyph bytes named for the pad or the keyboard, in UTF-8.
std::string expand_help_glyphs(const LocText& text, bool pad);

// The planet-select name of the level archive numbered N at path (digits as written in it).
std::string destination_name(std::uint32_t number, const std::string& path, const std::string& digits,
                             const LocTable& level_texts);

}  // namespace pel
