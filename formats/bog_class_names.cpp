// Class names exist on the disc only as texts scattered through a level's data
// (source paths, script names); each identifier run is hashed and matched.
#include <string_view>
#include <unordered_map>

#include "formats/bog.h"
#include "formats/name_hash.h"

namespace pel {
namespace {

constexpr std::size_t kMinName = 3;
constexpr std::size_t kMaxName = 48;

bool identifier_char(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool digit(char c) { return c >= '0' && c <= '9'; }

struct Candidates {
    std::unordered_map<std::uint32_t, std::string_view> by_id;

    // The shortest text wins; of two equally short ones the first one stays.
    void offer(std::string_view text) {
        if (text.size() < kMinName || text.size() > kMaxName) return;
        const auto it = by_id.find(hash_name(text));
        if (it == by_id.end()) return;
        if (it->second.empty() || it->second.size() > text.size()) it->second = text;
    }
};

}  // namespace

void name_bog_classes(ByteSpan payload, std::vector<LevelClass>& classes) {
    Candidates candidates;
    candidates.by_id.reserve(classes.size());
    for (const LevelClass& c : classes) candidates.by_id.emplace(c.class_id, std::string_view{});

    const char* text = reinterpret_cast<const char*>(payload.data);
    std::uint64_t i = 0;
    while (i < payload.size) {
        if (!identifier_char(payload.data[i])) {
            ++i;
            continue;
        }
        std::uint64_t end = i;
        while (end < payload.size && identifier_char(payload.data[end])) ++end;
        const std::string_view run(text + i, end - i);
        i = end;

        candidates.offer(run);
        std::size_t stem = run.size();
        while (stem > 0 && digit(run[stem - 1])) --stem;
        if (stem < run.size()) candidates.offer(run.substr(0, stem));
        if (run.find('_') == std::string_view::npos) continue;  // the one piece is the run itself
        std::size_t start = 0;
        while (start <= run.size()) {
            std::size_t cut = run.find('_', start);
            if (cut == std::string_view::npos) cut = run.size();
            candidates.offer(run.substr(start, cut - start));
            start = cut + 1;
        }
    }

    for (LevelClass& c : classes) {
        const std::string_view name = candidates.by_id[c.class_id];
        c.name.assign(name.begin(), name.end());
    }
}

}  // namespace pel
