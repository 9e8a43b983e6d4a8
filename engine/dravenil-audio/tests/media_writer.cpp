#include "media_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>

namespace dravenil::audio::testing {

namespace {

std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct FormatDeleter {
  void operator()(AVFormatContext* ctx) const {
    if (ctx->pb) avio_closep(&ctx->pb);
    avformat_free_context(ctx);
  }
};
struct CodecDeleter {
  void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Writes one sample, converted from float, into frame position (sample, channel).
void store(AVFrame* frame, AVSampleFormat fmt, int channels, int i, int c, float v) {
  const bool planar = av_sample_fmt_is_planar(fmt);
  const int index = planar ? i : i * channels + c;
  std::uint8_t* base = frame->extended_data[planar ? c : 0];
  const double clamped = std::clamp(static_cast<double>(v), -1.0, 1.0);
  switch (av_get_packed_sample_fmt(fmt)) {
    case AV_SAMPLE_FMT_U8:
      base[index] = static_cast<std::uint8_t>(std::lround(clamped * 127.0) + 128);
      break;
    case AV_SAMPLE_FMT_S16:
      reinterpret_cast<std::int16_t*>(base)[index] = static_cast<std::int16_t>(std::lround(clamped * 32767.0));
      break;
    case AV_SAMPLE_FMT_S32:
      reinterpret_cast<std::int32_t*>(base)[index] = static_cast<std::int32_t>(std::llround(clamped * 2147483647.0));
      break;
    case AV_SAMPLE_FMT_FLT:
      reinterpret_cast<float*>(base)[index] = v;
      break;
    case AV_SAMPLE_FMT_DBL:
      reinterpret_cast<double*>(base)[index] = v;
      break;
    default:
      throw std::runtime_error("unsupported sample format");
  }
}

std::string drain(AVCodecContext* enc, AVFormatContext* out, AVStream* stream, AVPacket* pkt) {
  for (;;) {
    const int r = avcodec_receive_packet(enc, pkt);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
    if (r < 0) return "receive_packet: " + av_text(r);
    av_packet_rescale_ts(pkt, enc->time_base, stream->time_base);
    pkt->stream_index = stream->index;
    const int w = av_interleaved_write_frame(out, pkt);
    if (w < 0) return "write_frame: " + av_text(w);
  }
}

// A few frames of a tiny video stream, so that the audio track is not the first.
std::string write_video(AVFormatContext* out, AVStream* vs, AVCodecContext* venc, AVPacket* pkt) {
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  frame->format = venc->pix_fmt;
  frame->width = venc->width;
  frame->height = venc->height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return "video frame buffer";
  for (int n = 0; n < 5; ++n) {
    av_frame_make_writable(frame.get());
    for (int plane = 0; plane < 3; ++plane) {
      const int h = plane == 0 ? venc->height : venc->height / 2;
      for (int y = 0; y < h; ++y) {
        std::fill_n(frame->data[plane] + y * frame->linesize[plane], plane == 0 ? venc->width : venc->width / 2,
                    static_cast<std::uint8_t>(16 * n + 40 * plane));
      }
    }
    frame->pts = n;
    if (avcodec_send_frame(venc, frame.get()) < 0) return "video send_frame";
    if (auto e = drain(venc, out, vs, pkt); !e.empty()) return e;
  }
  avcodec_send_frame(venc, nullptr);
  return drain(venc, out, vs, pkt);
}

}  // namespace

std::vector<PacketSpan> audio_packets(const std::filesystem::path& path) {
  std::vector<PacketSpan> spans;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return spans;
  int audio = -1;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      audio = static_cast<int>(i);
      break;
    }
  }
  std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
  while (av_read_frame(ctx, pkt.get()) >= 0) {
    if (pkt->stream_index == audio) spans.push_back({pkt->pos, pkt->size});
    av_packet_unref(pkt.get());
  }
  avformat_close_input(&ctx);
  return spans;
}

