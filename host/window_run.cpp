#include "host/window_run.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "camera/gameplay_camera.h"
#include "camera/scene_camera.h"
#include "host/fit_window.h"
#include "host/frontend_draw.h"
#include "host/imgui_draw_data.h"
#include "host/imgui_windows.h"
#include "host/movie_playback.h"
#include "host/options_window.h"
#include "host/photo_driving.h"
#include "host/pilot_pad.h"
#include "host/tick_routing.h"
#include "host/window_textures.h"
#include "host/window_loop.h"
#include "input/keyboard_pad.h"
#include "objects/handlers/gorbubot.h"
#include "platform/imgui_backend.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/quit_signals.h"
#include "platform/window_events.h"
#include "session/pause_options_file.h"
#include "ui/hud_draw.h"
#include "ui/pause_menu_draw.h"
#include "ui/title_background.h"
#include "ui/ui_font.h"

namespace pel {
namespace {

constexpr const char* kWindowTitle = "Pellamore - Native engine development";

[[noreturn]] void fail(const std::string& text) { throw std::runtime_error(text); }

// Angle difference wrapped into [-pi, pi].
float wrap_angle(float a) { return std::remainder(a, 6.28318530717958647692f); }

}  // namespace

struct WindowRunner::Loop : WindowLoop {
    Loop(GameSession& s, const OptionValues& o) : WindowLoop(s, o), photo(s.photo) {}
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    Mat4 last_view_projection{};
    FrameParams last_params;

    SceneCamera camera;
    FollowCamera follow;
    KeyboardPad keyboard_pad;
    platform::KeyboardState keys;
    PadEdges tick_edges;
    bool strafe = true;  // the world's strafe switch: the play style's and the pause options' together
    bool popup_presses = false;  // a Dear ImGui popup was open while the next tick's presses came
    PhotoDriving photo;
    WindowsOnDisplay windows_on_display;

    // ---- set-up ------------------------------------------------------------------------------------------
    void setup();
    void frame(bool pacing);
    void tick();
    int shutdown();

    void start_ui_frame();
    void read_input();
    void new_game_loading();
    void carry_out_pause_result(PauseResult result);
    void level_travel();
    void screen_changed(FrontendScreen before);
    void place_camera();
    void user_interface();
    void display_audit();
    void fill_scene();
    void render_scene();
    void count_frame();
    void pace(Clock::time_point frame_start);
    void level_loaded_camera(float extra_yaw);
    // After a new level was loaded: the pilot walks the new level's grid.
    void level_changed() {
        if (pilot) pilot->new_level();
    }
};

void WindowRunner::Loop::level_loaded_camera(float extra_yaw) {
    reset_camera_for_level(camera, session.world, extra_yaw);
}

void WindowRunner::Loop::setup() {
    const OptionValues& o = options;
    // The video system comes up before the preview's decoder thread runs (see
    // start_video_system); a failure is the window's, told at step 2.
    platform::start_video_system(nullptr);
    // 1. Movie preview.
    if (!o.movie.empty()) start_preview_movie(movie, menu_input, session, o);

    // 2. The window, with a 1280 x 720 client area until the first frame fits it.
    platform::GlWindowOptions window_options;
    window_options.title = kWindowTitle;
    window_options.width = 1280;
    window_options.height = 720;
    window_options.hidden = true;  // shown at step 9 unless the run is hidden
    window_options.needs_display = !o.hidden;
    std::string reason;
    if (!platform::open_gl_window(window_options, window, &reason)) fail("Create native window failed (" + reason + ")");

    // 3. Renderer.
    if (!renderer.init(window, display().width, display().height, o.debug, &reason)) fail(reason);

    // 4. HUD textures.
    if (!upload_hud_textures(renderer, session.hud, &reason)) fail(reason);

    // 5. Audio output.
    if (!o.hidden || !o.record.empty()) audio_started = session.audio.start(&reason);
    session.audio.mute.store(o.mute || o.hidden);
    if (!audio_started && !o.mute && !o.hidden) std::fprintf(stderr, "%s\n", reason.c_str());

    // 6. The level loaded before the window run.
    if (!session.level_path.empty()) {
        const SessionResult uploaded = session.upload_level();
        if (!uploaded) fail(uploaded.message);
    }

    // 7. Title pictures.
    if (!upload_title_textures(renderer, session.frontend.images, title.names, &reason)) fail(reason);

    // 8. Dear ImGui on the window and the renderer's context.
    if (!platform::imgui_backend_init(window, *renderer.context(), &reason)) fail(reason);
    // The built-in font lacks some characters of the interface's texts; without the font file they show as "?".
    std::string font_error;
    if (!add_ui_fonts(*ImGui::GetIO().Fonts, &font_error)) std::fprintf(stderr, "%s\n", font_error.c_str());

    // 9. Shown unless hidden.
    if (!o.hidden) platform::show_window(window);

    // 10. When the executable was last written.
    std::string& executable_updated = options_window.executable_updated;
    executable_updated = std::string(__DATE__) + " " + __TIME__;
    std::string executable_folder;
    const std::string exe = platform::executable_path();
    if (!exe.empty()) {
        if (const auto t = platform::file_write_time(exe)) {
            char text[32];
            std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t->year, t->month, t->day, t->hour,
                          t->minute, t->second);
            executable_updated = text;
        }
        executable_folder = std::filesystem::path(exe).parent_path().string();
    }

