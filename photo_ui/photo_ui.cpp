/*
 * Runs photo mode: enter freezes the gameplay hero into a posed actor, scan fills the character
 * catalogue in the background, and draw builds the window that edits the scene and camera
 * directly. list_archives has to come before scan, which works through the archive list it sets
 * up, one archive at a time over repeated calls. Work for the caller is left in flags such as
 * photo_requested and textures_changed. reset_for_level ends a running scan before it clears the
 * state that the scan's result would be matched against.
 */
#include "photo_ui/photo_ui.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <string_view>

#include "math/vector.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {
namespace {

constexpr float kFrame = 1.0f / 30.0f;
constexpr float kFrameYaw = -2.3561945f;  // -3 pi / 4
constexpr float kFramePitch = -0.2f;
constexpr float kDegrees = 180.0f / kPi;

// Unformatted output shows a percent sign as it is and does not need the view to end in a null.
void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

// The lines of the list boxes are built in one buffer that keeps its capacity from frame to frame.
std::string& line_buffer() {
    thread_local std::string line;
    // Each call wipes the text of the one before, so a line must be used up before the next is
    // started.
    line.clear();
    return line;
}

void append_number(std::string& s, std::uint64_t n) {
    // The largest 64-bit number has 20 digits, so the buffer has room for it and the terminator.
    char digits[24];
    const int count = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(n));
    s.append(digits, static_cast<std::size_t>(count > 0 ? count : 0));
}

// An integer slider over 0 .. count - 1 that never offers a negative top.
void clip_slider(const char* label, std::int32_t& value, std::size_t count) {
    // Five clips give a top of 4 and an empty bank gives 0. The minimum keeps a huge count within
    // the range of int.
    const int top = count > 0 ? static_cast<int>(std::min<std::size_t>(count, 0x7FFFFFFF) - 1) : 0;
    ImGui::SliderInt(label, &value, 0, top, "%d");
}

}  // namespace

// Runs on a worker thread, so it opens its own IsoImage and hands everything back by value. If the
// image or the archive cannot be read, entries stays empty and error says why.
PhotoUi::Scan run_photo_scan(const std::string& image_path, const std::string& archive) {
    PhotoUi::Scan result;
    IsoImage iso;
    if (!iso.open(image_path, &result.error)) return result;
    read_character_archive(iso, archive, result.entries, &result.error);
    iso.close();
    return result;
}

void PhotoUi::enter(SceneCamera& camera, const World& world, float fraction) {
    // The camera is saved before its speed is changed, so the copy still holds the gameplay speed.
    saved_camera = camera;
    entry_fraction = fraction;
    camera.move_speed = kPhotoCameraSpeed;
    active = true;
    ui_visible = true;
    enter_requested = false;
    // Actors from an earlier visit are kept as they were staged, and no second hero is added.
    if (!scene.actors.empty()) return;
    // Without a character 0, place_actor returns 0 and find_actor gives null, so photo mode still
    // opens with an empty stage.
    PhotoActor* hero = scene.find_actor(scene.place_actor(0, world.hero_render_position(fraction), world.heading));
    if (!hero) return;
    hero->clip = world.hero_clip_for_state();
    const AnimClip* clip = scene.actor_clip(*hero);
    // Moves the clip on by the part of a 1/30 s step that the rendered position already includes,
    // so pose and place match. At fraction 0.5 and speed 1 this adds 1/60 s. The minimum below
    // holds the result to the clip's end and does not wrap it.
    const float advanced = world.clip_time + world.hero_anim_speed() * fraction / 30.0f;
    hero->time = std::min(advanced, clip ? clip->duration : 0.0f);
    const HeroMoveState s = world.move_state;
    hero->weapon = s == kMoveWrenchCombo || s == kMoveWrenchThrow || s == kMoveWrenchSlam ? 1 : 2;
    // The staged copy stands exactly where the gameplay hero is, so the latter is hidden. This is
    // reached only if the copy could be placed.
    scene.show_gameplay_hero = false;
}

void PhotoUi::list_archives(const IsoImage& iso, const PlayerAssets& player) {
    // Runs once per level: the catalogue stays filled until reset_for_level empties it, and a
    // second pass would throw away the staged actors.
    if (!scene.catalogue.empty()) return;
    scene.reset(player);
    archives = {"/GLOBAL.WAD", "/SP.WAD"};
    for (const IsoEntry& e : iso.entries)
        if (e.path.starts_with("/WAD/") && e.path.ends_with(".WAD")) archives.push_back(e.path);
    // reset has just added the hero's textures to the scene.
    textures_changed = true;
}

