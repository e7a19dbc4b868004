// Loading the mechanisms' models and their textures at level load.
#include <map>
#include <memory>

#include "formats/gde_scan.h"
#include "formats/name_hash.h"
#include "formats/wad.h"
#include "mechanisms/mechanism_set.h"

namespace pel {

namespace {

const std::string kWadFailure = "Mechanism asset WAD checksum/decompression failure";

// Classes whose placements get a model here. The carried prop is among them although setup makes
// no Mechanism for it: draw finds its model through carried_model_id.
bool counts_for_assets(std::uint32_t class_id) {
    return class_id == kClassCrankLift || class_id == kClassBoltCrank || class_id == kClassWalker ||
           class_id == kClassPlanetTerminal || class_id == kClassCarriedProp || class_id == kClassElevator;
}

// The first match wins, so the order in which load_assets fills the directory is a priority: for
// an id in several archives, the level's own entry hides those of SP.WAD and GLOBAL.WAD.
const GdeEntry* find_entry(const std::vector<GdeEntry>& directory, std::uint32_t id) {
    for (const GdeEntry& entry : directory)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Turns texture ids into indices of the texture list, decoding an image at its first use. by_id
// maps a texture id to its index; indices rather than pointers keep earlier meshes right when the
// vector grows.
struct TextureResolver {
    const ArchiveCache& archives;
    const std::vector<GdeEntry>& directory;
    std::vector<NamedImage>& textures;
    std::map<std::uint32_t, std::size_t> by_id;

    bool resolve(GdeMesh& mesh, std::string* error) {
        if (mesh.texture_id == 0) {
            mesh.texture_index = -1;
            return true;
        }
        auto it = by_id.find(mesh.texture_id);
        if (it != by_id.end()) {
            mesh.texture_index = static_cast<std::int32_t>(it->second);
            return true;
        }
        NamedImage image;
        image.key = mesh.texture_id;
        // A texture id without a directory entry goes to the decoder as an empty span, so a
        // failure then has no asset context to append.
        const GdeEntry* entry = find_entry(directory, mesh.texture_id);
        ByteSpan bytes{};
        if (entry) {
            image.name = entry->path;
            bytes = entry->data;
        }
        image.size = static_cast<std::uint32_t>(bytes.size);
        if (!decode_gim(bytes, image.image, error)) {
            if (error && entry) *error += archives.asset_context(entry->path, entry->data.data);
            return false;
        }
        // Both lines take the size before the push, which is the index the new image is about to
        // get.
        by_id.emplace(mesh.texture_id, textures.size());
        mesh.texture_index = static_cast<std::int32_t>(textures.size());
        textures.push_back(std::move(image));
        return true;
    }
};

}  // namespace

bool MechanismSet::load_assets(const IsoImage& iso, const LevelData& level, ActorAssets& assets,
                               std::vector<NamedImage>& textures, std::string* error, ArchiveCache* archives) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };

    // The payloads stay alive for the whole load: the directory views them.
    ArchiveCache own;  // without the disc's cache, one for this load
    ArchiveCache& cache = archives ? *archives : own;
    std::vector<const ArchivePayload*> payloads;
    for (const std::string& path : {level.wad_path, std::string("/SP.WAD"), std::string("/GLOBAL.WAD")}) {
        std::string refusal;
        const ArchivePayload* payload = cache.get(iso, path, &refusal);
        // A budget refusal is reported in its own words; other failures, a checksum mismatch
        // included, share the general message with the archive's path.
        if (!payload && is_budget_refusal(refusal)) return fail(refusal);
        if (!payload || !payload->crc_matches()) return fail(kWadFailure + in_archive(path));
        payloads.push_back(payload);
    }
    std::vector<GdeEntry> directory;
    for (const ArchivePayload* payload : payloads) {
        std::vector<GdeEntry> entries = scan_gde_assets(payload->span());
        directory.insert(directory.end(), entries.begin(), entries.end());
    }

    // Textures are added to a copy and models to a local list, so a failed return leaves the
    // caller's data as it was.
    std::vector<NamedImage> texture_copy = textures;
    TextureResolver resolver{cache, directory, texture_copy, {}};
    // emplace keeps the first index when two images share a key. Textures already in the list are
    // reused this way instead of being decoded again.
    for (std::size_t i = 0; i < texture_copy.size(); ++i) resolver.by_id.emplace(texture_copy[i].key, i);

    std::vector<std::shared_ptr<MechanismModel>> models;
    std::string message;
    for (const LevelInstance& instance : level.content.instances) {
        if (!instance.has_class() || instance.model_id == 0) continue;
        if (!counts_for_assets(instance_class_id(level, instance))) continue;
        bool known = false;
        // One model per model id: the first placement with an id settles the animation bank and
        // collision for later ones.
        for (const auto& model : models) known = known || model->model_id == instance.model_id;
        if (known) continue;

        const GdeEntry* entry = find_entry(directory, instance.model_id);
        if (!entry || entry->data.size == 0)
            return fail("Missing authored mechanism model " + std::to_string(instance.model_id));
        auto model = std::make_shared<MechanismModel>();
        model->model_id = instance.model_id;
        const std::string model_context = cache.asset_context(entry->path, entry->data.data);
        // An animation id makes the model skinned, decoded here; without one it is rigid and comes
        // from the level's decoded models.
        if (instance.anim_id != 0) {
            if (!decode_skinned_gde(entry->data, model->skinned, &message)) return fail(message + model_context);
            const GdeEntry* bank = find_entry(directory, instance.anim_id);
            if (!decode_anim_bank(bank ? bank->data : ByteSpan{}, model->clips, &message))
                return fail(message + (bank ? cache.asset_context(bank->path, bank->data.data) : model_context));
            for (SkinMesh& mesh : model->skinned.meshes)
                if (!resolver.resolve(mesh.material, &message)) return fail(message);
        } else {
            const GdeModel* rigid = nullptr;
            for (const GdeModel& candidate : level.content.models) {
                if (candidate.id == instance.model_id) {
                    rigid = &candidate;
                    break;
                }
            }
            // Rigid models are those decoded from the level's archive.
            if (!rigid || rigid->meshes.empty())
                return fail("Missing decoded mechanism rigid model" + in_archive(level.wad_path));
            // Copied because resolve writes texture_index into the meshes, while the level is
            // const and its models keep their own values.
            model->rigid = *rigid;
            for (GdeMesh& mesh : model->rigid.meshes)
                if (!resolver.resolve(mesh, &message)) return fail(message);
        }
        if (instance.collision_id != 0) {
            const GdeEntry* col = find_entry(directory, instance.collision_id);
            // A collision id with no entry or an empty one is accepted and leaves the collision
            // model empty; data that does not decode fails the load.
            if (col && col->data.size != 0 && !read_col(col->data, model->collision, &message))
                return fail(message + cache.asset_context(col->path, col->data.data));
        }
        models.push_back(std::move(model));
    }

    assets.mechanism_models = std::move(models);
    textures = std::move(texture_copy);
    if (error) error->clear();
    return true;
}

}  // namespace pel
