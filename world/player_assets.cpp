/*
 * Reads the hero's models, clips and textures from the disc into one record, and later swaps his
 * skin. load_player_assets gathers the assets of two WADs into a single list, finds models and
 * clip banks by the end of their path and textures by id, then turns the texture ids of the meshes
 * into indices into the shared texture list. load_hero_skin needs that record already filled: it
 * compares skeletons with the loaded hero and reuses the loaded textures. Both build their result
 * in locals and write to the caller's record after the last check that can fail.
 */
#include "world/player_assets.h"

#include <algorithm>

#include "formats/decode_error.h"
#include "formats/gde_scan.h"
#include "formats/name_hash.h"
#include "formats/pakk.h"
#include "formats/wad.h"

namespace pel {
namespace {

// Appends what names the failing asset to a decoder's message.
bool add_context(std::string* error, const std::string& context) {
    // Returns false so that a caller can add its context and fail in one expression.
    if (error) *error += context;
    return false;
}

// The span does not own the bytes; the vector must outlive it and keep its size.
ByteSpan span_of(const std::vector<std::uint8_t>& bytes) { return {bytes.data(), bytes.size()}; }

// The first asset whose path ends with the name; null when there is none.
const GdeEntry* find_named(const std::vector<GdeEntry>& assets, const std::string& name) {
    for (const GdeEntry& e : assets)
        if (e.path.ends_with(name)) return &e;
    return nullptr;
}

// A missing asset becomes an empty span, so callers hand it to a decoder without a null test of
// their own.
ByteSpan data_of(const GdeEntry* e) { return e ? e->data : ByteSpan{}; }

// The named asset and its archive, after a decoder's message.
std::string context_of(const ArchiveCache& archives, const GdeEntry* e, const std::string& name) {
    return e ? archives.asset_context(e->path, e->data.data) : " (" + name + ")";
}

const GdeEntry* find_id(const std::vector<GdeEntry>& assets, std::uint32_t id) {
    for (const GdeEntry& e : assets)
        if (e.id == id) return &e;
    return nullptr;
}

// Returns -1 when absent, the same value that marks a mesh without a texture.
std::int32_t texture_index_of(const std::vector<NamedImage>& textures, std::uint32_t id) {
    for (std::size_t i = 0; i < textures.size(); ++i)
        if (textures[i].key == id) return std::int32_t(i);
    return -1;
}

bool read_skin_archive(const IsoImage& iso, std::vector<std::uint8_t>& bytes, std::vector<PakkEntry>& entries,
                       std::string* error) {
    if (!iso.read_file(kHeroSkinPakPath, bytes, error)) return false;
    return read_pakk(span_of(bytes), entries, error) || add_context(error, in_archive(kHeroSkinPakPath));
}

// A decoder's message about an entry of the skin archive, with the entry.
bool skin_entry_failed(std::string* error, std::size_t entry) {
    return add_context(error, " (entry " + std::to_string(entry) + " of " + kHeroSkinPakPath + ")");
}

// The result points into the archive's bytes, which must stay alive while it is decoded.
ByteSpan pakk_entry(const std::vector<std::uint8_t>& bytes, const PakkEntry& e) {
    return span_of(bytes).slice(e.offset, e.size);  // read_pakk checked the range
}

constexpr std::uint32_t kElfMagic = 0x464C457Fu;

}  // namespace

bool read_hero_skin_entry(ByteSpan exe, std::uint32_t n, HeroSkinEntry& out) {
    out = {};
    if (exe.size < 4 || exe.u32_at(0) != kElfMagic) return false;
    // In a 32-bit ELF header, offset 28 holds the file offset of the program headers; in a program
    // header, +4 is the segment's file offset and +8 its load address.
    const std::uint64_t header = exe.u32_at(28);
    const std::uint64_t segment_offset = exe.u32_at(header + 4);
    const std::uint64_t segment_address = exe.u32_at(header + 8);
    if (segment_address > kHeroSkinTableAddress) return false;
    // Turns a load address into a file offset. A segment at address 0x100000 and offset 0x1000
    // would put row 0 at 0x1DDDC10, and each further row 24 bytes on. The sum is 64-bit, so a
    // large n cannot wrap.
    const std::uint64_t row = kHeroSkinTableAddress - segment_address + segment_offset + 24 * std::uint64_t{n};
    out.model_entry = exe.u32_at(row);
    out.texture_entry = exe.u32_at(row + 4);
    return true;
}

bool load_player_assets(const IsoImage& iso, PlayerAssets& out, std::string* error, ArchiveCache* cache) {
    // Declared at function scope because the payload pointers taken from the cache are used until
    // the load ends.
    ArchiveCache own;  // without the disc's cache, one for this load
    ArchiveCache& archives = cache ? *cache : own;
    const ArchivePayload* payloads[2] = {};
    const char* paths[2] = {"/GLOBAL.WAD", "/SP.WAD"};
    for (int i = 0; i < 2; ++i) {
        payloads[i] = archives.get(iso, paths[i], error);
        if (!payloads[i]) return false;
        // The checksum is tested before the payload is scanned, so damaged data is reported as
        // such and not as a missing asset.
        if (!payloads[i]->crc_matches()) return decode_fail(error, "Player WAD checksum mismatch" + in_archive(paths[i]));
    }
    std::vector<GdeEntry> assets = scan_gde_assets(payloads[0]->span());
    // GLOBAL.WAD's assets come first, and the lookups take the first match, so its copy wins when
    // both archives hold the same name or id.
    for (GdeEntry& e : scan_gde_assets(payloads[1]->span())) assets.push_back(std::move(e));

    PlayerAssets fresh;
    std::vector<std::uint8_t> pak;
    std::vector<PakkEntry> entries;
    if (!read_skin_archive(iso, pak, entries, error)) return false;
    const std::string in_skins = in_archive(kHeroSkinPakPath);
    // The exact count is also what makes the fixed index of the standard model valid below.
    if (entries.size() != kHeroSkinPakEntries) return decode_fail(error, "Unsupported hero skin directory" + in_skins);
    if (!decode_skinned_gde(pakk_entry(pak, entries[kHeroStandardModelEntry]), fresh.hero_model, error))
        return skin_entry_failed(error, kHeroStandardModelEntry);
    const GdeEntry* hero_bank = find_named(assets, "VandrelStdMaster.mb.anim");
    if (!decode_anim_bank(data_of(hero_bank), fresh.hero_clips, error))
        return add_context(error, context_of(archives, hero_bank, "VandrelStdMaster.mb.anim"));
    // The file of the part of another revision: the model's, else the clips'.
    if (fresh.hero_model.bones.size() != kHeroBoneCount)
        return decode_fail(error, "Unexpected Vandrel model/animation revision" + in_skins);
    if (fresh.hero_clips.size() != kHeroClipCount)
        return decode_fail(error, "Unexpected Vandrel model/animation revision" +
                                      archives.in_archive_holding(data_of(hero_bank).data));

    // The file of each model, named when a mesh names a texture that is absent.
    std::vector<std::pair<SkinnedModel*, std::string>> model_files = {{&fresh.hero_model, in_skins}};

    const std::pair<const char*, SkinnedModel*> models[] = {
        {"BlasterMaster.mb.ps2.gde", &fresh.blaster_model},
        {"WrenchDefaultMaster.mb.ps2.gde", &fresh.wrench_model},
        {"GorbuPackMaster.mb.ps2.gde", &fresh.pack_model},
        {"RotorpackMaster.mb.ps2.gde", &fresh.rotorpack_model},
    };
    for (const auto& [name, model] : models) {
        // The decoder writes to a message of its own because the model's name must go in front of
        // it.
        std::string message;
        const GdeEntry* found = find_named(assets, name);
        const std::string in_model = archives.in_archive_holding(data_of(found).data);
        if (!decode_skinned_gde(data_of(found), *model, &message))
            return decode_fail(error, std::string(name) + ": " + message + in_model);
        model_files.emplace_back(model, in_model);
    }
    const std::pair<const char*, AnimBank*> banks[] = {
        {"GorbuPackMaster.mb.anim", &fresh.pack_clips},
        {"RotorpackMaster.mb.anim", &fresh.rotorpack_clips},
        {"BlasterMaster.mb.anim", &fresh.blaster_clips},
        {"WrenchDefaultMaster.mb.anim", &fresh.wrench_clips},
    };
    // Kept past the decoding loop so that a wrong clip count can still name the archive the bank
    // came from.
    const GdeEntry* bank_assets[std::size(banks)] = {};
    for (std::size_t i = 0; i < std::size(banks); ++i) {
        const auto& [name, bank] = banks[i];
        bank_assets[i] = find_named(assets, name);
        if (!decode_anim_bank(data_of(bank_assets[i]), *bank, error))
            return add_context(error, context_of(archives, bank_assets[i], name));
    }
    // The first bank of another size names its archive.
    constexpr std::size_t kBankClips[std::size(banks)] = {5, 7, 4, 5};
    // The expected counts go by position and must follow the order of banks. This loop runs after
    // all banks have decoded, so a decoding failure is reported ahead of a wrong count.
    for (std::size_t i = 0; i < std::size(banks); ++i)
        if (banks[i].second->size() != kBankClips[i])
            return decode_fail(error, "Unexpected attachment animation revision" +
                                          archives.in_archive_holding(data_of(bank_assets[i]).data));

    // Each texture is decoded at its first use and found by id afterwards, so meshes and models
    // that share an id share one image.
    for (const auto& [model, in_model] : model_files) {
        for (SkinMesh& mesh : model->meshes) {
            const std::uint32_t id = mesh.material.texture_id;
            mesh.material.texture_index = -1;
            // Id 0 means no texture, and the index stays -1.
            if (id == 0) continue;
            std::int32_t index = texture_index_of(fresh.textures, id);
            if (index < 0) {
                const GdeEntry* asset = find_id(assets, id);
                if (!asset) return decode_fail(error, "Missing player texture " + std::to_string(id) + in_model);
                NamedImage image;
                image.key = id;
                image.name = asset->path;
                if (!decode_gim(asset->data, image.image, error))
                    return add_context(error, archives.asset_context(asset->path, asset->data.data));
                // The size before the append is the index the new image gets.
                index = std::int32_t(fresh.textures.size());
                fresh.textures.push_back(std::move(image));
            }
            mesh.material.texture_index = index;
        }
    }

    if (!load_weapon_effects(iso, assets, fresh.textures, fresh.weapon_effects, error, &archives)) return false;
    // The whole record is replaced, actors, borrowed imports and skin number included, so whatever
    // fills those must run after this load.
    out = std::move(fresh);
    if (error) error->clear();
    return true;
}

bool load_hero_skin(const IsoImage& iso, std::int32_t skin, PlayerAssets& assets, std::string* error) {
    if (skin < 0 || skin >= kHeroSkinCount) return decode_fail(error, "No such hero skin");
    // No error is passed here: a result shorter than 4 bytes is turned down by
    // read_hero_skin_entry and reported as an unsupported table.
    const std::vector<std::uint8_t> exe = iso.read_file(kHeroBootExecutablePath);
    std::vector<std::uint8_t> pak;
    std::vector<PakkEntry> entries;
    if (!read_skin_archive(iso, pak, entries, error)) return false;

    HeroSkinEntry row;
    const bool read = read_hero_skin_entry(span_of(exe), std::uint32_t(skin), row);
    // Entries count from 1, so a value equal to the directory size is still valid, and a model
    // entry of 0 is not. The texture entry must be 0 for skin 0 and nonzero for the others, which
    // the subtraction further down relies on.
    if (!read || row.model_entry == 0 || row.model_entry > entries.size() || row.texture_entry > entries.size() ||
        (row.texture_entry == 0) != (skin == 0))
        return decode_fail(error, "Unsupported hero skin table" + in_archive(kHeroBootExecutablePath));

    SkinnedModel model;
    if (!decode_skinned_gde(pakk_entry(pak, entries[row.model_entry - 1]), model, error))
        return skin_entry_failed(error, row.model_entry - 1);
    const std::string in_skins = in_archive(kHeroSkinPakPath);
    // The clips already loaded are kept for the new model, so its bone count must match the
    // current one.
    if (model.bones.size() != assets.hero_model.bones.size())
        return decode_fail(error, "Hero skin has another skeleton" + in_skins);

    // At most one texture of its own, appended only once the skin is accepted.
    std::uint32_t own_id = 0;
    NamedImage own;
    for (SkinMesh& mesh : model.meshes) {
        const std::uint32_t id = mesh.material.texture_id;
        mesh.material.texture_index = -1;
        if (id == 0) continue;
        // Textures that are already loaded are shared, including one appended by an earlier use of
        // the same skin, so switching back and forth does not add it twice.
        const std::int32_t known = texture_index_of(assets.textures, id);
        if (known >= 0) {
            mesh.material.texture_index = known;
            continue;
        }
        // The first unknown id claims the skin's single texture entry; a second, different id
        // fails. Skin 0 has no entry to claim.
        if (own_id == 0) {
            if (skin == 0) return decode_fail(error, "Missing hero skin texture " + std::to_string(id) + in_skins);
            const std::uint32_t entry = row.texture_entry - 1;
            if (!decode_gim(pakk_entry(pak, entries[entry]), own.image, error)) return skin_entry_failed(error, entry);
            own.key = id;
            own.name = "HEROSKIN.PAK/" + std::to_string(entry);
            own_id = id;
        } else if (id != own_id) {
            return decode_fail(error, "Hero skin names two textures of its own" + in_skins);
        }
        // This is the index the append below will give; it holds because the list does not grow
        // during the loop.
        mesh.material.texture_index = std::int32_t(assets.textures.size());
    }

    // Nothing from here on reports a failure, so the three changes are made together.
    if (own_id != 0) assets.textures.push_back(std::move(own));
    assets.hero_model = std::move(model);
    assets.skin = skin;
    if (error) error->clear();
    return true;
}

}  // namespace pel
