// A stand-in for the ffmpeg program, for the movie player's tests. It answers
// the player's two argument lists for a header-only Bink file with the PCM and
// RGBA frames of stand_in_output.h. Each pass's variable picks how it behaves:
//   (unset) or ok   the whole output, exit code 0
//   fail            no output, exit code 1
//   exit3           the whole output, exit code 3
//   hang            the whole output, then stdout closed and 30 s without exiting
//   silent          no output and 30 s without exiting, stdout open
//   stall:N         N frames (audio: N samples), then 30 s without exiting, stdout open
//   six             (audio) 6 bytes
//   huge            (audio) more bytes than the movie's duration allows
//   short           (video) one frame fewer
//   odd             (video) frames one pixel narrower
//   trailing        (video) two frames more than the header's, exit code 0
//   fast            (video) one frame's bytes repeated, as fast as the pipe takes them
//   wrapper:MODE    a wrapper script's way: forks a child that behaves as MODE and
//                   exits with its exit code, holding stdout meanwhile
//   real:GRAPH      runs the real ffmpeg with the input replaced by the lavfi GRAPH
// Any other argument list ends with exit code 9. Every process of a pass logs
// its process id, its process group and its pass ("audio", "video", or
// "audio-child", "video-child" for a wrapper's child).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/bink.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "tests/ffmpeg_stand_in/stand_in_output.h"

namespace {

using namespace pel;

const std::vector<std::string> kHead = {"-nostdin", "-v", "error", "-threads", "2", "-i"};

bool write_all(const std::vector<std::uint8_t>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

void linger() { std::this_thread::sleep_for(std::chrono::seconds(30)); }

bool read_header(const std::string& path, MovieInfo& info) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const auto size = static_cast<std::uint64_t>(in.tellg());
    std::vector<std::uint8_t> head(kBinkProbeBytes);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::string error;
    return probe_bink_header({head.data(), head.size()}, size, path, info, error);
}

int run_real(std::vector<std::string> args, const std::string& graph) {
    args[5] = "-f";
    args[6] = "lavfi";
    args.insert(args.begin() + 7, {"-i", graph});
    platform::PipedChild child;
    if (!platform::start_piped_child(stand_in::kRealFfmpeg, args, child)) return 8;
    std::vector<std::uint8_t> chunk(65536);
    for (;;) {
        const std::int64_t n = platform::read_child_output(child.output, chunk.data(), chunk.size());
        if (n <= 0) break;
        chunk.resize(static_cast<std::size_t>(n));
        write_all(chunk);
        chunk.resize(65536);
    }
    platform::close_child_output(child.output);
    return platform::wait_child(child.process);
}

// N of a mode "name:N", 0 when there is none.
std::uint32_t count_of(const std::string& mode) {
    const std::size_t colon = mode.find(':');
    return colon == std::string::npos ? 0u : static_cast<std::uint32_t>(std::stoul(mode.substr(colon + 1)));
}

int audio_pass(const MovieInfo& info, const std::string& mode) {
    if (mode == "six") return write_all({1, 2, 3, 4, 5, 6}) ? 0 : 1;
    std::uint64_t frames = std::uint64_t{info.frames} * info.fps_denominator * 48000 / info.fps_numerator;
    if (mode == "huge") frames += 3 * 48000;
    if (mode.rfind("stall:", 0) == 0) frames = count_of(mode);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(frames * 4);
    for (std::uint64_t k = 0; k < 2 * frames; ++k) {
        const auto v = static_cast<std::uint16_t>(stand_in::audio_sample(k));
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return write_all(bytes) ? 0 : 1;
}

int video_pass(const MovieInfo& info, const std::string& mode) {
    std::uint32_t width = info.width, frames = info.frames;
    if (mode == "odd") width -= 1;
    if (mode == "short") frames -= 1;
    if (mode == "trailing") frames += 2;
    if (mode.rfind("stall:", 0) == 0) frames = count_of(mode);
    std::vector<std::uint8_t> picture(std::size_t{width} * info.height * 4);
    for (std::uint32_t f = 0; f < frames; ++f) {
        if (f == 0 || mode != "fast") {
            std::size_t i = 0;
            for (std::uint32_t y = 0; y < info.height; ++y)
                for (std::uint32_t x = 0; x < width; ++x)
                    for (std::uint32_t c = 0; c < 4; ++c) picture[i++] = stand_in::pixel(f, x, y, c);
        }
        if (!write_all(picture)) return 1;
    }
    return 0;
}

void log_process(const std::string& pass) {
    if (const auto log = platform::environment_variable(stand_in::kPidLog)) {
        std::ofstream out(*log, std::ios::app);
        out << platform::process_id() << ' ' << platform::process_group_id() << ' ' << pass << '\n';
    }
}

int run_pass(const std::vector<std::string>& args, const MovieInfo& info, bool is_audio, const std::string& mode,
             const std::string& pass) {
    log_process(pass);
    if (mode.rfind("wrapper:", 0) == 0) {
        const std::string inner = mode.substr(8);
        const platform::ChildProcess child = platform::start_child([&] {
            const int code = run_pass(args, info, is_audio, inner, pass + "-child");
            std::fflush(stdout);
            return code;
        });
        return child.pid < 0 ? 8 : platform::wait_child(child);
    }
    if (mode.rfind("real:", 0) == 0) return run_real(args, mode.substr(5));
    if (mode == "fail") return 1;
    if (mode == "silent") {
        linger();
        return 0;
    }
    const int code = is_audio ? audio_pass(info, mode) : video_pass(info, mode);
    std::fflush(stdout);
    if (mode == "hang") std::fclose(stdout);
    if (mode == "hang" || mode.rfind("stall:", 0) == 0) linger();
    return mode == "exit3" ? 3 : code;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 8 || !std::equal(kHead.begin(), kHead.end(), args.begin())) return 9;
    const std::string& input = args[6];
    const std::vector<std::string> pass(args.begin() + 7, args.end());

    MovieInfo info;
    if (!read_header(input, info)) return 10;
    const std::vector<std::string> audio = {"-map", "0:a:0", "-vn", "-ac", "2", "-ar", "48000", "-f", "s16le",
                                            "pipe:1"};
    const std::vector<std::string> video = {"-map", "0:v:0", "-an", "-fps_mode", "passthrough", "-pix_fmt", "rgba",
                                            "-s", std::to_string(info.width) + "x" + std::to_string(info.height),
                                            "-f", "rawvideo", "pipe:1"};
    const bool is_audio = pass == audio;
    if (!is_audio && pass != video) return 9;

    const char* variable = is_audio ? stand_in::kAudioMode : stand_in::kVideoMode;
    return run_pass(args, info, is_audio, platform::environment_variable(variable).value_or("ok"),
                    is_audio ? "audio" : "video");
}
