/*
 * Turns the argument list into SessionSettings and OptionValues by looking each name up in
 * kOptions and running its handler. Handlers take their values through Parse, which shares the
 * loop index of parse_options, so arguments take effect strictly from left to right. Positions and
 * waypoint lists are read by StreamScanner, which reports failure as false for its callers to turn
 * into an exception. check_options and check_audio_capture_path judge combinations of options, so
 * they need the whole line parsed first.
 */
#include "host/command_line.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "audio/capture_wav.h"
#include "formats/disc_text.h"
#include "formats/text_number.h"
#include "math/vector.h"
#include "session/setting_text.h"
#include "scene/presentation_settings.h"

namespace pel {
namespace {

// Compares the characters directly, so the locale plays no part and a negative char is simply not
// a digit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads values the way a text stream's >> does: blanks are skipped before each one.
struct StreamScanner {
    // A view, so the string behind it must outlive the scanner. pos is the next unread character
    // and never passes text.size().
    std::string_view text;
    std::size_t pos = 0;

    void skip_blanks() {
        while (pos < text.size() && is_blank(text[pos])) ++pos;
    }

    // At the end of the text c keeps its old value, though the blanks have been consumed.
    bool read_char(char& c) {
        skip_blanks();
        if (pos >= text.size()) return false;
        c = text[pos++];
        return true;
    }

    // [sign] digits [. digits] [e [sign] digits]; fails on a malformed number or
    // one too large for a float.
    bool read_float(float& value) {
        skip_blanks();
        const std::size_t start = pos;
        std::size_t i = pos;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t mantissa = i;
        // One flag serves both sides of the point, so "5." and ".5" are numbers while a lone "."
        // is not.
        bool digits = false;
        while (i < text.size() && is_digit(text[i])) ++i, digits = true;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && is_digit(text[i])) ++i, digits = true;
        }
        // An e after digits commits to an exponent: "1e" and "1e+" fail instead of reading as 1
        // with the rest left over.
        if (digits && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
            bool exponent = false;
            while (i < text.size() && is_digit(text[i])) ++i, exponent = true;
            if (!exponent) digits = false;
        }
        // The characters are consumed even when the number is then refused.
        pos = i;
        if (!digits) return false;
        // std::from_chars accepts no plus sign, so the number is passed without its sign and a
        // minus is applied at the end.
        std::string_view number = text.substr(mantissa, i - mantissa);
        const bool negative = text[start] == '-';
        float f = 0;
        auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), f);
        // from_chars reports too large and too small alike, and reading again as a double tells
        // them apart: 1e39 is above the float maximum and fails, 1e-50 becomes 0. What is out of
        // range for a double as well is refused.
        if (ec == std::errc::result_out_of_range) {
            double d = 0;
            auto [dptr, dec] = std::from_chars(number.data(), number.data() + number.size(), d);
            if (dec != std::errc{} || std::fabs(d) > std::numeric_limits<float>::max()) return false;
            f = static_cast<float>(d);  // a tiny value that rounds to a denormal or 0
        } else if (ec != std::errc{} || ptr != number.data() + number.size()) {
            return false;
        }
        value = negative ? -f : f;
        return true;
    }

    bool only_blanks_left() {
        skip_blanks();
        return pos == text.size();
    }
};

// Reads count numbers with a comma between them, blanks allowed around each. On failure out may be
// partly filled, and text after the last number is left for the caller.
bool read_point(StreamScanner& s, float* out, int count) {
    for (int k = 0; k < count; ++k) {
        char separator = 0;
        if (k > 0 && (!s.read_char(separator) || separator != ',')) return false;
        if (!s.read_float(out[k]) || !std::isfinite(out[k])) return false;
    }
    return true;
}