    // 11-13. Capture: the settings file is read before a --record without --frames is refused.
    const CaptureSettingsPlace capture_place =
        capture_settings_place(o, executable_folder, session.settings.display_path.parent_path());
    capture.controller = std::make_unique<CaptureController>(kCaptureGameTitle, kCaptureFilePrefix,
                                                             capture_place.path, capture_place.make_folder);
    set_up_capture(*capture.controller, o, &window);
    capture.audio_sink = std::make_unique<CaptureAudioSink>(session.audio, capture.controller->recorder());

    // 14. Pilot.
    if (o.pilot) pilot = std::make_unique<Pilot>(*o.pilot);

    // 15. Clock, tick edges and camera.
    timing.clock = SimClock(30);
    tick_edges = PadEdges{};
    strafe = session.settings.play_style.strafe && session.pause_menu.options.strafe;
    camera = SceneCamera{};
    if (!session.level_path.empty()) level_loaded_camera(o.camera_yaw);

    // 16. The rest of the loop state.
    timing.origin = Clock::now();
    frame_start.at = frame_start.now();
    display_edit = display();
    options_window.sky = options_window.ocean = true;
    options_window.open = o.show_options;
    options_window.free_camera = false;
    level_time = static_cast<float>(static_cast<double>(session.level_ticks) / 30.0);
    options_window.inspector_selection =
        !session.level_path.empty() ? session.level_path : session.frontend.new_game_level;
    status_text.clear();
    volumes.music = static_cast<float>(session.pause_menu.options.music) / 10.0f;
    volumes.effects = static_cast<float>(session.pause_menu.options.effects) / 10.0f;
    menu_input.reset();
    menu_input.hold = HeldInputs{};

    // 17. A result the flow script left.
    session.camera_yaw = camera.yaw;
    session.camera_pitch = camera.pitch;
    const PauseResult pending = session.pending_pause_result;
    if (pending == kPauseExtrasChanged || pending == kPauseSkinChosen) {
        session.apply_pause_result(pending);
        // The script's run may never show the pause menu's message: a save that failed is printed.
        if (!session.pause_menu.message.empty()) std::fprintf(stderr, "%s\n", session.pause_menu.message.c_str());
    }

    // 18. Photo staging.
    if (o.photo || !o.photo_models.empty() || !o.photo_shot.empty()) photo.stage(session, o, camera);
}

