#pragma once
// Photo mode's state and its Dear ImGui window: the staged scene, the camera
// saved at entry, and the character catalogue read from the disc in the
// background, one archive at a time, while photo mode is open.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "formats/iso_image.h"
#include "formats/model_catalog.h"
#include "photo/photo_scene.h"
#include "camera/scene_camera.h"

namespace pel {

struct PlayerAssets;
struct World;

inline constexpr float kPhotoCameraSpeed = 3.0f;
inline constexpr const char* kPhotoSceneFull = "The scene already contains 64 photo characters.";

struct PhotoUi {
    // One archive's scan.
    struct Scan {
        std::vector<ModelAnimPair> entries;
        std::string error;  // empty on success
    };

    PhotoScene scene;
    bool active = false;           // gameplay is frozen
    bool ui_visible = true;
    bool enter_requested = false;  // F2 or the menus; the driver enters
    bool leave_requested = false;  // F2 or start while active; the driver leaves
    bool textures_changed = false; // the driver rebuilds the renderer's textures and clears it
    bool photo_requested = false;  // button or F12; the driver clears it
    float entry_fraction = 1.0f;   // the hero is drawn at this frame fraction
    SceneCamera saved_camera;
    std::int32_t render_size = 0;  // 0 render size, 1 1920 x 1080, 2 3840 x 2160
    std::int32_t spawn_mode = 0;   // 0 beside the hero, 1 in front of the camera, 2 at the selection
    std::int32_t catalog_selection = 0;
    std::int32_t tab_request = -1;  // 1 shows the Pose tab once
    std::string message;
    ImGuiTextFilter character_filter;
    ImGuiTextFilter animation_filter;
    std::vector<std::string> archives;  // in scan order
    std::size_t scan_position = 0;      // the archive being scanned, or next
    std::future<Scan> scan_task;

    PhotoUi() = default;
    PhotoUi(const PhotoUi&) = delete;
    PhotoUi& operator=(const PhotoUi&) = delete;
    ~PhotoUi() { wait_for_scan(); }

    // Saves the camera, freezes the game and, in an empty scene, stages the hero as he stands.
    void enter(SceneCamera& camera, const World& world, float fraction);
    // With an empty catalogue: the hero entry, and the archives to scan.
    void list_archives(const IsoImage& iso, const PlayerAssets& player);
    // Once per frame while active: takes a finished archive's entries and starts the next.
    void scan(const std::string& image_path);
    // Points the camera at the actor's posed bounds.
    void frame_actor(SceneCamera& camera, const PhotoActor& actor) const;
    // "Spawn character": loads the selected catalogue entry and places it where spawn_mode says.
    void spawn_character(const SceneCamera& camera, const IsoImage& iso, const World& world);
    // The photo-mode window (nothing while hidden).
    void draw(SceneCamera& camera, const IsoImage& iso, const PlayerAssets& player, World& world);
    // The level load's reset: a pending scan is waited for and dropped, the
    // scene is emptied and photo mode left.
    void reset_for_level();
    // Waits for a running scan and drops its result.
    void wait_for_scan();
};

// One background scan: its own view of the disc image, then the archive's animated models.
PhotoUi::Scan run_photo_scan(const std::string& image_path, const std::string& archive);

}  // namespace pel
