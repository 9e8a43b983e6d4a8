#include "dravenil-audio/packet_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "container_bytes.h"
#include "dravenil-core/log.h"
#include "largest_allocation.h"
#include "media_writer.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;
using core::EngineError;

struct Decoded {
  std::vector<float> samples;  // interleaved
  std::size_t channels = 0;
  std::uint64_t max_channels = 0;
  std::uint32_t rate = 0;
  std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

core::Result<Decoded> decode_all(const std::filesystem::path& path) {
  auto decoder = PacketDecoder::open(path);
  if (!decoder) return std::unexpected(decoder.error());
  Decoded out;
  out.rate = decoder->sample_rate();
  for (;;) {
    auto block = decoder->next_block();
    if (!block) return std::unexpected(block.error());
    if (!*block) break;
    out.channels = (*block)->channels;
    out.samples.insert(out.samples.end(), (*block)->samples.begin(), (*block)->samples.end());
  }
  out.max_channels = decoder->max_channels();
  EXPECT_EQ(decoder->delivered_frames(), out.frames());
  return out;
}

core::Result<std::vector<float>> decode_mono(const std::filesystem::path& path) {
  auto decoder = MonoDecoder::open(path);
  if (!decoder) return std::unexpected(decoder.error());
  std::vector<float> out;
  for (;;) {
    auto block = decoder->next_block();
    if (!block) return std::unexpected(block.error());
    if (!*block) return out;
    out.insert(out.end(), (*block)->begin(), (*block)->end());
  }
}

std::string reason_of(const EngineError& e) {
  if (const auto* m = e.get_if<EngineError::MediaUnreadable>()) return m->reason;
  return e.message();
}

double rms(std::span<const float> s) {
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// The first `n` frames of channel `c` of an interleaved signal.
std::vector<float> channel(const std::vector<float>& interleaved, std::size_t channels, std::size_t c) {
  std::vector<float> out;
  for (std::size_t i = c; i < interleaved.size(); i += channels) out.push_back(interleaved[i]);
  return out;
}

class DecoderTest : public ::testing::Test {
 protected:
  TempDir dir;

  std::filesystem::path write(const std::string& name, const MediaSpec& spec, std::span<const float> interleaved) {
    const auto path = dir / name;
    const std::string failure = write_media(path, spec, interleaved);
    EXPECT_EQ(failure, "") << name;
    return path;
  }
};

TEST_F(DecoderTest, DecodesEveryContainerAndCodec) {
  constexpr int rate = 44100;
  constexpr std::size_t frames = 20000;
  const auto signal = sine(440.0, rate, frames, 2, 0.5);
  struct Case {
    const char* file;
    MediaSpec spec;
    bool lossless;
    std::size_t max_extra;  // frames of encoder padding FFmpeg leaves at the end
    // What the file declares before decoding: a channel layout (plain WAV
    // and AIFF name no positions) and a frame count (raw ADTS and an MP3
    // without a frame count in its first frame have none).
    bool declares_layout;
    bool declares_frames;
  };
  const Case cases[] = {
      {"tone.wav", {"wav", "pcm_s16le", rate, 2}, true, 0, false, true},
      {"tone24.wav", {"wav", "pcm_s24le", rate, 2}, true, 0, true, true},
      {"float.wav", {"wav", "pcm_f32le", rate, 2}, true, 0, true, true},
      {"tone.flac", {"flac", "flac", rate, 2}, true, 0, true, true},
      {"tone.aiff", {"aiff", "pcm_s16be", rate, 2}, true, 0, false, true},
      {"tone.mp3", {"mp3", "libmp3lame", rate, 2}, false, 0, true, true},
      {"bare.mp3", {"mp3", "libmp3lame", rate, 2, false, {{"write_xing", "0"}}}, false, 3 * 1152, true, false},
      {"tone.m4a", {"ipod", "aac", rate, 2}, false, 1024, true, true},
      {"tone.mp4", {"mp4", "aac", rate, 2}, false, 1024, true, true},
      {"tone.aac", {"adts", "aac", rate, 2}, false, 2048, true, false},
      {"movie.mov", {"mov", "aac", rate, 2, /*with_video=*/true}, false, 1024, true, true},
      {"rf64.wav", {"wav", "pcm_s16le", rate, 2, false, {{"rf64", "always"}}}, true, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!has_encoder(c.spec.encoder)) {
      ADD_FAILURE() << "no " << c.spec.encoder << " encoder";
      continue;
    }
    const auto path = write(c.file, c.spec, signal);
    const auto shape = probe(path);
    ASSERT_TRUE(shape.has_value()) << shape.error().message();
    EXPECT_EQ(shape->sample_rate, static_cast<std::uint32_t>(rate));
    EXPECT_EQ(shape->declared_channels, c.declares_layout ? std::optional<std::uint64_t>(2) : std::nullopt);
    EXPECT_EQ(shape->declared_frames.has_value(), c.declares_frames);
    if (c.lossless) {
      EXPECT_EQ(shape->declared_frames, std::optional<std::uint64_t>(frames));
    }

    const auto decoded = decode_all(path);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
    EXPECT_EQ(decoded->rate, static_cast<std::uint32_t>(rate));
    EXPECT_EQ(decoded->max_channels, 2u);
    ASSERT_EQ(decoded->channels, 2u);
    EXPECT_GE(decoded->frames(), frames);
    EXPECT_LE(decoded->frames(), frames + c.max_extra);
    if (c.lossless) {
      for (std::size_t i = 0; i < signal.size(); ++i) {
        ASSERT_NEAR(decoded->samples[i], signal[i], 1.0 / 32768) << "sample " << i;
      }
    } else {
      // Lossy codecs keep the tone's level.
      const auto left = channel(decoded->samples, 2, 0);
      EXPECT_NEAR(rms(std::span(left).subspan(2048, frames - 4096)), 0.5 / std::sqrt(2.0), 0.02);
    }
  }
}

TEST_F(DecoderTest, Mp3EncoderDelayAndPaddingAreTrimmed) {
  if (!has_encoder("libmp3lame")) GTEST_SKIP() << "FFmpeg has no MP3 encoder here";
  const auto path = write("gapless.mp3", {"mp3", "libmp3lame", 48000, 1}, sine(1000, 48000, 30000));
  const auto mono = decode_mono(path);
  ASSERT_TRUE(mono.has_value()) << mono.error().message();
  EXPECT_EQ(mono->size(), 30000u);
}

TEST_F(DecoderTest, Mp3AtLowRatesLosesTheWholeDelayLikeFfmpegsOwnDecode) {
  // At 24 kHz and below a frame holds 576 samples, fewer than the 1105 frames
  // of encoder and decoder delay: the skip runs on into the second frame.
  if (!has_encoder("libmp3lame")) GTEST_SKIP() << "FFmpeg has no MP3 encoder here";
  for (const int rate : {8000, 16000, 22050, 24000}) {
    SCOPED_TRACE(rate);
    const std::size_t frames = static_cast<std::size_t>(rate) * 3 / 2;
    const auto path =
        write("low" + std::to_string(rate) + ".mp3", {"mp3", "libmp3lame", rate, 1}, sine(440, rate, frames));
    const auto reference = ffmpeg_decode(path);
    ASSERT_EQ(reference.size(), frames);
    const auto decoded = decode_all(path);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
    ASSERT_EQ(decoded->frames(), reference.size());
    EXPECT_EQ(decoded->samples, reference);
  }
}

TEST_F(DecoderTest, ItunesGaplessTagTrimsBothEndsWhenItAgreesWithTheTrack) {
  // Without an edit list the AAC track holds 1024 frames of encoder delay and
  // padding up to a whole packet; FFmpeg declares 1024 + 10000 frames.
  const MediaSpec spec{"ipod", "aac", 44100, 1, false, {{"use_editlist", "0"}}};
  const auto signal = sine(440, 44100, 10000);

  const auto agreeing = write("agreeing.m4a", spec, signal);
  ASSERT_TRUE(append_itunes_tag(agreeing, "iTunSMPB", " 00000000 00000400 00000000 0000000000002710"));
  auto decoder = PacketDecoder::open(agreeing);
  ASSERT_TRUE(decoder.has_value());
  EXPECT_EQ(decoder->declared_frames(), std::optional<std::uint64_t>(10000));
  const auto trimmed = decode_mono(agreeing);
  ASSERT_TRUE(trimmed.has_value());
  EXPECT_EQ(trimmed->size(), 10000u);

  // A tag that disagrees with the track's length is not trusted: FFmpeg's own
  // handling (the delay only) stays.
  const auto disagreeing = write("disagreeing.m4a", spec, signal);
  ASSERT_TRUE(append_itunes_tag(disagreeing, "iTunSMPB", " 00000000 00000400 00000000 0000000000002711"));
  const auto untrimmed = decode_mono(disagreeing);
  ASSERT_TRUE(untrimmed.has_value());
  EXPECT_EQ(untrimmed->size(), 10240u);
  // The same audio either way: the trim starts where FFmpeg's delay ends.
  for (std::size_t i = 0; i < 10000; ++i) ASSERT_EQ((*trimmed)[i], (*untrimmed)[i]) << i;
}

TEST_F(DecoderTest, EditListDelayIsSkipped) {
  const auto path = write("edit.m4a", {"ipod", "aac", 48000, 1}, sine(440, 48000, 4800));
  const auto mono = decode_mono(path);
  ASSERT_TRUE(mono.has_value());
  // The 1024 frames of encoder delay are gone; the padding of the last packet stays.
  EXPECT_GE(mono->size(), 4800u);
  EXPECT_LT(mono->size(), 4800u + 1024u);
  EXPECT_LT(std::abs((*mono)[0]), 0.05f);  // the tone starts at its zero crossing
}

TEST_F(DecoderTest, FoldsChannelsToTheirPlainMean) {
  const std::vector<float> stereo = {1.0f, -1.0f, 0.5f, 0.25f, -0.0f, -0.0f};
  const auto two = write("two.wav", {"wav", "pcm_f32le", 8000, 2}, stereo);
  const std::vector<float> three = {0.3f, 0.3f, 0.3f, 1.0f, 2.0f, 4.0f};
  const auto path3 = write("three.wav", {"wav", "pcm_f32le", 8000, 3}, three);

  const auto m2 = decode_mono(two);
  ASSERT_TRUE(m2.has_value());
  ASSERT_EQ(m2->size(), 3u);
  EXPECT_EQ((*m2)[0], 0.0f);
  EXPECT_EQ((*m2)[1], 0.375f);
  EXPECT_TRUE(std::signbit((*m2)[2]));  // the sum starts from −0.0

  const auto m3 = decode_mono(path3);
  ASSERT_TRUE(m3.has_value());
  ASSERT_EQ(m3->size(), 2u);
  const float expected = (((-0.0f + 0.3f) + 0.3f) + 0.3f) / 3.0f;
  EXPECT_EQ((*m3)[0], expected);
  EXPECT_EQ((*m3)[1], 7.0f / 3.0f);
}

TEST_F(DecoderTest, MonoFloatFilePassesBitForBitAndNonFiniteBecomesZero) {
  auto signal = noise(5000, 7);
  signal[10] = std::numeric_limits<float>::quiet_NaN();
  signal[11] = std::numeric_limits<float>::infinity();
  signal[12] = -std::numeric_limits<float>::infinity();
  const auto path = write("mono.wav", {"wav", "pcm_f32le", 22050, 1}, signal);
  const auto mono = decode_mono(path);
  ASSERT_TRUE(mono.has_value());
  ASSERT_EQ(mono->size(), signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i) {
    if (i >= 10 && i <= 12) {
      EXPECT_EQ((*mono)[i], 0.0f);
      EXPECT_FALSE(std::signbit((*mono)[i]));
    } else {
      ASSERT_EQ((*mono)[i], signal[i]) << i;
    }
  }

  // The per-channel reader scrubs the same way.
  auto reader = ChannelReader::open(path);
  ASSERT_TRUE(reader.has_value());
  auto block = reader->next_block();
  ASSERT_TRUE(block.has_value() && block->has_value());
  EXPECT_EQ((**block)[0][11], 0.0f);
}

TEST_F(DecoderTest, ChannelReaderSplitsChannels) {
  const double hz[] = {300.0, 1200.0};
  const auto signal = sine_per_channel(hz, 16000, 4000);
  const auto path = write("split.flac", {"flac", "flac", 16000, 2}, signal);
  auto reader = ChannelReader::open(path);
  ASSERT_TRUE(reader.has_value());
  std::vector<std::vector<float>> all(2);
  for (;;) {
    auto block = reader->next_block();
    ASSERT_TRUE(block.has_value());
    if (!*block) break;
    ASSERT_EQ((*block)->size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
      all[c].insert(all[c].end(), (**block)[c].begin(), (**block)[c].end());
    }
  }
  ASSERT_EQ(all[0].size(), 4000u);
  for (std::size_t i = 0; i < 4000; ++i) {
    ASSERT_NEAR(all[0][i], signal[2 * i], 1e-4);
    ASSERT_NEAR(all[1][i], signal[2 * i + 1], 1e-4);
  }
}

TEST_F(DecoderTest, ChannelCountChangeFoldsButIsRefusedPerChannel) {
  // Two ADTS streams, mono then stereo, one after the other in one file.
  const auto mono = write("a.aac", {"adts", "aac", 44100, 1}, sine(440, 44100, 8192));
  const auto stereo = write("b.aac", {"adts", "aac", 44100, 2}, sine(440, 44100, 8192, 2));
  auto bytes = read_bytes(mono);
  const auto more = read_bytes(stereo);
  bytes.insert(bytes.end(), more.begin(), more.end());
  const auto path = dir / "changing.aac";
  write_bytes(path, bytes);

  const auto folded = decode_mono(path);
  ASSERT_TRUE(folded.has_value()) << folded.error().message();
  EXPECT_GE(folded->size(), 2u * 8192u);

  auto reader = ChannelReader::open(path);
  ASSERT_TRUE(reader.has_value());
  core::Result<std::optional<std::span<const std::vector<float>>>> block;
  do {
    block = reader->next_block();
  } while (block.has_value() && block->has_value());
  ASSERT_FALSE(block.has_value());
  EXPECT_EQ(reason_of(block.error()), "the channel count changed from 1 to 2 within the file");
}

TEST_F(DecoderTest, VideoTracksAreSkipped) {
  const auto path = write("clip.mov", {"mov", "pcm_s16le", 48000, 1, /*with_video=*/true}, sine(440, 48000, 4800));
  const auto mono = decode_mono(path);
  ASSERT_TRUE(mono.has_value()) << mono.error().message();
  EXPECT_EQ(mono->size(), 4800u);
}

TEST_F(DecoderTest, MalformedPacketsBecomeSilenceOfTheirLength) {
  const auto signal = sine(440, 44100, 44100, 1, 0.5);
  const auto clean = write("clean.m4a", {"ipod", "aac", 44100, 1}, signal);
  const auto reference = decode_mono(clean);
  ASSERT_TRUE(reference.has_value());
  const auto packets = audio_packets(clean);
  ASSERT_GT(packets.size(), 20u);

  auto damage = [&](const std::string& name, auto which) {
    auto bytes = read_bytes(clean);
    for (std::size_t i = 0; i < packets.size(); ++i) {
      if (!which(i)) continue;
      for (int b = 0; b < packets[i].size; ++b) {
        bytes[static_cast<std::size_t>(packets[i].pos + b)] = 0xFF;
      }
    }
    const auto path = dir / name;
    write_bytes(path, bytes);
    return path;
  };

  const auto one = damage("one.m4a", [](std::size_t i) { return i == 10; });
  const auto damaged = decode_mono(one);
  ASSERT_TRUE(damaged.has_value()) << damaged.error().message();
  ASSERT_EQ(damaged->size(), reference->size());
  // The damaged packet's 1024 frames are silent; the audio around it is there.
  const std::size_t start = 10 * 1024 - 1024;  // packet 10 less the skipped delay packet
  EXPECT_EQ(rms(std::span(*damaged).subspan(start, 1024)), 0.0);
  EXPECT_GT(rms(std::span(*damaged).subspan(start + 4096, 1024)), 0.2);

  const auto all = damage("all.m4a", [](std::size_t) { return true; });
  const auto failed = decode_mono(all);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(reason_of(failed.error()), "no audio packet could be decoded");
}

TEST_F(DecoderTest, AiffDeliversTheDeclaredFramesAndAifcPcmTags) {
  // 24-bit big-endian samples 0x400000 (0.5) and 0xC00000 (−0.5), stereo.
  Bytes frames24;
  for (int i = 0; i < 300; ++i) {
    put_be(frames24, 0x400000, 3);
    put_be(frames24, 0xC00000, 3);
  }
  struct Case {
    const char* name;
    AiffSpec spec;
    std::size_t frames;
  };
  const Case cases[] = {
      {"declares fewer frames than it holds", {false, "", 2, 200, 24, 44100, frames24}, 200},
      {"declares more frames than it holds", {false, "", 2, 1000, 24, 44100, frames24}, 300},
      {"AIFC in24", {true, "in24", 2, 300, 24, 44100, frames24}, 300},
  };
  for (const Case& c : cases) {
    const auto path = dir / "file.aiff";
    write_bytes(path, aiff_file(c.spec));
    const auto decoded = decode_all(path);
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error().message();
    ASSERT_EQ(decoded->frames(), c.frames) << c.name;
    EXPECT_EQ(decoded->samples[0], 0.5f) << c.name;
    EXPECT_EQ(decoded->samples[1], -0.5f) << c.name;
  }
  // in32: 32-bit big-endian integers.
  Bytes frames32;
  put_be(frames32, 0x20000000, 4);
  const auto path = dir / "in32.aifc";
  write_bytes(path, aiff_file({true, "in32", 1, 1, 32, 8000, frames32}));
  const auto decoded = decode_all(path);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  ASSERT_EQ(decoded->frames(), 1u);
  EXPECT_EQ(decoded->samples[0], 0.25f);
}

TEST_F(DecoderTest, Rf64DataOfPartialFramesDeliversWholeFramesOnly) {
  // 100 bytes of 3-byte stereo frames: 16 whole frames and 4 bytes left over.
  const Bytes fmt = riff_chunk("fmt ", fmt_body(1, 2, 48000, 24, 6));
  const Bytes data = riff_chunk("data", Bytes(100, 0x10), 0xFFFFFFFF);
  const std::uint64_t total = 12 + 36 + fmt.size() + data.size();
  Bytes chunks = riff_chunk("ds64", ds64_body(total - 8, 100));
  append(chunks, fmt);
  append(chunks, data);
  for (const char* magic : {"RF64", "BW64"}) {
    const auto path = dir / "partial.wav";
    write_bytes(path, rf64_file(chunks, magic));
    const auto decoded = decode_all(path);
    ASSERT_TRUE(decoded.has_value()) << magic << ": " << decoded.error().message();
    EXPECT_EQ(decoded->frames(), 16u) << magic;
  }
}

TEST_F(DecoderTest, RefusedRf64HeaderNamesTheProblem) {
  Bytes chunks = riff_chunk("fmt ", fmt_body(1, 1, 8000, 16, 2));
  append(chunks, riff_chunk("data", Bytes(20), 0xFFFFFFFF));
  const auto path = dir / "no-ds64.wav";
  write_bytes(path, rf64_file(chunks));
  const auto decoded = PacketDecoder::open(path);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error(), EngineError(EngineError::MediaUnreadable{path.string(), "RF64: no ds64 chunk"}));
}

TEST_F(DecoderTest, BrokenFilesFailWithTheEngineError) {
  const auto wav = write("good.wav", {"wav", "pcm_s16le", 44100, 1}, sine(440, 44100, 44100));
  const auto m4a = write("good.m4a", {"ipod", "aac", 44100, 1}, sine(440, 44100, 44100));
  const auto wav_bytes = read_bytes(wav);
  const auto m4a_bytes = read_bytes(m4a);

  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;  // empty: any media error
  };
  std::vector<Case> cases;
  cases.push_back({"empty.wav", {}, ""});
  cases.push_back({"text.mp3", Bytes(500, 'a'), ""});
  cases.push_back({"garbage.wav",
                   [] {
                     Bytes b;
                     for (float v : noise(4000, 3)) b.push_back(static_cast<std::uint8_t>(v * 255));
                     return b;
                   }(),
                   ""});
  cases.push_back({"header-cut.wav", Bytes(wav_bytes.begin(), wav_bytes.begin() + 30), ""});
  cases.push_back({"moov-cut.m4a", Bytes(m4a_bytes.begin(), m4a_bytes.end() - 200), ""});
  cases.push_back({"wav-named.m4a", Bytes(wav_bytes.begin(), wav_bytes.begin() + 20), ""});
  for (const Case& c : cases) {
    const auto path = dir / c.name;
    write_bytes(path, c.bytes);
    const auto decoded = decode_all(path);
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_TRUE(decoded.error().is<EngineError::MediaUnreadable>()) << c.name << ": " << decoded.error().message();
  }
}

