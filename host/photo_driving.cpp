/*
 * Drives photo mode from the window loop, from staging and keys to the finished picture. stage can
 * set up a scene from the command line; after that keys enters or leaves, camera_step advances the
 * clips and the view, add_scene and upload_textures supply the staged characters, and
 * before_render and capture take the photo. The steps share the PhotoUi's request flags, which the
 * keys set and later steps consume. before_render must run ahead of capture, because it chooses
 * the target size that capture reports and may resize the frame.
 */
#include "host/photo_driving.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <imgui.h>

#include "input/pad_edges.h"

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
            // The archives are read here in full, since the names below must be found at once and
            // can't wait for the background scan.
            if (!read_character_archive(disc.image, archive, entries, &error)) throw std::runtime_error(error);
            scene.catalogue.insert(scene.catalogue.end(), entries.begin(), entries.end());
        }
        photo.scan_position = photo.archives.size();  // read already: the background scan must not add them again
        for (const std::string& name : options.photo_models) {
            // A linear search: if two entries share a display name, the first one in catalogue
            // order is staged.
            std::size_t entry = 0;
            while (entry < scene.catalogue.size() && scene.catalogue[entry].display_name != name) ++entry;
            if (entry == scene.catalogue.size()) throw std::runtime_error("Photo character not found: " + name);
            std::size_t character = 0;
            std::string error;
            if (!scene.load_character(disc.image, entry, character, &error)) throw std::runtime_error(error);
            Float3 place = world.position;
            // The offset uses the number of actors already in the scene, so characters line up
            // along the first axis: with two present, the next stands 3.0 units from the hero.
            place[0] += 1.5f * static_cast<float>(scene.actors.size());
            scene.place_actor(character, place, world.heading);
        }
    }

    // With no selected actor the clip count is 0, so any requested clip index is refused below and
    // the actor pointer is not dereferenced while null.
    PhotoActor* actor = scene.find_actor(scene.selected_id);
    const std::size_t clips =
        actor && actor->character < scene.characters.size() ? scene.characters[actor->character].clips.size() : 0;
    if (options.photo_clip >= 0) {
        if (static_cast<std::size_t>(options.photo_clip) >= clips)
            throw std::runtime_error("Photo clip index out of range");
        actor->clip = static_cast<std::uint32_t>(options.photo_clip);
        photo.tab_request = 1;
    }
    // Tested before the clamp below, as a NaN would not be caught by std::min.
    if (!std::isfinite(options.photo_time) || options.photo_time < 0.0f)
        throw std::runtime_error("Photo time must be a finite nonnegative number");
    if (actor) {
        const AnimClip* clip = scene.actor_clip(*actor);
        // The time is held to the clip's length: 5 seconds asked of a 2 second clip gives 2, and
        // an actor without a clip gets 0.
        actor->time = std::min(clip ? clip->duration : 0.0f, options.photo_time);
        photo.frame_actor(camera, *actor);
    } else {
        // Nothing staged: frame the hero where he stands.
        PhotoActor hero;
        hero.position = world.position;
        hero.rotation = {0.0f, world.heading, 0.0f};
        photo.frame_actor(camera, hero);
    }
    // leave() returns to saved_camera, so leaving a staged scene keeps this framing.
    photo.saved_camera = camera;

    photo.ui_visible = !options.photo_hide_ui;
    photo.render_size = options.photo_resolution == 2160 ? 2 : options.photo_resolution == 1080 ? 1 : 0;
    // The photo is only requested here; before_render and capture carry it out in the frame loop.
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
    // A given path is used as it stands, and no folder is created for it.
    if (!shot.empty()) return shot;
    // A working directory that is gone gives a relative path, whose write then fails with its reason.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec) / "screenshots" / "Pellamore";
    std::filesystem::create_directories(folder, ec);
    return folder / ("Photo_" + std::to_string(time_100ns) + ".bmp");
}

std::uint64_t photo_clock_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // Converted to nanoseconds first, so the result doesn't depend on the system clock's own tick;
    // the division drops the remainder, and 1250 ns becomes 12.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

void PhotoDriving::throw_error(const std::string& text) { throw std::runtime_error(text); }

void PhotoDriving::stage(const GameSession& session, const OptionValues& options, SceneCamera& camera) {
    stage_photo_mode(photo, session.disc(), session.player(), session.world, session.hero_placed(), camera, options);
    shot = options.photo_shot;
}

// The current mode decides what F2 means, so a single press yields either a leave or an enter
// request, not both. F1 is left to others while photo mode is off, and Esc does not leave while a
// popup is open.
PhotoKeyActions photo_key_actions(const PhotoKeyInput& in) {
    PhotoKeyActions a;
    if (in.active) {
        a.toggle_window = in.f1;
        a.request_leave = in.f2;
        a.request_photo = in.f12;
        a.leave_now = in.esc && !in.popup_open;
    } else {
        a.request_enter = in.f2 && in.may_enter;
    }
    return a;
}

