#pragma once
// The gameplay part of a level's BOG section: class directory, placed
// instances and the class names recovered from texts of the level payload.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

// class_index of an instance that no class run covers. Such an instance has
// no class: it must never be dispatched to a class handler.
inline constexpr std::uint32_t kNoClass = 0xFFFFFFFFu;

// Class kind (top byte of the class word) that the object system treats as inert.
inline constexpr std::uint32_t kInertClassKind = 3;

struct LevelInstance {
    std::array<float, 16> transform{};   // row-major, translation in elements 12 to 14
    std::uint32_t class_index = kNoClass;  // index into the classes, or kNoClass
    std::uint32_t uid = 0;                 // offset of the record within the BOG section
    std::uint32_t variant = 0;
    std::uint32_t model_id = 0;
    std::uint32_t anim_id = 0;
    std::uint32_t collision_id = 0;
    std::uint32_t type_word = 0;
    std::vector<std::uint8_t> properties;

    bool has_class() const { return class_index != kNoClass; }
};

struct LevelClass {
    std::uint32_t class_id = 0;        // hash_name of the class name
    std::uint32_t first_instance = 0;  // index of its first LevelInstance
    std::uint32_t instance_count = 0;
    std::uint32_t class_word = 0;      // top byte: the class kind
    bool placed = false;               // some instance sits away from the origin
    std::string name;                  // empty when no text of the payload hashes to class_id

    std::uint32_t kind() const { return class_word >> 24; }
};

// The class of an instance, or nullptr for an instance without one.
const LevelClass* class_of(const LevelInstance& instance, const std::vector<LevelClass>& classes);

// Fills both lists from the class directory and the instance table. On failure
// both lists are left empty.
bool read_bog_gameplay(ByteSpan bog, std::vector<LevelInstance>& instances, std::vector<LevelClass>& classes,
                       std::string* error = nullptr);

// Names the classes from identifier texts anywhere in the level payload; the
// shortest text whose hash is a class id names it.
void name_bog_classes(ByteSpan payload, std::vector<LevelClass>& classes);

}  // namespace pel
