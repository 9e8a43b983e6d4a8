#include "dravenil-audio/packet_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "aiff_header.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-core/try.h"
#include "ffmpeg_setup.h"
#include "gapless_trim.h"
#include "media_input.h"
#include "sample_convert.h"
#include "wav64_header.h"

namespace dravenil::audio {

using core::EngineError;
namespace fs = std::filesystem;

namespace {

// The containers taken; anything else FFmpeg knows (playlists, image
// sequences, network formats...) is refused at the probe.
constexpr const char* container_whitelist = "wav,aiff,mov,aac,mp3,flac";

// The codecs decoded.
bool codec_taken(AVCodecID id) {
  static constexpr std::array taken{
      AV_CODEC_ID_PCM_U8,    AV_CODEC_ID_PCM_S8,    AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_U16LE,
      AV_CODEC_ID_PCM_U16BE, AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE, AV_CODEC_ID_PCM_U24LE, AV_CODEC_ID_PCM_U24BE,
      AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_S32BE, AV_CODEC_ID_PCM_U32LE, AV_CODEC_ID_PCM_U32BE, AV_CODEC_ID_PCM_F32LE,
      AV_CODEC_ID_PCM_F32BE, AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_F64BE, AV_CODEC_ID_PCM_ALAW,  AV_CODEC_ID_PCM_MULAW,
      AV_CODEC_ID_AAC,       AV_CODEC_ID_FLAC,      AV_CODEC_ID_MP3,
  };
  return std::find(taken.begin(), taken.end(), id) != taken.end();
}

// No packet holds more than this much audio; a larger declared duration is a
// damaged packet, and its silence is cut to this length.
constexpr std::int64_t max_silence_seconds = 60;

std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Decoder failures that end the decoding: running out of memory, misuse and
// internal faults. Every other failure (damaged data, an unsupported feature,
// decoder-specific codes) costs one packet, which is replaced by silence.
bool fatal_decoder_failure(int code) {
  return code == AVERROR(ENOMEM) || code == AVERROR(EINVAL) || code == AVERROR_BUG || code == AVERROR_BUG2 ||
         code == AVERROR_EXIT || code == AVERROR_INPUT_CHANGED || code == AVERROR_OUTPUT_CHANGED;
}

int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// MediaUnreadable with the path and FFmpeg's own text for the failure.
EngineError unreadable(const fs::path& path, int code) {
  return EngineError::MediaUnreadable{path.string(), av_text(code)};
}

}  // namespace

struct PacketDecoder::State {
  fs::path path;
  std::optional<std::uint64_t> declared_channels;
  std::optional<std::uint64_t> declared_frames;
  std::uint32_t sample_rate = 0;
  std::optional<std::uint64_t> trim_limit;
  std::uint64_t trim_skip = 0;
  // True while FFmpeg's own gapless data (skip and discard marks) applies;
  // false when this decoder's trim replaced it.
  bool container_trim = true;
  std::int64_t container_skip = 0;

  std::vector<float> samples;
  detail::MediaInput input;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;

  std::uint64_t channels = 1;
  std::uint64_t max_channels = 0;
  std::uint64_t decoded_packets = 0;
  std::uint64_t delivered_frames = 0;
  AVRational time_base{0, 1};
  int stream_index = -1;

  bool draining = false;                 // the decoder was told the input ended
  bool decoder_pending = false;          // the decoder may hold output to receive
  std::uint64_t last_packet_frames = 0;  // duration of the packet sent last
  bool last_packet_decoded = false;      // it gave at least one frame
  int pcm_frame_bytes = 0;               // bytes per frame of a PCM track, else 0

