#pragma once
// Class records of a REL module: class name, property declaration and header
// words, with the declaration laid out into typed, named properties.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

struct ClassProperty {
    std::string type;
    std::string name;
    std::uint32_t offset = 0;        // byte offset in the property block
    std::uint32_t element_size = 0;  // bytes per element
    std::uint32_t count = 0;         // elements (product of the array sizes)
    bool pointer = false;
};

struct ClassRecord {
    std::uint32_t header_offset = 0;
    std::uint32_t class_id = 0;
    std::string name;
    std::string declaration;
    std::array<std::uint32_t, 4> header_words{};  // header words 1..4
    std::uint32_t instance_size = 0;
    std::uint32_t header_word7 = 0;
    std::array<std::uint32_t, 8> extra_words{};   // header words 8..15
    std::vector<ClassProperty> properties;
    bool layout_fits = false;
    bool has_level_blocks = false;
    std::array<float, 11> level_block_1{};
    std::array<float, 11> level_block_2{};

    // First property with exactly this name (case-sensitive), or null.
    const ClassProperty* find_property(const char* name, std::size_t length) const;
    const ClassProperty* find_property(std::string_view name) const { return find_property(name.data(), name.size()); }
};

struct PropertyTypeRow {
    const char* type;
    std::uint32_t size;
    std::uint32_t alignment;
};

inline constexpr std::size_t kPropertyTypeCount = 29;
extern const std::array<PropertyTypeRow, kPropertyTypeCount> kPropertyTypes;

inline constexpr std::uint32_t kClassHeaderSize = 64;
inline constexpr std::uint32_t kMaxInstanceSize = 16384;
inline constexpr std::uint32_t kMaxDeclarationLength = 8192;

// Every class record of the module; false when there is none.
bool scan_class_records(ByteSpan module, std::vector<ClassRecord>& out, std::string* error = nullptr);

// Lays a declaration out into properties; false when a statement was not understood
// (bad statements are skipped, unknown types approximated as 4-byte words).
bool parse_class_declaration(const char* text, std::size_t length, std::vector<ClassProperty>& out,
                             std::uint32_t& layout_size);

}  // namespace pel