TEST_F(DecoderTest, MovieWithoutAudioHasNoDecodableTrack) {
  const auto path = write("silent.mov", {"mov", "aac", 48000, /*channels=*/0, true}, {});
  const auto decoded = PacketDecoder::open(path);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(reason_of(decoded.error()), "no decodable audio track");
}

TEST_F(DecoderTest, CutShortWavDecodesWhatIsThere) {
  const auto wav = write("long.wav", {"wav", "pcm_s16le", 44100, 1}, sine(440, 44100, 10000));
  auto bytes = read_bytes(wav);
  ASSERT_GT(bytes.size(), 8001u);
  bytes.erase(bytes.end() - (2 * 4000 + 1), bytes.end());  // 4000 frames and half a sample
  const auto path = dir / "cut.wav";
  write_bytes(path, bytes);
  const auto decoded = decode_all(path);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(decoded->frames(), 5999u);
}

TEST_F(DecoderTest, ForgedSizesDoNotMakeTheDecoderAllocateWhatTheyClaim) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::size_t frames;  // 0: the file is refused
  };
  std::vector<Case> cases;
  {
    // 200 frames of audio, then a LIST/INFO chunk claiming 4 GB that holds a
    // 1 GB title: FFmpeg's tag reader would allocate and zero-fill it all.
    Bytes info;
    put_id(info, "INFO");
    put_id(info, "INAM");
    put_le(info, 0x40000000, 4);
    put_id(info, "abc");
    Bytes chunks;
    put_id(chunks, "WAVE");
    append(chunks, riff_chunk("fmt ", fmt_body(1, 1, 8000, 16, 2)));
    append(chunks, riff_chunk("data", Bytes(400, 0x10)));
    append(chunks, riff_chunk("LIST", info, 0xFFFFFFF0));
    Bytes wav;
    put_id(wav, "RIFF");
    put_le(wav, chunks.size(), 4);
    append(wav, chunks);
    cases.push_back({"info.wav", wav, 200});
  }
  {
    // A sample-size box that claims 83 million samples of one fixed size:
    // FFmpeg's sample index for them would take 1.9 GB.
    auto m4a = read_bytes(write("good.m4a", {"ipod", "aac", 8000, 1}, sine(440, 8000, 4000)));
    const char tag[] = "stsz";
    const auto at = std::search(m4a.begin(), m4a.end(), tag, tag + 4);
    ASSERT_NE(at, m4a.end());
    Bytes fields;
    put_be(fields, 100, 4);         // every sample 100 bytes
    put_be(fields, 0x05000000, 4);  // sample count
    std::copy(fields.begin(), fields.end(), at + 8);
    cases.push_back({"index.m4a", m4a, 0});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / c.name;
    write_bytes(path, c.bytes);
    std::optional<core::Result<Decoded>> decoded;
    const auto largest = largest_allocation_during([&] { decoded = decode_all(path); });
    if (largest) {
      EXPECT_LT(*largest, std::size_t{512} << 20);
    }
    if (c.frames > 0) {
      ASSERT_TRUE(decoded->has_value()) << decoded->error().message();
      EXPECT_EQ((*decoded)->frames(), c.frames);
    } else {
      ASSERT_FALSE(decoded->has_value());
      EXPECT_TRUE(decoded->error().is<EngineError::MediaUnreadable>()) << decoded->error().message();
    }
  }
}