  explicit State(detail::MediaInput in) : input(std::move(in)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  // The steps of opening, in order. The container format FFmpeg is told to
  // read, or null to let it probe; refuses a damaged RF64/BW64 header.
  core::Result<const AVInputFormat*> forced_format();
  core::Result<void> open_container(const AVInputFormat* forced);
  // The first decodable audio track; every other track is discarded.
  core::Result<AVStream*> pick_stream();
  core::Result<void> open_codec(const AVStream& track);
  // The track's length as the container declares it, in frames; nothing when
  // FFmpeg only estimated it from the bit rate (raw ADTS, MP3 without a frame
  // count in its header).
  std::optional<std::uint64_t> container_frames(const AVStream& track) const;
  // This decoder's own trim (AIFF frame count, iTunes gapless tag), when one applies.
  void choose_trim(const AVStream& track, const std::optional<aiff::AiffLayout>& aiff,
                   std::optional<std::uint64_t> container_frames);
  void declare_shape(const AVStream& track, std::optional<std::uint64_t> container_frames);

  // A failure of the demuxer: IoError when the file system failed under it.
  EngineError read_failure(int code) const {
    if (input.failure()) return dir::io_failure(path, input.failure());
    return unreadable(path, code);
  }

  core::Result<std::optional<Block>> end_of_stream() const {
    if (decoded_packets > 0) return std::optional<Block>();
    return std::unexpected(EngineError::MediaUnreadable{path.string(), "no audio packet could be decoded"});
  }

  std::uint64_t frames_of_duration(std::int64_t duration) const {
    if (duration <= 0) return 0;
    const std::int64_t frames = av_rescale_q_rnd(duration, time_base, AVRational{1, static_cast<int>(sample_rate)},
                                                 static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    const std::int64_t cap = max_silence_seconds * sample_rate;
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(frames, 0, cap));
  }

  // Silence in place of the packet sent last, unless it already gave frames.
  void fill_silence() {
    samples.assign(last_packet_decoded ? 0 : last_packet_frames * channels, 0.0f);
    last_packet_decoded = true;
  }

  // Takes the received frame into `samples`, applying FFmpeg's gapless marks
  // when they apply. Gives false for a sample format that cannot be converted.
  bool take_frame() {
    const std::uint64_t c = static_cast<std::uint64_t>(std::max(1, frame->ch_layout.nb_channels));
    if (!detail::to_interleaved(*frame, c, samples)) return false;
    ++decoded_packets;
    channels = c;
    max_channels = std::max(max_channels, c);
    if (container_trim) apply_container_marks();
    return true;
  }

  // FFmpeg's encoder delay and padding, as its decoders would apply them:
  // the skip count carries across frames; frames marked for discard count
  // against it and are dropped. In manual-skip mode FFmpeg hands its pending
  // skip to the next frame and forgets it, so every later frame carries a
  // skip of 0: only a count above 0 starts a new skip. (An MP3 frame at 24 kHz
  // and below holds 576 samples, fewer than its 1105 frames of delay.)
  void apply_container_marks() {
    std::int64_t n = static_cast<std::int64_t>(samples.size() / channels);
    std::uint32_t padding = 0;
    if (const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_SKIP_SAMPLES);
        side && side->size >= 10) {
      if (const std::uint32_t skip = AV_RL32(side->data); skip > 0) container_skip = skip;
      padding = AV_RL32(side->data + 4);
    }
    if (frame->flags & AV_FRAME_FLAG_DISCARD) {
      container_skip = std::max<std::int64_t>(0, container_skip - n);
      samples.clear();
      return;
    }
    const std::int64_t skip = std::min(container_skip, n);
    container_skip -= skip;
    n -= skip;
    samples.erase(samples.begin(), samples.begin() + skip * static_cast<std::int64_t>(channels));
    if (padding > 0 && padding <= n) {
      n -= padding;
      samples.resize(static_cast<std::size_t>(n) * channels);
    }
  }

  // This decoder's trim on `samples`; gives the block to hand out, if any.
  std::optional<Block> trimmed() {
    const std::uint64_t f = samples.size() / channels;
    const std::uint64_t skip_now = std::min(trim_skip, f);
    trim_skip -= skip_now;
    std::uint64_t keep;
    if (trim_limit) {
      keep = std::min(*trim_limit, f - skip_now);
      *trim_limit -= keep;
      samples.resize((skip_now + keep) * channels);
    } else {
      keep = f - skip_now;
      samples.resize(f * channels);
    }
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(skip_now * channels));
    if (keep == 0) return std::nullopt;
    delivered_frames += keep;
    return Block{std::span<const float>(samples), channels};
  }
};

PacketDecoder::PacketDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
PacketDecoder::PacketDecoder(PacketDecoder&&) noexcept = default;
PacketDecoder& PacketDecoder::operator=(PacketDecoder&&) noexcept = default;
PacketDecoder::~PacketDecoder() = default;

core::Result<PacketDecoder> PacketDecoder::open(const fs::path& path, const ArrivingFile* arriving) {
  detail::prepare_ffmpeg();
  const std::optional<aiff::AiffLayout> aiff = DRAVENIL_TRY(aiff::read_header(path, arriving));
  auto state = std::make_unique<State>(DRAVENIL_TRY(detail::MediaInput::open(path, arriving)));
  state->path = path;

  const AVInputFormat* forced = DRAVENIL_TRY(state->forced_format());
  DRAVENIL_TRY(state->open_container(forced));
  const AVStream& track = *DRAVENIL_TRY(state->pick_stream());
  DRAVENIL_TRY(state->open_codec(track));
  const std::optional<std::uint64_t> container_frames = state->container_frames(track);
  state->choose_trim(track, aiff, container_frames);
  state->declare_shape(track, container_frames);
  return PacketDecoder(std::move(state));
}

