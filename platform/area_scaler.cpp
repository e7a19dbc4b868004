/*
 * Converts RGBA images to BGRX at another size through one libswscale context, made in the
 * constructor for fixed sizes and reused by each scale call. If the context cannot be made,
 * ready() is false and scale() leaves the output untouched.
 */
#include "platform/area_scaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace pel::platform {

struct AreaScaler::Impl {
    SwsContext* context = nullptr;
    int source_width = 0;
    int source_height = 0;
    int output_width = 0;
};

AreaScaler::AreaScaler(std::uint32_t source_width, std::uint32_t source_height, std::uint32_t output_width,
                       std::uint32_t output_height)
    : impl_(std::make_unique<Impl>()) {
    impl_->source_width = static_cast<int>(source_width);
    impl_->source_height = static_cast<int>(source_height);
    impl_->output_width = static_cast<int>(output_width);
    impl_->context = sws_getContext(impl_->source_width, impl_->source_height, AV_PIX_FMT_RGBA,
                                    static_cast<int>(output_width), static_cast<int>(output_height), AV_PIX_FMT_BGR0,
                                    SWS_AREA, nullptr, nullptr, nullptr);
}

// Defined here because unique_ptr needs the complete Impl to delete it; sws_freeContext accepts
// null.
AreaScaler::~AreaScaler() { sws_freeContext(impl_->context); }

bool AreaScaler::ready() const { return impl_->context != nullptr; }

void AreaScaler::scale(const std::uint8_t* rgba, std::uint8_t* bgrx) const {
    if (!impl_->context) return;
    const std::uint8_t* in[1] = {rgba};
    // Four bytes a pixel without padding: a 640-pixel row takes 2560 bytes.
    const int in_pitch[1] = {impl_->source_width * 4};
    std::uint8_t* out[1] = {bgrx};
    const int out_pitch[1] = {impl_->output_width * 4};
    sws_scale(impl_->context, in, in_pitch, 0, impl_->source_height, out, out_pitch);
}

}  // namespace pel::platform
