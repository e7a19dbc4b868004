// A hidden window or none never reads the keyboard.
#include "platform/keyboard.h"
#include "tests/render/render_test_support.h"

namespace pel::render_test {
namespace {

TEST(KeyboardWindow, HiddenWindowReadsNoKeys) {
    EXPECT_FALSE(platform::window_has_keyboard_focus(test_window()));
    EXPECT_EQ(platform::read_keyboard(test_window()).down_bits, 0u);
    EXPECT_FALSE(platform::window_has_keyboard_focus(platform::GlWindow{}));
    EXPECT_EQ(platform::read_keyboard(platform::GlWindow{}).down_bits, 0u);
}

}  // namespace
}  // namespace pel::render_test
