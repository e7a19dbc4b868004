/*
 * Turns a level payload into models, textures, collision assets and gameplay tables. A first pass
 * walks the sections named by the twelve header words and picks out collision and model assets by
 * tag; a second finds the section that starts with "BOG " and reads gameplay from it, which needs
 * the finished model list. Pictures are indexed before both passes but decoded only when a kept
 * model's mesh asks for one, and they land directly in the result's texture list. Problems with
 * single assets or tables become warnings, and decoding fails only when no model is left.
 */
#include "formats/level_wad.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "formats/bog_placements.h"
#include "formats/decode_error.h"
#include "formats/gde.h"

namespace pel {
namespace {

// An asset's data follows a header of this size, so its fields are read backwards from the data
// start t: the id at t - 192, the name at t - 188 and the length at t - 88.
constexpr std::uint64_t kAssetHeader = 192;
constexpr char kGimMagic[] = "MIG.00.1PSP";
constexpr std::uint64_t kGimMagicSize = 11;

// Rounds up to a multiple of four, so 5 gives 8 and 8 stays 8; the asset scan uses it to stay on
// its 4-byte grid.
std::uint64_t round_up4(std::uint64_t v) { return (v + 3) & ~std::uint64_t{3}; }

// The ".gim" file name in the 192 bytes before the picture; empty when none.
std::string gim_file_name(ByteSpan payload, std::uint64_t start) {
    // Clamped to the payload start, because the subtraction would wrap for a picture in the first
    // 192 bytes.
    const std::uint64_t window = start >= kAssetHeader ? start - kAssetHeader : 0;
    for (std::uint64_t at = window; at + 4 < start; ++at) {
        if (std::memcmp(payload.data + at, ".gim", 4) != 0) continue;
        std::uint64_t first = at;
        // Walks back from the extension over printable characters and stops at a path separator,
        // so only the bare file name is returned.
        while (first > window) {
            const std::uint8_t c = payload.data[first - 1];
            if (c < 0x20 || c > 0x7E || c == '/' || c == '\\') break;
            --first;
        }
        return std::string(reinterpret_cast<const char*>(payload.data + first), at + 4 - first);
    }
    return {};
}

// Replaces the asset id in each mesh with an index into the texture list; -1 marks a mesh whose
// picture is absent or does not decode.
void resolve_meshes(LevelTextureContext& textures, std::vector<GdeMesh>& meshes) {
    for (GdeMesh& mesh : meshes) mesh.texture_index = resolve_level_texture(textures, mesh.texture_id);
}

// Drops the folders and everything from ".mb." on: "props\crate.mb.ps2.gde" becomes "crate".
std::string model_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t mb = name.find(".mb.");
    if (mb != std::string::npos) name.resize(mb);
    return name;
}

// The header word matters only for static models: those found through word 1 are the shell, those
// from other words are terrain.
const char* category_of(std::uint32_t type, std::size_t word) {
    if (type == kGdeStatic) return word == 1 ? "shell" : "terrain";
    return type == kGdeShrub ? "shrub" : "prop";
}

// Where a kept model's bytes lie in the payload, so that it can be decoded a second time for its
// distant form.
struct AssetSpan {
    std::uint64_t offset = 0, size = 0;
};

}  // namespace

// Each hit closes the picture before it, and the last one keeps the payload's end. With hits at
// 1000 and 5000 the first picture spans 1000 to 5000, which includes the header bytes in front of
// the second.
void LevelTextureContext::scan() {
    const std::uint8_t* base = payload.data;
    const std::uint8_t* end = payload.data + payload.size;
    const std::uint8_t* at = base;
    while (end - at >= static_cast<std::ptrdiff_t>(kGimMagicSize)) {
        const std::uint8_t* hit = std::search(at, end, kGimMagic, kGimMagic + kGimMagicSize);
        if (hit == end) break;
        const auto start = static_cast<std::uint64_t>(hit - base);
        if (!pictures.empty()) pictures.back().end = start;
        pictures.push_back({start, payload.size, -2});
        at = hit + kGimMagicSize;
    }
    // The id sits at the start of the asset header, so a picture with fewer than 192 bytes before
    // it cannot be looked up. emplace keeps the first picture when an id repeats.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i].start >= kAssetHeader) by_id.emplace(payload.u32_at(pictures[i].start - kAssetHeader), i);
}

