#pragma once
// wozip: the LZ scheme of WAD payloads, decoded behind a 65,536-byte zero prefix.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/byte_span.h"

namespace pel {

inline constexpr std::uint64_t kWozipPrefix = 65536;
// Largest payload the decoder will allocate for.
inline constexpr std::uint64_t kWozipMaxUnpacked = 512ull << 20;

// Decoder state. Output positions count from the start of the zero prefix;
// `out` holds only the bytes after it (out[pos - kWozipPrefix]).
struct WozipState {
    ByteSpan in;
    std::uint64_t in_pos = 0;
    std::uint8_t* out = nullptr;
    std::uint64_t out_pos = kWozipPrefix;
    std::uint64_t out_end = kWozipPrefix;  // kWozipPrefix + unpacked size
};

// Decodes one dictionary code at in_pos and performs its copy; `tail` receives
// the code's tail value (0 raw block, 1-2 literals, 3 nothing).
bool wozip_copy_match(WozipState& state, unsigned& tail, std::string* error = nullptr);

// Writable bytes past the payload that the decoder's copies may use.
inline constexpr std::uint64_t kWozipSlack = 64;

// Unpacks a stream to exactly unpacked_size bytes. An empty `out` is decoded into,
// so the storage it has serves again when it holds unpacked_size + kWozipSlack
// bytes; one that holds bytes keeps them until the stream has decoded whole.
// `out` is left as it was given on failure.
bool wozip_decompress(ByteSpan packed, std::uint64_t unpacked_size, std::vector<std::uint8_t>& out,
                      std::string* error = nullptr, std::uint64_t* consumed = nullptr);

}  // namespace pel
