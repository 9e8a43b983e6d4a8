#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dravenil-core/chapter_plan.h"
#include "dravenil-export/id3/tag.h"

namespace dravenil::exporting::id3 {
namespace {

struct ParsedFrame {
  std::string id;
  std::vector<std::uint8_t> body;
  std::string text() const { return body.empty() ? "" : std::string(body.begin() + 1, body.end()); }
};

std::uint32_t read_synchsafe(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 21) | (std::uint32_t{p[1]} << 14) | (std::uint32_t{p[2]} << 7) | p[3];
}

std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Walks a frame sequence, checking every header on the way.
std::vector<ParsedFrame> parse_frames(const std::uint8_t* p, std::size_t len) {
  std::vector<ParsedFrame> frames;
  std::size_t at = 0;
  while (at < len) {
    EXPECT_GE(len - at, 10u);
    if (len - at < 10) break;
    const std::uint32_t size = read_synchsafe(p + at + 4);
    EXPECT_EQ(p[at + 8], 0);
    EXPECT_EQ(p[at + 9], 0);
    EXPECT_LE(size, len - at - 10);
    if (size > len - at - 10) break;
    frames.push_back({std::string(reinterpret_cast<const char*>(p + at), 4),
                      std::vector<std::uint8_t>(p + at + 10, p + at + 10 + size)});
    at += 10 + size;
  }
  return frames;
}

std::vector<ParsedFrame> parse_tag(const std::vector<std::uint8_t>& tag) {
  EXPECT_GE(tag.size(), 10u);
  if (tag.size() < 10) return {};
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(tag.data()), 3), "ID3");
  EXPECT_EQ(tag[3], 4);
  EXPECT_EQ(tag[4], 0);
  EXPECT_EQ(tag[5], 0);
  EXPECT_EQ(read_synchsafe(tag.data() + 6), tag.size() - 10);
  return parse_frames(tag.data() + 10, tag.size() - 10);
}

std::vector<std::string> ids(const std::vector<ParsedFrame>& frames) {
  std::vector<std::string> out;
  for (const auto& f : frames) out.push_back(f.id);
  return out;
}

std::vector<core::ChapterMark> marks(std::size_t n) {
  std::vector<core::ChapterMark> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({"Part " + std::to_string(i), i * 1000, (i + 1) * 1000});
  return out;
}

const core::EngineError tag_error = core::EngineError::InvalidSetting{core::SettingName::tag};

TEST(Id3Tag, NoFramesAndNoChaptersLeaveLengthAndEncoder) {
  const auto tag = tag_with_chapters({}, {}, 61000);
  ASSERT_TRUE(tag);
  EXPECT_FALSE(tag->chapters_refused);
  const auto frames = parse_tag(tag->bytes);
  ASSERT_EQ(ids(frames), (std::vector<std::string>{"TLEN", "TSSE"}));
  EXPECT_EQ(frames[0].body, (std::vector<std::uint8_t>{0x03, '6', '1', '0', '0', '0'}));
  EXPECT_EQ(frames[1].body.front(), 0x03);
  EXPECT_EQ(frames[1].text(), encoder_description);
}

