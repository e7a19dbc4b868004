#include "platform/mp4_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace pel::platform {
namespace {

constexpr int kAudioRate = 48000;
constexpr std::int64_t kAudioBitrate = 24000 * 8;
// A fragment reaches the disk at least this often (microseconds of recording
// time): as the encoder looks no pictures ahead, a file cut off keeps all but about
// its last second; at a few frames a second, all but its last twenty or thirty pictures
// (the queue's and the encoder's threads' pictures, and the fragment being cut).
constexpr const char* kFragmentMicroseconds = "500000";

// The device and inode of a file; nullopt when it cannot be read.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;  // a regular file, whose header can be read back
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identity_of(const struct stat& st) { return FileIdentity{st.st_dev, st.st_ino, S_ISREG(st.st_mode)}; }
// What has the name itself: a link there is not the file it leads to.
std::optional<FileIdentity> identity_of_name(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return identity_of(st);
}
std::optional<FileIdentity> identity_of_open(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return identity_of(st);
}

// Makes the file that a recording writes, new at path. Whatever has the name already
// (a file, a link, a pipe, a device) is another's and never opened (kMp4NameTaken).
// The descriptor, or the media library's error code.
int open_recording_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    return errno == EEXIST ? kMp4NameTaken : AVERROR(errno);
}

// The muxer's output: every byte goes through the one descriptor of the file.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using OutputBytes = const std::uint8_t*;
#else
using OutputBytes = std::uint8_t*;
#endif
int write_to_file(void* opaque, OutputBytes bytes, int size) {
    const int fd = *static_cast<const int*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR(EIO);
        done += static_cast<int>(n);
    }
    return done;
}
std::int64_t seek_in_file(void* opaque, std::int64_t offset, int whence) {
    const int fd = *static_cast<const int*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return AVERROR(errno);
        return S_ISREG(st.st_mode) ? st.st_size : AVERROR(ENOSYS);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

constexpr int kOutputBufferBytes = 32 << 10;

std::uint32_t read_u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
void write_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (24 - 8 * i));
}
void write_u64(std::uint8_t* p, std::uint64_t v) {
    write_u32(p, std::uint32_t(v >> 32));
    write_u32(p + 4, std::uint32_t(v));
}

// A box inside [begin, end): its type, where its contents start and where it ends.
struct Box {
    std::uint32_t type = 0;
    std::size_t body = 0, end = 0;
};
constexpr std::uint32_t box_type(const char (&t)[5]) {
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
           std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
}
std::vector<Box> child_boxes(const std::vector<std::uint8_t>& d, std::size_t begin, std::size_t end) {
    std::vector<Box> boxes;
    while (end - begin >= 8) {
        const std::uint32_t size = read_u32(&d[begin]);
        if (size < 8 || size > end - begin) break;
        boxes.push_back(Box{read_u32(&d[begin + 4]), begin + 8, begin + size});
        begin += size;
    }
    return boxes;
}

// Writes a full box's duration field (version 0: 32 bits at `at32`, version 1:
// 64 bits at `at64`, counted from the box's contents); false when it does not fit.
bool set_duration(std::vector<std::uint8_t>& d, const Box& box, std::size_t at32, std::size_t at64,
                  std::uint64_t duration) {
    if (box.end - box.body < at64 + 8 && box.end - box.body < at32 + 4) return false;
    if (d[box.body] == 1) {
        if (box.end - box.body < at64 + 8) return false;
        write_u64(&d[box.body + at64], duration);
        return true;
    }
    if (duration > 0xFFFFFFFFu || box.end - box.body < at32 + 4) return false;
    write_u32(&d[box.body + at32], std::uint32_t(duration));
    return true;
}
std::uint32_t timescale_of(const std::vector<std::uint8_t>& d, const Box& box) {
    // mvhd and mdhd: version, flags, two times, then the time scale.
    if (box.end == box.body) return 0;
    const std::size_t at = d[box.body] == 1 ? 20 : 12;
    return box.end - box.body >= at + 4 ? read_u32(&d[box.body + at]) : 0;
}

}  // namespace

