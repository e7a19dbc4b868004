#pragma once
// Writes a disc tree as an ISO file under the temporary folder and opens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "authoring/iso_writer.h"
#include "formats/iso_image.h"

namespace pel::testing {

inline std::filesystem::path temp_path(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string stem = std::string(info->test_suite_name()) + "_" + info->name() + "_" + name;
    return std::filesystem::temp_directory_path() / ("pel_" + std::to_string(std::random_device{}()) + "_" + stem);
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the files with our ISO writer and opens the image.
inline bool open_disc(IsoImage& iso, const std::vector<authoring::IsoFile>& files, const std::string& name = "disc.iso") {
    const auto path = temp_path(name);
    write_bytes(path, authoring::write_iso(files, "PEL_TEST"));
    std::string error;
    const bool ok = iso.open(path.string(), &error);
    std::filesystem::remove(path);  // the open file stays readable
    return ok;
}

}  // namespace pel::testing
