/*
 * Turns the capture choices into key=value text and back. Loading starts from a complete set of
 * defaults and lets the file's lines overwrite single fields, so it needs no failure result.
 * Numbers pass through read_number and are then forced to a permitted value. Saving writes the
 * same keys that loading understands.
 */
#include "capture/capture_settings.h"

#include <sstream>
#include <system_error>

#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/process.h"
#include "platform/user_folders.h"

namespace pel {
namespace {

// Like strtoul of a 32-bit platform: leading blanks, a sign ('-' negates modulo
// 2^32), the digits; what follows them is ignored. False without a digit or
// when the number needs more than 32 bits.
bool read_number(std::string_view text, std::uint32_t& out) {
    std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos) return false;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    std::uint64_t n = 0;
    const std::size_t first = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + std::uint64_t(text[i] - '0');
        // Tested after each digit, so n is below 2^32 before the next multiplication and the
        // 64-bit value cannot wrap, however many digits follow.
        if (n > 0xFFFFFFFFull) return false;
    }
    if (i == first) return false;
    // "-1" becomes 4294967295, which load_capture_settings turns into 60 fps, height 0 or JPEG
    // quality 100.
    out = negative ? std::uint32_t(0u - std::uint32_t(n)) : std::uint32_t(n);
    return true;
}

const char* quality_name(std::uint32_t q) {
    switch (q) {
        case 0: return "low";
        case 1: return "medium";
        case 2: return "high";
        // A number above 3 is saved as "ultra" too, so the file holds a word that the loader
        // knows.
        default: return "ultra";
    }
}

}  // namespace

std::string trim_setting(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    std::size_t begin = 0;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    return std::string(text.substr(begin, end - begin));
}

std::filesystem::path default_capture_folder(const std::string& game_title) {
    std::filesystem::path base = platform::videos_folder();
    if (base.empty()) {
        std::error_code ec;
        // When the working directory cannot be read, current_path gives an empty path and the
        // folder becomes the relative "captures".
        base = std::filesystem::current_path(ec) / "captures";
    }
    return base / std::filesystem::path(std::u8string(game_title.begin(), game_title.end()));
}

CaptureSettings load_capture_settings(const std::filesystem::path& path, const std::string& game_title) {
    CaptureSettings s;
    s.folder = default_capture_folder(game_title);
    std::string text;
    if (platform::read_regular_file(path.string(), platform::kMaxSettingsFileBytes, text) !=
        platform::ReadResult::read)
        return s;
    // Lines are applied in order, so the last of several lines with the same key wins.
    for (const std::string_view line : platform::text_lines(text)) {
        const std::size_t eq = line.find('=');
        // The first '=' splits the line, so a folder name may itself contain one.
        if (line.empty() || eq == std::string::npos || line[0] == '#') continue;
        const std::string key = trim_setting(line.substr(0, eq));
        const std::string value = trim_setting(line.substr(eq + 1));
        std::uint32_t n = 0;
        if (key == "folder") {
            if (!value.empty()) s.folder = std::filesystem::path(std::u8string(value.begin(), value.end()));
        } else if (key == "quality") {
            // An unknown word selects high, the same as the default.
            s.quality = value == "low" ? 0 : value == "medium" ? 1 : value == "ultra" ? 3 : 2;
        } else if (key == "fps") {
            if (read_number(value, n)) s.fps = n == 30 ? 30 : 60;
        } else if (key == "height") {
            // 900 is readable but not on the list and gives 0, the window's size; "abc" is not a
            // number and leaves the height as it was.
            if (read_number(value, n)) s.height = (n == 720 || n == 1080 || n == 1440) ? n : 0;
        } else if (key == "audio") {
            // Any value but a bare 0 means on, an empty one included.
            s.audio = value != "0";
        } else if (key == "hide_overlays") {
            s.hide_overlays = value != "0";
        } else if (key == "screenshot_format") {
            s.screenshot_format = value == "jpg" ? "jpg" : "png";
        } else if (key == "jpeg_quality") {
            // Out-of-range numbers move to the nearer limit: 20 becomes 50 and 250 becomes 100.
            if (read_number(value, n)) s.jpeg_quality = n < 50 ? 50 : n > 100 ? 100 : n;
        }
    }
    return s;
}

bool save_capture_settings(const std::filesystem::path& path, const CaptureSettings& s, std::string* reason) {
    std::ostringstream out;
    const std::u8string folder = s.folder.u8string();
    out << "# Capture settings (F9 record, F11 settings, F12 screenshot)\n"
        << "folder=" << std::string(folder.begin(), folder.end()) << "\n"
        << "quality=" << quality_name(s.quality) << "\n"
        << "fps=" << s.fps << "\n"
        << "height=" << s.height << "\n"
        << "audio=" << (s.audio ? 1 : 0) << "\n"
        << "hide_overlays=" << (s.hide_overlays ? 1 : 0) << "\n"
        << "screenshot_format=" << s.screenshot_format << "\n"
        << "jpeg_quality=" << s.jpeg_quality << "\n";
    // A new file renamed over the old one: a link at the path is replaced, never written through.
    const std::string target = path.string();
    // The process id keeps the temporary files of two running instances apart. The file lies in
    // the target's own folder, because a rename cannot cross file systems.
    const std::string temp = target + ".tmp-" + std::to_string(platform::process_id());
    int error_number = 0;
    if (platform::replace_file(target, temp, out.str(), nullptr, &error_number) == platform::ReplaceResult::replaced)
        return true;
    if (reason) *reason = platform::system_reason(error_number);
    return false;
}

}  // namespace pel