int write_header_durations(int fd, const std::vector<double>& track_seconds) {
    constexpr std::size_t kHeaderBytes = 1 << 16;  // the file type and the movie header come first
    struct stat st {};
    if (::fstat(fd, &st) != 0) return AVERROR(errno);
    std::vector<std::uint8_t> d(std::min(kHeaderBytes, static_cast<std::size_t>(std::max<off_t>(st.st_size, 0))));
    for (std::size_t got = 0; got < d.size();) {
        const ssize_t n = ::pread(fd, d.data() + got, d.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        if (n == 0) return kMp4ShortRead;
        got += static_cast<std::size_t>(n);
    }
    for (const Box& moov : child_boxes(d, 0, d.size())) {
        if (moov.type != box_type("moov")) continue;
        std::uint32_t movie_scale = 0;
        double longest = 0;
        std::size_t track = 0;
        const std::vector<Box> parts = child_boxes(d, moov.body, moov.end);
        for (const Box& trak : parts) {
            if (trak.type != box_type("trak") || track >= track_seconds.size()) continue;
            const double seconds = track_seconds[track++];
            longest = std::max(longest, seconds);
            for (const Box& b : child_boxes(d, trak.body, trak.end)) {
                if (b.type != box_type("mdia")) continue;
                for (const Box& h : child_boxes(d, b.body, b.end)) {
                    if (h.type != box_type("mdhd")) continue;
                    const std::uint32_t scale = timescale_of(d, h);
                    set_duration(d, h, 16, 24, std::uint64_t(std::llround(seconds * scale)));
                }
            }
        }
        for (const Box& b : parts)
            if (b.type == box_type("mvhd")) movie_scale = timescale_of(d, b);
        if (movie_scale == 0) return kMp4NoHeader;
        track = 0;
        for (const Box& b : parts) {
            if (b.type == box_type("mvhd")) set_duration(d, b, 16, 24, std::uint64_t(std::llround(longest * movie_scale)));
            if (b.type != box_type("trak") || track >= track_seconds.size()) continue;
            const double seconds = track_seconds[track++];
            for (const Box& t : child_boxes(d, b.body, b.end))
                if (t.type == box_type("tkhd")) set_duration(d, t, 20, 28, std::uint64_t(std::llround(seconds * movie_scale)));
        }
        for (std::size_t put = 0; put < moov.end;) {
            const ssize_t n = ::pwrite(fd, d.data() + put, moov.end - put, static_cast<off_t>(put));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return AVERROR(errno);
            if (n == 0) return AVERROR(EIO);
            put += static_cast<std::size_t>(n);
        }
        return 0;
    }
    return kMp4NoHeader;
}

namespace {

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFree {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

}  // namespace

struct Mp4Writer::Impl {
    Mp4Format format;
    AVFormatContext* muxer = nullptr;
    bool header_written = false;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> video;
    std::unique_ptr<AVCodecContext, CodecFree> audio;
    std::unique_ptr<AVFrame, FrameFree> picture;
    std::unique_ptr<AVFrame, FrameFree> sound;
    std::unique_ptr<AVPacket, PacketFree> packet;
    std::unique_ptr<SwrContext, SwrFree> to_float;
    std::unique_ptr<AVAudioFifo, FifoFree> fifo;
    std::map<std::int64_t, std::int64_t> periods;  // frame periods of each picture in the encoder, by index
    std::int64_t audio_samples = 0;                 // samples given to the AAC encoder
    std::int64_t audio_frames_in = 0;               // stereo frames taken in, silence included
    std::int64_t video_end = 0;                     // the frame index after the last picture
    std::int64_t next_key = 0;                      // the first index of the next second of recording time
    std::filesystem::path path;
    int fd = -1;                                    // the file, from its making to the end
    std::optional<FileIdentity> identity;           // of the file opened
    bool created = false;                           // this writer made the file: it was not there before
    std::int64_t good_end = 0;                      // bytes of the file known to be on disk
    std::int64_t header_end = 0;                    // bytes before the first fragment
    std::function<void()> file_made;                // tests: runs once the file is made

    ~Impl() { close(); }

    // The path still names the file written, itself rather than a link to it.
    bool name_is_ours() const { return identity && identity_of_name(path) == identity; }

    // Gives the muxer the file's descriptor as its output.
    int open_output() {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kOutputBufferBytes));
        if (!buffer) return AVERROR(ENOMEM);
        muxer->pb = avio_alloc_context(buffer, kOutputBufferBytes, 1, &fd, nullptr, write_to_file, seek_in_file);
        if (!muxer->pb) {
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
        return 0;
    }

    // Writes out what the muxer holds and lets go of its output (the file stays open);
    // the output's first error, or 0.
    int close_output() {
        if (!muxer || !muxer->pb) return 0;
        avio_flush(muxer->pb);
        const int error = muxer->pb->error;
        av_freep(&muxer->pb->buffer);
        avio_context_free(&muxer->pb);
        return error;
    }

    // Closes the file; 0, or the media library's code of the system's error.
    int close_file() {
        if (fd < 0) return 0;
        const int r = ::close(fd);
        fd = -1;
        return r == 0 || errno == EINTR ? 0 : AVERROR(errno);
    }

    // Closes the file and removes it when this writer made it and the path still names it.
    void remove_file() {
        close_output();
        if (created && name_is_ours()) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        close_file();
        identity.reset();
        created = false;
    }

    void close() {
        video.reset();
        audio.reset();
        if (muxer) {
            close_output();
            avformat_free_context(muxer);
            muxer = nullptr;
        }
        close_file();
        video_stream = audio_stream = nullptr;
        header_written = false;
        periods.clear();
        audio_samples = 0;
        audio_frames_in = 0;
        video_end = 0;
        next_key = 0;
        identity.reset();
        created = false;
        good_end = 0;
        header_end = 0;
    }

    // After the header and after each packet, whatever the muxer wrote (the file's
    // header, a finished fragment) goes to the file at once, so that a process
    // killed keeps it; when that succeeded, everything so far is on disk.
    void flush_written() {
        if (!muxer || !muxer->pb) return;
        avio_flush(muxer->pb);
        if (muxer->pb->error == 0) good_end = avio_tell(muxer->pb);
    }

    int open_video() {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec) return AVERROR_ENCODER_NOT_FOUND;
        video.reset(avcodec_alloc_context3(codec));
        if (!video) return AVERROR(ENOMEM);
        AVCodecContext* c = video.get();
        c->width = static_cast<int>(format.width);
        c->height = static_cast<int>(format.height);
        c->time_base = AVRational{1, static_cast<int>(format.fps)};
        c->framerate = AVRational{static_cast<int>(format.fps), 1};
        c->sample_aspect_ratio = AVRational{1, 1};
        c->pix_fmt = AV_PIX_FMT_NV12;
        c->bit_rate = format.bitrate;
        c->gop_size = static_cast<int>(format.fps);  // at most a second between key frames
        c->max_b_frames = 0;  // decode order is display order: each sample lasts until the next
        c->field_order = AV_FIELD_PROGRESSIVE;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_range = AVCOL_RANGE_MPEG;
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(c->priv_data, "profile", "high", 0);
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        if (format.threads > 0) c->thread_count = static_cast<int>(std::min<std::uint32_t>(format.threads, 64));
        av_opt_set(c->priv_data, "forced-idr", "1", 0);
        // No lookahead: each picture's packet comes out as it is encoded rather than
        // frames later, which in a slow stretch of the game would be seconds that a
        // file cut off loses.
        av_opt_set_int(c->priv_data, "rc-lookahead", 0, 0);
        av_opt_set_int(c->priv_data, "mbtree", 0, 0);
        int r = avcodec_open2(c, codec, nullptr);
        if (r < 0) return r;
        video_stream = avformat_new_stream(muxer, nullptr);
        if (!video_stream) return AVERROR(ENOMEM);
        video_stream->time_base = c->time_base;
        video_stream->avg_frame_rate = c->framerate;
        video_stream->sample_aspect_ratio = c->sample_aspect_ratio;
        r = avcodec_parameters_from_context(video_stream->codecpar, c);
        if (r < 0) return r;

        picture.reset(av_frame_alloc());
        if (!picture) return AVERROR(ENOMEM);
        picture->format = c->pix_fmt;
        picture->width = c->width;
        picture->height = c->height;
        return av_frame_get_buffer(picture.get(), 0);
    }

    int open_audio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) return AVERROR_ENCODER_NOT_FOUND;
        audio.reset(avcodec_alloc_context3(codec));
        if (!audio) return AVERROR(ENOMEM);
        AVCodecContext* c = audio.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = kAudioRate;
        c->bit_rate = kAudioBitrate;
        av_channel_layout_default(&c->ch_layout, 2);
        c->time_base = AVRational{1, kAudioRate};
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int r = avcodec_open2(c, codec, nullptr);
        if (r < 0) return r;
        audio_stream = avformat_new_stream(muxer, nullptr);
        if (!audio_stream) return AVERROR(ENOMEM);
        audio_stream->time_base = c->time_base;
        r = avcodec_parameters_from_context(audio_stream->codecpar, c);
        if (r < 0) return r;

        SwrContext* swr = nullptr;
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        r = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLTP, kAudioRate, &stereo, AV_SAMPLE_FMT_S16, kAudioRate,
                                0, nullptr);
        to_float.reset(swr);
        if (r < 0) return r;
        r = swr_init(swr);
        if (r < 0) return r;
        fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, c->frame_size > 0 ? c->frame_size : 1024));
        if (!fifo) return AVERROR(ENOMEM);
        sound.reset(av_frame_alloc());
        if (!sound) return AVERROR(ENOMEM);
        return 0;
    }

    // Moves every finished packet of `codec` into the file.
    int drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            int r = avcodec_receive_packet(codec, packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
            if (r < 0) return r;
            if (codec == video.get()) {
                auto it = periods.find(packet->pts);
                if (it != periods.end()) {
                    packet->duration = it->second;
                    periods.erase(it);
                }
            }
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(muxer, packet.get());
            if (r < 0) return r;
            flush_written();
        }
    }

    // Encodes whole AAC frames from the FIFO; with `all`, also the short last one.
    int encode_audio(bool all) {
        AVCodecContext* c = audio.get();
        const int size = c->frame_size > 0 ? c->frame_size : 1024;
        while (av_audio_fifo_size(fifo.get()) >= size || (all && av_audio_fifo_size(fifo.get()) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo.get()));
            av_frame_unref(sound.get());
            sound->nb_samples = (c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ||
                                        (n < size && (c->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
                                    ? n
                                    : size;
            sound->format = c->sample_fmt;
            sound->sample_rate = c->sample_rate;
            int r = av_channel_layout_copy(&sound->ch_layout, &c->ch_layout);
            if (r < 0) return r;
            r = av_frame_get_buffer(sound.get(), 0);
            if (r < 0) return r;
            if (sound->nb_samples > n) {
                av_samples_set_silence(sound->extended_data, 0, sound->nb_samples, 2, c->sample_fmt);
            }
            if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(sound->extended_data), n) != n) {
                return AVERROR_BUG;
            }
            sound->pts = audio_samples;
            audio_samples += sound->nb_samples;
            r = avcodec_send_frame(c, sound.get());
            if (r < 0) return r;
            r = drain(c, audio_stream);
            if (r < 0) return r;
        }
        return 0;
    }
};

