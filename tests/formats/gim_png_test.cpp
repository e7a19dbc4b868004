// A decoded picture written through libpng and read back by ImageMagick keeps its
// channel order and row order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/gim_writer.h"
#include "formats/gim.h"

#ifdef PEL_HAVE_PNG
#include <png.h>

namespace {

// libpng reports a write error by jumping back to the setjmp call, which then returns non-zero: ok
// turns false, the writing is skipped and both cleanup calls still run. The result is also false
// when the file cannot be opened or a libpng handle cannot be created.
bool write_png(const std::string& path, const pel::GimImage& img) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Rows go out top first, each width * 4 bytes long: with a width of 13, row 2 starts at
        // byte 104.
        for (std::uint32_t y = 0; y < img.height; ++y)
            png_write_row(png, img.rgba.data() + std::size_t{y} * img.width * 4);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return ok;
}

}  // namespace

TEST(GimPng, ImageMagickReadsTheSourcePixels) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick convert is absent";
    // Rows and channels that differ everywhere; alpha kept at 255 so no tool premultiplies.
    const std::uint16_t w = 13, h = 7;
    std::vector<std::uint8_t> source;
    // The products stay within a byte: at most 12 * 19 = 228 for red and 6 * 37 = 222 for green,
    // and blue goes no lower than 255 - 84 - 18 = 153.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            source.insert(source.end(), {static_cast<std::uint8_t>(x * 19), static_cast<std::uint8_t>(y * 37),
                                         static_cast<std::uint8_t>(255 - x * 7 - y * 3), 255});
    pel::GimImage img;
    const std::vector<std::uint8_t> gim = pel::authoring::write_gim_rgba(w, h, source);
    ASSERT_TRUE(pel::decode_gim({gim.data(), gim.size()}, img));

    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string stem = (dir / ("pel_gim_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))).string();
    const std::string png_path = stem + ".png", raw_path = stem + ".rgba";
    ASSERT_TRUE(write_png(png_path, img));
    // The rgba: output is headerless, four bytes per pixel at depth 8, so its 13 * 7 * 4 = 364
    // bytes compare directly with source.
    const std::string cmd = "convert '" + png_path + "' -depth 8 rgba:'" + raw_path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(raw_path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(png_path);
    std::filesystem::remove(raw_path);
    EXPECT_EQ(back, source);
}
#endif
