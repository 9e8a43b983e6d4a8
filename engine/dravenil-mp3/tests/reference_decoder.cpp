#include "reference_decoder.h"

#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace dravenil::mp3::testing {

namespace {

struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

std::string av_message(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::expected<std::unique_ptr<AVCodecContext, CodecFree>, std::string> open_decoder(const AVCodecParameters* params) {
  // Notes about timestamps of trimmed samples are expected; errors still show.
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
  if (codec == nullptr) return std::unexpected("no MP3 decoder");
  std::unique_ptr<AVCodecContext, CodecFree> context(avcodec_alloc_context3(codec));
  if (params != nullptr) avcodec_parameters_to_context(context.get(), params);
  context->err_recognition = AV_EF_BUFFER | AV_EF_EXPLODE | AV_EF_BITSTREAM;
  if (const int rc = avcodec_open2(context.get(), codec, nullptr); rc < 0) return std::unexpected(av_message(rc));
  return context;
}

std::expected<void, std::string> drain(AVCodecContext* context, AVFrame* frame, Decoded& out) {
  for (;;) {
    const int rc = avcodec_receive_frame(context, frame);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
    if (rc < 0) return std::unexpected("receive: " + av_message(rc));
    if (frame->format != AV_SAMPLE_FMT_FLTP) return std::unexpected("unexpected sample format");
    const unsigned channels = static_cast<unsigned>(frame->ch_layout.nb_channels);
    out.channels = channels;
    out.sample_rate = static_cast<unsigned>(frame->sample_rate);
    out.samples.resize(channels);
    for (unsigned ch = 0; ch < channels; ++ch) {
      const auto* data = reinterpret_cast<const float*>(frame->extended_data[ch]);
      out.samples[ch].insert(out.samples[ch].end(), data, data + frame->nb_samples);
    }
  }
}

std::expected<void, std::string> send(AVCodecContext* context, AVPacket* packet, AVFrame* frame, Decoded& out) {
  if (const int rc = avcodec_send_packet(context, packet); rc < 0) return std::unexpected("send: " + av_message(rc));
  return drain(context, frame, out);
}

}  // namespace

std::expected<Decoded, std::string> decode_frames(const std::vector<std::vector<std::uint8_t>>& frames) {
  auto context = open_decoder(nullptr);
  if (!context) return std::unexpected(context.error());
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  Decoded out;
  for (const auto& bytes : frames) {
    if (av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0) return std::unexpected("packet");
    std::memcpy(packet->data, bytes.data(), bytes.size());
    auto sent = send(context->get(), packet.get(), frame.get(), out);
    av_packet_unref(packet.get());
    if (!sent) return std::unexpected(sent.error());
  }
  auto flushed = send(context->get(), nullptr, frame.get(), out);
  if (!flushed) return std::unexpected(flushed.error());
  return out;
}

namespace {

struct MemoryInput {
  const std::vector<std::uint8_t>* bytes;
  std::size_t position = 0;
};

int read_memory(void* opaque, std::uint8_t* buffer, int size) {
  auto* input = static_cast<MemoryInput*>(opaque);
  const std::size_t left = input->bytes->size() - input->position;
  if (left == 0) return AVERROR_EOF;
  const std::size_t take = std::min<std::size_t>(left, static_cast<std::size_t>(size));
  std::memcpy(buffer, input->bytes->data() + input->position, take);
  input->position += take;
  return static_cast<int>(take);
}

std::int64_t seek_memory(void* opaque, std::int64_t offset, int whence) {
  auto* input = static_cast<MemoryInput*>(opaque);
  const auto size = static_cast<std::int64_t>(input->bytes->size());
  if (whence == AVSEEK_SIZE) return size;
  std::int64_t target = offset;
  if ((whence & 3) == SEEK_CUR) target += static_cast<std::int64_t>(input->position);
  if ((whence & 3) == SEEK_END) target += size;
  if (target < 0 || target > size) return -1;
  input->position = static_cast<std::size_t>(target);
  return target;
}

}  // namespace

std::expected<DemuxedStream, std::string> decode_stream(const std::vector<std::uint8_t>& bytes) {
  MemoryInput input{&bytes};
  constexpr int buffer_size = 4096;
  auto* buffer = static_cast<unsigned char*>(av_malloc(buffer_size));
  AVIOContext* io = avio_alloc_context(buffer, buffer_size, 0, &input, read_memory, nullptr, seek_memory);
  AVFormatContext* format = avformat_alloc_context();
  format->pb = io;
  const auto cleanup = [&] {
    avformat_close_input(&format);
    av_freep(&io->buffer);
    avio_context_free(&io);
  };
  const AVInputFormat* mp3 = av_find_input_format("mp3");
  if (const int rc = avformat_open_input(&format, nullptr, mp3, nullptr); rc < 0) {
    av_freep(&io->buffer);
    avio_context_free(&io);
    return std::unexpected("open: " + av_message(rc));
  }
  if (format->nb_streams != 1) {
    cleanup();
    return std::unexpected("expected one stream");
  }
  auto context = open_decoder(format->streams[0]->codecpar);
  if (!context) {
    cleanup();
    return std::unexpected(context.error());
  }
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  DemuxedStream out;
  for (;;) {
    const int rc = av_read_frame(format, packet.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) {
      cleanup();
      return std::unexpected("read: " + av_message(rc));
    }
    ++out.packets;
    auto sent = send(context->get(), packet.get(), frame.get(), out.decoded);
    av_packet_unref(packet.get());
    if (!sent) {
      cleanup();
      return std::unexpected(sent.error());
    }
  }
  auto flushed = send(context->get(), nullptr, frame.get(), out.decoded);
  cleanup();
  if (!flushed) return std::unexpected(flushed.error());
  return out;
}

}  // namespace dravenil::mp3::testing