Mp4Writer::Mp4Writer() : impl_(std::make_unique<Impl>()) {}
Mp4Writer::~Mp4Writer() = default;

int Mp4Writer::open(const std::filesystem::path& path, const Mp4Format& format) {
    Impl& m = *impl_;
    m.close();
    const int r = open_new(path, format);
    // A failed start leaves no file.
    if (r < 0) m.remove_file();
    return r;
}

int Mp4Writer::open_new(const std::filesystem::path& path, const Mp4Format& format) {
    Impl& m = *impl_;
    m.format = format;
    if (format.width == 0 || format.height == 0 || format.fps == 0) return AVERROR(EINVAL);
    av_log_set_level(AV_LOG_ERROR);
    int r = avformat_alloc_output_context2(&m.muxer, nullptr, "mp4", path.c_str());
    if (r < 0) return r;
    m.packet.reset(av_packet_alloc());
    if (!m.packet) return AVERROR(ENOMEM);
    r = m.open_video();
    if (r < 0) return r;
    if (format.audio) {
        r = m.open_audio();
        if (r < 0) return r;
    }
    // The file is opened once and written through that descriptor to its end: its name,
    // which another may take meanwhile, is never opened again.
    m.path = path;
    r = open_recording_file(path);
    if (r < 0) return r;
    m.fd = r;
    m.created = true;
    m.identity = identity_of_open(m.fd);
    if (m.file_made) m.file_made();
    r = m.open_output();
    if (r < 0) return r;
    AVDictionary* options = nullptr;
    // Fragments by recording time. The header waits for the first fragment, so that it holds
    // the audio track's edit list over the encoder's priming samples.
    r = av_dict_set(&options, "movflags", "delay_moov+default_base_moof", 0);
    if (r >= 0) r = av_dict_set(&options, "frag_duration", kFragmentMicroseconds, 0);
    if (r >= 0) r = avformat_write_header(m.muxer, &options);
    av_dict_free(&options);
    if (r < 0) return r;
    m.header_written = true;
    m.flush_written();
    m.header_end = m.good_end;
    return 0;
}

