/*
 * Reads the font file whole, gives the atlas its own copy and merges one glyph range from it into
 * the built-in font, which has to be added first because merging needs a font to go into.
 */
#include "ui/ui_font.h"

#include <imgui.h>

#include <cstring>

#include "formats/decode_error.h"
#include "platform/file_read.h"
#include "platform/out_of_memory.h"

namespace pel {
namespace {

// 32 MiB, or 33554432 bytes, which also keeps the size within an int for the cast below.
constexpr std::size_t kMaxFontBytes = 32u << 20;
// The characters of the interface's own texts that the built-in font lacks.
constexpr ImWchar kMergedRanges[] = {0x2014, 0x2014, 0};

}  // namespace

bool add_ui_fonts(ImFontAtlas& atlas, std::string* error, const std::string& font_path) {
    atlas.AddFontDefault();
    std::string bytes;
    if (platform::read_regular_file(font_path, kMaxFontBytes, bytes) != platform::ReadResult::read || bytes.empty())
        return decode_fail(error, "Interface font unreadable: " + font_path);
    // The atlas owns and frees the copy.
    void* data = ImGui::MemAlloc(bytes.size());
    if (data == nullptr) throw platform::OutOfMemory("the interface font " + font_path, bytes.size());
    std::memcpy(data, bytes.data(), bytes.size());
    ImFontConfig config;
    config.MergeMode = true;
    // ImGui keeps the pointer to the ranges until the atlas is built, so the array needs static
    // storage.
    if (atlas.AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), kUiFontSize, &config, kMergedRanges) == nullptr)
        return decode_fail(error, "Interface font unusable: " + font_path);
    if (error != nullptr) error->clear();
    return true;
}

}  // namespace pel
