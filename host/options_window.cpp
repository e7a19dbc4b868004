/*
 * Draws the in-game status caption and the options window, and applies what the player changes
 * there at once. The Dear ImGui controls edit the session's settings, the volume cache and the
 * window state in place, so a value set in one frame is what the rest of the program reads next.
 * Saving and level loading happen inside the draw call of the button that asks for them, and their
 * messages go to the shared status text shown near the bottom of the window. The level inspector
 * can replace the level in the middle of a draw, so the controls below it read the session afresh.
 */
#include "host/options_window.h"

#include <imgui.h>

#include <algorithm>

#include "camera/gameplay_camera.h"
#include "camera/scene_camera.h"
#include "session/whole_level_load.h"
#include "session/pause_choices.h"
#include "host/imgui_text.h"
#include "session/game_session.h"
#include "level_loop/caption_window.h"

namespace pel {
namespace {

const char* water_state(const World& w) {
    // The deepest state is tested first: a hero who is both swimming and underwater reads as
    // Underwater.
    if (w.underwater) return "Underwater";
    if (w.swimming) return "Swimming";
    if (w.wading) return "Wading";
    return "On land";
}

void presentation_controls(PresentationSettings& p) {
    // Either preset button replaces the whole struct, fog and filtering included, and the controls
    // below show the new values in the same frame.
    if (ImGui::Button("Pellamore presentation")) p = PresentationSettings{};
    ImGui::SameLine();
    if (ImGui::Button("GNV-inspired")) p = gnv_presentation_preset();
    ImGui::SliderFloat("Colour gain", &p.color_scale, 0.5f, 2.0f, "%.2f");
    ImGui::SliderFloat("Vertex colours", &p.vertex_color_strength, 0.0f, 1.0f, "%.2f");
    ImGui::SliderFloat("Saturation", &p.saturation, 0.0f, 2.0f, "%.2f");
    ImGui::SliderFloat("Contrast", &p.contrast, 0.5f, 1.5f, "%.2f");
    ImGui::SliderFloat("Gamma", &p.gamma, 0.5f, 2.0f, "%.2f");
    static constexpr const char* kFilters[] = {"Linear", "Nearest", "Anisotropic"};
    // The index must stay inside the three names. A stored 7 is shown as Anisotropic, and this
    // function leaves the stored value alone until another entry is picked.
    int filter = static_cast<int>(std::min<std::uint32_t>(p.texture_filter, 2));
    if (ImGui::Combo("Texture filtering", &filter, kFilters, 3)) p.texture_filter = static_cast<std::uint32_t>(filter);
    ImGui::SliderFloat("Mip bias", &p.mip_bias, -2.0f, 2.0f, "%.2f");
    ImGui::Checkbox("Smooth effect edges", &p.smooth_effects);
    ImGui::Checkbox("Distance fog", &p.fog);
    if (p.fog) {
        // ColorEdit3 needs three floats in a row, so the separate fields are copied into an array
        // and written back only on an edit.
        float colour[3] = {p.fog_r, p.fog_g, p.fog_b};
        if (ImGui::ColorEdit3("Fog colour", colour, ImGuiColorEditFlags_NoAlpha)) {
            p.fog_r = colour[0];
            p.fog_g = colour[1];
            p.fog_b = colour[2];
        }
        ImGui::SliderFloat("Fog starts", &p.fog_near, 0.0f, 500.0f, "%.1f");
        ImGui::SliderFloat("Fog ends", &p.fog_far, 1.0f, 1000.0f, "%.1f");
        ImGui::SliderFloat("Fog strength", &p.fog_strength, 0.0f, 1.0f, "%.2f");
    }
}

void gameplay_options(GameSession& session, std::string& status_text, const SceneCamera& camera) {
    PlayStyleSettings& play = session.settings.play_style;
    ImGui::Checkbox("Strafe with Z / L2 (XInput LT)", &play.strafe);
    ImGui::TextWrapped("Hold strafe to keep facing the camera direction while moving sideways or backwards. G still "
                       "throws the wrench.");
    if (ImGui::TreeNode("Scene shaders and filtering")) {
        presentation_controls(play.presentation);
        // Dear ImGui sliders also take typed numbers, which can lie outside the slider's range, so
        // the values are clamped after the controls have run.
        play.presentation = clamp_presentation(play.presentation);
        ImGui::TextWrapped("The GNV-inspired preset adapts colour modulation to Pellamore assets. HUD and movie colours "
                           "are preserved.");
        ImGui::TreePop();
    }
    if (ImGui::Button("Save gameplay preferences")) {
        std::string error;
        const std::filesystem::path& path = session.settings.play_style_path;
        // The message is either the saved path or the writer's error, so the player sees the
        // outcome in both cases. What the file held is passed along with the current settings to
        // decide what gets written.
        status_text = write_play_style_settings(path, play_style_to_write(play, session.play_style_in_file), &error)
                          ? "Saved " + path.string()
                          : error;
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset options")) {
        // The defaults go in first because the two apply calls below read them. This branch does
        // not call the settings writer, so the defaults reach the preferences file through the
        // save button.
        play = PlayStyleSettings{};
        BorrowedImports& borrowed = session.borrowed;
        // Loaded hero clips are the sign that a hero exists for the borrowed items.
        const bool hero_loaded = !session.player().hero_clips.empty();
        apply_borrowed_weapons(borrowed, hero_loaded, play, session.settings.hero_import);
        PackIndicators packs;
        apply_borrowed_packs(borrowed, hero_loaded, play, session.settings.hero_import, packs);
        // Cleared after both apply calls, so that no message from them or from before outlives the
        // reset.
        borrowed.weapons_error.clear();
        borrowed.packs_error.clear();
        // The camera restarts from the present yaw and pitch, which keeps the direction of view.
        // Without a placed hero there is nothing for it to follow.
        if (session.hero_placed()) session.gnv_camera.reset(session.world, camera.yaw, camera.pitch);
    }
}

void level_inspector(OptionsWindowState& state, OptionsWindowRun& run) {
    GameSession& session = run.session;
    if (ImGui::BeginCombo("Level WAD", state.inspector_selection.c_str())) {
        // The disc is listed only while the combo is open, not on every frame of the inspector.
        for (const std::string& path : level_wad_paths(session.disc().image))
            if (ImGui::Selectable(path.c_str(), path == state.inspector_selection)) state.inspector_selection = path;
        ImGui::EndCombo();
    }
    if (!ImGui::Button("Load selected data")) return;
    const std::string path = state.inspector_selection;
    // On failure the function leaves with the message shown and the inspector still open; the
    // level path, camera, screen and tick count are not touched here.
    const SessionResult loaded = load_level_whole(session, path, run.upload_level);
    if (!loaded) {
        run.status_text = loaded.message;
        return;
    }
    // From here the load has succeeded, and the run's own state is brought into line with the new
    // level. The level_loaded callback comes last, so it sees the new path, the reset camera and a
    // tick count of 0.
    session.level_path = path;
    reset_camera_for_level(run.camera, session.world, 0.0f);
    session.screens.enter_gameplay();
    state.inspector_open = false;
    run.status_text.clear();
    session.level_ticks = 0;
    if (run.level_loaded) run.level_loaded();
}

}  // namespace

void draw_level_status(const GameSession& session) {
    if (session.screens.screen != FrontendScreen::level_bootstrap) return;
    const World& world = session.world;
    ImGui::SetNextWindowPos(ImVec2(20.0f, ImGui::GetIO().DisplaySize.y - 150.0f), ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.75f);
    if (ImGui::Begin("##level_status", nullptr, kCaptionWindowFlags)) {
        // Clip names need a placed hero; a level opened without one shows Inspection instead.
        const std::string clip =
            session.hero_placed() ? world.hero_clip_name(session.player().hero_clips) : "Inspection";
        ImGui::Text("%s | %s", session.disc().level.wad_path.c_str(), clip.c_str());
        text_line("WASD: move | Space: jump / double jump / hold to glide");
        text_line("C + Space: high jump | C + direction + Space: long jump");
        if (world.swimming)
            text_line(world.underwater ? "WASD: swim | F: dive | Space: ascend"
                                       : "WASD: swim | F: dive | Space: jump out of water");
        text_line("Mouse / E: fire | F: wrench | G: throw | Z / L2: strafe | F2: photo mode");
        // The borrowed weapons never become ready in this build, so the label is the fallback weapon's.
        if (session.hero_placed())
            ImGui::Text("%s | shots %u | hits %u", world.blaster_mode != 0 ? "Shredder" : "Blaster", world.shots_fired,
                        world.impacts);
    }
    // Dear ImGui requires End for every Begin, even one that returned false.
    ImGui::End();
}

void draw_options_window(OptionsWindowState& state, OptionsWindowRun& run) {
    GameSession& session = run.session;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x - 440.0f, 24.0f), ImGuiCond_FirstUseEver);
    // Size and position apply on first use only, so later moves by the player are kept. A
    // 1920x1080 display gives 440x1032 at x 1480; a display 400 wide gives a width of 368.
    ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 32.0f, 440.0f), std::max(display.y - 48.0f, 200.0f)),
                             ImGuiCond_FirstUseEver);
    // False means the window is collapsed or hidden, so its contents are skipped. The close button
    // clears state.open.
    if (!ImGui::Begin("Pellamore options (F1)", &state.open)) {
        ImGui::End();
        return;
    }
    ImGui::TextDisabled("Executable updated: %s", state.executable_updated.c_str());
    if (ImGui::CollapsingHeader("Gameplay options", ImGuiTreeNodeFlags_DefaultOpen))
        gameplay_options(session, run.status_text, run.camera);
    ImGui::Text("State: %s | %llu active level ticks", frontend_screen_name(session.screens.screen),
                static_cast<unsigned long long>(session.level_ticks));
    ImGui::Text("%.1f present FPS | %llu clock ticks at 30 Hz", run.present_fps,
                static_cast<unsigned long long>(run.clock_ticks));
    ImGui::Text("XInput: %s | buttons %08X", run.xinput_connected ? "connected" : "disconnected", run.tick_buttons);
    VolumeCache& volumes = run.volumes;
    // Both sliders are called before their results are combined. Joined directly with ||, the
    // Effects slider would be missing from any frame in which Music changed.
    const bool music = ImGui::SliderFloat("Music", &volumes.music, 0.0f, 1.0f, "%.3f");
    const bool effects = ImGui::SliderFloat("Effects", &volumes.effects, 0.0f, 1.0f, "%.3f");
    if (music || effects) session.audio.set_volumes(volumes.music, volumes.effects);
    ImGui::Text("Retail HUD | %u audio events", session.audio.sound_stats().played);
    const World& world = session.world;
    if (session.hero_placed())
        ImGui::Text("Enemies %zu | defeated %u | health %u | %s", world.enemies.size(), world.defeated, world.health,
                    water_state(world));
    // The button toggles before the test below, so the inspector appears or goes in the same
    // frame.
    if (ImGui::Button("Inspect a level")) state.inspector_open = !state.inspector_open;
    if (state.inspector_open) level_inspector(state, run);
    // Tested after the inspector, which may just have entered gameplay.
    if (session.screens.in_gameplay()) {
        ImGui::Checkbox("Free camera", &state.free_camera);  // turning it off calls the borrowed camera's empty hook
        if (ImGui::Button("Frame terrain")) {
            state.free_camera = true;
            frame_terrain(run.camera, session.level_list());
        }
        ImGui::SameLine();
        ImGui::Checkbox("Sky", &state.sky);
        ImGui::SameLine();
        ImGui::Checkbox("Ocean", &state.ocean);
        // Three indices make a triangle, so 3000 indices read as 1000 triangles.
        ImGui::Text("%zu triangles | %zu static placements", session.level_list().indices.size() / 3,
                    static_cast<std::size_t>(session.level_list().instance_count));
    }
    // The text is passed as an argument, so a percent sign in a path or an error is not read as a
    // format.
    if (!run.status_text.empty()) ImGui::TextWrapped("%s", run.status_text.c_str());
    // This only clears the flag; the window is still completed by End below.
    if (ImGui::Button("Exit")) run.running = false;
    ImGui::End();
}

}  // namespace pel