int Mp4Writer::picture(Mp4Picture& planes) {
    Impl& m = *impl_;
    if (!m.header_written) return AVERROR(EINVAL);
    AVFrame* f = m.picture.get();
    const int r = av_frame_make_writable(f);
    if (r < 0) return r;
    planes.luma = f->data[0];
    planes.luma_pitch = f->linesize[0];
    planes.chroma = f->data[1];
    planes.chroma_pitch = f->linesize[1];
    return 0;
}

int Mp4Writer::write_picture(std::int64_t index, std::int64_t periods) {
    Impl& m = *impl_;
    if (!m.header_written) return AVERROR(EINVAL);
    AVFrame* f = m.picture.get();
    f->pts = index;
    // A key frame opens every second of recording time.
    if (index >= m.next_key) {
        f->pict_type = AV_PICTURE_TYPE_I;
        m.next_key = (index / m.format.fps + 1) * m.format.fps;
    } else {
        f->pict_type = AV_PICTURE_TYPE_NONE;
    }
    m.periods[index] = std::max<std::int64_t>(periods, 1);
    m.video_end = std::max(m.video_end, index + m.periods[index]);
    const int r = avcodec_send_frame(m.video.get(), f);
    if (r < 0) return r;
    return m.drain(m.video.get(), m.video_stream);
}