std::int32_t resolve_level_texture(LevelTextureContext& ctx, std::uint32_t texture_id) {
    auto it = ctx.by_id.find(texture_id);
    if (it == ctx.by_id.end()) return -1;
    LevelPicture& pic = ctx.pictures[it->second];
    // Both outcomes are remembered, so a picture shared by many meshes is decoded once and a
    // broken one is not tried again.
    if (pic.slot != -2) return pic.slot;
    NamedImage named;
    if (!decode_gim(ctx.payload.slice(pic.start, pic.end - pic.start), named.image)) {
        pic.slot = -1;
        return -1;
    }
    named.key = texture_id;
    named.name = gim_file_name(ctx.payload, pic.start);
    ctx.textures->push_back(std::move(named));
    // An index stays valid when the texture list grows, which a pointer into it would not.
    pic.slot = static_cast<std::int32_t>(ctx.textures->size() - 1);
    return pic.slot;
}

std::string level_name_from_wad(const WadHeader& header) {
    const std::string& n = header.name;
    const std::size_t last = n.find_last_not_of(" \t");
    if (last == std::string::npos) return "level";
    // Only a separator before the last character counts.
    const std::size_t slash = last == 0 ? std::string::npos : n.find_last_of("\\/", last - 1);
    // For "x\lvl\" the last character is itself a separator, so the search starts before it and
    // the part is "lvl\"; the character filter below then removes the trailing separator and
    // leaves "lvl".
    const std::size_t first = slash == std::string::npos ? 0 : slash + 1;
    std::string part = n.substr(first, last + 1 - first);
    const std::size_t dot = part.find('.');
    if (dot != std::string::npos) part.resize(dot);
    std::string name;
    for (char c : part)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            name.push_back(c);
    return name.empty() ? "level" : name;
}

