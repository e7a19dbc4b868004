/*
 * Reads property values out of an instance's raw bytes. The named getters go through element,
 * which finds the property in the class record and turns an index into a byte position; the _at
 * getters take a position directly and need no class record. All of them read through view, so a
 * null data pointer counts as an empty block.
 */
#include "formats/property_block.h"

#include "formats/byte_span.h"

namespace pel {

namespace {

ByteSpan view(const PropertyBlock& b) { return {b.data, b.data ? b.size : 0}; }

// Byte position of the element, or null when the property is absent or the index is past its count.
const ClassProperty* element(const PropertyBlock& b, std::string_view name, std::uint32_t index,
                             std::uint64_t& position) {
    if (!b.class_record) return nullptr;
    const ClassProperty* p = b.class_record->find_property(name);
    if (!p || index >= p->count) return nullptr;
    // Widened before the multiplication, so a large index cannot wrap to a position inside the
    // block.
    position = std::uint64_t{index} * p->element_size + p->offset;
    return p;
}

}  // namespace

std::uint32_t PropertyBlock::get_int(std::string_view name, std::uint32_t index) const {
    std::uint64_t at = 0;
    const ClassProperty* p = element(*this, name, index, at);
    if (!p) return 0;
    const ByteSpan s = view(*this);
    // Smaller integers are zero-extended: a one-byte 0xFF gives 255, not -1.
    if (p->element_size == 1) return s.u8_at(at);
    if (p->element_size == 2) return s.u16_at(at);
    return s.u32_at(at);
}

float PropertyBlock::get_float(std::string_view name, std::uint32_t index) const {
    std::uint64_t at = 0;
    const ClassProperty* p = element(*this, name, index, at);
    if (!p || p->element_size < 4) return 0.0f;
    return view(*this).f32_at(at);
}

std::uint8_t PropertyBlock::get_byte(std::string_view name, std::uint32_t index) const {
    std::uint64_t at = 0;
    // Takes the first byte of the element, whatever its size.
    if (!element(*this, name, index, at)) return 0;
    return view(*this).u8_at(at);
}

float PropertyBlock::get_f32_at(std::uint64_t offset) const { return view(*this).f32_at(offset); }

std::uint32_t PropertyBlock::get_u32_at(std::uint64_t offset) const { return view(*this).u32_at(offset); }

}  // namespace pel