std::vector<float> ffmpeg_decode(const std::filesystem::path& path) {
  std::vector<float> out;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return out;
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(
      ctx, [](AVFormatContext* c) { avformat_close_input(&c); });
  if (avformat_find_stream_info(ctx, nullptr) < 0) return out;
  const int audio = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio < 0) return out;
  const AVCodecParameters* par = ctx->streams[audio]->codecpar;
  std::unique_ptr<AVCodecContext, CodecDeleter> dec(avcodec_alloc_context3(avcodec_find_decoder(par->codec_id)));
  if (!dec || avcodec_parameters_to_context(dec.get(), par) < 0) return out;
  dec->pkt_timebase = ctx->streams[audio]->time_base;
  if (avcodec_open2(dec.get(), dec->codec, nullptr) < 0) return out;
  std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());

  bool taken = true;
  auto receive = [&] {
    while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
      const int channels = frame->ch_layout.nb_channels;
      const auto fmt = static_cast<AVSampleFormat>(frame->format);
      taken = taken && av_get_packed_sample_fmt(fmt) == AV_SAMPLE_FMT_FLT;
      if (!taken) return;
      const bool planar = av_sample_fmt_is_planar(fmt);
      for (int i = 0; i < frame->nb_samples; ++i) {
        for (int c = 0; c < channels; ++c) {
          const auto* plane = reinterpret_cast<const float*>(frame->extended_data[planar ? c : 0]);
          out.push_back(plane[planar ? i : i * channels + c]);
        }
      }
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(ctx, pkt.get()) >= 0) {
    if (pkt->stream_index == audio && avcodec_send_packet(dec.get(), pkt.get()) >= 0) receive();
    av_packet_unref(pkt.get());
  }
  avcodec_send_packet(dec.get(), nullptr);
  receive();
  if (!taken) out.clear();
  return out;
}

namespace {

using ByteVec = std::vector<std::uint8_t>;

ByteVec box(const char* type, std::initializer_list<ByteVec> parts) {
  ByteVec body;
  for (const ByteVec& p : parts) body.insert(body.end(), p.begin(), p.end());
  ByteVec out;
  const std::uint32_t size = static_cast<std::uint32_t>(8 + body.size());
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

ByteVec text(const std::string& s) { return ByteVec(s.begin(), s.end()); }

std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

bool append_itunes_tag(const std::filesystem::path& path, const std::string& name, const std::string& value) {
  ByteVec bytes = read_bytes(path);
  std::size_t at = 0;
  std::size_t moov = bytes.size();
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = be32(&bytes[at]);
    if (size < 8) return false;
    if (std::memcmp(&bytes[at + 4], "moov", 4) == 0) moov = at;
    at += size;
  }
  if (moov == bytes.size() || at != bytes.size() || moov + be32(&bytes[moov]) != bytes.size()) {
    return false;
  }
  const ByteVec zero4(4, 0);
  const ByteVec custom = box("----", {box("mean", {zero4, text("com.apple.iTunes")}), box("name", {zero4, text(name)}),
                                      box("data", {ByteVec{0, 0, 0, 1}, zero4, text(value)})});
  const ByteVec hdlr = box("hdlr", {ByteVec(8, 0), text("mdirappl"), ByteVec(9, 0)});
  const ByteVec udta = box("udta", {box("meta", {zero4, hdlr, box("ilst", {custom})})});
  const std::uint32_t size = be32(&bytes[moov]) + static_cast<std::uint32_t>(udta.size());
  for (int i = 0; i < 4; ++i)
    bytes[moov + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * (3 - i)));
  bytes.insert(bytes.end(), udta.begin(), udta.end());
  write_bytes(path, bytes);
  return true;
}

bool has_encoder(const std::string& name) { return avcodec_find_encoder_by_name(name.c_str()) != nullptr; }