TEST_F(DecoderTest, FfmpegsOwnLinesGoToTheEngineLogNotToStandardError) {
  if (!has_encoder("libmp3lame")) GTEST_SKIP() << "FFmpeg has no MP3 encoder here";
  auto bytes = read_bytes(write("whole.mp3", {"mp3", "libmp3lame", 48000, 2}, noise(2 * 48000, 3)));
  bytes.resize(bytes.size() / 2 + 7);  // cut inside a frame
  const auto path = dir / "cut.mp3";
  write_bytes(path, bytes);

  struct Seen {
    core::log::Level level;
    std::string subsystem, category, text;
  };
  std::vector<Seen> lines;
  const core::log::Sink before = core::log::set_sink([&](const core::log::Line& line) {
    lines.push_back({line.level, std::string(line.subsystem), std::string(line.category), std::string(line.text)});
  });
  ::testing::internal::CaptureStderr();
  const auto decoded = decode_all(path);
  const std::string written = ::testing::internal::GetCapturedStderr();
  core::log::set_sink(before);

  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(written, "");
  ASSERT_FALSE(lines.empty());
  for (const Seen& line : lines) {
    SCOPED_TRACE(line.text);
    EXPECT_EQ(line.level, core::log::Level::debug);
    EXPECT_EQ(line.subsystem, "app.dravenil.media");
    EXPECT_EQ(line.category, "ffmpeg");
    EXPECT_FALSE(line.text.empty());
    EXPECT_NE(line.text.back(), '\n');
  }
}

TEST_F(DecoderTest, FilesThatAreNotThereOrNotFilesAreIoErrors) {
  const auto missing = PacketDecoder::open(dir / "absent.wav");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().is<EngineError::IoError>());
  const auto folder = PacketDecoder::open(dir.path());
  ASSERT_FALSE(folder.has_value());
  EXPECT_TRUE(folder.error().is<EngineError::IoError>()) << folder.error().message();
}

TEST_F(DecoderTest, AudioWithoutADecoderIsRefused) {
  if (!has_encoder("mp2")) GTEST_SKIP() << "FFmpeg has no MP2 encoder here";
  const auto path = write("layer2.mp3", {"mp2", "mp2", 44100, 1}, sine(440, 44100, 4410));
  const auto decoded = PacketDecoder::open(path);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_TRUE(decoded.error().is<EngineError::MediaUnreadable>());
}

}  // namespace
}  // namespace dravenil::audio
