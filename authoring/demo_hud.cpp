#include "authoring/demo_hud.h"

#include <stdexcept>

#include "authoring/demo_text_rel.h"
#include "authoring/demo_typeface.h"
#include "authoring/gim_writer.h"
#include "authoring/hud_writer.h"
#include "authoring/loc_data_writer.h"
#include "formats/loc_data.h"

namespace pel::authoring {

namespace {

// First elements of the settings rows' pieces, one per row.
constexpr std::uint32_t kDemoSettingsRow = 230;
constexpr std::uint32_t kDemoSettingsHighlight = 236;
constexpr std::uint32_t kDemoSettingsValuePiece = 242;
constexpr std::uint32_t kDemoSettingsLabelBox = 248;
constexpr std::uint32_t kDemoSettingsValueBox = 254;
// The options page's pieces: rows, label boxes and highlights, its heading first. The rows and
// boxes have odd numbers: item words 1 and 2 that are multiples of 4 could read as a class record.
constexpr std::uint32_t demo_options_row(std::uint32_t i) { return 871 + 2 * i; }
constexpr std::uint32_t demo_options_label_box(std::uint32_t i) { return 881 + 2 * i; }
constexpr std::uint32_t kDemoOptionsHighlight = 890;
// The GRAPHICS row's piece and highlight, which the engine looks for at these numbers.
constexpr std::uint32_t kDemoGraphicsRow = 898;
constexpr std::uint32_t kDemoGraphicsHighlight = 904;

Hw3dElement quad(Hw3dPoint at, int w, int h, std::uint32_t colour) {
    return hw3d_shape(at, colour, {{0, 0}, {w, 0}, {0, h}, {w, h}});
}

// A vertical gradient at no offset: top corners in one colour, bottom corners in the other.
Hw3dElement gradient(Hw3dPoint at, int w, int h, std::uint32_t top, std::uint32_t bottom) {
    Hw3dElement e;
    Hw3dPart part;
    part.per_vertex_colour = true;
    part.positions = {at, {at.x + w, at.y}, {at.x, at.y + h}, {at.x + w, at.y + h}};
    part.colours = {top, top, bottom, bottom};
    e.parts.push_back(part);
    return e;
}

// The outline of (x0, y0)-(x1, y1), one unit wide, at no offset.
Hw3dElement frame(int x0, int y0, int x1, int y1, std::uint32_t colour) {
    Hw3dElement e;
    const auto bar = [&](int a, int b, int c, int d) {
        Hw3dPart part;
        part.colour = colour;
        part.positions = {{a, b}, {c, b}, {a, d}, {c, d}};
        e.parts.push_back(part);
    };
    bar(x0, y0, x1, y0 + 1);
    bar(x0, y1 - 1, x1, y1);
    bar(x0, y0, x0 + 1, y1);
    bar(x1 - 1, y0, x1, y1);
    return e;
}

std::vector<std::uint8_t> rgba_gim(std::uint16_t w, std::uint16_t h, const std::vector<std::uint8_t>& rgba) {
    return write_gim_rgba(w, h, rgba);
}

std::vector<std::uint8_t>* find_file(DemoDisc& disc, const std::string& path) {
    for (IsoFile& f : disc.files)
        if (f.path == path) return &f.data;
    return nullptr;
}

std::vector<std::uint8_t> existing_or_empty(DemoDisc& disc, const std::string& path) {
    const std::vector<std::uint8_t>* data = find_file(disc, path);
    return data ? *data : std::vector<std::uint8_t>{};
}

// The disc's text table with every menu text added to each language.
std::vector<std::uint8_t> extend_localdat(const std::vector<std::uint8_t>& existing) {
    LocDataSpec def;
    LocTable table;
    if (!existing.empty()) {
        std::string error;
        if (!read_loc_data({existing.data(), existing.size()}, table, &error))
            throw std::invalid_argument("demo LOCALDAT: " + error);
        def.header_word = table.header_word;
        def.language_ids = table.language_ids;
        for (const LocLanguage& language : table.languages) {
            LocLanguageSpec l;
            for (const LocText& t : language.texts) l.texts.emplace_back(t.id, t.text);
            def.languages.push_back(std::move(l));
        }
    } else {
        def.language_ids = {0x454E};  // "EN"
        def.languages.resize(1);
    }
    for (std::size_t i = 0; i < def.languages.size(); ++i) {
        for (const auto& [id, text] : demo_screen_texts()) {
            if (!table.languages.empty() && table.find(id, i)) continue;
            def.languages[i].texts.emplace_back(id, text);
        }
    }
    return write_loc_data(def);
}

}  // namespace

Hw3dLayout demo_hud_layout() {
    Hw3dLayout l;
    l.elements.reserve(kDemoHudElements);
    for (std::uint32_t i = 0; i < kDemoHudElements; ++i)
        l.elements.push_back(quad({int(i * 7 % 460), int(i * 13 % 260)}, 4, 4, 0x80000000u | (i * 0x010305u & 0xFFFFFF)));
    // Screen 7, the HUD's top band: its gradient and the plates behind the weapon icon and behind
    // the bolt counter with its icon.
    l.elements[1] = gradient({0, 0}, 480, 36, 0x80402010, 0x00402010);
    l.elements[2] = quad({396, 4}, 80, 28, 0x80303030);
    l.elements[3] = quad({6, 4}, 32, 28, 0x80303030);
    // Screen 15, the icons' frames: outlines about the origin, a unit clear of the 22 x 22 weapon
    // icon and of the 28 x 22 bolt icon, placed on the icons' centres by references (60 -> 61 -> 5).
    l.elements[5] = frame(-13, -13, 13, 13, 0xC0A0A0A0u);
    l.elements[6] = frame(-16, -13, 16, 13, 0xC0A0A0A0u);
    l.elements[60] = hw3d_reference(61, {22, 18});
    l.elements[61] = hw3d_reference(5, {0, 0});
    l.elements[62] = hw3d_reference(6, {458, 18});
    // The bars and the health text box (screen 17).
    l.elements[71] = hw3d_box({52, 26}, {140, 32});
    l.elements[72] = hw3d_box({180, 10}, {300, 20});
    l.elements[73] = hw3d_box({180, 10}, {300, 26});
    // Pause menu: item boxes 200..209, labels 210..219, row, highlight, arrows and value pieces.
    for (std::uint32_t j = 0; j < 10; ++j) {
        l.elements[200 + j] = hw3d_box({79, int(24 + 30 * j)}, {283, int(36 + 30 * j)});
        l.elements[210 + j] = quad({80, int(26 + 30 * j)}, 60, 8, 0x80C0C0C0);
    }
    // The settings pages' rows: references to the row piece, the highlight and the value piece,
    // the label box and the value box 26 units right of it.
    for (std::uint32_t i = 0; i < kDemoPauseSettingsRows; ++i) {
        const int y = demo_pause_row_y(i);
        l.elements[kDemoSettingsRow + i] = hw3d_reference(764, {181, y});
        l.elements[kDemoSettingsHighlight + i] = hw3d_reference(765, {182, y});
        l.elements[kDemoSettingsValuePiece + i] = hw3d_reference(773, {356, y});
        l.elements[kDemoSettingsLabelBox + i] = hw3d_box({79, y - 6}, {283, y + 6});
        l.elements[kDemoSettingsValueBox + i] = hw3d_box({kDemoPauseValueLeft, y - 6}, {kDemoPauseValueRight, y + 6});
    }
    // Shapes drawn at a point are centred on it: the row piece on the label box, the highlight,
    // drawn a unit to the right, on the same centre, the value piece round the value box.
    l.elements[764] = gradient({-100, -12}, 200, 24, 0x80403830, 0x80201810);
    l.elements[765] = gradient({-99, -10}, 196, 20, kDemoPauseHighlightTop, kDemoPauseHighlightBottom);
    l.elements[773] = gradient({-48, -9}, 98, 18, 0x80404040, 0x80404040);
    // The options page: its heading in a header frame, then its rows and GRAPHICS (element 898) on
    // the row pieces, each label box (137, y - 6)-(341, y + 6) under its piece.
    for (std::uint32_t i = 0; i < kDemoOptionsRows; ++i) {
        const int y = demo_options_row_y(i);
        l.elements[demo_options_label_box(i)] = hw3d_box({137, y - 6}, {341, y + 6});
        l.elements[demo_options_row(i)] =
            i == 0 ? hw3d_reference(769, {240, y}) : hw3d_reference(764, {239, y});
        if (i != 0) l.elements[kDemoOptionsHighlight + i] = hw3d_reference(765, {240, y});
    }
    l.elements[kDemoGraphicsRow] = hw3d_reference(764, {239, demo_options_row_y(kDemoOptionsRows)});
    l.elements[kDemoGraphicsHighlight] = hw3d_reference(765, {240, demo_options_row_y(kDemoOptionsRows)});
    // The settings and list pages' header and footer frames, round the title and the hints.
    l.elements[769] = frame(-236, -10, 236, 10, kDemoPauseFrame);
    l.elements[1323] = frame(-236, -10, 236, 10, kDemoPauseFrame);
    // The cheats and armor sets pages: title frame, list panel, detail frame, footer frame.
    l.elements[982] = frame(8, 9, 472, 29, kDemoPauseFrame);
    l.elements[983] = gradient({112, 36}, 248, 106, 0xA0302010, 0xA0201008);
    l.elements[1329] = frame(8, 166, 472, 244, kDemoPauseFrame);
    l.elements[1330] = frame(8, 250, 472, 268, kDemoPauseFrame);
    // The skins page: title frame, the chosen skin's panel, the list, two rules in the panel, footer.
    l.elements[1080] = frame(8, 9, 472, 29, kDemoPauseFrame);
    l.elements[1081] = frame(8, 38, 234, 244, kDemoPauseFrame);
    l.elements[1388] = gradient({244, 38}, 228, 134, 0xA0302010, 0xA0201008);
    l.elements[1389] = frame(20, 72, 221, 74, kDemoPauseFrame);
    l.elements[1390] = frame(8, 250, 472, 268, kDemoPauseFrame);
    l.elements[1391] = frame(20, 117, 221, 119, kDemoPauseFrame);

    l.screens.resize(kDemoHudScreens);
    for (std::uint32_t s = 0; s < kDemoHudScreens; ++s)
        for (std::uint32_t k = 0; k < 4; ++k) l.screens[s].push_back(100 + s * 4 + k);
    l.screens[7] = {1, 2, 3};
    l.screens[15] = {60, 62};
    l.screens[17] = {71, 72, 73};
    l.screens[19] = {764, 765, 769, 773, 1323, 200, 210};
    return l;
}

std::vector<std::vector<std::uint8_t>> demo_hud_icons() {
    std::vector<std::vector<std::uint8_t>> icons;
    constexpr std::uint16_t n = 16;
    for (std::uint32_t i = 0; i < kDemoHudIcons; ++i) {
        std::vector<std::uint8_t> rgba(n * n * 4);
        for (std::uint32_t p = 0; p < n * n; ++p) {
            const std::uint32_t x = p % n, y = p / n;
            const bool corner = (x == 0 || x == n - 1) && (y == 0 || y == n - 1);
            std::uint8_t* px = rgba.data() + 4 * p;
            if (corner) {
                px[0] = 255, px[1] = 0, px[2] = 255, px[3] = 0x80;
            } else {
                px[0] = static_cast<std::uint8_t>(i * 37);
                px[1] = static_cast<std::uint8_t>(64 + x * 8);
                px[2] = static_cast<std::uint8_t>(64 + y * 8);
                px[3] = 0x80;
            }
        }
        icons.push_back(rgba_gim(n, n, rgba));
    }
    return icons;
}

std::vector<std::uint8_t> demo_hud_typeface() {
    constexpr std::uint16_t size = 256;
    constexpr auto kPaletteSize = static_cast<std::uint16_t>(kTypefaceLevels);
    const DemoTypeface& face = demo_typeface();
    std::vector<std::uint8_t> palette(kTypefaceLevels * 4, 0);
    palette[0] = 255, palette[2] = 255, palette[3] = 0x80;  // magenta ground
    for (std::uint32_t level = 1; level < kTypefaceLevels; ++level) {
        std::uint8_t* entry = &palette[4 * level];
        entry[0] = entry[1] = entry[2] = 255;
        entry[3] = typeface_level_alpha(static_cast<std::uint8_t>(level));
    }
    GimSpec def;
    def.image = {kGimIndex4, size, size, false, 16, gim_pack_indices(kGimIndex4, size, size, face.levels)};
    def.palette = GimLayer{kGim8888, kPaletteSize, 1, false, 16, gim_pack_rgba(kGim8888, kPaletteSize, 1, palette)};
    return write_gim(def).bytes;
}

std::array<std::uint8_t, 1024> demo_font_metrics() { return demo_typeface().metrics; }

namespace {

std::vector<std::uint8_t> solid_rgba(std::size_t pixels, const std::array<std::uint8_t, 4>& colour) {
    std::vector<std::uint8_t> out(pixels * 4);
    for (std::size_t p = 0; p < pixels; ++p)
        for (int c = 0; c < 4; ++c) out[4 * p + c] = colour[c];
    return out;
}

}  // namespace

FrontendModule demo_frontend() {
    FrontendModule m;
    // New Game, Continue (a save), Multiplayer, Options.
    m.items = {{60, 210, 200, 98, true, true}, {61, 211, 201, 99, false, true},
               {62, 212, 202, 94, true, true}, {63, 213, 203, 79, true, true}};
    m.default_selection = 0;
    std::vector<std::uint8_t> logo(64 * 16 * 4);
    for (std::size_t p = 0; p < logo.size() / 4; ++p) {
        logo[4 * p] = static_cast<std::uint8_t>(p * 3);
        logo[4 * p + 1] = 0x60;
        logo[4 * p + 2] = 0x20;
        logo[4 * p + 3] = 0x80;
    }
    m.pictures.push_back({rgba_gim(64, 16, logo), "title_logo.gim"});
    m.pictures.push_back({rgba_gim(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0x80)), ""});
    // The title background's two halves, each one solid colour.
    m.pictures.push_back({rgba_gim(16, 8, solid_rgba(16 * 8, kDemoTitleLeft)), "title_l_hiresfrontend.gim"});
    m.pictures.push_back({rgba_gim(16, 8, solid_rgba(16 * 8, kDemoTitleRight)), "title_r_hiresfrontend.gim"});
    return m;
}

