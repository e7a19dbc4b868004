// The debug error count sees the GL's errors, and only with debug output on.
#include "render_test_support.h"

// The GL entry point itself (the renderer links the GL library); an unknown
// capability is an invalid-enum error.
extern "C" void glEnable(unsigned int capability);

namespace pel::render_test {
namespace {

constexpr unsigned int kNoSuchCapability = 0xFFFFu;

TEST(RendererDebugOutput, CountsErrorsOnlyWhenAskedFor) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        Renderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.init(test_window(), kWidth, kHeight, debug, &error)) << error;
        EXPECT_EQ(renderer.debug_error_count(), 0u);
        glEnable(kNoSuchCapability);
        glEnable(kNoSuchCapability);
        EXPECT_EQ(renderer.debug_error_count(), debug ? 2u : 0u);
        // The renderer's own calls then clear the error state and add nothing.
        DrawList level;
        add_rect(level, -1, -1, 1, 1, 0.5f, 0xFFFFFFFFu);
        ASSERT_TRUE(renderer.upload_level(level, {}, &error)) << error;
        ASSERT_TRUE(renderer.render_frame(kIdentityMatrix, FrameParams{}, &error)) << error;
        EXPECT_EQ(renderer.debug_error_count(), debug ? 2u : 0u);
    }
}

}  // namespace
}  // namespace pel::render_test
