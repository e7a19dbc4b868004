// The in-game HUD and the pause menu drawn from the demo disc's HUD at 1920 x
// 1080 in a window-less Dear ImGui frame (microseconds per frame, with the
// frame's own cost beside them), and the heap allocations per frame once warm.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <exception>
#include <functional>

#include "alloc_count.h"
#include "demo_image.h"
#include "tools/level_session.h"
#include "ui/hud_draw.h"
#include "ui/pause_menu_draw.h"

namespace {

using namespace pel;

struct UiBench {
    tools::LevelSession session;
    ImGuiContext* context = nullptr;
    SessionResult loaded = SessionResult::failure("");

    UiBench() {
        try {
            session.open(bench_demo_image());
            loaded = session.load("/WAD/01.WAD");
        } catch (const std::exception& e) {
            loaded = SessionResult::failure(e.what());
        }
        // Texture names as the window run's upload would give them.
        HudAssets& hud = session.hud;
        hud.typeface_texture = 1;
        for (std::size_t i = 0; i < hud.icons.size(); ++i) hud.icon_textures.push_back(static_cast<std::uint32_t>(i + 2));
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1920, 1080);
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~UiBench() { ImGui::DestroyContext(context); }
    UiBench(const UiBench&) = delete;
    UiBench& operator=(const UiBench&) = delete;
};

void frames(benchmark::State& state, const std::function<void()>& draw) {
    const auto frame = [&] {
        ImGui::NewFrame();
        draw();
        ImGui::Render();
    };
    for (int i = 0; i < 60; ++i) frame();  // the draw lists reach their capacity
    const std::uint64_t before = bench_allocations();
    for (auto _ : state) frame();
    state.counters["allocs_per_frame"] = static_cast<double>(bench_allocations() - before) / static_cast<double>(state.iterations());
    state.counters["vertices"] = ImGui::GetForegroundDrawList()->VtxBuffer.Size;
}

void BM_EmptyFrame(benchmark::State& state) {
    UiBench b;
    frames(state, [] {});
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_DrawHud(benchmark::State& state) {
    UiBench b;
    if (!b.loaded) return state.SkipWithError(b.loaded.message.c_str());
    frames(state, [&] { draw_hud(b.session.hud, b.session.world); });
}
BENCHMARK(BM_DrawHud)->Unit(benchmark::kMicrosecond);

void BM_DrawPauseMenu(benchmark::State& state, PausePage page) {
    UiBench b;
    if (!b.loaded) return state.SkipWithError(b.loaded.message.c_str());
    PauseMenu& menu = b.session.pause_menu;
    menu.reset();
    if (page != PausePage::main) menu.push_page(page);
    const LocTable& text = b.session.frontend.text;
    frames(state, [&] {
        menu.clamp_selection(b.session.world, text);
        draw_pause_menu(menu, b.session.world, text, b.session.hud, false);
    });
}
BENCHMARK_CAPTURE(BM_DrawPauseMenu, main, PausePage::main)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawPauseMenu, audio_visual, PausePage::audio_visual)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawPauseMenu, weapons, PausePage::weapons)->Unit(benchmark::kMicrosecond);

}  // namespace