std::vector<std::vector<PauseMenuItem>> demo_pause_menu_runs() {
    // The options page, led by its own item (camera and controls, audio and visual, quit), then the quit question.
    std::vector<std::vector<PauseMenuItem>> runs(1);
    for (std::uint32_t i = 0; i < kDemoOptionsRows; ++i)
        runs[0].push_back({kDemoOptionsPage[i], demo_options_row(i), demo_options_label_box(i),
                           i == 0 ? 0 : kDemoOptionsHighlight + i, i, true, true});
    runs.push_back({{478, 213, 203, 0, 4, true, true}, {479, 214, 204, 0, 5, true, true}});
    // The audio/visual and the camera and controls pages, each led by its page's own item, on the settings rows.
    for (const auto& ids : {std::array<std::uint32_t, kDemoPauseSettingsRows>{466, 467, 468, 469, 470, 788},
                            std::array<std::uint32_t, kDemoPauseSettingsRows>{546, 483, 482, 545, 484, 639}}) {
        std::vector<PauseMenuItem>& run = runs.emplace_back();
        for (std::uint32_t i = 0; i < kDemoPauseSettingsRows; ++i)
            run.push_back({ids[i], kDemoSettingsRow + i, kDemoSettingsLabelBox + i, kDemoSettingsHighlight + i, 0,
                           true, true});
    }
    return runs;
}

