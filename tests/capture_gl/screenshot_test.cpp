/*
 * Follows a screenshot from the frame texture to a file on disk, using ImageMagick as an
 * independent reader of the result. Read-back is checked against the known picture, and PNG and
 * JPEG files are decoded again and compared with it. Writes are then cut short by a process limit
 * and, where it can be mounted, a tiny disk, to check the error text and that nothing is left
 * behind. The naming of capture files and the time display are tested at the end without a
 * renderer.
 */
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "capture/capture_files.h"
#include "capture/screenshot.h"
#include "capture_gl_support.h"
#include "platform/image_file.h"
#include "tests/capture/small_disk.h"

namespace pel::capture_test {
namespace {

// The file's pixels as ImageMagick reads them ("rgba" or "rgb"), with its size.
std::vector<std::uint8_t> magick_pixels(const std::filesystem::path& file, const char* format) {
    const std::string cmd = "convert '" + file.string() + "' -depth 8 " + format + ":-";
    std::vector<std::uint8_t> out;
    // If the program cannot be run, the result is empty, which the comparisons in the tests
    // reject.
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        // An int rather than a char, so that a byte of 255 is not mistaken for EOF.
        int c;
        while ((c = std::fgetc(p)) != EOF) out.push_back(std::uint8_t(c));
        pclose(p);
    }
    return out;
}

std::string magick_size(const std::filesystem::path& file) {
    std::string out;
    if (std::FILE* p = popen(("identify -format '%wx%h' '" + file.string() + "'").c_str(), "r")) {
        int c;
        while ((c = std::fgetc(p)) != EOF) out.push_back(char(c));
        pclose(p);
    }
    return out;
}

using ScreenshotTest = CaptureGlTest;

TEST_F(ScreenshotTest, ReadBackGivesTopRowFirstOpaquePixels) {
    const Picture p = test_picture(330, 210, 9);
    const FrameSource source = show(p);
    std::vector<std::uint8_t> rgba;
    std::uint32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(read_back_buffer(source.texture, rgba, w, h, &error)) << error;
    ASSERT_EQ(w, 330u);
    ASSERT_EQ(h, 210u);
    ASSERT_EQ(rgba.size(), p.rgba.size());
    std::size_t wrong = 0;
    // The picture's alpha varies, yet every fourth byte must read 255; the colour bytes must be
    // unchanged.
    for (std::size_t i = 0; i < rgba.size(); ++i) wrong += rgba[i] != (i % 4 == 3 ? 255 : p.rgba[i]);
    EXPECT_EQ(wrong, 0u);
}

// Texture 0 stands for no texture. The call must return false and name the step that failed.
TEST_F(ScreenshotTest, ReadBackOfNoTextureFailsWithItsStep) {
    std::vector<std::uint8_t> rgba;
    std::uint32_t w = 0, h = 0;
    std::string error;
    EXPECT_FALSE(read_back_buffer(0, rgba, w, h, &error));
    EXPECT_EQ(error, "Creating the screenshot buffer failed (0x80004005)");
}

TEST_F(ScreenshotTest, PngAndJpegScreenshotsReadBackInImageMagick) {
    render_test::TempFolder dir;
    const Picture p = test_picture(320, 200, 10);
    std::vector<std::uint8_t> rgba;
    std::uint32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(read_back_buffer(show(p).texture, rgba, w, h, &error)) << error;
    // Nothing here creates a/b, so the writer has to make the missing parent folders itself.
    const auto png = dir / "a/b/shot.png";
    const auto jpg = dir / "a/b/shot.jpg";
    ASSERT_TRUE(platform::write_image_file(png, rgba.data(), w, h, w * 4, "png", 92, &error)) << error;
    ASSERT_TRUE(platform::write_image_file(jpg, rgba.data(), w, h, w * 4, "jpg", 92, &error)) << error;
    EXPECT_EQ(magick_size(png), "320x200");
    EXPECT_EQ(magick_size(jpg), "320x200");
    // PNG is lossless, so the bytes must match exactly, alpha included.
    EXPECT_TRUE(magick_pixels(png, "rgba") == rgba);  // opaque, top row first
    const std::vector<std::uint8_t> decoded = magick_pixels(jpg, "rgb");
    // Must hold before the loop below, which indexes decoded without a check.
    ASSERT_EQ(decoded.size(), std::size_t(w) * h * 3);
    double error_sum = 0;
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i)
        for (int c = 0; c < 3; ++c) error_sum += std::abs(int(decoded[i * 3 + c]) - int(rgba[i * 4 + c]));
    // JPEG is lossy, so the mean difference per colour channel is bounded instead of requiring
    // equality.
    EXPECT_LT(error_sum / (double(w) * h * 3), 20.0);  // a flipped or swapped picture is far off
}

// A file-size limit of this process (SIGXFSZ ignored, so a write past it fails
// with "File too large"), removed again on destruction.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Ignored before the limit is set, since the default action of SIGXFSZ ends the process.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard
        // limit again.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes first and the handler second, so the signal is still ignored for as long
        // as the limit applies.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    // A copy would restore the limit and the handler a second time, possibly in the middle of
    // another limit's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
};

