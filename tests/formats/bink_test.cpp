/*
 * Checks the Bink header probe on field values, on the limits of those values and on movies looked
 * up in a disc image. Headers are generated from a BinkSpec, some are then damaged by hand, and
 * the probe compares the size stated inside with the size the directory claims. A refused header
 * gives one of two messages and leaves the MovieInfo as it was, which the tests watch through
 * marker values.
 */
#include <gtest/gtest.h>

#include "authoring/bink_writer.h"
#include "formats/bink.h"
#include "tests/formats/disc_fixture.h"

namespace {

using pel::authoring::BinkSpec;

// A bad signature, revision or stated size and a short read give the first message. Values out of
// range in a well-formed header give the second.
const char* kInvalid = "Invalid original Bink movie header";
const char* kUnbounded = "Unsupported or unbounded Bink dimensions/timing";

// Probes the written file with its own length as the directory size.
bool probe(const std::vector<std::uint8_t>& file, pel::MovieInfo& info, std::string& err, std::uint64_t size = 0) {
    // The probe sees only the front of the file, and the length is cut to the vector's size so
    // that the span stays inside it. A size of 0 stands for the file's own length, so a directory
    // size of 0 can't be tried through this helper.
    const std::uint64_t head = file.size() < pel::kBinkProbeBytes ? file.size() : pel::kBinkProbeBytes;
    return pel::probe_bink_header({file.data(), head}, size ? size : file.size(), "/VID/INTRO.BIK", info, err);
}

// A plain function pointer accepts lambdas without captures only, so a row can't depend on outside
// state.
BinkSpec spec_with(void (*edit)(BinkSpec&)) {
    BinkSpec s;
    edit(s);
    return s;
}

}  // namespace

TEST(Bink, ReadsEveryField) {
    BinkSpec s;
    s.revision = 'h';
    s.width = 640;
    s.height = 480;
    s.frames = 900;
    s.fps_numerator = 30000;
    s.fps_denominator = 1001;
    s.audio_tracks = 2;
    const auto file = pel::authoring::write_bink_header(s);
    // Two tracks take three words each and 900 frames one each: (6 + 900) * 4 + 48 = 3,672 bytes.
    EXPECT_EQ(file.size(), (3 * 2 + 900) * 4 + 48u);
    pel::MovieInfo info;
    std::string err = "stale";
    ASSERT_TRUE(probe(file, info, err)) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(info.path, "/VID/INTRO.BIK");
    EXPECT_EQ(info.width, 640u);
    EXPECT_EQ(info.height, 480u);
    EXPECT_EQ(info.frames, 900u);
    EXPECT_EQ(info.fps_numerator, 30000u);
    EXPECT_EQ(info.fps_denominator, 1001u);
    EXPECT_EQ(info.audio_tracks, 2u);
}

TEST(Bink, Limits) {
    struct Row { const char* what; BinkSpec def; const char* message; };
    // Running time is frames * denominator / numerator: 53,946 * 1001 / 30000 is 1,799.998 s and
    // passes, while 54,000 frames give 1,801.8 s and fail. 200,001 frames at 120 fps last about
    // 1,667 s, so that row fails on its frame count and not on its time. With one track and 100
    // frames the tables end at 48 + (3 + 100) * 4 = 460 bytes, the file size that is accepted.
    const Row rows[] = {
        {"3840x2160", spec_with([](BinkSpec& s) { s.width = 3840; s.height = 2160; }), nullptr},
        {"4096 wide", spec_with([](BinkSpec& s) { s.width = 4096; }), nullptr},
        {"4097 wide", spec_with([](BinkSpec& s) { s.width = 4097; }), kUnbounded},
        {"2161 high", spec_with([](BinkSpec& s) { s.height = 2161; }), kUnbounded},
        {"0 wide", spec_with([](BinkSpec& s) { s.width = 0; }), kUnbounded},
        {"0 frames", spec_with([](BinkSpec& s) { s.frames = 0; }), kUnbounded},
        {"200001 frames", spec_with([](BinkSpec& s) { s.frames = 200001; s.fps_numerator = 120; }), kUnbounded},
        {"just under 1800 s", spec_with([](BinkSpec& s) { s.frames = 53946; s.fps_numerator = 30000; s.fps_denominator = 1001; }), nullptr},
        {"1801.8 s", spec_with([](BinkSpec& s) { s.frames = 54000; s.fps_numerator = 30000; s.fps_denominator = 1001; }), kUnbounded},
        {"120 fps", spec_with([](BinkSpec& s) { s.fps_numerator = 120; }), nullptr},
        {"121 fps", spec_with([](BinkSpec& s) { s.fps_numerator = 121; }), kUnbounded},
        {"numerator 0", spec_with([](BinkSpec& s) { s.fps_numerator = 0; }), kUnbounded},
        {"denominator 0", spec_with([](BinkSpec& s) { s.fps_denominator = 0; }), kUnbounded},
        {"16 tracks", spec_with([](BinkSpec& s) { s.audio_tracks = 16; }), nullptr},
        {"17 tracks", spec_with([](BinkSpec& s) { s.audio_tracks = 17; }), kUnbounded},
        {"no audio", spec_with([](BinkSpec& s) { s.audio_tracks = 0; }), nullptr},
        {"file smaller than its index", spec_with([](BinkSpec& s) { s.frames = 100; s.audio_tracks = 1; s.file_size = 447; }), kUnbounded},
        {"file just holds its index", spec_with([](BinkSpec& s) { s.frames = 100; s.audio_tracks = 1; s.file_size = 460; }), nullptr},
        {"revision f", spec_with([](BinkSpec& s) { s.revision = 'f'; }), nullptr},
        {"revision b", spec_with([](BinkSpec& s) { s.revision = 'b'; }), kInvalid},
        {"revision j", spec_with([](BinkSpec& s) { s.revision = 'j'; }), kInvalid},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        pel::MovieInfo info;
        // No row uses 77 as a width, so finding it after a failure shows that the output was not
        // touched.
        info.width = 77;
        std::string err;
        const bool ok = probe(pel::authoring::write_bink_header(r.def), info, err);
        EXPECT_EQ(ok, r.message == nullptr);
        if (r.message) {
            EXPECT_EQ(err, r.message);
            EXPECT_EQ(info.width, 77u);  // left as it was
            EXPECT_EQ(info.path, "");
        }
    }
}