bool PhotoDriving::keys(GameSession& session, SceneCamera& camera, MenuInput& input, FrameReference& frame_start,
                        const platform::KeyboardState& now, const KeyLoop& loop) {
    using platform::Key;
    const auto pressed = [&](Key k) { return now.pressed(k); };
    PhotoKeyInput in;
    in.active = photo.active;
    in.f1 = pressed(Key::f1);
    in.f2 = pressed(Key::f2);
    in.f12 = pressed(Key::f12);
    in.esc = pressed(Key::escape);
    in.popup_open = loop.popup_open;
    const Frontend& screens = session.screens;
    in.may_enter = session.hero_placed() && screens.in_gameplay() && screens.screen != FrontendScreen::pause &&
                   !loop.movie_playing && !loop.inspector_open && session.level_loop.panel == kPanelNone;
    const PhotoKeyActions a = photo_key_actions(in);
    if (a.toggle_window) photo.ui_visible = !photo.ui_visible;
    if (a.request_leave) photo.leave_requested = true;
    if (a.request_photo) photo.photo_requested = true;
    if (a.request_enter) photo.enter_requested = true;
    // Requests are tested as flags, not as key presses, so one raised elsewhere since the last
    // frame is carried out here too. Leaving comes before entering.
    if (photo.active && (photo.leave_requested || a.leave_now)) leave(session, camera, input, frame_start);
    if (!photo.active && photo.enter_requested) {
        photo.list_archives(session.disc().image, session.player());
        photo.enter(camera, session.world, static_cast<float>(loop.clock_fraction));
        // The renderer's copy may have lost the staged characters' textures since the last visit.
        photo.textures_changed = true;
        // Input from before the switch must not act in photo mode, and the time spent listing
        // archives must not count as frame time.
        input.reset();
        frame_start.elapsed_ns = 0;
    }
    return a.toggle_window;
}

void PhotoDriving::leave(GameSession& session, SceneCamera& camera, MenuInput& input, FrameReference& frame_start) {
    camera = photo.saved_camera;
    photo.leave_requested = false;
    photo.active = false;
    // That camera keeps its own state, so it is restarted from the restored angles; the scene
    // camera must already be set back at this point.
    if (session.settings.play_style.gnv_camera) session.gnv_camera.reset(session.world, camera.yaw, camera.pitch);
    input.restart();
    frame_start.elapsed_ns = 0;
}

bool PhotoDriving::camera_step(GameSession& session, SceneCamera& camera, const platform::KeyboardState& keys,
                               const FrameInput& input, float dt, bool hidden) {
    if (!photo.active) return false;
    if (!hidden) photo.scan(session.disc_path());
    // A window in the background passes zero time, which freezes the staged clips, while a hidden
    // run animates regardless of focus.
    photo.scene.animate(input.foreground || hidden ? dt : 0.0f);
    if (input.foreground) {
        const ImGuiIO& io = ImGui::GetIO();
        // Every held button of the pad counts as pressed.
        const PadEdges pad = make_pad_edges(PadEdges{}, input.xinput.pad);
        FreeFlyInput fly;
        fly.mouse_dx = io.MouseDelta.x;
        fly.mouse_dy = io.MouseDelta.y;
        fly.keys = keys;
        // The mouse turns the view only with the right button held and the pointer not claimed by
        // Dear ImGui; the keyboard is likewise given up while a widget wants it.
        camera.free_fly(dt, pad, keys.down(platform::Key::mouse_right) && !io.WantCaptureMouse, !io.WantCaptureKeyboard, fly);
    }
    photo.draw(camera, session.disc().image, session.player(), session.world);
    return true;
}

void PhotoDriving::add_scene(const GameSession& session, DrawList& list) {
    if (!photo.active) return;
    // Staged textures are numbered from the end of the player's: with 40 player textures the first
    // staged one is 40. upload_textures has to append them in that same place.
    photo.scene.draw(session.player(), list, static_cast<std::int32_t>(session.player().textures.size()));
}

void PhotoDriving::upload_textures(GameSession& session, Renderer& renderer, FrameReference& frame_start) {
    if (!photo.textures_changed) return;
    const SessionResult uploaded = session.upload_level_scene(
        renderer, [this](std::vector<NamedImage>& textures) { photo.scene.append_textures(textures); });
    if (!uploaded) throw_error(uploaded.message);
    // Cleared only after a successful upload; restarting the frame clock then keeps the upload's
    // duration out of the next frame.
    photo.textures_changed = false;
    frame_start.restart();
}

bool PhotoDriving::before_render(Renderer& renderer, const DisplaySettings& display, std::uint32_t& width,
                                 std::uint32_t& height) {
    if (!photo.active || !photo.photo_requested) return false;
    const DisplaySettings& d = display;
    // Stored even when no resize follows, because capture prints it. A 1920 x 1080 photo in a
    // frame of that size returns false and needs no second render.
    target = photo_target_size(photo.render_size, d.width, d.height);
    if (target.width == d.width && target.height == d.height) return false;
    std::string error;
    if (!renderer.resize(target.width, target.height, &error)) throw_error(error);
    // Tells after_render to restore the display size and render again.
    resized = true;
    width = target.width;
    height = target.height;
    return true;
}

bool PhotoDriving::capture(Renderer& renderer) {
    if (!photo.active || !photo.photo_requested) return false;
    // Noted before shot is cleared. A failed photo to a command-line path ends in an exception,
    // while one taken by key only shows its message.
    const bool given = !shot.empty();
    const std::filesystem::path path = photo_file_path(shot, photo_clock_now());
    std::string error;
    if (renderer.capture_bmp(path.string(), &error)) {
        photo.message = "Saved " + path.string();
        std::printf("Photo saved: %s (%u x %u)\n", path.string().c_str(), target.width, target.height);
    } else {
        photo.message = error;
        if (given) throw_error(error);
    }
    // Later photos get time-stamped names. The request is dropped after a failed write as well, so
    // it isn't repeated every frame.
    shot.clear();
    photo.photo_requested = false;
    return true;
}

}  // namespace pel