void put_demo_pause_menu_runs(std::vector<std::uint8_t>& module, std::uint64_t at) {
    for (const auto& run : demo_pause_menu_runs()) {
        put_pause_menu_run(module, at, run);
        at += 232 * run.size() + 64;  // a gap ends the run
    }
}

BinkSpec demo_movie() {
    BinkSpec s;
    s.width = 480;
    s.height = 272;
    s.frames = 150;
    s.audio_tracks = 1;
    return s;
}

std::vector<std::pair<std::uint32_t, std::string>> demo_screen_texts() {
    std::vector<std::pair<std::uint32_t, std::string>> t = {
        // The title menu, the New Game question and the options screens.
        {60, "NEW GAME"}, {61, "CONTINUE"}, {62, "MULTIPLAYER"}, {63, "OPTIONS"}, {591, "Start a new game?"},
        {452, "OPTIONS"}, {473, "OPTIONS"}, {712, "CONTROLS HELP"},
        // The pause menu's pages, their rows and values.
        {447, "WEAPONS"}, {448, "GADGETS"}, {449, "ARMOR"}, {451, "HELP"}, {453, "SPECIAL"},
        {475, "CAMERA & CONTROLS"}, {476, "AUDIO VISUAL SETTINGS"}, {477, "QUIT"},
        {466, "Subtitles"}, {467, "Music Volume"}, {468, "Effects Volume"}, {469, "Helpdesk Text"},
        {470, "Helpdesk Voice"}, {788, "16:9 (WIDESCREEN)"}, {471, "On"}, {472, "Off"},
        {482, "Camera Up/Down"}, {483, "Camera Left/Right"}, {484, "Quick Select Pause"}, {545, "Camera Mode"},
        {639, "Fly Controls Up/Down"}, {480, "Normal"}, {481, "Inverted"}, {487, "Follow"}, {488, "Passive"},
        {546, "Camera"}, {489, "3rd Person"},
        {549, "HELMET"}, {550, "BODY ARMOR"}, {551, "GLOVES"}, {552, "BOOTS"}, {553, "none"},
        {699, "CHEATS"}, {717, "SKINS"}, {708, "ARMOR SETS"},
        {4018, "Wear Current Armor"}, {4019, "Sea Raider Captain"}, {4020, "Vandrelosaur"}, {4021, "Secret Agent Vandrel"},
        {4022, "Beach Holiday"}, {4023, "Ronin Vandrel"}, {4024, "Hopper Vandrel"},
        {478, "Yes"}, {479, "No"}, {532, "Are you sure you want to quit?"},
        {461, "Ammo:"}, {462, "Next level:"}, {463, "Level"}, {691, "Damage reduction: %d"},
        // Planet select: the names of levels 4 and 5 (the level text table names 1 to 3).
        {189, "Gorbu's Hollow"}, {190, "Portal Spire"},
    };
    // The armor sets' names and descriptions (set 1's are in the level text table).
    constexpr const char* kSets[kArmorSetCount - 2][2] = {
        {"Bolt Plate", "Heavy plates riveted from spent bolts."},
        {"Tide Shell", "A shell that keeps the sea out."},
        {"Ember Guard", "Scorched plating that shrugs off fire."},
        {"Frost Coat", "Padded against the cold."},
        {"Storm Hide", "Insulated against shocks."},
        {"Shadow Weave", "A dark weave that is hard to see."},
        {"Patchwork A", "Pieces of two sets worn together."},
        {"Patchwork B", "Pieces of two sets worn together."},
        {"Patchwork C", "Pieces of two sets worn together."},
        {"Patchwork D", "Pieces of two sets worn together."},
        {"Patchwork E", "Pieces of two sets worn together."},
        {"Patchwork F", "Pieces of two sets worn together."}};
    const ArmorTable armor = demo_armor_table();
    for (std::size_t s = 2; s < kArmorSetCount; ++s) {
        t.emplace_back(armor.sets[s].name_text, kSets[s - 2][0]);
        t.emplace_back(armor.sets[s].description_text, kSets[s - 2][1]);
    }
    for (auto& text : demo_weapon_texts()) t.push_back(std::move(text));
    return t;
}

