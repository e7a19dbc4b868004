/*
 * Encodes RGBA pixels as PNG or JPEG in memory, then hands the finished bytes to write_file_whole,
 * so an encoder failure never reaches the target file. Both encoders fill a std::string and return
 * false on a library error, which arrives by longjmp. Failures in write_image_file go through
 * fail, which builds the message.
 */
#include "platform/image_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/file_replace.h"

namespace pel::platform {
namespace {

constexpr std::uint32_t kFailure = 0x80004005;  // the generic failure code of the other platform's imaging API

// Returns false in every case, so a caller can report and leave in one statement.
bool fail(std::string* error, const char* step, const std::filesystem::path& path, const std::string& reason) {
    if (error) {
        char code[16];
        std::snprintf(code, sizeof code, "%08x", kFailure);
        *error = std::string(step) + " failed (0x" + code + "): " + path.string() + ": " + reason;
    }
    return false;
}

// Receives the encoded bytes piece by piece; the io pointer is the output string given to
// png_set_write_fn.
void png_append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Must exist although it does nothing: with a null flush function libpng may use its default,
// which treats the io pointer as a FILE.
void png_no_flush(png_structp) {}

bool encode_png(std::string& out, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                std::uint32_t stride) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng jumps back here on an error in any later call, and the
    // structs are released.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, png_append, png_no_flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Widening y first keeps the offset from wrapping at 32 bits where size_t is 64: row 65536
    // with stride 65536 starts at 4294967296, not 0.
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, rgba + std::size_t{y} * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The manager must stay the first member: jpeg_error_exit casts libjpeg's pointer to it back to
// the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. It must not return, so it jumps into
// encode_jpeg.
void jpeg_error_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

struct MemoryFree {
    void operator()(unsigned char* p) const { std::free(p); }
};

bool encode_jpeg(std::string& out, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                 std::uint32_t stride, int quality) {
    jpeg_compress_struct jpeg{};
    JpegError err{};
    jpeg.err = jpeg_std_error(&err.manager);
    err.manager.error_exit = jpeg_error_exit;
    // Built before setjmp, so a jump back does not skip its destructor.
    std::vector<std::uint8_t> row(std::size_t{width} * 3);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&jpeg);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&jpeg);
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = width;
    jpeg.image_height = height;
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; the quality comes after, or
    // the defaults would overwrite it.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = rgba + std::size_t{y} * stride;
        // Packs four bytes into three, leaving out alpha: pixel 5 moves from bytes 20..22 to
        // 15..17.
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) row[std::size_t{x} * 3 + c] = src[std::size_t{x} * 4 + c];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    // libjpeg allocated the buffer with malloc, so it is released with free, even if the copy
    // below throws.
    const std::unique_ptr<unsigned char, MemoryFree> owned(buffer);
    out.assign(reinterpret_cast<const char*>(buffer), size);
    return true;
}

}  // namespace

bool write_image_file(const std::filesystem::path& path, const std::uint8_t* rgba, std::uint32_t width,
                      std::uint32_t height, std::uint32_t row_stride, const std::string& format, int jpeg_quality,
                      std::string* error, ExistingName existing, bool* name_taken) {
    if (name_taken) *name_taken = false;
    const bool jpeg = format == "jpg";
    const char* step = jpeg ? "Writing the JPEG screenshot" : "Writing the PNG screenshot";
    std::error_code ec;
    // A bare file name has no parent to create; ec then stays clear and the check below passes.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail(error, step, path, ec.message());
    // Computed in 64 bits, as width 1073741824 times 4 would wrap to 0 in 32. A stride shorter
    // than a row is refused here too.
    if (width == 0 || height == 0 || row_stride < std::uint64_t{width} * 4)
        return fail(error, step, path, "the picture is empty");
    const int quality = jpeg_quality < 50 ? 50 : jpeg_quality > 100 ? 100 : jpeg_quality;
    std::string file;
    const bool encoded = jpeg ? encode_jpeg(file, rgba, width, height, row_stride, quality)
                              : encode_png(file, rgba, width, height, row_stride);
    if (!encoded) return fail(error, step, path, "the encoder failed");
    const int written = write_file_whole(path.string(), file, existing == ExistingName::replace);
    // EEXIST counts as a taken name only in keep mode; the call still fails below.
    if (written == EEXIST && existing == ExistingName::keep && name_taken) *name_taken = true;
    if (written != 0) return fail(error, step, path, system_reason(written));
    return true;
}

}  // namespace pel::platform