std::string write_media(const std::filesystem::path& path, const MediaSpec& spec, std::span<const float> interleaved) {
  const AVCodec* codec = avcodec_find_encoder_by_name(spec.encoder.c_str());
  if (!codec) return "no encoder " + spec.encoder;
  AVFormatContext* raw_out = nullptr;
  int r = avformat_alloc_output_context2(&raw_out, nullptr, spec.muxer.c_str(), path.c_str());
  if (r < 0) return "muxer: " + av_text(r);
  std::unique_ptr<AVFormatContext, FormatDeleter> out(raw_out);

  std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());

  AVStream* vs = nullptr;
  std::unique_ptr<AVCodecContext, CodecDeleter> venc;
  if (spec.with_video) {
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!vcodec) return "no video encoder";
    vs = avformat_new_stream(out.get(), nullptr);
    venc.reset(avcodec_alloc_context3(vcodec));
    venc->width = 32;
    venc->height = 32;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->time_base = AVRational{1, 5};
    if (out->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = avcodec_open2(venc.get(), vcodec, nullptr)) < 0) return "video open: " + av_text(r);
    avcodec_parameters_from_context(vs->codecpar, venc.get());
    vs->time_base = venc->time_base;
  }

  AVStream* stream = nullptr;
  std::unique_ptr<AVCodecContext, CodecDeleter> enc;
  if (spec.channels > 0) {
    stream = avformat_new_stream(out.get(), nullptr);
    enc.reset(avcodec_alloc_context3(codec));
    enc->sample_rate = spec.rate;
    av_channel_layout_default(&enc->ch_layout, spec.channels);
    enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // Prefer a 32-bit integer format where the codec offers one with 16 bits
    // first (flac), so the fixtures carry the signal at full resolution.
    if (codec->sample_fmts && codec->id == AV_CODEC_ID_FLAC) enc->sample_fmt = AV_SAMPLE_FMT_S32;
    if (codec->id == AV_CODEC_ID_FLAC) enc->bits_per_raw_sample = 24;
    enc->time_base = AVRational{1, spec.rate};
    if (codec->id == AV_CODEC_ID_AAC || codec->id == AV_CODEC_ID_MP3) enc->bit_rate = 128000;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = avcodec_open2(enc.get(), codec, nullptr)) < 0) return "open encoder: " + av_text(r);
    if ((r = avcodec_parameters_from_context(stream->codecpar, enc.get())) < 0) {
      return "parameters: " + av_text(r);
    }
    stream->time_base = enc->time_base;
  }
  if (!(out->oformat->flags & AVFMT_NOFILE)) {
    if ((r = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
      return "open output: " + av_text(r);
    }
  }
  AVDictionary* options = nullptr;
  for (const auto& [key, value] : spec.muxer_options) {
    av_dict_set(&options, key.c_str(), value.c_str(), 0);
  }
  r = avformat_write_header(out.get(), &options);
  av_dict_free(&options);
  if (r < 0) return "write_header: " + av_text(r);

  if (vs) {
    if (auto e = write_video(out.get(), vs, venc.get(), pkt.get()); !e.empty()) return e;
  }

  if (!enc) {
    if ((r = av_write_trailer(out.get())) < 0) return "trailer: " + av_text(r);
    return {};
  }
  const int frame_size =
      (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || enc->frame_size <= 0 ? 1024 : enc->frame_size;
  const std::size_t total = interleaved.size() / static_cast<std::size_t>(spec.channels);
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  std::int64_t pts = 0;
  for (std::size_t at = 0; at < total;) {
    const int n = static_cast<int>(std::min<std::size_t>(frame_size, total - at));
    av_frame_unref(frame.get());
    frame->nb_samples = n;
    frame->format = enc->sample_fmt;
    frame->sample_rate = spec.rate;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    if ((r = av_frame_get_buffer(frame.get(), 0)) < 0) return "frame buffer: " + av_text(r);
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < spec.channels; ++c) {
        store(frame.get(), enc->sample_fmt, spec.channels, i, c,
              interleaved[(at + static_cast<std::size_t>(i)) * spec.channels + static_cast<std::size_t>(c)]);
      }
    }
    frame->pts = pts;
    pts += n;
    at += static_cast<std::size_t>(n);
    if ((r = avcodec_send_frame(enc.get(), frame.get())) < 0) return "send_frame: " + av_text(r);
    if (auto e = drain(enc.get(), out.get(), stream, pkt.get()); !e.empty()) return e;
  }
  avcodec_send_frame(enc.get(), nullptr);
  if (auto e = drain(enc.get(), out.get(), stream, pkt.get()); !e.empty()) return e;
  if ((r = av_write_trailer(out.get())) < 0) return "trailer: " + av_text(r);
  return {};
}

std::vector<float> sine(double hz, int rate, std::size_t frames, int channels, double amplitude) {
  std::vector<float> out(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    const float v =
        static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    for (int c = 0; c < channels; ++c) out[i * static_cast<std::size_t>(channels) + c] = v;
  }
  return out;
}

std::vector<float> sine_per_channel(std::span<const double> hz, int rate, std::size_t frames, double amplitude) {
  const std::size_t channels = hz.size();
  std::vector<float> out(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    for (std::size_t c = 0; c < channels; ++c) {
      out[i * channels + c] =
          static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz[c] * static_cast<double>(i) / rate));
    }
  }
  return out;
}

std::vector<float> noise(std::size_t samples, std::uint32_t seed, double amplitude) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(static_cast<float>(-amplitude), static_cast<float>(amplitude));
  std::vector<float> out(samples);
  for (float& v : out) v = dist(gen);
  return out;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dravenil-audio-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable again first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ec);
    }
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace dravenil::audio::testing
