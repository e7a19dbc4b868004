/*
 * Parses arbitrary bytes as a HUD layout and, on success, builds vertices and resolves references
 * index by index.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/hw3d.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pel::HudLayout layout;
    std::string error;
    if (!pel::read_hw3d({data, size}, layout, &error)) return 0;
    std::vector<pel::HudVertex> v;
    const std::uint32_t n = static_cast<std::uint32_t>(layout.elements.size());
    // Runs to n inclusive, so with fewer than 64 elements one index past the end is tried too.
    for (std::uint32_t i = 0; i <= n && i < 64; ++i) {
        layout.element_vertices(i, v);
        layout.resolve_reference(i, v, &error);
    }
    return 0;
}
