// wozip decoding against zlib inflate, and zstd and lz4 when they are installed,
// on the same model-like payload.
#include <benchmark/benchmark.h>
#include <zlib.h>
#ifdef PEL_BENCH_ZSTD
#include <zstd.h>
#endif
#ifdef PEL_BENCH_LZ4
#include <lz4.h>
#endif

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

struct Data;
const Data& data();

struct Data {
    Bytes plain = model_like_payload();
    Bytes wozip = pel::authoring::wozip_compress({plain.data(), plain.size()});
    Bytes zlib, zstd, lz4;
    Data() {
        uLongf n = compressBound(static_cast<uLong>(plain.size()));
        zlib.resize(n);
        compress2(zlib.data(), &n, plain.data(), static_cast<uLong>(plain.size()), 6);
        zlib.resize(n);
#ifdef PEL_BENCH_ZSTD
        zstd.resize(ZSTD_compressBound(plain.size()));
        zstd.resize(ZSTD_compress(zstd.data(), zstd.size(), plain.data(), plain.size(), 3));
#endif
#ifdef PEL_BENCH_LZ4
        lz4.resize(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(plain.size()))));
        lz4.resize(static_cast<std::size_t>(LZ4_compress_default(reinterpret_cast<const char*>(plain.data()),
                                                                 reinterpret_cast<char*>(lz4.data()),
                                                                 static_cast<int>(plain.size()), static_cast<int>(lz4.size()))));
#endif
    }
};

const Data& data() {
    static const Data d;
    return d;
}

void report(benchmark::State& state, const Bytes& out, const Bytes& packed, const char* name) {
    if (out != data().plain) state.SkipWithError(name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data().plain.size()));
    state.counters["packed_ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data().plain.size());
}


void BM_WozipDecode(benchmark::State& state) {
    const Data& d = data();
    Bytes out;
    for (auto _ : state) {
        out.clear();  // its storage is decoded into again
        if (!pel::wozip_decompress({d.wozip.data(), d.wozip.size()}, d.plain.size(), out)) state.SkipWithError("wozip");
        benchmark::DoNotOptimize(out.data());
    }
    report(state, out, d.wozip, "wozip output differs");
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
    report(state, out, d.zlib, "zlib output differs");
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

#ifdef PEL_BENCH_ZSTD
void BM_ZstdDecode(benchmark::State& state) {
    const Data& d = data();
    Bytes out(d.plain.size());
    ZSTD_DCtx* ctx = ZSTD_createDCtx();
    for (auto _ : state) {
        if (ZSTD_decompressDCtx(ctx, out.data(), out.size(), d.zstd.data(), d.zstd.size()) != out.size())
            state.SkipWithError("zstd");
        benchmark::DoNotOptimize(out.data());
    }
    ZSTD_freeDCtx(ctx);
    report(state, out, d.zstd, "zstd output differs");
}
BENCHMARK(BM_ZstdDecode)->Unit(benchmark::kMillisecond);
#endif

#ifdef PEL_BENCH_LZ4
void BM_Lz4Decode(benchmark::State& state) {
    const Data& d = data();
    Bytes out(d.plain.size());
    for (auto _ : state) {
        if (LZ4_decompress_safe(reinterpret_cast<const char*>(d.lz4.data()), reinterpret_cast<char*>(out.data()),
                                static_cast<int>(d.lz4.size()), static_cast<int>(out.size())) != static_cast<int>(out.size()))
            state.SkipWithError("lz4");
        benchmark::DoNotOptimize(out.data());
    }
    report(state, out, d.lz4, "lz4 output differs");
}
BENCHMARK(BM_Lz4Decode)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