void WindowRunner::Loop::start_ui_frame() {
    // With a stepped clock Dear ImGui's frame is as long as the run's.
    const double stepped_seconds = static_cast<double>(frame_start.step_ns) / 1e9;
    platform::imgui_backend_new_frame(frame_start.stepping() ? static_cast<float>(stepped_seconds) : 0.0f);
    int client_width = 0, client_height = 0;
    platform::window_client_size(window, client_width, client_height);
    ImGuiIO& io = ImGui::GetIO();
    if (hidden() || client_width < 1 || client_height < 1)
        io.DisplaySize = ImVec2(static_cast<float>(display().width), static_cast<float>(display().height));
    sizes.render_width = hidden() || client_width <= 0 ? display().width : static_cast<std::uint32_t>(client_width);
    sizes.render_height =
        hidden() || client_height <= 0 ? display().height : static_cast<std::uint32_t>(client_height);
    frontend_enter_selects(session.screens);
    // The new frame may close a popup on the press that also goes to the menus (Esc, B): it closes it only.
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) popup_presses = true;
    ImGui::NewFrame();
    windows_on_display.frame_started();
}

void WindowRunner::Loop::read_input() {
    // 7. XInput, then the keyboard while the window is in front.
    FrameInput& in = input;
    keys = platform::read_keyboard(window);
    const ImGuiIO& io = ImGui::GetIO();
    // Held inputs and, while a text field has the keyboard, the keys it takes go nowhere else.
    menu_input.read(keys, in.xinput, in.foreground && io.WantTextInput, in.foreground && io.WantCaptureKeyboard);
    in.frame_pad = in.xinput.pad;
    if (in.foreground) {
        const MechanismSet& m = session.level_loop.mechanisms;
        KeyboardPadContext k;
        k.window_in_front = true;
        k.gameplay_screen = on_gameplay_screen();
        k.pause_screen = session.screens.screen == FrontendScreen::pause;
        k.movie_playing = movie.playing;
        // An object's prompt ("R  Enter the BotFlinger") offers it too, and the flinger in use.
        const ObjectWorld& objects = session.level_loop.objects;
        k.interaction_offered = session.level_loop.near_vendor >= 0 || m.nearest_mechanism >= 0 ||
                                m.crank_in_use >= 0 || session.level_loop.panel == kPanelHelp ||
                                !objects.prompt.empty() || bot_flinger_in_use(objects);
        k.photo_mode = photo.photo.active;
        k.free_camera = options_window.free_camera;
        k.ui_wants_keyboard = io.WantCaptureKeyboard;
        k.ui_wants_mouse = io.WantCaptureMouse;
        keyboard_pad.add_to_pad(in.frame_pad, keys, k, in.xinput.pressed, in.xinput.tapped);
        in.later_pad = keyboard_pad.lasting;
    } else {
        in.later_pad = in.frame_pad;
        menu_input.reset();
        keyboard_pad.esc_latch = 0;
        keyboard_pad.fresh_buttons = 0;
    }
    // 8. Pilot.
    if (pilot) {
        PilotPadFrame p;
        p.movie_playing = movie.playing;
        p.gameplay_screen = on_gameplay_screen();
        p.hero_placed = hero_placed();
        p.photo_active = photo.photo.active;
        p.panel_open = panel_open();
        p.frames_presented = timing.frames_presented;
        const PadState keyed = in.frame_pad;
        apply_pilot_pad(*pilot, p, session.world, camera.yaw, timing.dt, in.frame_pad);
        if (!(in.frame_pad == keyed)) in.later_pad = in.frame_pad;  // the pilot's pad for the whole frame
    }
    menu_input.read_pad(in.frame_pad);

    // 9. Which device is in use, for the button hints.
    const PadState& x = in.xinput.pad;
    const auto outside = [](std::uint8_t v) { return v < 0x40 || v > 0xBF; };
    if (x.buttons != 0 || outside(x.left_x) || outside(x.left_y) || outside(x.right_x) || outside(x.right_y))
        in.pad_in_use = true;
    if (io.MouseClicked[0] || in.frame_pad.buttons != x.buttons) in.pad_in_use = false;

    // 10. F1: the options window (photo mode's window while photo mode is active); photo mode's keys.
    const bool popup = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    const PhotoDriving::KeyLoop photo_loop{popup, movie.playing, options_window.inspector_open,
                                           timing.clock.fraction()};
    if (!photo.keys(session, camera, menu_input, frame_start, keys, photo_loop) && keys.pressed(platform::Key::f1))
        options_window.open = !options_window.open;
}