void PhotoUi::scan(const std::string& image_path) {
    if (scan_task.valid()) {
        // A wait of zero seconds only asks whether the worker is done, so this call does not hold
        // up the frame.
        if (scan_task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        Scan done = scan_task.get();
        // New entries go at the end, so the catalogue indices held by characters and by
        // catalog_selection keep their meaning.
        scene.catalogue.insert(scene.catalogue.end(), std::make_move_iterator(done.entries.begin()),
                               std::make_move_iterator(done.entries.end()));
        if (!done.error.empty() && scan_position < archives.size())
            message = archives[scan_position] + ": " + done.error;
        // The position moves on after a failure too, so one unreadable archive does not stop the
        // rest.
        ++scan_position;
    }
    // The next archive starts in the same call that collected the last one. std::async copies both
    // strings, so the worker does not depend on the caller's.
    if (scan_position < archives.size() && !scan_task.valid())
        scan_task = std::async(std::launch::async, run_photo_scan, image_path, archives[scan_position]);
}

void PhotoUi::wait_for_scan() {
    // get blocks until the worker ends, and its result is dropped.
    if (scan_task.valid()) scan_task.get();
}

void PhotoUi::reset_for_level() {
    // This has to come first. A scan still running would otherwise deliver the old level's entries
    // into the new catalogue.
    wait_for_scan();
    scene = PhotoScene{};
    active = false;
    enter_requested = false;
    leave_requested = false;
    textures_changed = false;
    photo_requested = false;
    tab_request = -1;
    archives.clear();
    scan_position = 0;
    catalog_selection = 0;
    message.clear();
}

void PhotoUi::frame_actor(SceneCamera& camera, const PhotoActor& actor) const {
    const PhotoBounds b = scene.actor_bounds(actor);
    Float3 centre{};
    float size2 = 0.0f;
    for (std::size_t k = 0; k < 3; ++k) {
        centre[k] = (b.min[k] + b.max[k]) / 2.0f;
        size2 += (b.max[k] - b.min[k]) * (b.max[k] - b.min[k]);
    }
    // The radius is a little more than half the box's diagonal, and fov * pi / 360 is half the
    // field of view in radians. A diagonal of 2 at 60 degrees gives 1.1 / 0.5 = 2.2. The floor of
    // 0.25 keeps the camera off an actor whose box has no size.
    const float distance = std::max(0.55f * std::sqrt(size2), 0.25f) / std::sin(camera.fov * kPi / 360.0f);
    camera.yaw = kFrameYaw;
    camera.pitch = kFramePitch;
    // direction is read after yaw and pitch are set, so the camera backs away along the new view
    // and the centre ends up in the middle of the picture.
    const std::array<float, 4> d = camera.direction();
    camera.x = centre[0] - distance * d[0];
    camera.y = centre[1] - distance * d[1];
    camera.z = centre[2] - distance * d[2];
}

namespace {

Float3 beside_hero(const World& world, float fraction) {
    Float3 p = world.hero_render_position(fraction);
    // The step is along the world's x axis, whichever way the hero faces.
    p[0] += 1.0f;
    return p;
}

}  // namespace

void PhotoUi::spawn_character(const SceneCamera& camera, const IsoImage& iso, const World& world) {
    const std::size_t loaded = scene.characters.size();
    // With nothing selected the index is one past the end, which load_character refuses with a
    // message.
    const std::size_t entry = catalog_selection < 0 ? scene.catalogue.size() : static_cast<std::size_t>(catalog_selection);
    std::size_t character = 0;
    if (!scene.load_character(iso, entry, character, &message)) return;
    // This is also the fallback when the actor position is asked for but no actor is selected.
    Float3 place = beside_hero(world, entry_fraction);
    if (spawn_mode == 1) {
        const std::array<float, 4> d = camera.direction();
        place = {camera.x + 3.0f * d[0], camera.y + 3.0f * d[1], camera.z + 3.0f * d[2]};
    } else if (spawn_mode == 2) {
        if (const PhotoActor* selected = scene.find_actor(scene.selected_id)) place = selected->position;
    }
    // Tab 1 is the pose tab, which draw brings to the front. place_actor has selected the new
    // actor, so it is the one shown there.
    if (scene.place_actor(character, place, world.heading) != 0)
        tab_request = 1;
    else
        message = kPhotoSceneFull;
    // Checked even when the scene was full, because the character may have been loaded before
    // placing failed and its textures now belong to the scene.
    if (scene.characters.size() > loaded) textures_changed = true;
}

namespace {

void draw_characters_tab(PhotoUi& ui, SceneCamera& camera, const IsoImage& iso, World& world) {
    PhotoScene& scene = ui.scene;
    ImGui::Checkbox("Show gameplay Vandrel", &scene.show_gameplay_hero);
    ImGui::Checkbox("Show level enemies", &scene.show_level_enemies);
    ImGui::Text("Photo characters (%zu / 64)", scene.actors.size());
    if (ImGui::BeginListBox("##actors", ImVec2(-FLT_MIN, 125))) {
        for (const PhotoActor& a : scene.actors) {
            std::string& line = line_buffer();
            append_number(line, a.id);
            // ImGui hides what follows ## but uses it in the widget's identity, so actors that
            // share a name remain separate rows.
            line.append("  ").append(a.name).append("##actor");
            append_number(line, a.id);
            if (ImGui::Selectable(line.c_str(), a.id == scene.selected_id)) scene.selected_id = a.id;
        }
        ImGui::EndListBox();
    }
    // Adding and removing come after the list has been walked, since either would invalidate the
    // loop over actors.
    if (ImGui::Button("Duplicate")) scene.duplicate_actor(scene.selected_id);
    ImGui::SameLine();
    if (ImGui::Button("Remove")) scene.remove_actor(scene.selected_id);
    ImGui::SameLine();
    if (ImGui::Button("Pose selected")) ui.tab_request = 1;
    ImGui::Separator();

    ImGui::Text("Disc library: %zu models", scene.catalogue.size());
    // scan_position counts finished archives, so the one being read is one higher.
    if (ui.scan_position < ui.archives.size())
        ImGui::Text("Reading %zu / %zu archives...", ui.scan_position + 1, ui.archives.size());
    text("Search characters");
    ImGui::SetNextItemWidth(-FLT_MIN);
    ui.character_filter.Draw("##character_search");
    if (ImGui::BeginListBox("##catalog", ImVec2(-FLT_MIN, 150))) {
        for (std::size_t i = 0; i < scene.catalogue.size(); ++i) {
            const ModelAnimPair& e = scene.catalogue[i];
            std::string& line = line_buffer();
            line.append(e.display_name).append("  [").append(e.archive).append("]");
            // The filter sees the line before the hidden index is added, so typing digits does not
            // match it.
            if (!ui.character_filter.PassFilter(line.c_str())) continue;
            line.append("##");
            append_number(line, i);
            if (ImGui::Selectable(line.c_str(), static_cast<std::int64_t>(i) == ui.catalog_selection))
                ui.catalog_selection = static_cast<std::int32_t>(i);
        }
        ImGui::EndListBox();
    }
    if (!scene.catalogue.empty()) {
        // Holds the selection to the catalogue: a selection of -1 shows entry 0, and one past the
        // end shows the last.
        const std::size_t shown = std::min<std::size_t>(static_cast<std::size_t>(std::max(ui.catalog_selection, 0)),
                                                         scene.catalogue.size() - 1);
        ImGui::Text("%u clips | %u bones", scene.catalogue[shown].clip_count, scene.catalogue[shown].bone_count);
    }
    // The order must match the spawn_mode values that spawn_character tests: 1 is the camera and 2
    // the selected actor.
    const char* spawn_places[] = {"Beside Vandrel", "In front of camera", "At selected character"};
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::Combo("##spawn_at", &ui.spawn_mode, spawn_places, 3);
    if (ImGui::Button("Spawn character", ImVec2(-FLT_MIN, 0))) ui.spawn_character(camera, iso, world);
}

void draw_attachments(PhotoActor& a, const PlayerAssets& player) {
    if (!ImGui::CollapsingHeader("Attachments")) return;
    ImGui::Checkbox("Gorbu", &a.gorbu_attached);
    ImGui::Checkbox("Follow hero animation", &a.follow_hero);
    // This clip is used only while the attachments do not follow the hero.
    clip_slider("Gorbu clip", a.gorbu_clip, player.pack_clips.size());
    const char* weapons[] = {"None", "Wrench", "Blaster"};
    // The combo's index is stored as the actor's weapon, so the names must stay in that order. The
    // clip restarts at 0 because each weapon has a bank of its own.
    if (ImGui::Combo("Weapon", &a.weapon, weapons, 3)) a.weapon_clip = 0;
    if (a.weapon == 1) clip_slider("Weapon clip", a.weapon_clip, player.wrench_clips.size());
    if (a.weapon == 2) clip_slider("Weapon clip", a.weapon_clip, player.blaster_clips.size());
    ImGui::SliderFloat("Attachment time", &a.attachment_time, 0.0f, 2.0f, "%.3f s");
}

void draw_pose_tab(PhotoUi& ui, SceneCamera& camera, const PlayerAssets& player, World& world) {
    PhotoScene& scene = ui.scene;
    PhotoActor* selected = scene.find_actor(scene.selected_id);
    // The selection can be empty, and the character index is checked before it is used below.
    if (!selected || selected->character >= scene.characters.size()) {
        text("Spawn or select a photo character in Characters.");
        return;
    }
    // The reference stays good for the whole function, since nothing below adds or removes an
    // actor.
    PhotoActor& a = *selected;
    const PhotoCharacter& character = scene.characters[a.character];
    ImGui::Text("%llu  %s", static_cast<unsigned long long>(a.id), a.name.c_str());
    ImGui::Checkbox("Visible", &a.visible);
    ImGui::SameLine();
    if (ImGui::Button("Frame selected")) ui.frame_actor(camera, a);

    ImGui::DragFloat3("Position", a.position.data(), 0.01f, 0.0f, 0.0f, "%.3f");
    // Angles are kept in radians and edited in degrees. They are written back only after an edit,
    // so repeated conversion does not make an untouched rotation drift.
    float degrees[3] = {a.rotation[0] * kDegrees, a.rotation[1] * kDegrees, a.rotation[2] * kDegrees};
    if (ImGui::DragFloat3("Rotation", degrees, 0.5f, 0.0f, 0.0f, "%.3f"))
        for (std::size_t k = 0; k < 3; ++k) a.rotation[k] = degrees[k] / kDegrees;
    // The clamp flag covers typed values too, so the scale cannot be set to zero or below.
    ImGui::DragFloat("Scale", &a.scale, 0.01f, 0.01f, 100.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp);
    if (ImGui::Button("Snap to ground")) {
        const Float3& p = a.position;
        // The ray starts 2 above the actor, so one that has sunk a little into the floor still
        // finds it, and reaches 100 below. A hit sets the actor 0.005 above the surface; with no
        // hit it stays put.
        const RayHit hit = world.collision.ray_cast({p[0], p[1] + 2.0f, p[2]}, {p[0], p[1] - 100.0f, p[2]});
        if (hit.hit) a.position[1] = hit.point[1] + 0.005f;
    }

    ImGui::Separator();
    text("Find animation");
    ImGui::SetNextItemWidth(-FLT_MIN);
    ui.animation_filter.Draw("##animation_search");
    if (ImGui::BeginListBox("##clips", ImVec2(-FLT_MIN, 150))) {
        for (std::size_t j = 0; j < character.clips.size(); ++j) {
            std::string& line = line_buffer();
            append_number(line, j);
            line.append("  ").append(character.clips[j].name);
            if (!ui.animation_filter.PassFilter(line.c_str())) continue;
            line.append("##clip");
            append_number(line, j);
            if (ImGui::Selectable(line.c_str(), j == a.clip)) {
                a.clip = static_cast<std::uint32_t>(j);
                // A newly picked clip starts from its beginning, as the old time could lie past
                // its end.
                a.time = 0.0f;
            }
        }
        ImGui::EndListBox();
    }
    // Fetched after the list, because a click there may just have changed the clip.
    const AnimClip* clip = scene.actor_clip(a);
    const float duration = clip ? clip->duration : 0.0f;
    ImGui::Text("%u / %zu   %s", a.clip + 1, character.clips.size(), clip ? clip->name.c_str() : "");
    if (ImGui::Button(a.playing ? "Pause" : "Play")) {
        // Without this, playing a finished clip would stop again on the next animate.
        if (!a.playing && a.time >= duration) a.time = 0.0f;
        a.playing = !a.playing;
    }
    ImGui::SameLine();
    if (ImGui::Button("< frame")) {
        // Stepping pauses the clip, or animate would move it off the chosen frame. The time is
        // held between 0 and the clip's length in both directions.
        a.playing = false;
        a.time = std::max(a.time - kFrame, 0.0f);
    }
    ImGui::SameLine();
    if (ImGui::Button("frame >")) {
        a.playing = false;
        a.time = std::min(a.time + kFrame, duration);
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Dragging the time also pauses, so playback does not pull against the slider.
    if (ImGui::SliderFloat("##time", &a.time, 0.0f, duration, "%.3f seconds")) a.playing = false;
    ImGui::Checkbox("Loop", &a.loop);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(140.0f);
    ImGui::SliderFloat("Speed", &a.speed, 0.05f, 4.0f, "%.2fx");
    // Only the hero entry has attachments, and PhotoScene::draw makes the same test.
    if (character.hero_entry) draw_attachments(a, player);
}

void draw_camera_tab(PhotoUi& ui, SceneCamera& camera) {
    ImGui::TextWrapped("Hold right mouse to look. WASD moves; Q / E lowers or raises the camera. Hold Shift for "
                       "faster movement.");
    ImGui::TextWrapped("Controller: sticks move/look, bumpers lower/raise. Start returns to gameplay.");
    ImGui::SliderFloat("Field of view", &camera.fov, 10.0f, 120.0f, "%.0f degrees");
    ImGui::SliderFloat("Roll", &camera.roll, -180.0f, 180.0f, "%.1f degrees");
    ImGui::SliderFloat("Move speed", &camera.move_speed, 0.1f, 30.0f, "%.1f");
    // The camera keeps three separate floats, while the widget needs an array, so they are copied
    // out and written back after an edit.
    float position[3] = {camera.x, camera.y, camera.z};
    if (ImGui::DragFloat3("Camera position", position, 0.02f, 0.0f, 0.0f, "%.3f")) {
        camera.x = position[0];
        camera.y = position[1];
        camera.z = position[2];
    }
    if (ImGui::Button("Frame selected"))
        if (const PhotoActor* a = ui.scene.find_actor(ui.scene.selected_id)) ui.frame_actor(camera, *a);
    ImGui::SameLine();
    if (ImGui::Button("Reset camera")) {
        camera = ui.saved_camera;
        // The saved camera carries the gameplay speed, so the photo speed has to be set again.
        camera.move_speed = kPhotoCameraSpeed;
    }
    ImGui::Separator();
    ImGui::TextWrapped("Photos are saved without menus or HUD. F12 also works with the interface hidden. F1 brings "
                       "the interface back.");
}

}  // namespace

void PhotoUi::draw(SceneCamera& camera, const IsoImage& iso, const PlayerAssets& player, World& world) {
    if (!ui_visible) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Leaves a margin of 16 on each side of a narrow display. On one 1280 wide the window is 370
    // wide and starts at 894; on one 320 wide it shrinks to 288.
    const float width = std::min(display.x - 32.0f, 370.0f);
    ImGui::SetNextWindowPos(ImVec2(display.x - width - 16.0f, 16.0f));
    ImGui::SetNextWindowSize(ImVec2(width, display.y - 32.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
    if (ImGui::Begin("Photo mode", nullptr, flags)) {
        text("Gameplay frozen | F2 / Esc: return");
        if (ImGui::Button("Take photo (F12)")) photo_requested = true;
        ImGui::SameLine();
        // The rest of this frame's window is still built; the early return takes effect from the
        // next call.
        if (ImGui::Button("Hide UI (F1)")) ui_visible = false;
        const char* sizes[] = {"Current render size", "1920 x 1080", "3840 x 2160"};
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::Combo("##photo_resolution", &render_size, sizes, 3);
        if (ImGui::BeginTabBar("##photo_tabs")) {
            if (ImGui::BeginTabItem("Characters")) {
                draw_characters_tab(*this, camera, iso, world);
                ImGui::EndTabItem();
            }
            // The flag is worked out before the request is cleared, so the tab is forced forward
            // once and the user can then leave it. A request made by the characters tab above
            // already counts in this frame.
            const ImGuiTabItemFlags pose_flags = tab_request == 1 ? ImGuiTabItemFlags_SetSelected : 0;
            if (tab_request == 1) tab_request = -1;
            if (ImGui::BeginTabItem("Pose", nullptr, pose_flags)) {
                draw_pose_tab(*this, camera, player, world);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Camera")) {
                draw_camera_tab(*this, camera);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        if (!message.empty()) {
            ImGui::Separator();
            ImGui::TextWrapped("%s", message.c_str());  // a photo's path is longer than the window is wide
        }
    }
    // ImGui needs End after every Begin, even when Begin returned false.
    ImGui::End();
}

}  // namespace pel