int Mp4Writer::write_video(const std::uint8_t* nv12, std::size_t row_pitch, std::int64_t index,
                           std::int64_t periods) {
    Impl& m = *impl_;
    if (row_pitch > INT32_MAX) return AVERROR(EINVAL);
    Mp4Picture planes;
    const int r = picture(planes);
    if (r < 0) return r;
    AVFrame* f = m.picture.get();
    const int h = static_cast<int>(m.format.height);
    const int pitch = static_cast<int>(row_pitch);
    const std::uint8_t* from[4] = {nv12, nv12 + row_pitch * static_cast<std::size_t>(h), nullptr, nullptr};
    const int pitches[4] = {pitch, pitch, 0, 0};
    av_image_copy(f->data, f->linesize, from, pitches, AV_PIX_FMT_NV12, static_cast<int>(m.format.width), h);
    return write_picture(index, periods);
}

int Mp4Writer::write_audio(const std::int16_t* samples, std::size_t frames) {
    Impl& m = *impl_;
    if (!m.header_written || !m.audio) return AVERROR(EINVAL);
    if (frames == 0) return 0;
    if (frames > static_cast<std::size_t>(INT32_MAX / 4)) return AVERROR(EINVAL);
    const int n = static_cast<int>(frames);
    // Same rate, so the conversion gives back as many frames as it takes.
    AVFrame* f = m.sound.get();
    av_frame_unref(f);
    f->format = AV_SAMPLE_FMT_FLTP;
    f->nb_samples = n;
    int r = av_channel_layout_copy(&f->ch_layout, &m.audio->ch_layout);
    if (r < 0) return r;
    r = av_frame_get_buffer(f, 0);
    if (r < 0) return r;
    const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(samples)};
    const int got = swr_convert(m.to_float.get(), f->extended_data, n, in, n);
    if (got < 0) return got;
    if (av_audio_fifo_write(m.fifo.get(), reinterpret_cast<void**>(f->extended_data), got) != got) {
        return AVERROR(ENOMEM);
    }
    m.audio_frames_in += got;
    return m.encode_audio(false);
}

