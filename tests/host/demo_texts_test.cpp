// The demo disc's screens read every text from its text table: no screen of the front
// end, no page of the pause menu and no level panel falls back to a text's id.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>

#include "host/frontend_draw.h"
#include "render/renderer.h"
#include "tests/host/demo_disc_file.h"
#include "tests/imgui_frames.h"
#include "tests/ui/pause_page.h"
#include "tools/level_session.h"

namespace pel::test {
namespace {

// Text ids below this are probed.
constexpr std::uint32_t kProbedIds = 10000;

// A table in which text id n reads "{n}", so that a screen drawn with it shows which ids it read.
LocTable probe_table() {
    LocTable t;
    t.languages.emplace_back();
    for (std::uint32_t id = 0; id < kProbedIds; ++id)
        t.languages[0].texts.push_back(LocText{id, 0, "{" + std::to_string(id) + "}"});
    return t;
}

std::set<std::uint32_t> probed_ids(const std::string& shown) {
    std::set<std::uint32_t> ids;
    static const std::regex marker("\\{([0-9]+)\\}");
    for (std::sregex_iterator it(shown.begin(), shown.end(), marker), end; it != end; ++it)
        ids.insert(static_cast<std::uint32_t>(std::stoul((*it)[1].str())));
    return ids;
}

// Every line of a screen, without a row's "> " mark; lines that are only digits.
std::vector<std::string> numeric_lines(const std::string& shown) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < shown.size()) {
        std::size_t end = shown.find('\n', start);
        if (end == std::string::npos) end = shown.size();
        std::string line = shown.substr(start, end - start);
        start = end + 1;
        line.erase(0, line.find_first_not_of(" >"));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty() && std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isdigit(c); }))
            out.push_back(line);
    }
    return out;
}

struct DemoScreens : ::testing::Test {
    static tools::LevelSession& session() {
        static tools::LevelSession* s = [] {
            static TempFolder dir;
            auto* made = new tools::LevelSession;
            made->open(write_demo_disc(dir));
            // Every weapon and armor piece, a set worn: every row and detail of the pause menu has its text.
            made->start.all_weapons = true;
            made->start.all_armor = true;
            made->start.armor_set = 2;
            const SessionResult loaded = made->load("/WAD/01.WAD");
            EXPECT_TRUE(loaded) << loaded.message;
            return made;
        }();
        return *s;
    }
    const LocTable& demo() { return session().frontend.text; }
    const LocTable probe = probe_table();

    void expect_in_table(const std::set<std::uint32_t>& ids, const std::string& where) {
        for (const std::uint32_t id : ids) EXPECT_NE(demo().find(id, 0), nullptr) << where << " reads text " << id;
    }
};

TEST_F(DemoScreens, EveryFrontEndScreenShowsItsTexts) {
    ImGuiFrames imgui(1920, 1080);
    GameSession shown;  // the front end over a text table of its own
    Frontend& frontend = shown.screens;
    frontend = Frontend{session().frontend.title_menu};
    Renderer renderer;  // never initialised
    shown.renderer = &renderer;
    DisplaySettings edit;
    TempFolder folder;
    shown.settings.display_path = folder / "display.ini";
    std::string message;
    const auto draw = [&](const LocTable& text) {
        const auto once = [&] {
            shown.frontend.text = text;
            draw_frontend(shown, edit, false, message);
        };
        imgui.frame(once);
        return imgui.frame(once);
    };
    for (const FrontendScreen screen : {FrontendScreen::title, FrontendScreen::new_game, FrontendScreen::loading,
                                        FrontendScreen::options, FrontendScreen::display, FrontendScreen::controls,
                                        FrontendScreen::notice}) {
        frontend.screen = screen;
        frontend.notice = "No disc level";
        const std::string name = frontend_screen_name(screen);
        expect_in_table(probed_ids(draw(probe)), name);
        const std::string shown = draw(demo());
        EXPECT_TRUE(numeric_lines(shown).empty()) << name << " shows an id:\n" << shown;
    }
}

TEST_F(DemoScreens, EveryPauseMenuPageAndRowShowsItsTexts) {
    PauseMenu& menu = session().pause_menu;
    const World& world = session().world;
    for (std::uint8_t p = 0; p <= static_cast<std::uint8_t>(PausePage::quit); ++p) {
        menu.reset();
        if (p != 0) menu.push_page(static_cast<PausePage>(p));
        const std::size_t rows = test::page_rows(menu, world, demo()).size();
        for (std::uint32_t selection = 0; selection < std::max<std::size_t>(rows, 1); ++selection) {
            menu.selection = selection;
            const std::string where = "page " + std::to_string(p) + " row " + std::to_string(selection);
            std::string probed = test::page_title(menu, probe) + "\n" + test::page_detail(menu, world, probe) + "\n";
            for (const PauseMenuItem& row : test::page_rows(menu, world, probe)) probed += row.label + "\n" + row.value + "\n";
            expect_in_table(probed_ids(probed), where);

            std::string shown = test::page_title(menu, demo()) + "\n";
            for (const PauseMenuItem& row : test::page_rows(menu, world, demo())) {
                EXPECT_FALSE(row.label.empty()) << where;
                shown += row.label + "\n";
            }
            EXPECT_TRUE(numeric_lines(shown).empty()) << where << ":\n" << shown;
        }
    }
    menu.reset();
}

TEST_F(DemoScreens, PlanetSelectAndTheVendorNameWhatTheyList) {
    const LevelLoop& loop = session().level_loop;
    ASSERT_FALSE(loop.destinations.empty());
    for (const Destination& d : loop.destinations)
        EXPECT_TRUE(numeric_lines(d.name + "\n").empty()) << d.path << " is named " << d.name;
    const World& world = session().world;
    ASSERT_NE(world.weapon_tables, nullptr);
    // The vendor's rows and messages name a weapon by its first tier's name text.
    for (std::size_t w = 0; w < world.weapon_tables->defs.size(); ++w) {
        const LocText* name = demo().find(world.weapon_tables->defs[w].tiers[0].word4, 0);
        ASSERT_NE(name, nullptr) << "weapon " << w;
        EXPECT_EQ(loop.weapon_names[w], loc_text_to_utf8(*name));
    }
}

}  // namespace
}  // namespace pel::test
