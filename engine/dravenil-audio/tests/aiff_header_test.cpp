#include "aiff_header.h"

#include <gtest/gtest.h>

#include "container_bytes.h"
#include "media_writer.h"

namespace dravenil::audio::aiff {
namespace {

using namespace dravenil::audio::testing;

std::optional<AiffLayout> layout_of(const Bytes& bytes) {
  TempDir dir;
  const auto path = dir / "file.aiff";
  write_bytes(path, bytes);
  auto layout = read_header(path);
  EXPECT_TRUE(layout.has_value());
  return layout ? *layout : std::nullopt;
}

TEST(AiffHeader, UsableFramesAreTheDeclaredCountCappedByTheSoundData) {
  struct Case {
    const char* name;
    AiffSpec spec;
    std::uint64_t frames;
  };
  const Case cases[] = {
      {"sound data cut short", {false, "", 1, 1000, 16, 44100, Bytes(1200)}, 600},
      {"more sound than declared", {false, "", 1, 600, 16, 44100, Bytes(2000)}, 600},
      {"stereo 24-bit", {false, "", 2, 100, 24, 48000, Bytes(6 * 100)}, 100},
      {"in24", {true, "in24", 2, 500, 24, 48000, Bytes(6 * 300)}, 300},
      {"ulaw counts one byte per sample", {true, "ulaw", 1, 500, 16, 8000, Bytes(200)}, 200},
      {"unknown compression is not capped", {true, "QDM2", 1, 500, 16, 8000, Bytes(10)}, 500},
  };
  for (const Case& c : cases) {
    const auto layout = layout_of(aiff_file(c.spec));
    ASSERT_TRUE(layout.has_value()) << c.name;
    EXPECT_EQ(layout->frames, c.frames) << c.name;
  }
}

TEST(AiffHeader, OtherFilesAreLeftToTheDemuxer) {
  Bytes short_comm;
  put_id(short_comm, "FORM");
  put_be(short_comm, 4 + 8 + 10, 4);
  put_id(short_comm, "AIFF");
  append(short_comm, iff_chunk("COMM", Bytes(10)));
  Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  Bytes cut = aiff_file({false, "", 1, 10, 16, 44100, Bytes(20)});
  cut.resize(12 + 8 + 10);  // ends inside the COMM body
  EXPECT_FALSE(layout_of(short_comm).has_value());
  EXPECT_FALSE(layout_of(wav).has_value());
  EXPECT_FALSE(layout_of(Bytes{'F', 'O', 'R', 'M'}).has_value());
  EXPECT_FALSE(layout_of(cut).has_value());
}

TEST(AiffHeader, MissingFileIsAnIoError) {
  TempDir dir;
  const auto result = read_header(dir / "absent.aiff");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<core::EngineError::IoError>());
}

}  // namespace
}  // namespace dravenil::audio::aiff