void WindowRunner::Loop::new_game_loading() {
    // 11. The front end asked for New Game.
    if (session.screens.screen != FrontendScreen::loading || movie.playing) return;
    const std::string& path = session.frontend.new_game_level;
    SessionResult loaded = session.load_level(path);
    if (loaded) loaded = session.upload_level();
    const bool ok = loaded.ok;
    if (!ok) {
        // The notice shows it; the status line and standard error keep it once the notice is left.
        status_text = loaded.message;
        std::fprintf(stderr, "New Game failed: %s\n", loaded.message.c_str());
    }
    session.screens.finish_loading(ok, loaded.message);
    if (ok) {
        session.level_path = path;
        level_loaded_camera(0.0f);
        session.level_ticks = 0;
        level_changed();
        start_movie(movie, menu_input, session, kOpeningMoviePath);
    }
    frame_start.restart();
    frame_start.elapsed_ns = 0;
    // The button that started New Game is still held: it is no press until released.
    menu_input.restart();
}

void WindowRunner::Loop::carry_out_pause_result(PauseResult result) {
    session.camera_yaw = camera.yaw;
    session.camera_pitch = camera.pitch;
    session.apply_pause_result(result);
}

void WindowRunner::Loop::tick() {
    tick_edges = menu_input.take();
    input.last_tick_edges = tick_edges;
    GameSession& s = session;
    TickRouting r{s.screens, s.pause_menu, s.level_loop, s.world, s.frontend.text, menu_input.key_repeat};
    r.photo_active = photo.photo.active;
    r.leave_photo = [this] { photo.photo.leave_requested = true; };
    r.movie_playing = movie.playing;
    r.inspector_open = options_window.inspector_open;
    r.hero_placed = hero_placed();
    r.free_camera = options_window.free_camera;
    r.gameplay_script = has_gameplay_script();
    r.ui_popup_open = popup_presses || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    popup_presses = false;
    r.world_input = input.foreground || pilot != nullptr;
    r.skip_movie = [this] { finish_movie(movie, menu_input, frame_start, session, true); };
    r.pause_result = [this](PauseResult result) { carry_out_pause_result(result); };
    r.hold_input = [this] { menu_input.hold_down(); };
    const TickRoute route = route_tick(r, tick_edges);
    if (route != TickRoute::gameplay && route != TickRoute::none) return;
    ++session.level_ticks;
    if (route != TickRoute::gameplay) return;
    session.tick(tick_edges, camera.yaw, strafe);
    const ObjectWorld& objects = session.level_loop.objects;
    if (objects.camera_turn != 0) camera.yaw += 0.25f * wrap_angle(objects.camera_turn_yaw - camera.yaw);
}

void WindowRunner::Loop::level_travel() {
    LevelLoop& loop = session.level_loop;
    if (!movie.playing && !loop.pending_travel.empty()) {
        travel.pending = std::move(loop.pending_travel);
        loop.pending_travel.clear();
    }
    if ((travel.level == 0 && travel.pending.empty()) || movie.playing) return;
    if (travel.pending.empty()) {
        char path[32];
        std::snprintf(path, sizeof path, "/WAD/%02u.WAD", travel.level);
        travel.pending = path;
    }
    const std::string path = std::move(travel.pending);
    travel.pending.clear();
    session.travel(path);
    level_loaded_camera(0.0f);
    level_changed();
    travel.level = 0;
    restart_input();
}

void WindowRunner::Loop::screen_changed(FrontendScreen before) {
    if (session.screens.screen == before) return;
    menu_input.key_repeat = KeyRepeat{};
    menu_input.hold_down();
    if (session.screens.screen == FrontendScreen::display) {
        display_edit = display();
        status_text.clear();
    }
}

