/*
 * Lists the skinned models of a payload that have an animation bank with the matching path. Banks
 * are gathered first under their lower-case paths, then each model derives its bank's path from
 * its own; models without a usable bank or bone count are left out.
 */
#include "formats/model_catalog.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "formats/gde_model.h"
#include "formats/gde_scan.h"

namespace pel {
namespace {

constexpr std::string_view kModelSuffix = ".ps2.gde";
constexpr std::string_view kBankSuffix = ".anim";

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Strips the folders and both suffixes in any letter case: "chars\Hero.mb.ps2.gde" becomes "Hero".
std::string display_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (lower(name).ends_with(kModelSuffix)) name.resize(name.size() - kModelSuffix.size());
    if (lower(name).ends_with(".mb")) name.resize(name.size() - 3);
    return name;
}

// The skeleton's bone count, read without decoding; 0 when it cannot be read.
std::uint32_t bone_count(ByteSpan model) {
    // The skeleton offset is the word at 32, so 36 bytes are needed to read it.
    if (model.size < 36) return 0;
    const std::uint64_t skeleton = model.u32_at(32);
    if (skeleton == 0 || !model.has_range(skeleton, 4) || model.u32_at(skeleton) != 0x44444444u) return 0;
    const std::uint32_t count = model.u32_at(skeleton + 4);  // 0 when it does not fit
    return count <= 255 ? count : 0;
}

}  // namespace

std::vector<ModelAnimPair> list_animated_models(ByteSpan payload, const std::string& archive) {
    // The bank map holds pointers into this vector, so it must stay unchanged while the map is in
    // use.
    const std::vector<GdeEntry> assets = scan_gde_assets(payload);
    // Keyed by the lower-case path itself; the first of equal paths stays.
    std::unordered_map<std::string, const GdeEntry*> banks;
    for (const GdeEntry& a : assets) {
        std::string key = lower(a.path);
        if (key.ends_with(kBankSuffix)) banks.emplace(std::move(key), &a);
    }

    std::vector<ModelAnimPair> out;
    for (const GdeEntry& a : assets) {
        std::string key = lower(a.path);
        if (!key.ends_with(kModelSuffix) || a.data.size < 8 || a.data.u32_at(0) != kGdeMagic ||
            a.data.u32_at(4) != kGdeSkinned)
            continue;
        // Only the model suffix is exchanged: "x\hero.mb.ps2.gde" looks for "x\hero.mb.anim".
        key.resize(key.size() - kModelSuffix.size());
        key += kBankSuffix;
        const auto found = banks.find(key);
        if (found == banks.end()) continue;
        const ByteSpan bank = found->second->data;
        // A bank needs at least 12 bytes, 12 as its first word and a nonzero byte at offset 8,
        // which is also stored in the result.
        if (bank.size <= 11 || bank.u32_at(0) != 12 || bank.u8_at(8) == 0) continue;
        const std::uint32_t bones = bone_count(a.data);
        if (bones == 0) continue;
        out.push_back({display_name(a.path), archive, a.path, found->second->path, a.id, bank.u8_at(8), bones});
    }
    // The comparison is by bytes, so upper case sorts before lower case; equal names keep their
    // scan order.
    std::stable_sort(out.begin(), out.end(),
                     [](const ModelAnimPair& x, const ModelAnimPair& y) { return x.display_name < y.display_name; });
    return out;
}

}  // namespace pel
