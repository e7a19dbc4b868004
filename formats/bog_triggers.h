#pragma once
// Trigger volumes of a level's BOG section and the point-inside test.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

enum : std::uint8_t { kAreaBox = 0, kAreaSphere = 1, kAreaCylinder = 2 };

struct LevelArea {
    std::uint32_t id = 0;   // offset of the record within the BOG section
    std::uint32_t tag = 0;
    std::array<float, 16> matrix{};   // volume to world
    std::array<float, 16> inverse{};  // world to the volume's unit space
    std::uint8_t shape = kAreaBox;

    // True when the point lies in the unit box, sphere or cylinder (axis along
    // local y) of the volume, surface included. Non-finite local points are outside.
    bool contains(float x, float y, float z) const;
};

// Replaces areas on success; any failure leaves them as they were.
bool read_bog_triggers(ByteSpan bog, std::vector<LevelArea>& areas, std::string* error = nullptr);

}  // namespace pel