core::Result<const AVInputFormat*> PacketDecoder::State::forced_format() {
  auto wav64 = wav64::read_header(input.fd(), input.length(), input.arriving());
  if (!wav64) return std::unexpected(dir::io_failure(path, wav64.error()));
  if (const auto* refusal = std::get_if<wav64::Refusal>(&*wav64)) {
    return std::unexpected(
        EngineError::MediaUnreadable{path.string(), std::string(wav64::refusal_message(refusal->code))});
  }
  // RF64/BW64: FFmpeg's WAV reader reads them once the header passed the check.
  // Their layout is the first positions of the standard order, up to its 26.
  if (const auto* header = std::get_if<wav64::Wav64Header>(&*wav64)) {
    declared_channels = std::min<std::uint64_t>(header->channels, 26);
    return av_find_input_format("wav");
  }
  return nullptr;
}

core::Result<void> PacketDecoder::State::open_container(const AVInputFormat* forced) {
  AVIOContext* stream = input.stream();
  format = avformat_alloc_context();
  packet = av_packet_alloc();
  frame = av_frame_alloc();
  if (!stream || !format || !packet || !frame) return std::unexpected(unreadable(path, AVERROR(ENOMEM)));
  format->pb = stream;
  format->io_open = refuse_nested_open;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", container_whitelist, 0);
  // The file name is passed only as the probe's extension hint; the bytes come
  // from the stream.
  const std::string where = path.string();
  const int r = avformat_open_input(&format, where.c_str(), forced, &options);
  av_dict_free(&options);
  if (r < 0) {
    // avformat_open_input frees the context on failure.
    format = nullptr;
    return std::unexpected(read_failure(r));
  }
  // Fills in what some containers (ADTS, MPEG audio) declare only inside the
  // stream; packets read here are kept for next_block.
  if (const int found = avformat_find_stream_info(format, nullptr); found < 0 && input.failure()) {
    return std::unexpected(read_failure(found));
  }
  return {};
}

core::Result<AVStream*> PacketDecoder::State::pick_stream() {
  AVStream* track = nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* s = format->streams[i];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && s->codecpar->codec_id != AV_CODEC_ID_NONE) {
      track = s;
      break;
    }
  }
  if (!track) return std::unexpected(EngineError::MediaUnreadable{path.string(), "no decodable audio track"});
  if (track->codecpar->sample_rate <= 0) {
    return std::unexpected(EngineError::MediaUnreadable{path.string(), "unknown sample rate"});
  }
  stream_index = track->index;
  sample_rate = static_cast<std::uint32_t>(track->codecpar->sample_rate);
  time_base = track->time_base;
  // Only the chosen track's packets are of interest.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (format->streams[i] != track) format->streams[i]->discard = AVDISCARD_ALL;
  }
  return track;
}

core::Result<void> PacketDecoder::State::open_codec(const AVStream& track) {
  const AVCodec* decoder =
      codec_taken(track.codecpar->codec_id) ? avcodec_find_decoder(track.codecpar->codec_id) : nullptr;
  if (!decoder) return std::unexpected(unreadable(path, AVERROR_DECODER_NOT_FOUND));
  codec = avcodec_alloc_context3(decoder);
  if (!codec) return std::unexpected(unreadable(path, AVERROR(ENOMEM)));
  if (const int r = avcodec_parameters_to_context(codec, track.codecpar); r < 0) {
    return std::unexpected(unreadable(path, r));
  }
  codec->pkt_timebase = track.time_base;
  // Gapless marks come out with the frames, so that this decoder decides which
  // trim applies (see apply_container_marks and trimmed).
  codec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
  if (const int r = avcodec_open2(codec, decoder, nullptr); r < 0) return std::unexpected(unreadable(path, r));
  return {};
}