void WindowRunner::Loop::place_camera() {
    if (photo.camera_step(session, camera, keys, input, timing.dt, hidden())) return;
    CameraChoiceInput choice;
    choice.free_camera = options_window.free_camera;
    choice.gameplay_screen = on_gameplay_screen();
    choice.movie_playing = movie.playing;
    choice.inspector_open = options_window.inspector_open;
    choice.window_in_front = input.foreground;
    choice.hero_placed = hero_placed();
    choice.in_gameplay = session.screens.in_gameplay();
    choice.borrowed_camera = session.settings.play_style.gnv_camera;
    const ImGuiIO& io = ImGui::GetIO();
    switch (choose_camera(choice)) {
        case CameraMode::free_fly: {
            FreeFlyInput fly;
            fly.mouse_dx = io.MouseDelta.x;
            fly.mouse_dy = io.MouseDelta.y;
            fly.keys = keys;
            camera.free_fly(timing.dt, input.last_tick_edges, keys.down(platform::Key::mouse_right) && !io.WantCaptureMouse,
                            !io.WantCaptureKeyboard, fly);
            break;
        }
        case CameraMode::borrowed: {
            if (!session.gnv_camera.active) session.gnv_camera.reset(session.world, camera.yaw, camera.pitch);
            const GnvCameraPose pose = session.gnv_camera.pose(static_cast<float>(timing.fraction));
            camera.x = pose.position[0];
            camera.y = pose.position[1];
            camera.z = pose.position[2];
            camera.yaw = pose.yaw;
            camera.pitch = pose.pitch;
            camera.fov = pose.fov;
            break;
        }
        case CameraMode::follow: {
            FollowCameraInput in;
            in.fraction = static_cast<float>(timing.fraction);
            in.dt = timing.dt;
            in.gameplay_screen = on_gameplay_screen();
            in.movie_playing = movie.playing;
            in.window_in_front = input.foreground;
            in.panel_open = panel_open();
            in.pilot = pilot != nullptr;
            in.mouse_right_down = keys.down(platform::Key::mouse_right);
            in.ui_wants_mouse = io.WantCaptureMouse;
            in.mouse_dx = io.MouseDelta.x;
            in.mouse_dy = io.MouseDelta.y;
            in.pad_connected = input.xinput.connected;
            in.right_x = input.last_tick_edges.right_x;
            in.right_y = input.last_tick_edges.right_y;
            in.invert_x = session.pause_menu.options.invert_x;
            in.invert_y = session.pause_menu.options.invert_y;
            follow.place(camera, session.world, in);
            break;
        }
        case CameraMode::unchanged: break;
    }
}

void WindowRunner::Loop::user_interface() {
    // 1. Title background.
    if (!session.screens.in_gameplay()) draw_title_background(title.names);
    // 2. Entering the pause screen.
    const bool paused = session.screens.screen == FrontendScreen::pause;
    if (paused != was_paused) {
        was_paused = paused;
        if (paused) session.open_pause_menu();
    }
    // 3. Pause options saved when they change.
    if (!pause_options_equal(session.pause_menu.options, session.saved_pause_options)) {
        session.saved_pause_options = session.pause_menu.options;
        if (!hidden()) write_pause_options(session.pause_path, session.pause_menu.options);
    }
    // 4. Volumes.
    const PauseOptions& po = session.pause_menu.options;
    if (po.music != volumes.music_cache || po.effects != volumes.effects_cache) {
        volumes.music_cache = po.music;
        volumes.effects_cache = po.effects;
        volumes.music = static_cast<float>(po.music) / 10.0f;
        volumes.effects = static_cast<float>(po.effects) / 10.0f;
        session.audio.set_volumes(volumes.music, volumes.effects);
    }
    // 5. Strafe.
    strafe = session.settings.play_style.strafe && po.strafe;
    // 6-7. The front end's screens.
    const bool paused_now = session.screens.screen == FrontendScreen::pause;
    if (!movie.playing && !paused_now && !photo.photo.active) {
        const FrontendScreen before = session.screens.screen;
        draw_frontend(session, display_edit, input.pad_in_use, status_text);
        if (session.screens.screen != before) {
            // A press that acted in the window (Enter or A on "Back") is spent: no menu tick takes it too.
            menu_input.restart();
        }
        screen_changed(before);
    }
    // 8. HUD, pause menu and the level loop's panels.
    if (photo.photo.active) return;  // photo mode's window alone
    const bool paused_ui = session.screens.screen == FrontendScreen::pause;
    if (hero_placed() && session.screens.in_gameplay() && !movie.playing && !paused_ui)
        draw_hud(session.hud, session.world);
    if (!movie.playing && paused_ui) {
        session.pause_menu.clamp_selection(session.world, session.frontend.text);
        draw_pause_menu(session.pause_menu, session.world, session.frontend.text, session.hud, input.pad_in_use);
    }
    if (hero_placed() && on_gameplay_screen() && !movie.playing)
        session.level_loop.draw_panels(session.world, input.pad_in_use);
    // The level status overlay and the options window; a recording may hide the window.
    if (options_window.open) {
        draw_level_status(session);
        if (!capture.controller->overlays_hidden()) {
            OptionsWindowRun run{session, camera, volumes, status_text, running};
            run.present_fps = timing.present_fps;
            run.clock_ticks = timing.clock.total_ticks;
            run.xinput_connected = input.xinput.connected;
            run.tick_buttons = input.last_tick_edges.pad.buttons;
            run.upload_level = [this](std::string* e) {
                return renderer.upload_level(session.level_list(), session.render_content(), e);
            };
            run.level_loaded = [this] {
                level_changed();
                frame_start.restart();
                menu_input.restart();
            };
            draw_options_window(options_window, run);
        }
    }
}

