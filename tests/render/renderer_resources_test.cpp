// Creation and sizes of the frame, uploads and their refusals, presenting and the capture file.
#include <cstdio>
#include <cstdlib>

#include "render_test_support.h"

namespace pel::render_test {
namespace {

// Both values hold alpha in the high byte and red in the low byte, so 0xFF0000FF is opaque red and
// 0xFF00FF00 opaque green. near_colour sees them as {1, 0, 0} and {0, 1, 0}.
constexpr std::uint32_t kPureRed = 0xFF0000FFu, kPureGreen = 0xFF00FF00u;

// The rectangle runs from -1 to 1 in x and y, so under the identity matrix it fills the whole
// frame and a test may sample whichever pixel it likes.
DrawList one_rect(std::uint32_t colour) {
    DrawList list;
    add_rect(list, -1, -1, 1, 1, 0.5f, colour);
    return list;
}

// A bare Renderer is used instead of the fixture's, so nothing has been set up: queries answer
// with zero or null, and render_frame fails with a message.
TEST(RendererBeforeInit, HasNoFrame) {
    Renderer r;
    std::string error;
    EXPECT_FALSE(r.render_frame(kIdentityMatrix, FrameParams{}, &error));
    EXPECT_EQ(error, "Native backbuffer is unavailable");
    EXPECT_EQ(r.back_buffer(), 0u);
    EXPECT_EQ(r.context(), nullptr);
    EXPECT_EQ(r.debug_error_count(), 0u);
    EXPECT_EQ(r.width(), 0u);
}

// The cases sit on both sides of each limit, such as 319 and 320 for the width, and show that the
// limits themselves are accepted. The order matters: 640x480 comes last and is the size the
// capture below expects.
TEST_F(RendererTest, ResizeAcceptsOnlyTheSupportedRange) {
    const struct {
        std::uint32_t w, h;
        bool ok;
    } cases[] = {{319, 200, false}, {320, 199, false}, {7681, 1080, false}, {1920, 4321, false},
                 {320, 200, true},  {7680, 4320, true}, {640, 480, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // Read before the call, so that a refused size can be compared with the one that was in
        // force until then.
        const std::uint32_t w = renderer.width(), h = renderer.height();
        std::string error;
        EXPECT_EQ(renderer.resize(c.w, c.h, &error), c.ok);
        if (c.ok) {
            EXPECT_EQ(renderer.width(), c.w);
            EXPECT_EQ(renderer.height(), c.h);
        } else {
            EXPECT_EQ(error, "Render dimensions are outside 320x200 to 7680x4320");
            EXPECT_EQ(renderer.width(), w);  // nothing changed
            EXPECT_EQ(renderer.height(), h);
        }
    }
    // The capture follows the current size.
    DrawList level = one_rect(kPureRed);
    upload(level);
    const Frame f = render();
    EXPECT_EQ(f.width, 640u);
    EXPECT_EQ(f.height, 480u);
    // (639, 479) is the last pixel of a 640x480 frame. Red there means that drawing covers the new
    // size up to its far corner.
    EXPECT_TRUE(near_colour(f.at(639, 479), {1, 0, 0}));
}

TEST_F(RendererTest, SceneProgramEntriesCompile) {
    for (const char* entry : {"vs_main", "ps_main", "ps_effect", "vs_overlay", "ps_overlay"}) {
        std::string error;
        EXPECT_NE(compile_shader(entry, &error), 0u) << entry << ": " << error;
    }
    std::string error;
    // A name that the source does not define gives handle 0 and a message, the same pair a caller
    // has to test for after a failed compile.
    EXPECT_EQ(compile_shader("vs_missing", &error), 0u);
    EXPECT_EQ(error, "Native shader compilation failed");
}

TEST_F(RendererTest, RefusedLevelUploadsKeepThePreviousLevel) {
    // The level that has to survive is green, while the refused lists are red or empty. A green
    // centre pixel after a refusal therefore proves that the old level is still drawn.
    upload(one_rect(kPureGreen));
    struct Case {
        const char* name;
        DrawList list;
        LevelContent textures;
        const char* message;
    };
    std::vector<Case> cases;
    {
        DrawList no_indices = one_rect(kPureRed);
        no_indices.indices.clear();
        // The command is removed with the indices it refers to, which leaves the empty index
        // buffer as the one thing wrong with this list.
        no_indices.commands.clear();
        cases.push_back({"no indices", no_indices, {}, "Native GPU buffer size is invalid"});
    }
    cases.push_back({"no vertices", DrawList{}, {}, "Native GPU buffer size is invalid"});
    {
        DrawList past = one_rect(kPureRed);
        // The count stays as it was, so moving the start by 3 pushes the end of the range past the
        // index list.
        past.commands[0].first_index = 3;
        cases.push_back({"command past the indices", past, {}, "Native draw command exceeds indices"});
        DrawList huge = one_rect(kPureRed);
        // With a count of 6, for example, a 32-bit sum would be 5 and pass a comparison with the
        // number of indices. The range check has to hold for such a start too.
        huge.commands[0].first_index = 0xFFFFFFFFu;  // would wrap in 32 bits
        cases.push_back({"command wrapping", huge, {}, "Native draw command exceeds indices"});
        DrawList bad_index = one_rect(kPureRed);
        // Vertices are numbered from 0, so a rectangle of four ends at index 3 and 4 is the first
        // value past it.
        bad_index.indices[4] = 4;
        cases.push_back({"index past the vertices", bad_index, {}, "Native mesh index exceeds vertices"});
    }
    {
        GimImage broken = solid_image(2, 2, kPureRed);
        // The image keeps the 16 bytes of 2x2 pixels at four bytes each, while a size of 3x2 calls
        // for 24.
        broken.width = 3;  // pixels do not match the size
        cases.push_back({"broken texture", one_rect(kPureRed), textures_of({broken}), "Invalid decoded GIM upload"});
        cases.push_back(
            {"texture too large", one_rect(kPureRed), textures_of({solid_image(16385, 1, kPureRed)}), "Invalid decoded GIM upload"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(renderer.upload_level(c.list, c.textures, &error));
        EXPECT_EQ(error, c.message);
        // Rendering after each refusal tests what is really drawn, not just the returned value.
        // (160, 100) is the middle of the 320x200 frame.
        const Frame f = render();
        EXPECT_TRUE(near_colour(f.at(160, 100), {0, 1, 0}));
    }
    // Pictures without pixels leave their slot empty: drawn white.
    DrawList level = one_rect(0xFF808080u);
    // The command refers to slot 0, whose picture is empty. White leaves the vertex colour
    // unchanged when multiplied in, so the grey of the rectangle is expected.
    level.commands[0].texture = 0;
    upload(level, textures_of({GimImage{}}));
    EXPECT_TRUE(near_colour(render().at(160, 100), rgb_of(0xFF808080u)));
}

TEST_F(RendererTest, ActorUploadsCheckTheirGeometry) {
    upload(one_rect(kPureGreen));
    DrawList actors;
    // The actor covers the middle half of the frame in both directions at depth 0.2, in front of
    // the level at 0.5, so the centre pixel changes from green to red.
    add_rect(actors, -0.5f, -0.5f, 0.5f, 0.5f, 0.2f, kPureRed);
    std::string error;
    ASSERT_TRUE(renderer.upload_actors(actors, &error)) << error;

    DrawList bad_index = actors;
    bad_index.commands[0].texture = 0;
    bad_index.indices[2] = 4;
    EXPECT_FALSE(renderer.upload_actors(bad_index, &error));
    EXPECT_EQ(error, "Actor index exceeds vertices");
    DrawList bad_command = actors;
    // A count of 9 is more than the indices of one rectangle, so the range fails although its
    // start is valid.
    bad_command.commands[0].index_count = 9;
    EXPECT_FALSE(renderer.upload_actors(bad_command, &error));
    EXPECT_EQ(error, "Actor draw command exceeds indices");
    // The previous actors still draw.
    EXPECT_TRUE(near_colour(render().at(160, 100), {1, 0, 0}));

    DrawList big;
    big.vertices.resize(1000000);
    // One million vertices and three million indices are the largest accepted counts. Zero is a
    // valid index here, so the contents give no other ground for refusal.
    big.indices.resize(3000000, 0);
    EXPECT_TRUE(renderer.upload_actors(big, &error)) << error;
    big.vertices.resize(1000001);
    EXPECT_FALSE(renderer.upload_actors(big, &error));
    EXPECT_EQ(error, "Excessive actor geometry");
    // The vertices go back to their limit first, so that the next refusal can come from the index
    // count alone.
    big.vertices.resize(1000000);
    big.indices.resize(3000001, 0);
    EXPECT_FALSE(renderer.upload_actors(big, &error));
    EXPECT_EQ(error, "Excessive actor geometry");
}

TEST_F(RendererTest, ImagesAndMovieFrames) {
    std::string error;
    const std::uint32_t a = renderer.upload_image(solid_image(8, 8, kPureRed), &error);
    const std::uint32_t b = renderer.upload_image(solid_image(8, 8, kPureGreen), &error);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Zero is the failure value, which is why the two handles above are checked against it as well
    // as against each other.
    EXPECT_EQ(renderer.upload_image(GimImage{}, &error), 0u);
    EXPECT_EQ(error, "Invalid decoded GIM upload");

    const std::uint32_t m = renderer.upload_movie_frame(solid_image(64, 64, kPureRed), &error);
    EXPECT_NE(m, 0u);
    // A second frame of the same size has to return the same handle. For the 32x32 frame below the
    // test asks just for a valid one.
    EXPECT_EQ(renderer.upload_movie_frame(solid_image(64, 64, kPureGreen), &error), m);  // reused
    EXPECT_NE(renderer.upload_movie_frame(solid_image(32, 32, kPureGreen), &error), 0u);
    GimImage short_frame = solid_image(4, 4, kPureRed);
    // A 4x4 frame takes 64 bytes; with 63 the size and the data disagree and the frame is refused.
    short_frame.rgba.pop_back();
    EXPECT_EQ(renderer.upload_movie_frame(short_frame, &error), 0u);
    EXPECT_EQ(error, "Invalid movie frame");
    EXPECT_EQ(renderer.upload_movie_frame(GimImage{}, &error), 0u);
    EXPECT_EQ(error, "Invalid movie frame");
}

TEST_F(RendererTest, PresentShowsTheFrameWithoutErrors) {
    upload(one_rect(kPureRed));
    std::string error;
    ASSERT_TRUE(renderer.render_frame(kIdentityMatrix, FrameParams{}, &error)) << error;
    // Both values of the flag are tried on one rendered frame, with no render_frame in between.
    EXPECT_TRUE(renderer.present(false, &error)) << error;
    EXPECT_TRUE(renderer.present(true, &error)) << error;
    EXPECT_NE(renderer.back_buffer(), 0u);
    // The frame stays readable after presenting.
    EXPECT_TRUE(near_colour(capture().at(5, 5), {1, 0, 0}));
}

// Lets ImageMagick decode the file and write bare pixels to its output, three bytes each and
// without a header, so the result compares directly with Frame::rgb. If the pipe cannot be opened
// the result is empty, which no real capture equals.
std::vector<std::uint8_t> magick_rgb(const std::filesystem::path& file) {
    const std::string cmd = "convert '" + file.string() + "' -depth 8 rgb:-";
    std::FILE* pipe = popen(cmd.c_str(), "r");
    std::vector<std::uint8_t> out;
    if (pipe == nullptr) return out;
    std::uint8_t buf[65536];
    // fread may fill just part of the buffer, so n bytes are appended, not the whole buffer. A
    // read of 0 ends the loop.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.insert(out.end(), buf, buf + n);
    pclose(pipe);
    return out;
}

TEST_F(RendererTest, CaptureIsABmpThatImageMagickReads) {
    DrawList level;
    add_rect(level, -1, 0, 1, 1, 0.5f, kPureRed);     // top half
    // 0xFFFF8000 has red 0, green 128 and blue 255. Two different halves reveal a picture stored
    // upside down, and the unequal channels reveal a swap of red and blue.
    add_rect(level, -1, -1, 1, 0, 0.5f, 0xFFFF8000u);  // bottom half
    upload(level);
    std::string error;
    ASSERT_TRUE(renderer.render_frame(kIdentityMatrix, FrameParams{}, &error)) << error;
    const auto path = temp / "shot.bmp";
    ASSERT_TRUE(renderer.capture_bmp(path.string(), &error)) << error;
    // A BMP starts with a 14-byte file header and a 40-byte info header. With 320x200 pixels of
    // four bytes the file has 54 + 256000 = 256054 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 54u + kWidth * kHeight * 4);

    const Frame ours = read_capture(path);
    ASSERT_EQ(ours.width, kWidth);
    EXPECT_TRUE(near_colour(ours.at(10, 10), {1, 0, 0}));
    EXPECT_TRUE(near_colour(ours.at(10, 190), rgb_of(0xFFFF8000u)));

    // GTEST_SKIP returns from the test, so the checks below, refusals included, run just where the
    // convert command is found.
    if (std::system("command -v convert > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is absent";
    std::FILE* p = popen(("identify -format '%w %h' '" + path.string() + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char size[64] = {};
    ASSERT_NE(std::fgets(size, sizeof size, p), nullptr);
    pclose(p);
    EXPECT_STREQ(size, "320 200");
    EXPECT_EQ(magick_rgb(path), ours.rgb);

    // An existing path is refused and left alone.
    const auto before = std::filesystem::file_size(path);
    // The second frame has another size, so an overwrite would change the file: 640x480 would take
    // 1228854 bytes.
    ASSERT_TRUE(renderer.resize(640, 480, &error)) << error;
    ASSERT_TRUE(renderer.render_frame(kIdentityMatrix, FrameParams{}, &error)) << error;
    EXPECT_FALSE(renderer.capture_bmp(path.string(), &error));
    EXPECT_EQ(error, "Capture file already exists: " + path.string());
    EXPECT_EQ(std::filesystem::file_size(path), before);
    EXPECT_EQ(magick_rgb(path), ours.rgb);
    // So are a folder, a device and a dangling link, each named for what it is.
    EXPECT_FALSE(renderer.capture_bmp((temp / "").string(), &error));
    EXPECT_EQ(error, "Capture file already exists: " + (temp / "").string() + " (a folder)");
    EXPECT_FALSE(renderer.capture_bmp("/dev/full", &error));
    EXPECT_EQ(error, "Capture file already exists: /dev/full (a device)");
    // The link's target does not exist, and a test that follows links would report the path as
    // free. The refusal has to come from looking at the link itself.
    std::filesystem::create_symlink(temp / "nowhere.bmp", temp / "link.bmp");
    EXPECT_FALSE(renderer.capture_bmp((temp / "link.bmp").string(), &error));
    EXPECT_EQ(error, "Capture file already exists: " + (temp / "link.bmp").string() + " (a link)");
    EXPECT_FALSE(std::filesystem::exists(temp / "nowhere.bmp"));
    // Paths that cannot be written name the system's reason.
    const auto missing = temp / "missing" / "shot.bmp";
    EXPECT_FALSE(renderer.capture_bmp(missing.string(), &error));
    EXPECT_EQ(error, "Cannot write native frame capture: " + missing.string() + ": No such file or directory");
    // A single name of 300 characters is longer than common file systems allow, so the system
    // gives a different reason than for a missing folder.
    const auto too_long = temp / std::string(300, 'x') / "shot.bmp";
    EXPECT_FALSE(renderer.capture_bmp(too_long.string(), &error));
    EXPECT_EQ(error, "Cannot write native frame capture: " + too_long.string() + ": File name too long");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(temp / "")) ++files;
    EXPECT_EQ(files, 2u);  // shot.bmp and the link: no temporary file left
}

}  // namespace
}  // namespace pel::render_test