TEST(Id3Tag, TitleAndYearComeFirstInTheCallersOrder) {
  const std::vector<Id3Frame> tags{Year{2024}, Title{"Episode \xC3\xA9t\xC3\xA9"}};
  const auto tag = tag_with_chapters(tags, {}, 5);
  ASSERT_TRUE(tag);
  const auto frames = parse_tag(tag->bytes);
  ASSERT_EQ(ids(frames), (std::vector<std::string>{"TDRC", "TIT2", "TLEN", "TSSE"}));
  EXPECT_EQ(frames[0].text(), "2024");
  EXPECT_EQ(frames[1].text(), "Episode \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(frames[2].text(), "5");
}

TEST(Id3Tag, YearsArePaddedToFourDigitsAndCappedAt9999) {
  struct Case {
    std::uint16_t year;
    const char* text;
  };
  for (const auto& c : {Case{7, "0007"}, Case{999, "0999"}, Case{9999, "9999"}, Case{10000, nullptr}}) {
    SCOPED_TRACE(c.year);
    const std::vector<Id3Frame> tags{Year{c.year}};
    const auto tag = tag_with_chapters(tags, {}, 0);
    if (c.text == nullptr) {
      ASSERT_FALSE(tag);
      EXPECT_EQ(tag.error(), tag_error);
      continue;
    }
    ASSERT_TRUE(tag);
    EXPECT_EQ(parse_tag(tag->bytes).front().text(), c.text);
  }
}

TEST(Id3Tag, RefusesRepeatedFramesAndNulInTheTitle) {
  const std::vector<std::vector<Id3Frame>> refused{
      {Title{"Same"}, Title{"Same"}},
      {Year{2020}, Title{"A"}, Year{2021}},
      {Title{std::string("a\0b", 3)}},
  };
  for (const auto& tags : refused) {
    const auto tag = tag_with_chapters(tags, marks(2), 1000);
    ASSERT_FALSE(tag);
    EXPECT_EQ(tag.error(), tag_error);
  }
}

TEST(Id3Tag, ChaptersFollowTheCallersFramesWithATableOfContents) {
  std::vector<core::ChapterMark> chapters{
      {"Intro", 0, 61'000}, {"Middle", 61'000, 4'000'000'000}, {"", 4'000'000'000, 4'294'967'295}};
  const std::vector<Id3Frame> tags{Title{"Show"}};
  const auto tag = tag_with_chapters(tags, chapters, 4'294'967'295);
  ASSERT_TRUE(tag);
  EXPECT_FALSE(tag->chapters_refused);
  const auto frames = parse_tag(tag->bytes);
  ASSERT_EQ(ids(frames), (std::vector<std::string>{"TIT2", "CTOC", "CHAP", "CHAP", "CHAP", "TLEN", "TSSE"}));

  constexpr char toc_text[] =
      "toc\0\x03\x03"
      "chp0\0chp1\0chp2\0";
  const std::string toc(toc_text, sizeof toc_text - 1);
  EXPECT_EQ(frames[1].body, std::vector<std::uint8_t>(toc.begin(), toc.end()));

  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& body = frames[2 + i].body;
    const std::string element = "chp" + std::to_string(i);
    ASSERT_GE(body.size(), element.size() + 17 + 11);
    EXPECT_EQ(std::string(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(element.size())), element);
    const auto* p = body.data() + element.size();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(read_be32(p + 1), chapters[i].start_ms);
    EXPECT_EQ(read_be32(p + 5), chapters[i].end_ms);
    EXPECT_EQ(read_be32(p + 9), 0xFFFF'FFFFu);
    EXPECT_EQ(read_be32(p + 13), 0xFFFF'FFFFu);
    const auto embedded = parse_frames(p + 17, body.size() - element.size() - 17);
    ASSERT_EQ(embedded.size(), 1u);
    EXPECT_EQ(embedded[0].id, "TIT2");
    EXPECT_EQ(embedded[0].body.front(), 0x03);
    EXPECT_EQ(embedded[0].text(), chapters[i].title);
  }
}

TEST(Id3Tag, TheTableOfContentsCounts255Chapters) {
  const auto chapters = marks(255);
  const auto tag = tag_with_chapters({}, chapters, 255'000);
  ASSERT_TRUE(tag);
  EXPECT_FALSE(tag->chapters_refused);
  const auto frames = parse_tag(tag->bytes);
  ASSERT_EQ(frames.size(), 255u + 3);
  EXPECT_EQ(frames[0].body[5], 255);
  EXPECT_EQ(frames[255].id, "CHAP");
  EXPECT_EQ(std::string(frames[255].body.begin(), frames[255].body.begin() + 7), std::string("chp254\0", 7));
}

TEST(Id3Tag, RefusedChaptersGoWholeWhileTheRestOfTheTagStays) {
  auto too_late = marks(3);
  too_late[2].end_ms = 4'294'967'296;
  auto late_start = marks(3);
  late_start[1].start_ms = std::uint64_t{1} << 40;
  auto nul = marks(3);
  nul[1].title = std::string("a\0", 2);
  struct Case {
    std::vector<core::ChapterMark> chapters;
    ChapterRefusal refusal;
  };
  const std::vector<Case> cases{
      {marks(256), ChapterRefusal::TooMany},
      {too_late, ChapterRefusal::TooLong},
      {late_start, ChapterRefusal::TooLong},
      {nul, ChapterRefusal::Nul},
  };
  const std::vector<Id3Frame> tags{Title{"Show"}, Year{2024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.refusal));
    const auto tag = tag_with_chapters(tags, c.chapters, 9000);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->chapters_refused, c.refusal);
    EXPECT_EQ(ids(parse_tag(tag->bytes)), (std::vector<std::string>{"TIT2", "TDRC", "TLEN", "TSSE"}));
  }
}

TEST(Id3Frame, SerialisesWithASynchsafeSize) {
  const auto frame = text_frame("TIT2", std::string(200, 'x'));
  const auto bytes = frame_bytes(frame);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 10u + 201);
  // 201 = 0b1'1001001: the low seven bits in the last byte, the rest above.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + 10),
            (std::vector<std::uint8_t>{'T', 'I', 'T', '2', 0x00, 0x00, 0x01, 0x49, 0x00, 0x00}));
  EXPECT_EQ(synchsafe(max_synchsafe), (std::array<std::uint8_t, 4>{0x7F, 0x7F, 0x7F, 0x7F}));
}

}  // namespace
}  // namespace dravenil::exporting::id3
