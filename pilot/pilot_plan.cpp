/*
 * Reads the plan text into timed steps, keeps the expiring key lists and words the pilot's
 * reports. The constructor either yields at least one step or throws, so the per-frame code can
 * start at step 0. The key lists hold one entry per key in ascending order, which both lookup and
 * insertion rely on.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "formats/text_number.h"
#include "pilot/pilot.h"

namespace pel {
namespace {

// The seed item's number as an integer modulo 2^32; a value no 64-bit integer holds is refused.
std::uint32_t seed_number(float seconds) {
    if (std::isnan(seconds)) throw std::invalid_argument("invalid stof argument");
    constexpr float kTwo63 = 9223372036854775808.0f;
    // The upper bound is excluded because 2^63 itself does not fit the signed type, and converting
    // it would be undefined. In range, fractions are cut off and negatives wrap: -1 becomes
    // 0xFFFFFFFF.
    if (!(seconds >= -kTwo63 && seconds < kTwo63)) throw std::out_of_range("stof argument out of range");
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(seconds)));
}

}  // namespace

// Setting a key again replaces its remaining time, even with a shorter one.
void PilotTimers::set(std::uint64_t key, float seconds) {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const auto& e, std::uint64_t k) { return e.first < k; });
    if (it != entries.end() && it->first == key) it->second = seconds;
    else entries.insert(it, {key, seconds});
}

bool PilotTimers::contains(std::uint64_t key) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const auto& e, std::uint64_t k) { return e.first < k; });
    return it != entries.end() && it->first == key;
}

void PilotTimers::age(float dt) {
    for (auto& e : entries) e.second -= dt;
    // Erasing keeps the order of the rest, so the list needs no new sort. The negated test also
    // removes a time that is not a number.
    std::erase_if(entries, [](const auto& e) { return !(e.second > 0.0f); });
}

Pilot::Pilot(std::string_view plan) {
    blocked_nodes.entries.reserve(64);
    enemy_blacklist.entries.reserve(64);
    std::size_t start = 0;
    // For "seed:5,,tour" the empty item is skipped and tour, having no colon, gets 30 seconds. The
    // last item sets start to one past the size, which ends the loop.
    while (start <= plan.size()) {
        std::size_t end = plan.find(',', start);
        if (end == std::string_view::npos) end = plan.size();
        const std::string_view item = plan.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        const std::size_t colon = item.find(':');
        const std::string_view name = item.substr(0, colon);
        const float seconds = colon == std::string_view::npos ? 30.0f : text_stof(item.substr(colon + 1));
        if (name == "seed") {
            // A seed adds no step, so a plan of seeds alone is refused as empty. It skips the
            // range check below, so seed:0 is accepted and gives state 1.
            random_state = 1u - seed_number(seconds) * 0x61C8864Fu;
            continue;
        }
        if (name != "combat" && name != "tour" && name != "idle")
            throw std::runtime_error("Pellamore pilot actions are combat, tour and idle");
        if (!(std::isfinite(seconds) && seconds > 0.0f && seconds <= 3600.0f))
            throw std::runtime_error("Pilot step needs 0-3600 seconds");
        steps.push_back({std::string(name), seconds});
    }
    if (steps.empty()) throw std::runtime_error("Empty pilot plan");
}

std::string Pilot::status_text() const {
    const std::string action = step_index < steps.size() ? steps[step_index].action : "finished";
    return action + ": " + std::string(status);
}

std::string Pilot::report_line() const {
    char line[512];
    // Output beyond the buffer is cut off, still terminated. The casts match the argument types
    // the format expects.
    std::snprintf(line, sizeof line,
                  "Pilot: %s | grid %zu nodes, travelled %.0f m, engagements %u, fire frames %u, wrench %u, dodges %u, "
                  "stuck %u, routes %u\n",
                  status_text().c_str(), static_cast<std::size_t>(grid_node_count), static_cast<double>(travelled),
                  engagements, fire_frames, wrench, dodges, stuck, routes);
    return line;
}

}  // namespace pel
