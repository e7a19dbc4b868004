#pragma once
// PNG and JPEG files from RGBA pixels.
#include <cstdint>
#include <filesystem>
#include <string>

namespace pel::platform {

// What becomes of a file that already has the name.
enum class ExistingName {
    replace,  // the new file takes its place
    keep,     // it stays, and the write fails: the file is made only under a free name
};

// format "jpg" writes a JPEG (quality clamped to 50..100, alpha dropped); any other text a PNG
// that keeps the alpha. The parent folders are created. The file is written whole
// under a temporary name and then renamed to path, so a failure leaves nothing.
// On failure the error is "Writing the PNG screenshot failed (0x...): <path>: <reason>"
// or the JPEG form; name_taken, when given, tells whether it failed because a kept
// name was taken (by anything, a dangling link too).
bool write_image_file(const std::filesystem::path& path, const std::uint8_t* rgba, std::uint32_t width,
                      std::uint32_t height, std::uint32_t row_stride, const std::string& format, int jpeg_quality,
                      std::string* error, ExistingName existing = ExistingName::replace, bool* name_taken = nullptr);

}  // namespace pel::platform
