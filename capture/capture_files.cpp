/*
 * Finds unused names for capture files, spots a home folder that does not exist, and prints
 * durations. A CaptureNames fixes its time stamp once, when it is built, and next() then tries
 * counters against the file system, so later calls go on where the last one stopped.
 */
#include "capture/capture_files.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/environment.h"
#include "platform/process.h"

namespace pel {

CaptureNames::CaptureNames(std::filesystem::path folder, std::string prefix, std::string extension)
    : folder_(std::move(folder)), extension_(std::move(extension)) {
    const platform::LocalTime t = platform::local_time_now();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u_%02u-%02u-%02u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    stem_ = std::move(prefix) + "_" + stamp;
}

std::filesystem::path CaptureNames::next() {
    for (;;) {
        // With the plain name and _2 taken, the first call returns _3, and the next call starts at
        // _4.
        if (started_) ++counter_;
        started_ = true;
        const std::filesystem::path candidate =
            folder_ / (counter_ == 1 ? stem_ + "." + extension_
                                     : stem_ + "_" + std::to_string(counter_) + "." + extension_);
        std::error_code ec;
        const bool taken = std::filesystem::exists(candidate, ec);
        // A name that cannot be checked is neither free nor taken, so the search ends here instead
        // of running through the counters.
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw std::filesystem::filesystem_error("exists", candidate, ec);
        if (!taken) return candidate;
    }
}

std::filesystem::path make_capture_file_name(const std::filesystem::path& folder, const std::string& prefix,
                                             const std::string& extension) {
    return CaptureNames(folder, prefix, extension).next();
}

std::filesystem::path missing_home_of(const std::filesystem::path& folder) {
    const std::optional<std::string> home = platform::environment_variable("HOME");
    if (!home || home->empty()) return {};
    const std::filesystem::path base = std::filesystem::path(*home).lexically_normal();
    const std::filesystem::path inside = folder.lexically_normal().lexically_relative(base);
    // With the home /home/u, the folder /home/u/clips gives "clips" and passes, while /home/v
    // gives "../v" and does not.
    if (inside.empty() || *inside.begin() == "..") return {};
    std::error_code ec;
    const bool there = std::filesystem::exists(base, ec);
    // Only a home known to be absent is returned; an error such as a denied permission counts as
    // present.
    return there || (ec && ec != std::errc::no_such_file_or_directory) ? std::filesystem::path() : base;
}

std::string format_minutes_seconds(double seconds) {
    // Truncated like an integer conversion; out-of-range values stay in range.
    const double whole = std::isfinite(seconds) ? std::trunc(seconds) : 0.0;
    // Converting a double outside int's range is undefined, hence the bounds. 75.9 becomes 75 and
    // prints as 01:15.
    const int s = whole >= 2147483647.0 ? 2147483647 : whole <= -2147483648.0 ? -2147483647 - 1 : int(whole);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
    return text;
}

}  // namespace pel
