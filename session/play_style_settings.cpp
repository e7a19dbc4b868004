/*
 * Reads and writes the play-style and presentation settings as key=value lines. Reading starts
 * from the defaults, and the strict parsers leave their target alone when the text is not valid,
 * so a damaged line costs only its own value. Numbers outside the accepted choices are then
 * replaced and the presentation is clamped. Writing clamps again, builds the complete text in
 * memory and publishes it in one step, with the reason for a failure going to the caller's
 * optional error string.
 */
#include "session/play_style_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "formats/text_number.h"
#include "session/setting_text.h"
#include "session/settings_file.h"

namespace pel {
namespace {

// Gives -1 for a character that is not a digit. The letter e is a digit in hexadecimal but not in
// decimal, which is how below_one stops at the exponent mark in either notation.
int digit_of(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// For a well-formed number (after its sign and "0x") that a float cannot hold,
// whether it is too small rather than too large: the order of its first non-zero
// digit (binary in hexadecimal) plus its exponent is negative.
bool below_one(std::string_view t, bool hex) {
    // For "123e40" the order is 2 and the exponent 40, so 42 means too large. For "0.001e-60" the
    // first non-zero digit is the third after the point, so -3 and -60 give -63, too small.
    std::int64_t order = 0, fraction_digits = 0;
    bool found = false, point = false;
    std::size_t i = 0;
    for (; i < t.size(); ++i) {
        if (t[i] == '.') {
            point = true;
            continue;
        }
        const int d = digit_of(t[i], hex);
        if (d < 0) break;
        if (point) ++fraction_digits;
        // Once the first non-zero digit is found, each further digit before the point raises the
        // order by one; digits after the point no longer matter.
        if (found) {
            if (!point) ++order;
        } else if (d != 0) {
            found = true;
            order = point ? -fraction_digits : 0;
        }
    }
    // Nothing but zeros is zero, whatever the exponent.
    if (!found) return true;
    std::int64_t exponent = 0;
    if (i < t.size()) {  // 'e' or 'p'
        ++i;
        const bool negative = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        // The cap keeps a very long exponent from overflowing 64 bits and is still far beyond any
        // float's range.
        for (; i < t.size() && digit_of(t[i], false) >= 0; ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + digit_of(t[i], false), 1ll << 40);
        if (negative) exponent = -exponent;
    }
    // A hexadecimal digit is worth four binary places, while the exponent after p already counts
    // in powers of two.
    return (hex ? 4 * order : order) + exponent < 0;
}

// A whole float in the manner of strtof: false unless text is exactly one
// finite number; one too small for a float reads as 0.
bool whole_float(std::string_view text, float& value) {
    // Blanks, a plus sign and the 0x prefix are consumed by hand because std::from_chars accepts
    // none of them.
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    auto format = std::chars_format::general;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        format = std::chars_format::hex;
        i += 2;
    }
    // from_chars would take a minus sign of its own, so "+-5" and "--5" have to be refused here.
    // Text that ends after the sign or prefix is refused too.
    if (i >= text.size() || text[i] == '+' || text[i] == '-') return false;
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    float f = 0;
    auto [ptr, ec] = std::from_chars(begin, end, f, format);
    // Stopping before the end means trailing characters, as in "1.5x", and the whole text is
    // refused.
    if (ptr != end || ec == std::errc::invalid_argument) return false;
    if (ec == std::errc::result_out_of_range) {
        // Too large is infinite, refused; too small is 0.
        if (!below_one(text.substr(i), format == std::chars_format::hex)) return false;
        f = 0.0f;
    }
    // from_chars also understands "inf" and "nan"; neither may become a setting.
    if (!std::isfinite(f)) return false;
    value = negative ? -f : f;
    return true;
}

// Other text, such as "true" or "2", leaves the target as it was.
void parse_flag(std::string_view text, bool& target) {
    if (text == "0") target = false;
    else if (text == "1") target = true;
}

}  // namespace

// Takes an optional minus and decimal digits, with no plus sign or blanks, and writes the target
// only when the whole text fits 32 bits.
void parse_int_setting(std::string_view text, std::int32_t& target) {
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    // Catches both the empty text and a lone minus, which also makes text[0] valid further down.
    if (i == text.size()) return;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checked after each digit, so a long run of digits cannot overflow. The limit is one
        // above the largest positive value because "-2147483648" is valid; the same number without
        // the minus is refused below.
        if (magnitude > 2147483648ll) return;
    }
    const std::int64_t v = text[0] == '-' ? -magnitude : magnitude;
    if (v > std::numeric_limits<std::int32_t>::max()) return;
    target = static_cast<std::int32_t>(v);
}

void parse_float_setting(std::string_view text, float& target) {
    float v = 0;
    if (whole_float(text, v)) target = v;
}

// Nine significant digits are enough for a float to read back as the same value: 0.1f is written
// as 0.100000001. The output does not depend on the locale.
std::string format_setting_float(float value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                   std::chars_format::general, 9);
    return ec == std::errc{} ? std::string(buffer, ptr) : std::string("0");
}