bool decode_level_wad(ByteSpan p, const WadHeader& header, LevelContent& out, std::string* error) {
    out = LevelContent();
    out.name = level_name_from_wad(header);
    const std::uint64_t size = p.size;

    LevelTextureContext textures{p, {}, {}, &out.textures};
    textures.scan();

    // Header words need not be in ascending order, so section ends come from the sorted offsets.
    // Words 4096 and 1024 in a payload of 9000 bytes give the sections 1024 to 4096 and 4096 to
    // 9000.
    std::vector<std::uint64_t> listed;
    for (int i = 0; i < 12; ++i)
        if (header.words[i] != 0 && header.words[i] < size) listed.push_back(header.words[i]);
    listed.push_back(size);
    std::sort(listed.begin(), listed.end());
    // upper_bound looks for a strictly greater offset, so two words with the same value still get
    // a section that is not empty.
    auto section_end = [&](std::uint64_t head) {
        auto it = std::upper_bound(listed.begin(), listed.end(), head);
        return it == listed.end() ? size : *it;
    };

    std::unordered_map<std::uint32_t, AssetSpan> model_assets;
    for (std::size_t word = 0; word < 12; ++word) {
        const std::uint64_t head = header.words[word];
        if (head == 0 || head >= size) continue;
        const std::uint64_t o = section_end(head);
        std::uint64_t t = head;
        // The jump over an asset is rounded up and can carry t a few bytes past the payload, so t
        // <= size must be tested before the unsigned size - t.
        while (t <= size && size - t >= 60 && t < o) {
            // Header fields lie up to 192 bytes before t; a smaller t would make those offsets
            // wrap.
            if (t < kAssetHeader) {
                t += 4;
                continue;
            }
            // The four tag bytes can also occur inside other data, so a hit counts only with a
            // ".col" path in its header and a length that fits the section. At least 8 bytes are
            // required because the version follows the tag. A rejected hit falls through to the
            // 4-byte step.
            if (std::memcmp(p.data + t, "COL ", 4) == 0) {
                std::string name = read_printable_name(p, t - 188, 96);
                const std::uint64_t u = p.u32_at(t - 88);
                if (name.size() >= 4 && name.ends_with(".col") && name.find('\\') != std::string::npos && u >= 8 &&
                    p.has_range(t, u, 1) && u <= o - t) {
                    out.collision_assets.push_back({std::move(name), p.u32_at(t - kAssetHeader), p.u32_at(t + 4),
                                                    static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(u)});
                    t += round_up4(u);
                    continue;
                }
            }
            // The low four bits of the type are ignored here, which lets related types through;
            // the exact type is checked once the header has been read.
            if (t + 8 <= size && p.u32_at(t) == kGdeMagic && (p.u32_at(t + 4) & ~0xFu) == kGdeStatic) {
                const std::string name = read_printable_name(p, t - 188, 96);
                if (name.empty() || name.find('\\') == std::string::npos || name.find(".gde") == std::string::npos) {
                    t += 4;
                    continue;
                }
                const std::uint64_t k = p.u32_at(t - 88);
                if ((k != 0 && k > size - t) || k > o - t) {
                    out.warnings.push_back(name + ": invalid asset length");
                    t += 4;
                    continue;
                }
                const ByteSpan asset = p.slice(t, k);
                GdeHeader gde;
                if (!read_gde_header(asset, gde)) {
                    out.warnings.push_back(name + ": invalid GDE tables");
                    t += 4;
                    continue;
                }
                // A length of zero would give a step of zero, and the minimum of 4 keeps the loop
                // moving.
                const std::uint64_t step = std::max<std::uint64_t>(4, round_up4(k));
                // Other model types are counted and stepped over whole, without a warning.
                if (gde.type != kGdeStatic && gde.type != kGdeShrub && gde.type != kGdeRigid) {
                    ++out.skipped_models;
                    t += step;
                    continue;
                }
                GdeModel model;
                model.path = name;
                model.id = p.u32_at(t - kAssetHeader);
                model.name = model_name(name);
                model.section = static_cast<std::int32_t>(word);
                model.is_static = gde.type == kGdeStatic;
                model.category = category_of(gde.type, word);
                std::string message;
                // The last argument is 0 for the normal model; distant_lod below passes 1 for the
                // same asset.
                if (!decode_gde_model(asset, gde, model, &message, 0)) {
                    out.warnings.push_back(name + ": " + message);
                } else if (!model.meshes.empty()) {
                    // Done only for models that are kept, so pictures used solely by dropped
                    // models are not decoded.
                    resolve_meshes(textures, model.meshes);
                    // Must come before the model is moved into the list, since it reads its id.
                    // The first asset with an id wins.
                    model_assets.emplace(model.id, AssetSpan{t, k});
                    out.models.push_back(std::move(model));
                }
                t += step;
                continue;
            }
            t += 4;
        }
    }
    if (out.models.empty()) return decode_fail(error, "no renderable GDE models found");

    // Only the first section with the tag is read, as the break at the end shows. The readers run
    // one after another, and a failure in one adds a warning without stopping the next.
    for (std::size_t word = 0; word < 12; ++word) {
        const std::uint64_t head = header.words[word];
        if (head == 0 || !p.has_range(head, 4) || std::memcmp(p.data + head, "BOG ", 4) != 0) continue;
        const ByteSpan bog = p.slice(head, section_end(head) - head);
        std::string message;
        const bool gameplay_ok = read_bog_gameplay(bog, out.instances, out.classes, &message);
        if (!gameplay_ok) out.warnings.push_back(message);
        name_bog_classes(p, out.classes);
        if (!read_bog_triggers(bog, out.areas, &message)) out.warnings.push_back(message);
        if (!read_bog_curves(bog, out.paths, &message)) out.warnings.push_back(message);
        if (!read_bog_placements(bog, out.models, out.lights, out.placed_instances, out.unmatched_placements))
            out.warnings.emplace_back("BOG: invalid rigid/shrub placement tables");
        // Water setup works on the classes and instances, so it is skipped when the gameplay
        // tables could not be read.
        if (gameplay_ok && out.name == kWaterWavesLevel) {
            auto distant_lod = [&](std::uint32_t id, std::vector<GdeMesh>& meshes, std::string& err) {
                auto it = model_assets.find(id);
                GdeModel lod;
                GdeHeader gde;
                // An id without a recorded asset gives an empty span, which goes through the same
                // header check as a damaged one.
                const ByteSpan asset = it == model_assets.end() ? ByteSpan{} : p.slice(it->second.offset, it->second.size);
                if (!read_gde_header(asset, gde)) {
                    err = "invalid GDE tables";
                    return false;
                }
                if (!decode_gde_model(asset, gde, lod, &err, 1)) return false;
                resolve_meshes(textures, lod.meshes);
                // The caller's meshes are replaced only after the decode has succeeded.
                meshes = std::move(lod.meshes);
                return true;
            };
            setup_water_waves(out.name, bog, out.classes, out.instances, out.models, out.water, out.placed_instances,
                              out.warnings, distant_lod);
        }
        break;
    }
    return decode_ok(error);
}

}  // namespace pel
