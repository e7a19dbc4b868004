#pragma once
// ISO9660 image writer: primary volume descriptor at sector 16, nested directories.
#include <cstdint>
#include <string>
#include <vector>

namespace pel::authoring {

struct IsoFile {
    std::string path;  // like "/WAD/01.WAD"
    std::vector<std::uint8_t> data;
};

// Files are stored with the ";1" suffix; directories come from the paths.
std::vector<std::uint8_t> write_iso(const std::vector<IsoFile>& files, const std::string& volume_id);

}  // namespace pel::authoring