void add_demo_hud(DemoDisc& disc) {
    disc.add("/HUD/MAINHUD.W3D", write_hw3d(demo_hud_layout()));
    disc.add("/LVL/FRONTEND.REL", write_frontend_module(demo_frontend()));
    disc.add(kDemoMoviePath, write_bink(demo_movie()));

    for (LevelAsset& asset : hud_media_files(demo_hud_icons(), demo_hud_typeface()))
        disc.add_asset("/GLOBAL.WAD", 0, std::move(asset), "C:\\pel\\wad\\global.wad");

    std::vector<std::uint8_t> exe = existing_or_empty(disc, "/ZORQ_512.01");
    put_font_metrics(exe, demo_font_metrics());
    disc.add("/ZORQ_512.01", std::move(exe));

    std::vector<std::uint8_t> rel = existing_or_empty(disc, "/LVL/LEVEL_01.REL");
    put_hud_weapon_values(rel, kDemoHudAmmoValue, kDemoHudWeaponIconValue);
    put_demo_pause_menu_runs(rel, kDemoPauseMenuRunsAt);
    disc.add("/LVL/LEVEL_01.REL", std::move(rel));

    disc.add("/HUD/LOCALDAT.BIN", extend_localdat(existing_or_empty(disc, "/HUD/LOCALDAT.BIN")));
}

}  // namespace pel::authoring
