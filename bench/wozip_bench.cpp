// wozip decoding against zlib inflate on the same model-like payload.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "authoring/wozip_compress.h"
#include "formats/wozip.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_f32(Bytes& b, float v) {
    std::uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    b.insert(b.end(), raw, raw + 4);
}
void put_u16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// About 6 MB of what a level holds: vertex and index buffers, palettised
// textures, animation keys, class records and padding.
Bytes model_like_payload() {
    Bytes b;
    std::uint32_t rng = 0x2468ACE1u;
    auto next = [&] {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return rng;
    };
    while (b.size() < (6u << 20)) {
        // Mesh: positions on a smooth surface, normals, uvs, packed colours.
        const int verts = 500 + static_cast<int>(next() % 1500);
        for (int v = 0; v < verts; ++v) {
            const float u = static_cast<float>(v % 40) * 0.25f, w = static_cast<float>(v / 40) * 0.25f;
            put_f32(b, u);
            put_f32(b, std::sin(u) * std::cos(w) * 2.0f);
            put_f32(b, w);
            put_f32(b, 0.0f);
            put_f32(b, 1.0f);
            put_f32(b, 0.0f);
            put_f32(b, u / 10.0f);
            put_f32(b, w / 10.0f);
            for (int c = 0; c < 4; ++c) b.push_back(static_cast<std::uint8_t>(0x80 - (next() & 7)));
        }
        for (int i = 0; i < verts * 3; ++i) put_u16(b, static_cast<std::uint16_t>(i / 3 + (i % 3) * 40 % verts));
        // Texture: 8-bit indices with runs and repeated rows, then a palette.
        const int w = 128, h = 64 + static_cast<int>(next() % 64);
        Bytes row(w);
        for (int y = 0; y < h; ++y) {
            if (y % 4 == 0)
                for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>((x / 8 + y / 8 + (next() % 3 == 0)) & 0x3F);
            b.insert(b.end(), row.begin(), row.end());
        }
        for (int i = 0; i < 256; ++i) {
            b.push_back(static_cast<std::uint8_t>(i));
            b.push_back(static_cast<std::uint8_t>(255 - i));
            b.push_back(static_cast<std::uint8_t>(i / 2));
            b.push_back(0x80);
        }
        // Animation keys: slowly varying quaternion shorts.
        for (int k = 0; k < 800; ++k) put_u16(b, static_cast<std::uint16_t>(16384 + 300 * std::sin(k * 0.05) + (next() & 3)));
        // Class records: names and properties.
        for (int r = 0; r < 40; ++r) {
            static const char* names[] = {"moby_Crate", "Vendor", "LevelMusic", "Door_Big", "Pickup_Bolt"};
            const char* n = names[next() % 5];
            b.insert(b.end(), n, n + std::strlen(n));
            b.push_back(0);
            for (int p = 0; p < 12; ++p) put_f32(b, static_cast<float>(next() % 16));
        }
        b.resize((b.size() + 2047) / 2048 * 2048, 0);  // sector padding
    }
    return b;
}

struct Data {
    Bytes plain = model_like_payload();
    Bytes wozip = pel::authoring::wozip_compress({plain.data(), plain.size()});
    Bytes zlib;
    Data() {
        uLongf n = compressBound(static_cast<uLong>(plain.size()));
        zlib.resize(n);
        compress2(zlib.data(), &n, plain.data(), static_cast<uLong>(plain.size()), 6);
        zlib.resize(n);
    }
};

const Data& data() {
    static const Data d;
    return d;
}

void BM_WozipDecode(benchmark::State& state) {
    const Data& d = data();
    Bytes out;
    for (auto _ : state) {
        if (!pel::wozip_decompress({d.wozip.data(), d.wozip.size()}, d.plain.size(), out)) state.SkipWithError("wozip");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != d.plain) state.SkipWithError("wozip output differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.plain.size()));
    state.counters["packed_ratio"] = static_cast<double>(d.wozip.size()) / static_cast<double>(d.plain.size());
}
BENCHMARK(BM_WozipDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
    const Data& d = data();
    Bytes out(d.plain.size());
    for (auto _ : state) {
        uLongf n = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &n, d.zlib.data(), static_cast<uLong>(d.zlib.size())) != Z_OK)
            state.SkipWithError("zlib");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != d.plain) state.SkipWithError("zlib output differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.plain.size()));
    state.counters["packed_ratio"] = static_cast<double>(d.zlib.size()) / static_cast<double>(d.plain.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace
