/*
 * Checks the image writer from outside: pictures built in memory go through
 * platform::write_image_file into a temporary folder, and the results are judged by reading the
 * files back. Pixel checks depend on ImageMagick's convert run through a pipe, so that part is
 * skipped where the tool is absent, while the write results are checked before the skip. The
 * failure tests compare whole error strings, so a reworded message in the writer breaks them. The
 * last test covers the two ways of treating a name that already exists, and ends by counting the
 * folder's entries.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host_test_support.h"
#include "platform/image_file.h"

namespace pel {
namespace {

// The file's pixels as ImageMagick reads them, or empty when it is not installed.
std::vector<std::uint8_t> magick_pixels(const std::filesystem::path& file, const char* format) {
    // The tool is looked up first, so an empty vector tells the caller to skip instead of fail.
    if (std::system("command -v convert > /dev/null 2>&1") != 0) return {};
    // The depth of 8 gives one byte per channel, which is why callers expect w * h * 4 bytes for
    // rgba and w * h * 3 for rgb.
    const std::string cmd = "convert '" + file.string() + "' -depth 8 " + format + ":-";
    std::vector<std::uint8_t> out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        // An int, not a char: a pixel byte of 0xFF must stay distinct from EOF.
        int c;
        while ((c = std::fgetc(p)) != EOF) out.push_back(static_cast<std::uint8_t>(c));
        pclose(p);
    }
    return out;
}

TEST(ImageFile, PngKeepsAlphaAndJpegDropsIt) {
    test::TempFolder dir;
    // 16 * 4 + 8 = 72 bytes a row, of which the last 8 keep the 0xEE fill. A writer that ignored
    // the stride would pull this padding into the picture.
    const std::uint32_t w = 16, h = 8, stride = w * 4 + 8;  // rows padded past their pixels
    std::vector<std::uint8_t> rgba(std::size_t{stride} * h, 0xEE);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[std::size_t{y} * stride + 4 * x];
            // The largest values are 15 * 16 = 240 and 7 * 32 = 224, so neither gradient wraps in
            // a byte.
            p[0] = static_cast<std::uint8_t>(x * 16);
            p[1] = static_cast<std::uint8_t>(y * 32);
            p[2] = 200;
            // The left half is opaque and the right half partly transparent, so lost or blended
            // alpha shows up in the comparison.
            p[3] = static_cast<std::uint8_t>(x < 8 ? 255 : 64);
        }
    std::string err;
    const auto png = dir / "new/folder/shot.png";  // the parent folders are created
    ASSERT_TRUE(platform::write_image_file(png, rgba.data(), w, h, stride, "png", 100, &err)) << err;
    const auto jpg = dir / "shot.jpg";
    // A quality of 250 is beyond the usual 100, and the write must still succeed.
    ASSERT_TRUE(platform::write_image_file(jpg, rgba.data(), w, h, stride, "jpg", 250, &err)) << err;
    const auto upper = dir / "upper.JPG";
    ASSERT_TRUE(platform::write_image_file(upper, rgba.data(), w, h, stride, "JPG", 90, &err)) << err;
    // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(test::read_text(upper).substr(1, 3), "PNG");  // only "jpg" means JPEG

    const std::vector<std::uint8_t> png_pixels = magick_pixels(png, "rgba");
    if (png_pixels.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_EQ(png_pixels.size(), std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(png_pixels[(std::size_t{y} * w + x) * 4 + c], rgba[std::size_t{y} * stride + 4 * x + c]);
    // JPEG is lossy, so the colours may differ by up to 24. They are compared with the raw colours
    // also where alpha is 64: the alpha is dropped, not blended in.
    const std::vector<std::uint8_t> jpg_pixels = magick_pixels(jpg, "rgb");
    ASSERT_EQ(jpg_pixels.size(), std::size_t{w} * h * 3);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(jpg_pixels[(std::size_t{y} * w + x) * 3 + c], rgba[std::size_t{y} * stride + 4 * x + c], 24);
}

TEST(ImageFile, FailuresNameTheStep) {
    test::TempFolder dir;
    // A plain file used as a parent folder makes creating the folder fail with "Not a directory".
    test::write_text(dir / "file", "x");
    std::vector<std::uint8_t> rgba(16, 0);
    std::string err;
    EXPECT_FALSE(platform::write_image_file(dir / "file/inside.png", rgba.data(), 2, 2, 8, "png", 100, &err));
    EXPECT_EQ(err, "Writing the PNG screenshot failed (0x80004005): " + (dir / "file/inside.png").string() +
                       ": Not a directory");
    EXPECT_FALSE(platform::write_image_file(dir / "file/inside.jpg", rgba.data(), 2, 2, 8, "jpg", 100, &err));
    EXPECT_EQ(err, "Writing the JPEG screenshot failed (0x80004005): " + (dir / "file/inside.jpg").string() +
                       ": Not a directory");
    EXPECT_FALSE(platform::write_image_file(dir / "empty.png", rgba.data(), 0, 2, 8, "png", 100, &err));
    EXPECT_EQ(err, "Writing the PNG screenshot failed (0x80004005): " + (dir / "empty.png").string() +
                       ": the picture is empty");
}

// Kept, a name that anything has (a file, a dangling link) is left as it is and reported
// taken; replaced, the new file takes its place.
TEST(ImageFile, AKeptNameIsNeverWrittenOver) {
    test::TempFolder dir;
    std::vector<std::uint8_t> rgba(16, 0x80);
    test::write_text(dir / "taken.png", "keep");
    // The link's target does not exist. A check that follows links would call this name free, and
    // writing through it would create target.png.
    std::filesystem::create_symlink(dir / "target.png", dir / "link.png");
    for (const char* name : {"taken.png", "link.png"}) {
        SCOPED_TRACE(name);
        std::string err;
        bool taken = false;
        EXPECT_FALSE(platform::write_image_file(dir / name, rgba.data(), 2, 2, 8, "png", 100, &err,
                                                platform::ExistingName::keep, &taken));
        EXPECT_TRUE(taken);
        EXPECT_EQ(err, "Writing the PNG screenshot failed (0x80004005): " + (dir / name).string() + ": File exists");
    }
    EXPECT_EQ(test::read_text(dir / "taken.png"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "target.png"));
    // Starts as true, so the successful call has to clear it.
    bool taken = true;
    std::string err;
    EXPECT_TRUE(platform::write_image_file(dir / "new.png", rgba.data(), 2, 2, 8, "png", 100, &err,
                                           platform::ExistingName::keep, &taken)) << err;
    EXPECT_FALSE(taken);
    // Without the last two arguments the writer replaces an existing file.
    EXPECT_TRUE(platform::write_image_file(dir / "taken.png", rgba.data(), 2, 2, 8, "png", 100, &err)) << err;
    EXPECT_NE(test::read_text(dir / "taken.png"), "keep");
    // Only the files: no temporary one is left.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    // taken.png, link.png and new.png; the dangling link counts as an entry too.
    EXPECT_EQ(files, 3u);
}

}  // namespace
}  // namespace pel