// Counts every entry directly in the folder, so a leftover temporary file is noticed as well. The
// folder must exist, or the iterator throws.
std::size_t files_in(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// Every image file is written whole or not at all: a write cut by a file-size
// limit or a full disk leaves no file, and the error names the path and the reason.
TEST_F(ScreenshotTest, ACutWriteLeavesNoFile) {
    render_test::TempFolder dir;
    Picture noise = test_picture(320, 256, 5);
    std::uint32_t state = 7;
    // Fills all 327680 bytes, alpha too, from the generator's top byte. Such noise hardly
    // compresses, which keeps the encoded files above the 64 KiB limits used below.
    for (std::uint8_t& b : noise.rgba) b = std::uint8_t((state = state * 1103515245u + 12345u) >> 24);
    show(noise);  // the renderer's frame holds it too, for the BMP
    const auto write = [&](const std::filesystem::path& folder, const std::string& kind, std::string& error) {
        const std::filesystem::path path = folder / ("shot." + kind);
        // The BMP is taken from the renderer's own frame; the other kinds are written from the
        // noise buffer.
        if (kind == "bmp") return renderer.capture_bmp(path.string(), &error);
        return platform::write_image_file(path, noise.rgba.data(), 320, 256, 320 * 4, kind, 100, &error);
    };
    const std::map<std::string, std::string> steps = {{"png", "Writing the PNG screenshot failed (0x80004005): "},
                                                      {"jpg", "Writing the JPEG screenshot failed (0x80004005): "},
                                                      {"bmp", "Cannot write native frame capture: "}};
    for (const auto& [kind, step] : steps) {
        SCOPED_TRACE(kind);
        std::string error;
        const std::filesystem::path limited = dir / "limited";
        std::filesystem::create_directories(limited);
        {
            // The limit covers the whole process, so its scope holds just the one write and ends
            // before the checks.
            FileSizeLimit limit(64 * 1024);
            EXPECT_FALSE(write(limited, kind, error));
        }
        EXPECT_EQ(error, step + (limited / ("shot." + kind)).string() + ": File too large");
        EXPECT_EQ(files_in(limited), 0u);
        const test::SmallDisk disk(dir / "small", "size=64k");
        if (disk.mounted) {
            EXPECT_FALSE(write(disk.at, kind, error));
            // The string still held the earlier message, so an exact match also shows that it was
            // replaced and not added to.
            EXPECT_EQ(error, step + (disk.at / ("shot." + kind)).string() + ": No space left on device");
            EXPECT_EQ(files_in(disk.at), 0u);
        }
        // The same write into the same folder now succeeds, which ties the earlier failure to the
        // limit.
        ASSERT_TRUE(write(limited, kind, error)) << error;
        EXPECT_EQ(files_in(limited), 1u);
        std::filesystem::remove(limited / ("shot." + kind));
    }
    if (geteuid() != 0) std::printf("Not root: the full-disk cases were skipped\n");
}

TEST(CaptureFiles, NamesInOneSecondGetACounter) {
    render_test::TempFolder dir;
    // Retried when the clock's second turns over between the calls.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A new folder for each attempt, so files from an earlier one cannot affect the counter.
        const auto folder = dir / ("shots" + std::to_string(attempt));
        const std::filesystem::path first = make_capture_file_name(folder, "pel", "png");
        const std::string name = first.filename().string();
        // The sample name serves only for its length, 27 characters; the first 23 are the prefix,
        // date and time.
        ASSERT_EQ(name.size(), std::string("pel_2026-11-16_10-47-47.png").size()) << name;
        ASSERT_EQ(name.substr(0, 4), "pel_");
        ASSERT_EQ(name[8], '-');
        ASSERT_EQ(name[14], '_');
        ASSERT_EQ(name[17], '-');
        ASSERT_EQ(first.parent_path(), folder);
        const std::string stem = name.substr(0, 23);
        std::filesystem::create_directories(folder);
        // The file has to exist before the next call, since the counter depends on the names
        // already taken in the folder.
        std::ofstream(first) << "x";
        const std::filesystem::path second = make_capture_file_name(folder, "pel", "png");
        std::ofstream(second) << "x";
        const std::filesystem::path third = make_capture_file_name(folder, "pel", "png");
        // If the third name still has the first one's second, the call between them fell in that
        // second too, so one comparison is enough.
        if (third.filename().string().substr(0, 23) != stem) continue;
        EXPECT_EQ(second.filename().string(), stem + "_2.png");
        EXPECT_EQ(third.filename().string(), stem + "_3.png");
        return;
    }
    FAIL() << "the clock turned over in every attempt";
}

// Fractions are cut off, not rounded: 65.9 seconds gives 01:05. Minutes run past 59 without an
// hours field, so 6000 seconds is 100:00, and NaN shows as zero.
TEST(CaptureFiles, MinutesAndSecondsAreNotWrapped) {
    EXPECT_EQ(format_minutes_seconds(0), "00:00");
    EXPECT_EQ(format_minutes_seconds(65.9), "01:05");
    EXPECT_EQ(format_minutes_seconds(6000), "100:00");
    EXPECT_EQ(format_minutes_seconds(std::nan("")), "00:00");
}

}  // namespace
}  // namespace pel::capture_test
