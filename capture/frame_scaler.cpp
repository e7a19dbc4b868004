#include "capture/frame_scaler.h"

#include <algorithm>
#include <cmath>

namespace pel {

ResampleTable build_resample_table(std::uint32_t source_size, std::uint32_t output_size) {
    ResampleTable table;
    table.first.assign(output_size, 0);
    table.weights.resize(output_size);
    if (source_size == 0 || output_size == 0) return table;
    const double s = source_size;
    const double scale = s / output_size;
    std::vector<double> overlaps;
    for (std::uint32_t i = 0; i < output_size; ++i) {
        const double start = i * scale;
        const double end = std::min((i + 1) * scale, s);
        const auto first = static_cast<std::int64_t>(start);
        const std::int64_t last = std::min(static_cast<std::int64_t>(std::ceil(end)) - 1,
                                           static_cast<std::int64_t>(source_size) - 1);
        overlaps.clear();
        double total = 0.0;
        for (std::int64_t j = first; j <= last; ++j) {
            const double overlap = std::min(static_cast<double>(j + 1), end) - std::max(static_cast<double>(j), start);
            overlaps.push_back(overlap > 0.0 ? overlap : 0.0);
            total += overlaps.back();
        }
        // A sliver of overlap left by rounding at either end, too small to carry weight,
        // covers no source pixel: kept, it could take the last weight below zero.
        std::size_t lo = 0, hi = overlaps.size();
        const auto weightless = [&](std::size_t k) { return std::round(overlaps[k] / total * 65536.0) == 0.0; };
        while (hi - lo > 1 && weightless(hi - 1)) total -= overlaps[--hi];
        while (hi - lo > 1 && weightless(lo)) total -= overlaps[lo++];
        table.first[i] = static_cast<std::uint32_t>(first + static_cast<std::int64_t>(lo));
        std::vector<std::uint32_t>& weights = table.weights[i];
        std::uint32_t sum = 0;
        for (std::size_t k = lo; k + 1 < hi; ++k) {
            const auto w = static_cast<std::uint32_t>(std::round(overlaps[k] / total * 65536.0));
            weights.push_back(w);
            sum += w;
        }
        if (sum > 65536) {
            // Many equal shares all rounded up pass 65536 (416 onto 1): then each weight is
            // the step of the rounded running share, which never falls.
            weights.clear();
            double run = 0.0;
            sum = 0;
            for (std::size_t k = lo; k + 1 < hi; ++k) {
                run += overlaps[k];
                const auto upto = static_cast<std::uint32_t>(std::min(std::round(run / total * 65536.0), 65536.0));
                weights.push_back(upto - sum);
                sum = upto;
            }
        }
        if (hi > lo) weights.push_back(65536 - sum);
    }
    return table;
}

namespace {

// A table laid out flat for the passes: taps per output pixel, padded with zero weights.
struct FlatTable {
    std::uint32_t taps = 0;
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> weights;  // taps per output pixel
};

FlatTable flatten(const ResampleTable& table, std::uint32_t size, std::uint32_t source_size) {
    FlatTable flat;
    for (std::uint32_t i = 0; i < size; ++i) {
        flat.taps = std::max(flat.taps, static_cast<std::uint32_t>(table.weights[i].size()));
    }
    flat.first.resize(size);
    flat.weights.assign(static_cast<std::size_t>(size) * flat.taps, 0);
    for (std::uint32_t i = 0; i < size; ++i) {
        const auto& w = table.weights[i];
        // Padding taps read real pixels with weight 0, so keep the window inside the source.
        const std::uint32_t first = std::min(table.first[i], source_size > flat.taps ? source_size - flat.taps : 0);
        const std::uint32_t shift = table.first[i] - first;
        flat.first[i] = first;
        for (std::size_t k = 0; k < w.size(); ++k) flat.weights[i * flat.taps + shift + k] = w[k];
    }
    return flat;
}

// One source row through the horizontal table: four channels per output pixel
// (alpha along for the ride) in 8.8 fixed point. The sums of 8-bit channels times
// weights summing to 65536 stay below 2^24, so the results fit 16 bits.
template <std::uint32_t Taps>
void horizontal_row(const std::uint8_t* row, const FlatTable& h, std::uint32_t taps, std::uint32_t width,
                    std::uint16_t* out) {
    const std::uint32_t n = Taps ? Taps : taps;
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = row + static_cast<std::size_t>(h.first[x]) * 4;
        const std::uint32_t* w = h.weights.data() + static_cast<std::size_t>(x) * n;
        std::uint64_t acc[4] = {0, 0, 0, 0};
        for (std::uint32_t k = 0; k < n; ++k) {
            for (int c = 0; c < 4; ++c) acc[c] += std::uint64_t{w[k]} * p[4 * k + c];
        }
        for (int c = 0; c < 4; ++c) out[4 * x + c] = static_cast<std::uint16_t>(acc[c] >> 8);
    }
}

}  // namespace

