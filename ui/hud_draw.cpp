/*
 * Draws one frame of the in-game HUD through a HudCanvas made for the call, keeping nothing
 * between frames. A preview screen, when set, replaces everything else; otherwise the screens go
 * down first and the icons, counters and bars after them. The counters share one text buffer, so
 * each string is drawn before the next is printed.
 */
#include "ui/hud_draw.h"

#include <cstdio>

#include "ui/hud_canvas.h"
#include "formats/weapon_tables.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kCounterScale = 0.75f;  // the scale of HudCanvas::draw_text

// "a/b" of two 32-bit values, signed as the game prints them.
int fraction_text(char (&out)[32], std::uint32_t a, std::uint32_t b) {
    return std::snprintf(out, sizeof out, "%d/%d", static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
}

}  // namespace

void draw_hud(const HudAssets& hud, const World& world) {
    const HudCanvas canvas = HudCanvas::hud_screen(hud);
    if (hud.preview_screen >= 0) {
        canvas.draw_screen(static_cast<std::uint32_t>(hud.preview_screen));
        return;
    }
    for (const std::uint32_t screen : {7u, 17u, 15u}) canvas.draw_screen(screen);
    canvas.draw_texture(7, 458.0f, 18.0f, 28.0f, 22.0f);
    const WeaponTier* tier = world.current_weapon_tier();
    canvas.draw_texture(tier != nullptr ? tier->hud_icon : hud.weapon_icon, 22.0f, 18.0f, 22.0f, 22.0f);

    char text[32];
    int n = std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(world.bolts));
    canvas.draw_text({text, static_cast<std::size_t>(n)}, 432.0f, 16.0f, true);
    n = fraction_text(text, world.ammo, world.ammo_capacity);
    canvas.draw_text({text, static_cast<std::size_t>(n)}, 52.0f, 16.0f, false);

    // Held to at least 1 so the division below has no zero divisor; 50 of 200 fills 0.25 of the
    // bar.
    const float max_health = static_cast<float>(world.max_health > 1 ? world.max_health : 1);
    canvas.draw_bar(72, static_cast<float>(world.health) / max_health, 1, 0xff09a5d0u, 0xff1c35ffu);
    canvas.draw_bar(71, 0.0f, 1, 0xffffff80u, 0xff90d000u);

    if (73 >= hud.layout.elements.size()) return;
    const float* box = hud.layout.elements[73].box;
    n = fraction_text(text, world.health, world.max_health);
    const std::string_view health{text, static_cast<std::size_t>(n)};
    // Centred between the box's sides: 100 and 180 with a text 40 wide start it at (280 - 40) / 2
    // = 120.
    canvas.draw_text(health, (box[0] + box[2] - canvas.text_width(health, kCounterScale)) / 2.0f, 18.0f, false);
}

}  // namespace pel
