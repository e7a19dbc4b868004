#pragma once
// Decoded 16-bit PCM with its rate and loop points.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace qvx {

// Immutable PCM whose storage is shared by every copy, so that many pitched
// samples can play one decoding without copying it.
class PcmSamples {
public:
    PcmSamples() = default;
    PcmSamples(std::vector<std::int16_t> values)  // NOLINT: implicit on purpose
        : data_(values.empty() ? nullptr
                               : std::make_shared<const std::vector<std::int16_t>>(std::move(values))) {}
    PcmSamples(std::initializer_list<std::int16_t> values) : PcmSamples(std::vector<std::int16_t>(values)) {}

    std::size_t size() const { return data_ ? data_->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::int16_t* data() const { return data_ ? data_->data() : nullptr; }
    const std::int16_t* begin() const { return data(); }
    const std::int16_t* end() const { return data() + size(); }
    std::int16_t operator[](std::size_t i) const { return (*data_)[i]; }
    const std::vector<std::int16_t>& vector() const {
        static const std::vector<std::int16_t> none;
        return data_ ? *data_ : none;
    }
    // True when both views share one storage (or are both empty).
    bool shares_with(const PcmSamples& other) const { return data_ == other.data_; }

private:
    std::shared_ptr<const std::vector<std::int16_t>> data_;
};

struct AudioSample {
    std::uint32_t rate = 48000;
    std::uint32_t channels = 1;
    PcmSamples samples;  // interleaved when stereo
    std::uint64_t loop_start = 0;  // sample frames
    std::uint64_t loop_end = 0;    // 0: no loop
};

}  // namespace qvx