void convert_frame_cpu(const std::uint8_t* rgba, std::uint32_t source_width, std::uint32_t source_height,
                       const ResampleTable& horizontal, const ResampleTable& vertical, std::uint32_t output_width,
                       std::uint32_t output_height, std::uint8_t* output, ScalerBuffers* buffers) {
    const FlatTable h = flatten(horizontal, output_width, source_width);
    const FlatTable v = flatten(vertical, output_height, source_height);
    const std::size_t row_values = static_cast<std::size_t>(output_width) * 4;
    // The horizontal pass keeps the source rows the current output row needs, in
    // a ring of v.taps rows; the vertical windows only move forward.
    const std::size_t ring_rows = std::max<std::uint32_t>(v.taps, 1);
    ScalerBuffers local;
    ScalerBuffers& b = buffers ? *buffers : local;
    b.rows.resize(ring_rows * row_values);
    b.sums.resize(row_values);
    std::uint16_t* ring = b.rows.data();
    std::uint64_t* sums = b.sums.data();
    std::vector<std::int64_t> ring_row(ring_rows, -1);

    auto source_row = [&](std::uint32_t r) -> const std::uint16_t* {
        std::uint16_t* slot = ring + (r % ring_rows) * row_values;
        if (ring_row[r % ring_rows] != r) {
            const std::uint8_t* row = rgba + static_cast<std::size_t>(r) * source_width * 4;
            switch (h.taps) {
                case 1: horizontal_row<1>(row, h, 1, output_width, slot); break;
                case 2: horizontal_row<2>(row, h, 2, output_width, slot); break;
                case 3: horizontal_row<3>(row, h, 3, output_width, slot); break;
                default: horizontal_row<0>(row, h, h.taps, output_width, slot); break;
            }
            ring_row[r % ring_rows] = r;
        }
        return slot;
    };

    for (std::uint32_t y = 0; y < output_height; ++y) {
        std::fill(sums, sums + row_values, std::uint64_t{8388608});
        for (std::uint32_t k = 0; k < v.taps; ++k) {
            const std::uint32_t w = v.weights[static_cast<std::size_t>(y) * v.taps + k];
            if (w == 0) continue;
            const std::uint16_t* in = source_row(v.first[y] + k);
            for (std::size_t i = 0; i < row_values; ++i) sums[i] += std::uint64_t{w} * in[i];
        }
        std::uint8_t* out = output + static_cast<std::size_t>(y) * output_width * 4;
        for (std::uint32_t x = 0; x < output_width; ++x) {
            out[4 * x] = static_cast<std::uint8_t>(std::min<std::uint64_t>(sums[4 * x + 2] >> 24, 255));
            out[4 * x + 1] = static_cast<std::uint8_t>(std::min<std::uint64_t>(sums[4 * x + 1] >> 24, 255));
            out[4 * x + 2] = static_cast<std::uint8_t>(std::min<std::uint64_t>(sums[4 * x] >> 24, 255));
            out[4 * x + 3] = 255;
        }
    }
}

}  // namespace pel