// Pieces between ';'; a final ';' adds no empty piece.
std::vector<std::string_view> split_points(std::string_view text) {
    // The pieces are views into text. "1,2;;3,4" gives an empty middle piece, which
    // parse_point_list refuses; an empty text gives no pieces and so adds no points.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(';', start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Everything is parsed into a local list first, so a bad piece throws with points unchanged. Good
// points are appended, so repeating the option extends the list.
template <std::size_t N>
void parse_point_list(const std::string& text, std::vector<std::array<float, N>>& points, const char* message) {
    std::vector<std::array<float, N>> parsed;
    for (std::string_view piece : split_points(text)) {
        std::array<float, N> p{};
        StreamScanner s{piece};
        if (!read_point(s, p.data(), static_cast<int>(N))) throw std::runtime_error(message);
        parsed.push_back(p);
    }
    points.insert(points.end(), parsed.begin(), parsed.end());
}

// Made afresh for each option. index refers to the loop counter of parse_options, so taking a
// value also moves the loop past it, and a handler that called value() twice would use up two
// arguments.
struct Parse {
    const std::vector<std::string>& args;
    std::size_t& index;
    SessionSettings& settings;
    OptionValues& options;

    std::string value() { return read_option_value(index, args); }
    std::int32_t int_value() { return text_stoi(value()); }
    std::uint32_t uint_value() { return text_stoul(value()); }
    float float_value() { return text_stof(value()); }
    std::string settings_value();
};

// Throws a plain runtime_error, which the catch clauses in parse_options do not match, so a
// handler's message reaches the caller unchanged.
[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// A text that a settings file may store: a line break or other control
// character would break its key=value lines.
std::string Parse::settings_value() {
    std::string text = value();
    // value() has moved index onto the value, so args[index - 1] is the option's own name.
    if (has_control_character(text)) throw std::runtime_error(args[index - 1] + ": " + kControlCharacterMessage);
    return text;
}

using Handler = void (*)(Parse&);

// apply is a plain function pointer, so the lambdas in the table cannot capture; what they work on
// comes through Parse.
struct Option {
    std::string_view name;
    Handler apply;
};

const Option kOptions[] = {
    // Run control and display.
    {"--width", [](Parse& p) { p.settings.display.width = p.uint_value(); }},
    {"--height", [](Parse& p) { p.settings.display.height = p.uint_value(); }},
    {"--fps", [](Parse& p) { p.settings.display.fps = p.uint_value(); }},
    {"--frames", [](Parse& p) { p.options.frames = p.uint_value(); }},
    {"--capture", [](Parse& p) { p.options.capture = p.value(); }},
    {"--hidden", [](Parse& p) { p.options.hidden = true; }},
    {"--mute", [](Parse& p) { p.options.mute = true; }},
    {"--debug", [](Parse& p) { p.options.debug = true; }},
    {"--display-cycle", [](Parse& p) { p.options.display_cycle = true; }},
    {"--inspect", [](Parse& p) { p.options.inspect = true; }},
    {"--show-options", [](Parse& p) { p.options.show_options = true; }},
    {"--settings",
     [](Parse& p) {
         // Replaces the whole display block, so a --width before --settings is lost, while one
         // after it overrides the file.
         p.settings.display_path = p.value();
         p.settings.display = read_display_settings(p.settings.display_path);
     }},
    {"--play-style-settings",
     [](Parse& p) {
         // The same order rule holds here: --ps2-style or --gnv-camera must come after this option
         // to survive it.
         p.settings.play_style_path = p.value();
         p.settings.play_style = read_play_style_settings(p.settings.play_style_path);
     }},
    // Level, HUD and menus.
    {"--level", [](Parse& p) { p.options.level = p.value(); }},
    {"--hud-screen", [](Parse& p) { p.options.hud_screen = p.int_value(); }},
    {"--menu-has-save", [](Parse& p) { p.options.menu_has_save = true; }},
    {"--all-weapons", [](Parse& p) { p.options.all_weapons = true; }},
    {"--all-armor", [](Parse& p) { p.options.all_armor = true; }},
    {"--armor-set",
     [](Parse& p) {
         p.options.armor_set = p.int_value();
         p.options.all_armor = true;
         // Subtracting 1 as unsigned turns 0 and negative numbers into huge ones, so one
         // comparison checks both ends: 13 gives 12 and passes, 0 gives 4294967295 and fails.
         if (static_cast<std::uint32_t>(p.options.armor_set) - 1u > 12u) fail("--armor-set is 1..13");
     }},
    {"--player-position",
     [](Parse& p) {
         p.options.player_position = parse_player_position(p.value());
         p.options.has_player_position = true;
     }},
    {"--camera-yaw",
     [](Parse& p) {
         // Kept in radians, so 90 becomes about 1.571. The finite check follows the scaling and so
         // covers the product too.
         p.options.camera_yaw = p.float_value() * kPi / 180.0f;
         if (!std::isfinite(p.options.camera_yaw)) fail("Invalid camera yaw");
     }},
    // Headless scripts and the auto-pilot.
    {"--menu-script", [](Parse& p) { p.options.menu_script = p.value(); }},
    {"--flow-script", [](Parse& p) { p.options.flow_script = p.value(); }},
    {"--gameplay-script", [](Parse& p) { p.options.gameplay_script = p.value(); }},
    {"--waypoints", [](Parse& p) { parse_waypoints(p.value(), p.options.waypoints); }},
    {"--waypoints3", [](Parse& p) { parse_waypoints3(p.value(), p.options.waypoints3); }},
    {"--audio-capture", [](Parse& p) { p.options.audio_capture = p.value(); }},
    {"--pilot", [](Parse& p) { p.options.pilot = p.value(); }},
    // Recording.
    {"--record", [](Parse& p) { p.options.record = p.value(); }},
    {"--record-start",
     [](Parse& p) {
         p.options.record_start = p.uint_value();
         // Only zero can be refused here: --frames may still follow, so check_options tests the
         // upper bound.
         if (p.options.record_start == 0) fail("--record-start is 1..--frames");
     }},
    {"--record-quality", [](Parse& p) { p.options.record_quality = p.value(); }},
    {"--record-fps", [](Parse& p) { p.options.record_fps = p.uint_value(); }},
    {"--record-height",
     [](Parse& p) {
         const std::uint32_t h = p.uint_value();
         // 0 is the window's size; the encoder takes 16 to 16384 rows.
         if (h != 0 && (h < 16 || h > 16384)) fail("--record-height is 0 (the window's height) or 16..16384");
         p.options.record_height = h;
     }},
    {"--record-no-audio", [](Parse& p) { p.options.record_no_audio = true; }},
    {"--capture-folder", [](Parse& p) { p.options.capture_folder = p.value(); }},
    {"--capture-settings", [](Parse& p) { p.options.capture_settings = p.value(); }},
    // Photo mode and movie preview.
    {"--photo", [](Parse& p) { p.options.photo = true; }},
    {"--photo-model",
     [](Parse& p) {
         // May be repeated, each use adding one more model to the list.
         p.options.photo_models.push_back(p.value());
         p.options.photo = true;
     }},
    {"--photo-clip", [](Parse& p) { p.options.photo_clip = p.int_value(); }},
    // Checked by the photo staging, which refuses what is not finite and nonnegative.
    {"--photo-time", [](Parse& p) { p.options.photo_time = p.float_value(); }},
    {"--photo-resolution", [](Parse& p) { p.options.photo_resolution = p.int_value(); }},
    {"--photo-hide-ui", [](Parse& p) { p.options.photo_hide_ui = true; }},
    {"--photo-shot",
     [](Parse& p) {
         p.options.photo_shot = p.value();
         p.options.photo = true;
     }},
    {"--movie",
     [](Parse& p) {
         p.options.movie = p.value();
         if (p.options.movie.empty()) fail("Empty movie path");
     }},
    {"--movie-frame", [](Parse& p) { p.options.movie_frame = p.int_value(); }},
    {"--movie-skip-after", [](Parse& p) { p.options.movie_skip_after = text_stod(p.value()); }},
    {"--export-font", [](Parse& p) { p.options.export_font = p.value(); }},
    // Play style and the hero.
    {"--ps2-style",
     [](Parse& p) {
         p.settings.play_style.gnv_camera = true;
         p.settings.play_style.strafe = true;
         p.settings.play_style.presentation = gnv_presentation_preset();
     }},
    {"--gnv-camera", [](Parse& p) { p.settings.play_style.gnv_camera = true; }},
    {"--gnv-weapon",
     [](Parse& p) {
         const std::int32_t id = p.int_value();
         if (id != 39 && id != 119) fail("Supported GNV weapons are 39 (Arc Blaster) and 119 (Burst Launcher)");
         p.settings.play_style.gnv_weapon = id;
         // Choosing a weapon also switches these weapons on. --pel-weapons clears the switch but
         // keeps the id, so the later of the two options decides.
         p.settings.play_style.gnv_weapons = true;
     }},
    {"--pel-weapons", [](Parse& p) { p.settings.play_style.gnv_weapons = false; }},
    {"--gnv-wrench",
     [](Parse& p) {
         const std::int32_t id = p.int_value();
         if (id != 118 && id != 122 && id != 126) fail("--gnv-wrench is 118, 122 or 126");
         p.settings.play_style.gnv_wrench = id;
     }},
    {"--vandrel", [](Parse& p) { p.settings.hero_import.model = p.settings_value(); }},
    {"--vandrel-anims", [](Parse& p) { p.settings.hero_import.animations = p.settings_value(); }},
    {"--vandrel-armor", [](Parse& p) { p.settings.hero_import.armor = p.int_value(); }},
    {"--vandrel-controller", [](Parse& p) { p.settings.hero_import.own_controller = true; }},
    {"--hero-skin",
     [](Parse& p) {
         // The skin option sets the model as well, replacing an earlier --vandrel; a later
         // --vandrel replaces the model but leaves the skin number set.
         p.settings.hero_import.model = "pel";
         p.settings.hero_import.skin = p.int_value();
         if (static_cast<std::uint32_t>(p.settings.hero_import.skin) > 6u) fail("--hero-skin is 0..6");
     }},
};

// Adding or removing an option stops the build until this count is changed to match.
static_assert(std::size(kOptions) == 57, "the command line has 57 options");

}  // namespace

// Leaves index on the value, and the caller's loop then steps to the next option. The value is
// taken as it stands even if it looks like an option: "--capture --mute" names a file "--mute".
std::string read_option_value(std::size_t& index, const std::vector<std::string>& args) {
    ++index;
    if (index >= args.size()) throw std::runtime_error("Missing option value (" + disc_text(args[index - 1]) + ")");
    return args[index];
}

std::array<float, 3> parse_player_position(const std::string& text) {
    std::array<float, 3> p{};
    StreamScanner s{text};
    // The whole text must be used up: "1,2,3" followed by blanks passes, "1,2,3 4" is refused.
    if (!read_point(s, p.data(), 3) || !s.only_blanks_left()) fail("Player position needs finite x,y,z coordinates");
    return p;
}

void parse_waypoints(const std::string& text, std::vector<std::array<float, 2>>& points) {
    parse_point_list(text, points, "Waypoints are x,z;x,z;...");
}

void parse_waypoints3(const std::string& text, std::vector<std::array<float, 3>>& points) {
    parse_point_list(text, points, "Waypoints3 are x,y,z;x,y,z;...");
}

void parse_options(const std::vector<std::string>& args, std::size_t first, SessionSettings& settings,
                   OptionValues& options) {
    // first lets the caller skip leading arguments. Handlers advance i too, so after an option
    // with a value the increment lands on the next name.
    for (std::size_t i = first; i < args.size(); ++i) {
        // The search does not stop at a match, so a name listed twice would run the later entry.
        const Option* match = nullptr;
        for (const Option& o : kOptions)
            if (o.name == args[i]) match = &o;
        if (match == nullptr) throw std::runtime_error("Unknown native engine option (" + disc_text(args[i]) + ")");
        Parse p{args, i, settings, options};
        // Saved before the handler runs, because i then moves to the value. The refusal lambda
        // holds i by reference and so quotes the value reached when the conversion failed.
        const std::size_t option = i;
        // A number that does not convert: the conversion's words, then the option and its value.
        const auto refusal = [&](const char* what) {
            return std::runtime_error(std::string(what) + " (" + args[option] + " \"" + disc_text(args[i]) + "\")");
        };
        try {
            match->apply(p);
        } catch (const std::invalid_argument& e) {
            throw refusal(e.what());
        } catch (const std::out_of_range& e) {
            throw refusal(e.what());
        }
    }
}

void check_options(const SessionSettings& settings, const OptionValues& options) {
    if (!display_settings_valid(settings.display)) fail("Invalid display dimensions or frame cap");
    // An unbounded run, where frames is 0, is refused here as well.
    if (options.display_cycle && options.frames < 100) fail("Display audit needs --frames at least 100");
    if (!options.capture.empty() && options.frames == 0) fail("A capture needs a bounded --frames run");
    // With frames at 0 there is no last frame to compare with, so any start is accepted.
    if (options.frames != 0 && options.record_start > options.frames) fail("--record-start is 1..--frames");
}

void check_audio_capture_path(const OptionValues& options) {
    if (options.audio_capture.empty()) return;
    const std::string path = options.audio_capture.string();
    bool taken = false;
    try {
        taken = capture_path_taken(path);  // the rule the WAV writer applies at the end
    } catch (const std::filesystem::filesystem_error& e) {
        throw std::runtime_error("Cannot check the audio capture path " + path + ": " + e.code().message());
    }
    // The path is looked up even when no script was given, so a failed lookup is reported ahead of
    // a missing script. One message covers both a missing script and a taken path.
    if (options.gameplay_script.empty() || taken) fail("Audio capture requires a gameplay script and a new WAV path");
}

}  // namespace pel
