#include "movie/movie.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/child_process.h"
#include "platform/file_replace.h"

namespace pel {

namespace {

constexpr std::uint32_t kCopyChunk = 1u << 20;

std::vector<std::string> pass_arguments(const std::string& input, std::initializer_list<const char*> pass) {
    std::vector<std::string> args = {"-nostdin", "-v", "error", "-threads", "2", "-i", input};
    args.insert(args.end(), pass.begin(), pass.end());
    args.emplace_back("pipe:1");
    return args;
}

// Copies the disc file into the new, empty cache file.
bool copy_movie(const IsoImage& iso, const std::string& path, int cache) {
    const IsoEntry* entry = iso.find(path);
    if (entry == nullptr || entry->size == 0) return false;
    for (std::uint32_t offset = 0; offset < entry->size;) {
        const std::uint32_t count = std::min(kCopyChunk, entry->size - offset);
        const std::vector<std::uint8_t> bytes = iso.read_range(*entry, offset, count);
        if (bytes.size() != count ||
            !platform::write_all(cache, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
            return false;
        offset += count;
    }
    return true;
}

}  // namespace

double movie_seconds(const MovieInfo& info) {
    if (info.fps_numerator == 0) return 0.0;
    return static_cast<double>(info.frames) * info.fps_denominator / info.fps_numerator;
}

std::vector<std::string> movie_audio_arguments(const std::string& input) {
    return pass_arguments(input, {"-map", "0:a:0", "-vn", "-ac", "2", "-ar", "48000", "-f", "s16le"});
}

std::vector<std::string> movie_video_arguments(const std::string& input, const MovieInfo& info) {
    // The pictures are asked for at the header's size, so every frame has the size the reader expects.
    const std::string size = std::to_string(info.width) + "x" + std::to_string(info.height);
    return pass_arguments(input, {"-map", "0:v:0", "-an", "-fps_mode", "passthrough", "-pix_fmt", "rgba", "-s",
                                  size.c_str(), "-f", "rawvideo"});
}

// One pass's output. A read fails when ffmpeg keeps us waiting too long: for
// its first output, or between two outputs.
struct PassOutput {
    int pipe = -1;
    MovieTimeOuts limits;
    bool any = false;  // something has come

    // The count read, 0 at the end, -1 on an error or a time-out.
    std::int64_t read(void* buffer, std::size_t size, std::uint32_t most_ms = UINT32_MAX) {
        const std::uint32_t wait = std::min(any ? limits.stall_ms : limits.first_output_ms, most_ms);
        const std::int64_t n = platform::read_child_output_within(pipe, buffer, size, wait);
        if (n > 0) any = true;
        return n < 0 ? -1 : n;
    }
    bool read_exactly(std::uint8_t* buffer, std::size_t size) {
        for (std::size_t done = 0; done < size;) {
            const std::int64_t n = read(buffer + done, size - done);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Takes and drops whatever comes until the output ends, so that ffmpeg can
    // finish writing and end by itself; false when it is still open at the deadline.
    bool drain_until(std::chrono::steady_clock::time_point deadline) {
        std::uint8_t sink[kMoviePipeChunk];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            const std::int64_t n = read(sink, sizeof sink, static_cast<std::uint32_t>(left.count()));
            if (n == 0) return true;
            if (n < 0) return false;
        }
    }
};

struct Movie::Impl {
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    bool cancel = false;
    platform::ChildProcess process;  // pid -1 when no ffmpeg runs
    std::int32_t frame_index = -1;
    std::deque<MovieFrame> queue;
    std::shared_ptr<qvx::AudioSample> soundtrack;
    bool decoded = false;  // the worker has ended
    int cache = -1;  // the movie's copy, which has no name: ffmpeg opens it by its descriptor
    std::string ffmpeg_path;
    std::string error;
    MovieInfo info;
    MovieTimeOuts time_outs;
    int start_error = 0;  // the worker's: why ffmpeg could not be started

    void decode();
    bool run_ffmpeg(const std::vector<std::string>& arguments, const std::function<bool(PassOutput&)>& reader);
    bool read_audio_pipe(PassOutput& output, qvx::AudioSample& track);
    bool read_video_pipe(PassOutput& output);
    bool cancelled() {
        std::lock_guard lock(mutex);
        return cancel;
    }
};

void Movie::Impl::decode() {
    auto track = std::make_shared<qvx::AudioSample>();
    track->rate = kMovieAudioRate;
    track->channels = 2;
    bool ok = true;
    if (info.audio_tracks > 0)
        ok = run_ffmpeg(movie_audio_arguments(platform::child_shared_file_path()),
                        [&](PassOutput& output) { return read_audio_pipe(output, *track); });
    if (ok) {
        {
            std::lock_guard lock(mutex);
            soundtrack = std::move(track);
        }
        ok = run_ffmpeg(movie_video_arguments(platform::child_shared_file_path(), info),
                        [&](PassOutput& output) { return read_video_pipe(output); });
    }
    std::lock_guard lock(mutex);
    if (!ok && !cancel) {
        error = kMovieDecodeFailed;
        // A pass that could not be started says why before the final period.
        if (start_error != 0) error.insert(error.size() - 1, ": " + platform::system_reason(start_error));
    }
    decoded = true;
}

bool Movie::Impl::run_ffmpeg(const std::vector<std::string>& arguments,
                             const std::function<bool(PassOutput&)>& reader) {
    if (cancelled()) return false;  // closed while the last pass ended: no new one
    platform::PipedChild child;
    if (!platform::start_piped_child(ffmpeg_path, arguments, child, cache)) {
        start_error = child.start_error;
        return false;
    }
    {
        std::lock_guard lock(mutex);
        process = child.process;
        if (cancel) platform::end_child_group(child.process);
    }
    PassOutput output{child.output, time_outs};
    bool read = reader(output);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(time_outs.exit_ms);
    if (read) read = output.drain_until(deadline);
    platform::close_child_output(child.output);
    if (!read) platform::end_child_group(child.process);

    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const auto left_ms = static_cast<std::uint32_t>(std::max<std::int64_t>(left.count(), 0));
    const bool ended = platform::wait_child_ended(child.process, left_ms);
    bool gone = ended;
    if (!gone) {
        platform::end_child_group(child.process);
        gone = platform::wait_child_ended(child.process, time_outs.kill_ms);
    }
    if (!gone) {
        // A guard that takes no request (stopped, or stuck before it waits for
        // one) is killed itself; the program dies with it.
        platform::kill_child(child.process);
        gone = platform::wait_child_ended(child.process, time_outs.kill_ms);
    }
    // What it started and left running goes with it, while its unreaped id
    // still names its group alone.
    platform::end_child_group(child.process);
    {
        // Forgotten before it is reaped, so that close never signals a reused process id.
        std::lock_guard lock(mutex);
        process = platform::ChildProcess{};
    }
    // Reaped only once it has ended: one that even a kill does not end (held in
    // the system) is left behind rather than waited for without end.
    const int exit_code = gone ? platform::wait_child(child.process) : -1;
    return read && ended && exit_code == 0;
}

bool Movie::Impl::read_audio_pipe(PassOutput& output, qvx::AudioSample& track) {
    const double bound = (movie_seconds(info) + 2.0) * 192000.0;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(kMoviePipeChunk);
    for (;;) {
        const std::int64_t n = output.read(chunk.data(), chunk.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (static_cast<double>(bytes.size()) + static_cast<double>(n) > bound) return false;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
        if (cancelled()) return false;
    }
    if (bytes.empty() || bytes.size() % 4 != 0) return false;
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    track.samples = std::move(samples);
    return true;
}

bool Movie::Impl::read_video_pipe(PassOutput& output) {
    const std::size_t frame_bytes = std::size_t{info.width} * info.height * 4;
    for (std::uint32_t i = 0; i < info.frames; ++i) {
        MovieFrame frame;
        frame.index = i;
        frame.picture.width = info.width;
        frame.picture.height = info.height;
        frame.picture.rgba.resize(frame_bytes);
        if (!output.read_exactly(frame.picture.rgba.data(), frame_bytes)) return false;
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return cancel || queue.size() < kMovieQueueFrames; });
        if (cancel) return false;
        queue.push_back(std::move(frame));
    }
    // Output past the header's frames is not the movie's.
    return true;
}

Movie::Movie() : impl_(std::make_unique<Impl>()) {}

Movie::~Movie() { close(); }

bool Movie::open(const IsoImage& iso, const std::string& path, std::string& error) {
    close();
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    m.time_outs = time_outs_;
    if (!probe_bink_movie(iso, path, m.info, error)) return false;
    m.ffmpeg_path = platform::find_program_on_path("ffmpeg");
    if (m.ffmpeg_path.empty()) {
        error = kMovieNoFfmpeg;
        return false;
    }
    m.cache = platform::create_unnamed_temp_file("plv");
    if (m.cache < 0) {
        error = kMovieNoCache;
        return false;
    }
    if (!copy_movie(iso, m.info.path, m.cache)) {
        error = kMovieCacheFailed;
        close();
        return false;
    }
    m.worker = std::thread([&m] { m.decode(); });
    error.clear();
    return true;
}

void Movie::close() {
    Impl& m = *impl_;
    {
        std::lock_guard lock(m.mutex);
        m.cancel = true;
        // The whole group: a wrapper's own child may hold the pipe the worker reads.
        if (m.process.pid > 0) platform::end_child_group(m.process);
    }
    m.wake.notify_all();
    if (m.worker.joinable()) m.worker.join();
    {
        std::lock_guard lock(m.mutex);
        m.queue.clear();
        m.soundtrack.reset();
    }
    platform::close_file(m.cache);
}

bool Movie::advance_to(double seconds, GimImage& picture) {
    Impl& m = *impl_;
    bool taken = false;
    {
        std::lock_guard lock(m.mutex);
        if (!std::isfinite(seconds) || m.info.fps_denominator == 0 || m.queue.empty()) return false;
        double target = static_cast<double>(m.info.fps_numerator) * seconds / m.info.fps_denominator;
        target = std::clamp(target, 0.0, static_cast<double>(m.info.frames));
        const auto due = static_cast<std::uint32_t>(target);
        while (!m.queue.empty() && m.queue.front().index <= due) {
            m.frame_index = static_cast<std::int32_t>(m.queue.front().index);
            picture = std::move(m.queue.front().picture);
            m.queue.pop_front();
            taken = true;
        }
    }
    if (taken) m.wake.notify_all();
    return taken;
}

std::int32_t Movie::frame_index() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->frame_index;
}

std::string Movie::error() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->error;
}

MovieInfo Movie::info() const { return impl_->info; }

std::shared_ptr<qvx::AudioSample> Movie::audio() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->soundtrack;
}

bool Movie::decoded() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->decoded;
}

bool Movie::drained() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->decoded && impl_->queue.empty();
}

}  // namespace pel