std::optional<std::uint64_t> PacketDecoder::State::container_frames(const AVStream& track) const {
  if (track.duration == AV_NOPTS_VALUE || track.duration <= 0) return std::nullopt;
  if (format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return std::nullopt;
  return static_cast<std::uint64_t>(
      av_rescale_q(track.duration, track.time_base, AVRational{1, static_cast<int>(sample_rate)}));
}

void PacketDecoder::State::choose_trim(const AVStream& track, const std::optional<aiff::AiffLayout>& aiff,
                                       std::optional<std::uint64_t> container_frames) {
  if (aiff) {
    trim_limit = aiff->frames;
    return;
  }
  if (track.codecpar->codec_id != AV_CODEC_ID_AAC || track.codecpar->initial_padding != 0) return;
  const AVDictionaryEntry* tag = av_dict_get(format->metadata, "iTunSMPB", nullptr, 0);
  if (!tag) tag = av_dict_get(track.metadata, "iTunSMPB", nullptr, 0);
  if (!tag) return;
  const Trim trim = trim_from_itunsmpb(tag->value, container_frames);
  if (trim.limit) {
    trim_limit = trim.limit;
    trim_skip = trim.skip;
    container_trim = false;
  }
}

void PacketDecoder::State::declare_shape(const AVStream& track, std::optional<std::uint64_t> container_frames) {
  // A file that names no positions (plain WAV, AIFF) declares no layout,
  // although FFmpeg knows its channel count.
  const AVChannelLayout& layout = track.codecpar->ch_layout;
  if (!declared_channels && layout.order != AV_CHANNEL_ORDER_UNSPEC && layout.nb_channels > 0) {
    declared_channels = static_cast<std::uint64_t>(layout.nb_channels);
  }
  // Fixed-size samples (PCM): packets are cut to whole frames.
  if (const int bits = av_get_bits_per_sample(track.codecpar->codec_id); bits > 0) {
    pcm_frame_bytes = bits / 8 * std::max(1, track.codecpar->ch_layout.nb_channels);
  }
  declared_frames = trim_limit ? trim_limit : container_frames;
  channels = declared_channels && *declared_channels > 1 ? *declared_channels : 1;
}

core::Result<std::optional<Block>> PacketDecoder::next_block() {
  State& s = *state_;
  for (;;) {
    if (s.trim_limit && *s.trim_limit == 0) return s.end_of_stream();

    if (s.decoder_pending) {
      const int r = avcodec_receive_frame(s.codec, s.frame);
      if (r == AVERROR(EAGAIN)) {
        s.decoder_pending = false;
        continue;
      }
      if (r == AVERROR_EOF) return s.end_of_stream();
      if (r == 0) {
        s.last_packet_decoded = true;
        const bool taken = s.take_frame();
        av_frame_unref(s.frame);
        if (!taken) {
          return std::unexpected(unreadable(s.path, AVERROR_PATCHWELCOME));
        }
      } else if (!fatal_decoder_failure(r)) {
        s.fill_silence();
      } else {
        return std::unexpected(unreadable(s.path, r));
      }
      if (auto block = s.trimmed()) return block;
      continue;
    }

    if (s.draining) return s.end_of_stream();

    int r = av_read_frame(s.format, s.packet);
    // The end of the file ends the stream, also when the demuxer met it in
    // the middle of a packet of a cut-short file.
    if (r == AVERROR_EOF || (r < 0 && s.input.reached_end() && !s.input.failure())) {
      avcodec_send_packet(s.codec, nullptr);
      s.draining = true;
      s.decoder_pending = true;
      continue;
    }
    if (r < 0) return std::unexpected(s.read_failure(r));
    if (s.packet->stream_index != s.stream_index) {
      av_packet_unref(s.packet);
      continue;
    }
    // A trailing partial frame of PCM data is not a frame: cut it off rather
    // than let the decoder fail on it.
    if (s.pcm_frame_bytes > 0) {
      s.packet->size -= s.packet->size % s.pcm_frame_bytes;
      if (s.packet->size == 0) {
        av_packet_unref(s.packet);
        continue;
      }
    }
    s.last_packet_frames = s.frames_of_duration(s.packet->duration);
    s.last_packet_decoded = false;
    r = avcodec_send_packet(s.codec, s.packet);
    av_packet_unref(s.packet);
    s.decoder_pending = true;
    if (r == 0 || r == AVERROR(EAGAIN)) continue;
    if (fatal_decoder_failure(r)) return std::unexpected(unreadable(s.path, r));
    s.fill_silence();
    if (auto block = s.trimmed()) return block;
  }
}

MediaShape PacketDecoder::shape() const {
  return MediaShape{state_->declared_channels, state_->declared_frames, state_->sample_rate};
}
std::uint32_t PacketDecoder::sample_rate() const { return state_->sample_rate; }
std::optional<std::uint64_t> PacketDecoder::declared_frames() const { return state_->declared_frames; }
std::uint64_t PacketDecoder::channels() const { return state_->channels; }
std::uint64_t PacketDecoder::max_channels() const { return state_->max_channels; }
std::uint64_t PacketDecoder::delivered_frames() const { return state_->delivered_frames; }
std::uint64_t PacketDecoder::decoded_packets() const { return state_->decoded_packets; }
const fs::path& PacketDecoder::path() const { return state_->path; }

core::Result<MediaShape> probe(const fs::path& path) { return DRAVENIL_TRY(PacketDecoder::open(path)).shape(); }

}  // namespace dravenil::audio
