#include "host/photo_driving.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace pel {

void stage_photo_mode(PhotoUi& photo, const GameDisc& disc, const PlayerAssets& player, const World& world,
                      bool hero_placed, SceneCamera& camera, const OptionValues& options) {
    if (!hero_placed) throw std::runtime_error("Photo mode requires a loaded level");
    photo.list_archives(disc.image, player);
    photo.enter(camera, world, 1.0f);
    PhotoScene& scene = photo.scene;

    if (!options.photo_models.empty()) {
        for (const std::string& archive : photo.archives) {
            std::vector<ModelAnimPair> entries;
            std::string error;
            if (!read_character_archive(disc.image, archive, entries, &error)) throw std::runtime_error(error);
            scene.catalogue.insert(scene.catalogue.end(), entries.begin(), entries.end());
        }
        photo.scan_position = photo.archives.size();  // read already: the background scan must not add them again
        for (const std::string& name : options.photo_models) {
            std::size_t entry = 0;
            while (entry < scene.catalogue.size() && scene.catalogue[entry].display_name != name) ++entry;
            if (entry == scene.catalogue.size()) throw std::runtime_error("Photo character not found: " + name);
            std::size_t character = 0;
            std::string error;
            if (!scene.load_character(disc.image, entry, character, &error)) throw std::runtime_error(error);
            Float3 place = world.position;
            place[0] += 1.5f * static_cast<float>(scene.actors.size());
            scene.place_actor(character, place, world.heading);
        }
    }

    PhotoActor* actor = scene.find_actor(scene.selected_id);
    const std::size_t clips =
        actor && actor->character < scene.characters.size() ? scene.characters[actor->character].clips.size() : 0;
    if (options.photo_clip >= 0) {
        if (static_cast<std::size_t>(options.photo_clip) >= clips)
            throw std::runtime_error("Photo clip index out of range");
        actor->clip = static_cast<std::uint32_t>(options.photo_clip);
        photo.tab_request = 1;
    }
    if (!std::isfinite(options.photo_time) || options.photo_time < 0.0f)
        throw std::runtime_error("Photo time must be a finite nonnegative number");
    if (actor) {
        const AnimClip* clip = scene.actor_clip(*actor);
        actor->time = std::min(clip ? clip->duration : 0.0f, options.photo_time);
        photo.frame_actor(camera, *actor);
    } else {
        // Nothing staged: frame the hero where he stands.
        PhotoActor hero;
        hero.position = world.position;
        hero.rotation = {0.0f, world.heading, 0.0f};
        photo.frame_actor(camera, hero);
    }
    photo.saved_camera = camera;

    photo.ui_visible = !options.photo_hide_ui;
    photo.render_size = options.photo_resolution == 2160 ? 2 : options.photo_resolution == 1080 ? 1 : 0;
    if (!options.photo_shot.empty()) photo.photo_requested = true;
    std::printf("Photo mode: %zu catalog entries, %zu staged actors, clip %u at %.3fs\n", scene.catalogue.size(),
                scene.actors.size(), actor ? actor->clip : 0u, actor ? static_cast<double>(actor->time) : 0.0);
}

PhotoSize photo_target_size(std::int32_t render_size, std::uint32_t width, std::uint32_t height) {
    if (render_size == 2) return {3840, 2160};
    if (render_size == 1) return {1920, 1080};
    return {width, height};
}

std::filesystem::path photo_file_path(const std::filesystem::path& shot, std::uint64_t time_100ns) {
    if (!shot.empty()) return shot;
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots" / "Pellamore";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder / ("Photo_" + std::to_string(time_100ns) + ".bmp");
}

std::uint64_t photo_clock_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

}  // namespace pel