TEST(Bink, HeaderChecks) {
    const auto good = pel::authoring::write_bink_header({});
    pel::MovieInfo info;
    std::string err;
    // The unchanged header must pass first, otherwise the refusals below would prove nothing.
    ASSERT_TRUE(probe(good, info, err));

    // Size field one byte short of the directory's size.
    EXPECT_FALSE(probe(good, info, err, good.size() + 1));
    EXPECT_EQ(err, kInvalid);
    // Wrong signature.
    auto bad = good;
    bad[1] = 'X';
    EXPECT_FALSE(probe(bad, info, err));
    EXPECT_EQ(err, kInvalid);
    // Fewer than 44 bytes read.
    EXPECT_FALSE(pel::probe_bink_header({good.data(), 43}, good.size(), "/V.BIK", info, err));
    EXPECT_EQ(err, kInvalid);
    err.clear();
    // The fixed 44 bytes are enough: the probe succeeds without seeing the tables that follow
    // them.
    EXPECT_TRUE(pel::probe_bink_header({good.data(), 44}, good.size(), "/V.BIK", info, err));
    // A size field of 0xFFFFFFFF must not wrap to a small size.
    bad = good;
    bad[4] = bad[5] = bad[6] = bad[7] = 0xFF;
    // The stated size leaves out the first 8 bytes, so the full size is 0xFFFFFFFF + 8 =
    // 0x100000007. Cut to 32 bits that is 7, which is why 7 is the size tried here.
    EXPECT_FALSE(probe(bad, info, err, 7));
    EXPECT_EQ(err, kInvalid);
    // The same header passes with the full 64-bit sum, so the refusal above comes from the
    // comparison and not from a cap on the size.
    EXPECT_TRUE(probe(bad, info, err, 0xFFFFFFFFull + 8));
}

TEST(Bink, ProbesMovieOnDisc) {
    BinkSpec s;
    s.frames = 10;
    pel::IsoImage iso;
    auto short_size = pel::authoring::write_bink_header(s);
    short_size.pop_back();  // one byte short of what its header states
    ASSERT_TRUE(pel::testing::open_disc(iso, {{"/VID/INTRO.BIK", pel::authoring::write_bink_header(s)},
                                              {"/VID/SHORT.BIK", short_size},
                                              {"/VID/TINY.BIK", {'B', 'I', 'K', 'i'}}}));
    pel::MovieInfo info;
    std::string err = "stale";
    // Lower case, a backslash, a missing leading slash and a version suffix still find the file,
    // and info.path holds the disc's own spelling.
    ASSERT_TRUE(pel::probe_bink_movie(iso, "vid\\intro.bik;1", info, err)) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(info.path, "/VID/INTRO.BIK");
    EXPECT_EQ(info.frames, 10u);

    // Marker for the three failures that follow, checked once at the end.
    info.frames = 5;
    EXPECT_FALSE(pel::probe_bink_movie(iso, "/VID/OUTRO.BIK", info, err));
    EXPECT_EQ(err, "Movie is absent from ISO: /VID/OUTRO.BIK");
    // The header's message names the movie's file.
    EXPECT_FALSE(pel::probe_bink_movie(iso, "/VID/SHORT.BIK", info, err));
    EXPECT_EQ(err, std::string(kInvalid) + " (in /VID/SHORT.BIK)");
    // Four bytes hold the signature but not the 44-byte header.
    EXPECT_FALSE(pel::probe_bink_movie(iso, "/VID/TINY.BIK", info, err));
    EXPECT_EQ(err, std::string(kInvalid) + " (in /VID/TINY.BIK)");
    EXPECT_EQ(info.frames, 5u);
}
