#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "dravenil-core/chapter_plan.h"
#include "dravenil-export/id3/tag.h"
#include "dravenil-mp3/encoder.h"

namespace dravenil::exporting::id3 {
namespace {

// A second of a quiet tone as a complete stream: the Info frame in its
// reserved place, then the audio frames.
std::vector<std::uint8_t> short_mp3() {
  auto encoder = mp3::Mp3Encoder::make({.rate48 = false, .stereo = false, .bitrate_index = 0});
  EXPECT_TRUE(encoder);
  if (!encoder) return {};
  std::vector<float> tone(44100);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = 0.25f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 44100.0));
  }
  std::vector<std::uint8_t> out(encoder->info_frame_len());
  EXPECT_TRUE(encoder->encode(tone, std::nullopt, out));
  auto summary = std::move(*encoder).finish(out);
  EXPECT_TRUE(summary);
  if (!summary) return {};
  std::copy(summary->info_frame.begin(), summary->info_frame.end(), out.begin());
  return out;
}

struct FormatCloser {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};

std::string metadata(const AVDictionary* dict, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(dict, key, nullptr, 0);
  return entry ? entry->value : "<absent>";
}

TEST(Id3Readback, ADecoderReadsTitleYearAndChapters) {
  const std::vector<core::ChapterMark> chapters{
      {"Welcome", 0, 250}, {"The middle \xE2\x80\x94 part", 250, 700}, {"Goodbye", 700, 1000}};
  const std::vector<Id3Frame> tags{Title{"Pilot episode"}, Year{2024}};
  const auto tag = tag_with_chapters(tags, chapters, 1000);
  ASSERT_TRUE(tag);
  ASSERT_FALSE(tag->chapters_refused);

  const auto path = std::filesystem::temp_directory_path() /
                    ("id3-readback-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".mp3");
  {
    std::ofstream file(path, std::ios::binary);
    const auto audio = short_mp3();
    ASSERT_FALSE(audio.empty());
    file.write(reinterpret_cast<const char*>(tag->bytes.data()), static_cast<std::streamsize>(tag->bytes.size()));
    file.write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size()));
  }

  AVFormatContext* raw = nullptr;
  ASSERT_EQ(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), 0);
  std::unique_ptr<AVFormatContext, FormatCloser> ctx(raw);
  std::filesystem::remove(path);
  ASSERT_GE(avformat_find_stream_info(ctx.get(), nullptr), 0);

  EXPECT_STREQ(ctx->iformat->name, "mp3");
  EXPECT_EQ(metadata(ctx->metadata, "title"), "Pilot episode");
  EXPECT_EQ(metadata(ctx->metadata, "date"), "2024");
  ASSERT_EQ(ctx->nb_chapters, chapters.size());
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    SCOPED_TRACE(i);
    const AVChapter* chapter = ctx->chapters[i];
    EXPECT_EQ(av_rescale_q(chapter->start, chapter->time_base, {1, 1000}),
              static_cast<std::int64_t>(chapters[i].start_ms));
    EXPECT_EQ(av_rescale_q(chapter->end, chapter->time_base, {1, 1000}), static_cast<std::int64_t>(chapters[i].end_ms));
    EXPECT_EQ(metadata(chapter->metadata, "title"), chapters[i].title);
  }
}

}  // namespace
}  // namespace dravenil::exporting::id3