void WindowRunner::Loop::display_audit() {
    if (!options.display_cycle) return;
    const std::uint32_t f = timing.frames_presented;
    if (f != 20 && f != 40 && f != 60 && f != 80) return;
    DisplaySettings d = display();
    d.width = f == 40 ? 3840 : 1920;
    d.height = f == 40 ? 2160 : 1080;
    d.fps = f == 60 ? 60 : 120;
    const SessionResult applied = session.apply_display(d, false);
    if (!applied) fail(applied.message);
    std::printf("Display audit: frame %u -> %ux%u @ %u\n", f, d.width, d.height, d.fps);
}

void WindowRunner::Loop::fill_scene() {
    DrawList& list = actor_list;
    list.reset();
    if (!(hero_placed() && session.screens.in_gameplay())) return;
    const float alpha = static_cast<float>(timing.fraction);
    const Float3 eye{camera.x, camera.y, camera.z};
    session.world.draw_actors(session.player(), alpha, list, photo.draw_hero(), photo.draw_enemies());
    session.level_loop.draw(session.player().actors, alpha, list);
    session.level_loop.objects.draw(session.player(), alpha, eye, list);
    session.world.draw_effects(session.player(), alpha, eye, list, photo.draw_hero());
    photo.add_scene(session, list);
    const auto level_textures = static_cast<std::int32_t>(session.disc().level.content.textures.size());
    for (DrawCommand& c : list.commands)
        if (c.texture >= 0) c.texture += level_textures;
}

void WindowRunner::Loop::render_scene() {
    const bool gameplay_view = !photo.photo.active && on_gameplay_screen() && !movie.playing && !panel_open();
    if (gameplay_view) {
        const double f = has_gameplay_script() ? 0.0 : timing.fraction;
        level_time = static_cast<float>((static_cast<double>(session.level_ticks) + f) / 30.0);
    }
    FrameParams params;
    params.eye = {camera.x, camera.y, camera.z};
    params.focus = hero_placed() ? session.world.hero_render_position(static_cast<float>(timing.fraction)) : params.eye;
    params.time = level_time;
    params.draw_sky = options_window.sky ? 1 : 0;
    params.draw_water = options_window.ocean ? 1 : 0;
    // The load clears it, so a new level starts above water.
    bool& underwater = session.view_underwater;
    underwater = hero_placed() && session.screens.in_gameplay() && !movie.playing &&
                 session.world.is_below_water_surface(params.eye, underwater);
    params.underwater = underwater ? 1 : 0;
    params.presentation = session.settings.play_style.presentation;
    // The shape of the picture is the window's (the render size), unless a photo has a size of its own.
    std::uint32_t photo_width = 0, photo_height = 0;
    const bool photo_size = photo.before_render(renderer, display(), photo_width, photo_height);
    const Mat4 view_projection = photo_size ? camera.view_projection(photo_width, photo_height)
                                               : camera.view_projection(sizes.render_width, sizes.render_height);
    std::string failure;
    if (!renderer.render_frame(view_projection, params, &failure)) fail(failure);
    last_view_projection = view_projection;
    last_params = params;
    photo.after_render(renderer, display(), [&] {
        last_view_projection = camera.view_projection(sizes.render_width, sizes.render_height);
        if (!renderer.render_frame(last_view_projection, params, &failure)) fail(failure);
    });
}

