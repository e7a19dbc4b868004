/*
 * Turns the pause menu's result code into action: screen changes go through the frontend's rows,
 * extras and skins go to the apply functions, and graphics are resized, recorded and saved here.
 */
#include "host/pause_results.h"

namespace pel {

void carry_out_pause_result(PauseResultContext& ctx, PauseResult result) {
    switch (result) {
        case kPauseResume: ctx.screens.activate_row(0); break;
        case kPauseQuitToTitle: ctx.screens.activate_row(2); break;
        case kPauseApplyGraphics: {
            const PauseGraphics& g = ctx.menu.graphics;
            std::string error;
            // A refused resize leaves both the run's settings and the file untouched.
            if (!ctx.resize || !ctx.resize(g.width, g.height, &error)) {
                ctx.menu.message = error;
                break;
            }
            // Recorded before saving, so the run keeps the new size even if the file can't be
            // written.
            ctx.display = DisplaySettings{g.width, g.height, g.fps, g.vsync};
            ctx.menu.message =
                write_display_settings(ctx.display_path, ctx.display, &error) ? "Graphics settings saved." : error;
            break;
        }
        case kPauseExtrasChanged: apply_pause_extras(ctx.apply); break;
        case kPauseSkinChosen: apply_skin_choice(ctx.apply); break;
        default: break;
    }
}

}  // namespace pel
