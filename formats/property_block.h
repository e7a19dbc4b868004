#pragma once
// Property bytes of one placed instance, read by property name through its
// class record. Every read outside the block or the property gives 0.
#include <cstdint>
#include <string_view>

#include "formats/class_records.h"

namespace pel {

struct PropertyBlock {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    const ClassRecord* class_record = nullptr;

    std::uint32_t get_int(std::string_view name, std::uint32_t index = 0) const;
    float get_float(std::string_view name, std::uint32_t index = 0) const;
    std::uint8_t get_byte(std::string_view name, std::uint32_t index = 0) const;
    float get_f32_at(std::uint64_t offset) const;
    std::uint32_t get_u32_at(std::uint64_t offset) const;
};

}  // namespace pel