void WindowRunner::Loop::count_frame() {
    // 28. While a movie plays, its frames count once it has started (and reached a --movie-frame).
    if (!movie_frame_counts(movie, session, options)) return;
    ++timing.frames_presented;
    const OptionValues& o = options;
    std::string failure;
    if (o.frames != 0 && timing.frames_presented == o.frames && !o.capture.empty() &&
        !renderer.capture_bmp(o.capture.string(), &failure))
        fail(failure);
}

void WindowRunner::Loop::pace(Clock::time_point frame_start) {
    if (!running || this->frame_start.stepping()) return;
    if (platform::window_is_minimized(window)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    const std::uint32_t cap = std::max<std::uint32_t>(display().fps, 1);
    std::this_thread::sleep_until(frame_start + std::chrono::nanoseconds(1'000'000'000 / cap));
}

void WindowRunner::Loop::frame(bool pacing) {
    // 1. Messages.
    if (platform::pump_window_events(window)) {
        running = false;
        return;
    }
    // 2. Time.
    frame_start.step();
    const Clock::time_point now = frame_start.now();
    frame_start.elapsed_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - frame_start.at).count();
    frame_start.at = now;
    float& dt = timing.dt;
    dt = std::min(static_cast<float>(static_cast<double>(frame_start.elapsed_ns) / 1e9), 0.1f);
    if (dt > 0.0f) timing.present_fps = 0.05f / dt + 0.95f * timing.present_fps;
    // 3. XInput, only while the window is in front.
    input.foreground = platform::window_is_foreground(window);
    input.xinput = read_xinput_pad(input.foreground);
    // 4. Fit the window to the requested size.
    if (display().width != sizes.fitted_width || display().height != sizes.fitted_height) {
        sizes.fitted_width = display().width;
        sizes.fitted_height = display().height;
        fit_window(window, sizes.fitted_width, sizes.fitted_height);
    }
    // 5. Dear ImGui's frame.
    start_ui_frame();
    // 6. The capture window, its hotkeys and the --record start.
    capture_frame_begin(*capture.controller, options, timing.frames_presented, audio_started);
    // 7-10. Input.
    read_input();
    // 11. New Game.
    new_game_loading();
    // 12. Menu input and the clock.
    menu_input.feed_frame(input.frame_pad, keyboard_pad.fresh_buttons);
    const FrontendScreen before = session.screens.screen;
    const std::uint32_t ticks = timing.clock.advance(frame_start.elapsed_ns);
    menu_input.clock_advanced(ticks, input.frame_pad, input.later_pad);
    // 13. Ticks.
    for (std::uint32_t i = 0; i < ticks; ++i) {
        tick();
        // A key tapped between two frames is up again after the frame's first tick.
        if (i == 0 && !(input.later_pad == input.frame_pad)) menu_input.feed(input.later_pad);
    }
    // 14. A movie the level loop asked for.
    start_level_loop_movie(movie, menu_input, travel, session);
    // 15. Audio pause.
    const bool audible = (movie.playing || (on_gameplay_screen() && !panel_open())) &&
                         (input.foreground || hidden()) && !options_window.inspector_open && !photo.photo.active;
    session.audio.set_paused(!audible);
    // 16. Movie playback.
    play_movie_frame(movie, menu_input, frame_start, status_text, renderer, session, options,
                     {dt, input.foreground || hidden(), audio_started});
    // 17. Level travel.
    level_travel();
    // 18. Screen change.
    screen_changed(before);
    // 19. Interpolation fraction.
    double& fraction = timing.fraction;
    fraction = !has_gameplay_script() && on_gameplay_screen() && !movie.playing && !panel_open()
                   ? timing.clock.fraction()
                   : 1.0;
    if (photo.photo.active) fraction = photo.photo.entry_fraction;  // the world as it was at entry
    // 20. Camera.
    place_camera();
    // 21. User interface.
    user_interface();
    // 22. Display audit.
    display_audit();
    // 23-24. The actors.
    fill_scene();
    photo.upload_textures(session, renderer, frame_start);
    std::string failure;
    if (!renderer.upload_actors(actor_list, &failure)) fail(failure);
    // 25. The scene.
    render_scene();
    // 26. The movie overlay.
    draw_movie_overlay(movie);
    // 27. Dear ImGui over the frame, a failed capture's notice over all of it.
    draw_capture_notice(capture.notice, *capture.controller, dt);
    ImGui::Render();
    rescale_draw_data(ImGui::GetDrawData(), renderer.width(), renderer.height());
    renderer.bind_frame_target();
    platform::imgui_backend_render();
    // 28. Frame count and a bounded run's capture.
    count_frame();
    // 29. Screenshots and the recording's frame, from the finished back buffer.
    capture_frame_end(*capture.controller, renderer);
    // 30. Present.
    if (!renderer.present(display().vsync, &failure)) fail(failure);
    // 31. Bound and pacing.
    if (options.frames != 0 && timing.frames_presented >= options.frames) running = false;
    if (pacing) pace(now);
}

int WindowRunner::Loop::shutdown() {
    if (pilot) std::fputs(pilot->report_line().c_str(), stdout);
    finish_capture(*capture.controller, renderer, !options.record.empty());
    const std::size_t errors = renderer.debug_error_count();
    const double seconds = std::chrono::duration<double>(Clock::now() - timing.origin).count();
    std::printf("Native host: %u frames in %.3fs, %llu simulation-clock ticks, %llu ns catch-up discarded; %zu DX11 "
                "errors\n",
                timing.frames_presented, seconds, static_cast<unsigned long long>(timing.clock.total_ticks),
                static_cast<unsigned long long>(timing.clock.discarded), errors);
    platform::imgui_backend_shutdown();
    return errors != 0 ? 1 : 0;
}

WindowRunner::WindowRunner(GameSession& session, const OptionValues& options)
    : loop_(std::make_unique<Loop>(session, options)) {}

WindowRunner::~WindowRunner() {
    // Dear ImGui goes before the renderer's context.
    platform::imgui_backend_shutdown();
}

void WindowRunner::setup() { loop_->setup(); }
bool WindowRunner::running() const { return loop_->running; }
void WindowRunner::frame(bool pacing) { loop_->frame(pacing); }

void WindowRunner::step_clock(std::chrono::nanoseconds frame) {
    FrameReference& f = loop_->frame_start;
    f.step_ns = frame.count();
    f.stepped = f.at;
}

void WindowRunner::render_again() {
    Loop& l = *loop_;
    std::string failure;
    if (!l.renderer.render_frame(l.last_view_projection, l.last_params, &failure) ||
        !l.renderer.present(l.display().vsync, &failure))
        fail(failure);
}

int WindowRunner::shutdown() { return loop_->shutdown(); }
const platform::GlWindow& WindowRunner::window() const { return loop_->window; }
SceneCamera& WindowRunner::camera() { return loop_->camera; }

int run_window(GameSession& session, const OptionValues& options) {
    // Ctrl+C and SIGTERM end the loop as a closed window does, so that the movie's decoder and cache go with it.
    const platform::QuitSignals quit_signals;
    WindowRunner runner(session, options);
    runner.setup();
    while (runner.running()) runner.frame();
    return runner.shutdown();
}

}  // namespace pel
