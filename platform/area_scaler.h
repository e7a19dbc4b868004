#pragma once
// libswscale's area filter from RGBA to B, G, R, X rows: the reference the CPU
// frame scaler is measured against.
#include <cstdint>
#include <memory>

namespace pel::platform {

class AreaScaler {
public:
    AreaScaler(std::uint32_t source_width, std::uint32_t source_height, std::uint32_t output_width,
               std::uint32_t output_height);
    ~AreaScaler();
    AreaScaler(const AreaScaler&) = delete;
    AreaScaler& operator=(const AreaScaler&) = delete;

    bool ready() const;
    // Packed rows in, packed rows out.
    void scale(const std::uint8_t* rgba, std::uint8_t* bgrx) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pel::platform
