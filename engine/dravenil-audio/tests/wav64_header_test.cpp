#include "wav64_header.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "container_bytes.h"
#include "media_writer.h"

namespace dravenil::audio::wav64 {
namespace {

using namespace dravenil::audio::testing;

HeaderOutcome check(const Bytes& bytes) {
  TempDir dir;
  const auto path = dir / "file.wav";
  write_bytes(path, bytes);
  const int fd = ::open(path.c_str(), O_RDONLY);
  auto outcome = read_header(fd, bytes.size());
  ::close(fd);
  EXPECT_TRUE(outcome.has_value());
  return outcome ? *outcome : HeaderOutcome{};
}

Bytes samples(std::size_t n) { return Bytes(n, 0x11); }

TEST(Wav64Header, TakesWellFormedRf64AndBw64) {
  const Bytes rf = simple_rf64(2, 48000, samples(400));
  const auto outcome = check(rf);
  ASSERT_TRUE(std::holds_alternative<Wav64Header>(outcome));
  const auto& h = std::get<Wav64Header>(outcome);
  EXPECT_EQ(h.data_offset, rf.size() - 400);
  EXPECT_EQ(h.data_size, 400u);
  EXPECT_EQ(h.sample_rate, 48000u);
  EXPECT_EQ(h.channels, 2);
  EXPECT_EQ(h.kind, SampleKind::Int16);
  EXPECT_TRUE(std::holds_alternative<Wav64Header>(check(simple_rf64(1, 44100, samples(10), "BW64"))));
}

TEST(Wav64Header, PlainRiffAndShortFilesAreNotRf64) {
  Bytes riff;
  put_id(riff, "RIFF");
  put_le(riff, 36, 4);
  put_id(riff, "WAVE");
  append(riff, riff_chunk("fmt ", fmt_body(1, 1, 8000, 16, 2)));
  append(riff, riff_chunk("data", {}));
  EXPECT_TRUE(std::holds_alternative<NotRf64>(check(riff)));
  EXPECT_TRUE(std::holds_alternative<NotRf64>(check(Bytes{'R', 'F', '6', '4', 0, 0, 0, 0, 'W', 'A', 'V'})));
}

TEST(Wav64Header, RefusesMalformedHeadersWithTheirCode) {
  const Bytes fmt16 = riff_chunk("fmt ", fmt_body(1, 2, 48000, 16, 4));
  const Bytes data = riff_chunk("data", samples(40), 0xFFFFFFFF);
  auto with_ds64 = [&](const Bytes& ds64, const Bytes& fmt, std::uint32_t riff32 = 0xFFFFFFFF) {
    Bytes chunks = ds64;
    append(chunks, fmt);
    append(chunks, data);
    return rf64_file(chunks, "RF64", riff32);
  };
  const std::uint64_t total = 12 + 36 + fmt16.size() + data.size();
  const Bytes good_ds64 = riff_chunk("ds64", ds64_body(total - 8, 40));

  // ds64 after fmt.
  Bytes late;
  append(late, fmt16);
  append(late, good_ds64);
  append(late, data);
  // fmt and data without any ds64.
  Bytes none;
  append(none, fmt16);
  append(none, data);
  // 8-bit PCM, 64-bit float, a block align that disagrees, an 18-byte extensible fmt.
  const Bytes fmt8 = riff_chunk("fmt ", fmt_body(1, 2, 48000, 8, 2));
  const Bytes fmt64 = riff_chunk("fmt ", fmt_body(3, 2, 48000, 64, 16));
  const Bytes fmt_align = riff_chunk("fmt ", fmt_body(1, 2, 48000, 16, 6));
  Bytes ext18 = fmt_body(0xFFFE, 2, 48000, 16, 4);
  put_le(ext18, 0, 2);
  const Bytes fmt_ext18 = riff_chunk("fmt ", ext18);
  // A ds64 first with a RIFF size that fits the file, then `rest`.
  auto ds64_then = [](const Bytes& rest) {
    Bytes chunks = riff_chunk("ds64", ds64_body(12 + 36 + rest.size() - 8, 40));
    append(chunks, rest);
    return rf64_file(chunks);
  };
  Bytes data_then_fmt = data;
  append(data_then_fmt, fmt16);

  struct Case {
    const char* name;
    Bytes bytes;
    int code;
  };
  const Case cases[] = {
      {"form type", rf64_file(good_ds64, "RF64", 0xFFFFFFFF, "WAVX"), 1},
      {"ds64 after fmt", rf64_file(late), 3},
      {"no ds64", rf64_file(none), 2},
      {"ds64 of 24 bytes", with_ds64(riff_chunk("ds64", ds64_body(total - 12, 40, 24)), fmt16), 4},
      {"RIFF size one byte too large", with_ds64(riff_chunk("ds64", ds64_body(total - 7, 40)), fmt16), 6},
      {"32-bit RIFF size disagrees", with_ds64(good_ds64, fmt16, 1234), 5},
      {"8-bit PCM", with_ds64(good_ds64, fmt8), 8},
      {"64-bit float", with_ds64(good_ds64, fmt64), 8},
      {"block align", with_ds64(good_ds64, fmt_align), 8},
      {"18-byte extensible", with_ds64(good_ds64, fmt_ext18), 8},
      {"data before fmt", ds64_then(data_then_fmt), 7},
      {"no data", ds64_then(fmt16), 9},
      {"data size past the end", with_ds64(riff_chunk("ds64", ds64_body(total - 8, 41)), fmt16), 6},
  };
  for (const Case& c : cases) {
    const auto outcome = check(c.bytes);
    ASSERT_TRUE(std::holds_alternative<Refusal>(outcome)) << c.name;
    EXPECT_EQ(std::get<Refusal>(outcome).code, c.code) << c.name;
  }
  EXPECT_EQ(refusal_message(3), "RF64: the ds64 chunk is not the first chunk");
}

TEST(Wav64Header, AcceptsAnOddLastChunkWithoutItsPadByte) {
  // Walked while looking for ds64: a missing pad byte at the very end is not
  // "a size past the end" (6); the walk just finds no ds64 (2). One more
  // missing byte is.
  Bytes chunks = riff_chunk("fmt ", fmt_body(1, 1, 8000, 16, 2));
  append(chunks, riff_chunk("LIST", Bytes(3, 'x'), -1, /*pad=*/false));
  auto outcome = check(rf64_file(chunks));
  ASSERT_TRUE(std::holds_alternative<Refusal>(outcome));
  EXPECT_EQ(std::get<Refusal>(outcome).code, 2);
  chunks.pop_back();
  outcome = check(rf64_file(chunks));
  ASSERT_TRUE(std::holds_alternative<Refusal>(outcome));
  EXPECT_EQ(std::get<Refusal>(outcome).code, 6);
}

TEST(Wav64Header, ExtensibleFormatUsesItsSubFormat) {
  const auto format = sample_format(fmt_extensible(3, 2, 96000, 32));
  ASSERT_TRUE(format.has_value());
  EXPECT_EQ(*format, (SampleFormat{2, SampleKind::Float32, 96000}));
  Bytes wrong_guid = fmt_extensible(1, 2, 96000, 24);
  wrong_guid.back() ^= 1;
  EXPECT_FALSE(sample_format(wrong_guid).has_value());
}

}  // namespace
}  // namespace dravenil::audio::wav64
