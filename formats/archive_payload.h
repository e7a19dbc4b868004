#pragma once
// An unpacked WAD-form archive of the disc, and how a loader obtains one.
//
// A loader never unpacks an archive itself when it is given an ArchiveSource:
// it asks the source for the archive by its disc path and reads the payload it
// gets back. The engine's source is the disc's ArchiveCache
// (levels/archive_cache.h, `GameDisc::archives.source(image)`), which unpacks
// each archive at most once per level load, and "/SP.WAD" and "/GLOBAL.WAD"
// once per run.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/byte_span.h"
#include "formats/name_hash.h"
#include "formats/wad.h"

namespace pel {

struct ArchivePayload {
    std::string path;  // as the image spells it
    WadHeader header;
    std::vector<std::uint8_t> bytes;

    ByteSpan span() const { return {bytes.data(), bytes.size()}; }
    // Whether the payload's CRC matches the header's; computed on the first call
    // and kept, so every loader that checks it shares one comparison.
    bool crc_matches() const {
        if (!crc_matches_) crc_matches_ = payload_crc(span()) == header.payload_crc();
        return *crc_matches_;
    }

private:
    mutable std::optional<bool> crc_matches_;
};

// The unpacked archive at a disc path; null when the image lacks it or it does
// not unpack, with the message. The payload lives as long as its source keeps it.
using ArchiveSource = std::function<const ArchivePayload*(const std::string& path, std::string* error)>;

// A source may refuse an archive that would pass its memory budget; the message
// names the archive and ends with this text. Such a refusal fails the load, even
// where an unreadable archive would be passed over.
inline constexpr std::string_view kArchiveBudgetEnd = " MiB budget of unpacked archives";
inline bool is_budget_refusal(const std::string& message) { return message.ends_with(kArchiveBudgetEnd); }

}  // namespace pel