// A missing key keeps its default, and unknown keys are ignored, among them the version line that
// the writer puts first.
PlayStyleSettings read_play_style_settings(const std::filesystem::path& path) {
    PlayStyleSettings s;
    PresentationSettings& p = s.presentation;
    for_each_setting_line(path, [&](std::string_view raw) {
        std::string_view key, value;
        const std::string_view line = trim_carriage_return(raw);
        if (line.empty() || !split_setting_line(line, key, value)) return;
        if (key == "gnv_camera") parse_flag(value, s.gnv_camera);
        else if (key == "strafe") parse_flag(value, s.strafe);
        else if (key == "gnv_weapons") parse_flag(value, s.gnv_weapons);
        else if (key == "booster_pack") parse_flag(value, s.booster_pack);
        else if (key == "diver_pack") parse_flag(value, s.diver_pack);
        else if (key == "smooth_effects") parse_flag(value, p.smooth_effects);
        else if (key == "fog") parse_flag(value, p.fog);
        else if (key == "gnv_weapon") parse_int_setting(value, s.gnv_weapon);
        else if (key == "gnv_wrench") parse_int_setting(value, s.gnv_wrench);
        else if (key == "texture_filter") {
            // Parsed into a signed copy so that -1 or 3 can be rejected before the cast; the
            // filter then keeps its former value.
            std::int32_t filter = static_cast<std::int32_t>(p.texture_filter);
            parse_int_setting(value, filter);
            if (filter >= 0 && filter <= 2) p.texture_filter = static_cast<std::uint32_t>(filter);
        }
        else if (key == "color_scale") parse_float_setting(value, p.color_scale);
        else if (key == "vertex_color_strength") parse_float_setting(value, p.vertex_color_strength);
        else if (key == "saturation") parse_float_setting(value, p.saturation);
        else if (key == "contrast") parse_float_setting(value, p.contrast);
        else if (key == "gamma") parse_float_setting(value, p.gamma);
        else if (key == "mip_bias") parse_float_setting(value, p.mip_bias);
        else if (key == "fog_r") parse_float_setting(value, p.fog_r);
        else if (key == "fog_g") parse_float_setting(value, p.fog_g);
        else if (key == "fog_b") parse_float_setting(value, p.fog_b);
        else if (key == "fog_near") parse_float_setting(value, p.fog_near);
        else if (key == "fog_far") parse_float_setting(value, p.fog_far);
        else if (key == "fog_strength") parse_float_setting(value, p.fog_strength);
    });
    // A weapon outside the two accepted numbers becomes 39, while an unknown wrench becomes 0,
    // none. The wrench numbers are the ones wrench_model_of produces.
    if (s.gnv_weapon != 39 && s.gnv_weapon != 119) s.gnv_weapon = 39;
    if (s.gnv_wrench != 118 && s.gnv_wrench != 122 && s.gnv_wrench != 126) s.gnv_wrench = 0;
    // Done after the last line, so the limits apply to the finished record whatever order the keys
    // came in.
    s.presentation = clamp_presentation(s.presentation);
    return s;
}

bool write_play_style_settings(const std::filesystem::path& path, const PlayStyleSettings& s, std::string* error) {
    // The error pointer may be null; the false result alone then tells of the failure.
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    std::error_code folder_error;
    if (!create_parent_folder(path, &folder_error))
        return fail(settings_failure("Cannot create play-style preferences directory", path.parent_path(),
                                     folder_error.value()));

    // The file gets the clamped copy and the caller's record stays unchanged. The weapon and
    // wrench numbers are written as given and checked on the next read.
    const PresentationSettings p = clamp_presentation(s.presentation);
    std::string out = "version=1\n";
    auto line = [&](const char* key, const std::string& value) { out += std::string(key) + "=" + value + "\n"; };
    auto flag = [&](const char* key, bool v) { line(key, v ? "1" : "0"); };
    auto real = [&](const char* key, float v) { line(key, format_setting_float(v)); };
    flag("gnv_camera", s.gnv_camera);
    flag("strafe", s.strafe);
    flag("gnv_weapons", s.gnv_weapons);
    line("gnv_weapon", std::to_string(s.gnv_weapon));
    line("gnv_wrench", std::to_string(s.gnv_wrench));
    flag("booster_pack", s.booster_pack);
    flag("diver_pack", s.diver_pack);
    real("color_scale", p.color_scale);
    real("vertex_color_strength", p.vertex_color_strength);
    real("saturation", p.saturation);
    real("contrast", p.contrast);
    real("gamma", p.gamma);
    real("mip_bias", p.mip_bias);
    line("texture_filter", std::to_string(p.texture_filter));
    flag("smooth_effects", p.smooth_effects);
    flag("fog", p.fog);
    real("fog_r", p.fog_r);
    real("fog_g", p.fog_g);
    real("fog_b", p.fog_b);
    real("fog_near", p.fog_near);
    real("fog_far", p.fog_far);
    real("fog_strength", p.fog_strength);

    // An empty text means the file was published; otherwise it names the step that failed.
    std::string failure = publish_failure(publish_settings_file(path, out), path,
                                          "Cannot write play-style preferences", "Cannot publish play-style preferences");
    if (!failure.empty()) return fail(std::move(failure));
    // Removes text left from an earlier call, so a caller that reuses its string does not show an
    // old failure.
    if (error) error->clear();
    return true;
}

}  // namespace pel
