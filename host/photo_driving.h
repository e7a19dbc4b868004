#pragma once
// What the host does around photo mode: staging a scene from the command line,
// the size and file of a photo.
#include <cstdint>
#include <filesystem>

#include "host/command_line.h"
#include "host/frame_timing.h"
#include "host/loop_input.h"
#include "platform/keyboard.h"
#include "render/renderer.h"
#include "session/game_session.h"
#include "levels/game_disc.h"
#include "photo_ui/photo_ui.h"
#include "camera/scene_camera.h"
#include "world/player_assets.h"
#include "world/world.h"

namespace pel {

// --photo, --photo-model, --photo-clip, --photo-time, --photo-hide-ui,
// --photo-shot and --photo-resolution: enters photo mode with the named
// characters staged beside the hero and the camera framing the selected one,
// then prints the staging line. Throws std::runtime_error with the refusal.
void stage_photo_mode(PhotoUi& photo, const GameDisc& disc, const PlayerAssets& player, const World& world,
                      bool hero_placed, SceneCamera& camera, const OptionValues& options);

// Width and height of a photo: 3840 x 2160 for size 2, 1920 x 1080 for 1, else the requested size.
struct PhotoSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
PhotoSize photo_target_size(std::int32_t render_size, std::uint32_t width, std::uint32_t height);

// The --photo-shot path when one is set; otherwise "screenshots/Pellamore/Photo_<time>.bmp"
// under the working folder, with the system time in 100 ns units since 1970 (the folders are made).
std::filesystem::path photo_file_path(const std::filesystem::path& shot, std::uint64_t time_100ns);
// The system time in 100 ns units since 1970-01-01 UTC.
std::uint64_t photo_clock_now();

// Frame step 10's keys in photo terms: what this frame's presses ask for.
struct PhotoKeyInput {
    bool active = false;        // photo mode is on
    bool f1 = false, f2 = false, f12 = false, esc = false;  // pressed this frame
    bool popup_open = false;    // a Dear ImGui popup is open
    bool may_enter = false;     // hero placed, in gameplay off the pause screen, no movie, inspector and panels closed
};
struct PhotoKeyActions {
    bool toggle_window = false;  // F1 taken by photo mode
    bool request_leave = false;
    bool leave_now = false;      // Esc
    bool request_photo = false;
    bool request_enter = false;
};
PhotoKeyActions photo_key_actions(const PhotoKeyInput& in);

// Photo mode in the window run: the loop's steps call these at their places.
struct PhotoDriving {
    explicit PhotoDriving(PhotoUi& p) : photo(p) {}

    PhotoUi& photo;
    std::filesystem::path shot;  // --photo-shot, used by the first photo only
    bool resized = false;        // the renderer has the photo's size this frame
    PhotoSize target;

    // Set-up step 18: the command-line staging, when a photo option was given.
    void stage(const GameSession& session, const OptionValues& options, SceneCamera& camera);
    // What the keys step reads of the loop.
    struct KeyLoop {
        bool popup_open = false;  // a Dear ImGui popup is open
        bool movie_playing = false;
        bool inspector_open = false;
        double clock_fraction = 0.0;
    };
    // Frame step 10 (keys pressed this frame): F1 while active (true when it was
    // taken), F2, F12 and Esc; then a set enter or leave request is carried out.
    // Entering and leaving start the menu input afresh and drop the frame's time.
    bool keys(GameSession& session, SceneCamera& camera, MenuInput& input, FrameReference& frame_start,
              const platform::KeyboardState& now, const KeyLoop& loop);
    void leave(GameSession& session, SceneCamera& camera, MenuInput& input, FrameReference& frame_start);
    // Frame step 20 while active: the scan, the staged clips, the free camera and
    // the window. False when photo mode is off (the gameplay cameras run).
    bool camera_step(GameSession& session, SceneCamera& camera, const platform::KeyboardState& keys,
                     const FrameInput& input, float dt, bool hidden);
    // Frame step 23: the staged characters after the world's actors (before the
    // list moves past the level's textures), and the re-upload of changed textures.
    void add_scene(const GameSession& session, DrawList& list);
    // The world draws the gameplay hero and the level's enemies unless photo mode switched them off.
    bool draw_hero() const { return !photo.active || photo.scene.show_gameplay_hero; }
    bool draw_enemies() const { return !photo.active || photo.scene.show_level_enemies; }
    void upload_textures(GameSession& session, Renderer& renderer, FrameReference& frame_start);
    // Frame step 25: before rendering, the size a requested photo is rendered at
    // (true when the view must use it); after rendering, the photo itself,
    // rendering again at the window's size when the size was changed.
    bool before_render(Renderer& renderer, const DisplaySettings& display, std::uint32_t& width, std::uint32_t& height);
    template <typename RenderAgain>
    void after_render(Renderer& renderer, const DisplaySettings& display, RenderAgain render_again) {
        if (!capture(renderer)) return;
        if (resized) {
            resized = false;
            std::string error;
            if (!renderer.resize(display.width, display.height, &error)) throw_error(error);
            render_again();
        }
    }

private:
    bool capture(Renderer& renderer);  // false when no photo was asked for
    [[noreturn]] static void throw_error(const std::string& text);
};

}  // namespace pel