int Mp4Writer::write_silence(std::int64_t frames) {
    static const std::int16_t kQuiet[2 * 1024] = {};
    while (frames > 0) {
        const std::int64_t n = std::min<std::int64_t>(frames, 1024);
        const int r = write_audio(kQuiet, static_cast<std::size_t>(n));
        if (r < 0) return r;
        frames -= n;
    }
    return 0;
}

int Mp4Writer::finish() {
    Impl& m = *impl_;
    int first = 0;
    auto keep = [&first](int r) {
        if (r < 0 && first == 0) first = r;
    };
    if (m.header_written) {
        keep(avcodec_send_frame(m.video.get(), nullptr));
        keep(m.drain(m.video.get(), m.video_stream));
        if (m.audio) {
            keep(m.encode_audio(true));
            keep(avcodec_send_frame(m.audio.get(), nullptr));
            keep(m.drain(m.audio.get(), m.audio_stream));
        }
        keep(av_write_trailer(m.muxer));
        keep(m.close_output());
        const bool regular = m.identity && m.identity->regular;
        // A fragment cut off by a failed write goes, so that the file ends with the last whole one;
        // a file that never got a whole fragment goes altogether.
        if (first < 0 && m.created && m.good_end <= m.header_end) {
            m.remove_file();
        } else if (first < 0 && regular) {
            [[maybe_unused]] const int cut = ::ftruncate(m.fd, static_cast<off_t>(m.good_end));
        }
        if (first == 0 && regular) {
            std::vector<double> seconds{double(m.video_end) / m.format.fps};
            if (m.audio) seconds.push_back(double(m.audio_frames_in) / kAudioRate);
            keep(write_header_durations(m.fd, seconds));
        }
        if (first == 0 && !m.name_is_ours()) first = kMp4FileLost;
        keep(m.close_file());
    } else {
        first = AVERROR(EINVAL);
    }
    m.close();
    return first;
}

void Mp4Writer::close() { impl_->close(); }

void Mp4Writer::on_file_made(std::function<void()> hook) { impl_->file_made = std::move(hook); }

std::string media_error_words(int code) {
    if (code == kMp4FileLost) return "the file was deleted or replaced while it was written";
    if (code == kMp4ShortRead) return "Unexpected end of file";
    if (code == kMp4NoHeader) return "the file has no movie header with a time scale";
    char words[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, words, sizeof words) < 0) return {};
    return words;
}

}  // namespace pel::platform
