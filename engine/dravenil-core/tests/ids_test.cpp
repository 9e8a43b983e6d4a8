#include "dravenil-core/ids.h"
#include "dravenil-core/content_hash.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/core.h>
#include <string>
#include <unordered_set>
#include <vector>

namespace dravenil::core {
namespace {

const std::string canonical = "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3";

TEST(UuidIds, EveryTextFormReadsToTheSameIdAndWritesCanonically) {
  const std::string forms[] = {
      canonical,
      "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3",
      "0a1b2c3d4e5f6a7b8c9daebfc0d1e2f3",
      "{0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3}",
      "urn:uuid:0a1b2c3d-4E5F-6a7b-8c9d-aebfc0d1e2f3",
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form);
    auto id = json::from_text<TrackId>("\"" + form + "\"");
    ASSERT_TRUE(id) << id.error().to_string();
    EXPECT_EQ(id->to_string(), canonical);
    EXPECT_EQ(json::to_text(*id), "\"" + canonical + "\"");
    EXPECT_EQ(fmt::format("{}", *id), canonical);
  }
}

TEST(UuidIds, MalformedTextIsRefused) {
  const std::string bad[] = {
      "",
      "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f",     // 35 characters
      "0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2fg",    // not a digit
      "0a1b2c3d_4e5f-6a7b-8c9d-aebfc0d1e2f3",    // wrong separator
      "0a1b2c3d4e5f6a7b8c9daebfc0d1e2fz",        // 32 with a non-digit
      "(0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3)",  // wrong braces
      "URN:UUID:0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3",
      "{0a1b2c3d4e5f6a7b8c9daebfc0d1e2f3}",
  };
  for (const auto& text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Uuid::parse(text));
    auto id = json::from_text<CutId>("\"" + text + "\"");
    ASSERT_FALSE(id);
    EXPECT_TRUE(id.error().message.starts_with("UUID parsing failed: ")) << id.error().message;
  }
  auto number = json::from_text<CutId>("5");
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message, "invalid type: integer `5`, expected a formatted UUID string");
}

TEST(UuidIds, ByteOrderMatchesTextOrder) {
  std::vector<JobId> ids;
  for (int i = 0; i < 200; ++i) ids.push_back(JobId::make());
  Uuid::Bytes high{};
  high[0] = 0xff;
  ids.push_back(JobId(Uuid(high)));
  ids.push_back(JobId(Uuid()));
  auto by_text = ids;
  std::sort(ids.begin(), ids.end());
  std::sort(by_text.begin(), by_text.end(),
            [](const JobId& a, const JobId& b) { return a.to_string() < b.to_string(); });
  EXPECT_EQ(ids, by_text);
  EXPECT_EQ(std::unordered_set<JobId>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(UuidIds, RandomIdsAreVersionFour) {
  auto id = CutId::make();
  EXPECT_EQ(id.uuid().bytes()[6] >> 4, 4);
  EXPECT_EQ(id.uuid().bytes()[8] >> 6, 2);  // RFC variant
  EXPECT_NE(id, CutId::make());
}

TEST(UuidIds, DerivedIdsAreNameBasedUnderTheirNamespaces) {
  ContentHash::Bytes digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(TrackId::from_content_hash(ContentHash(digest)).to_string(), "de0e5933-8c04-513b-9912-46882f9e0512");

  auto recording = RecordingId::parse("00112233-4455-6677-8899-aabbccddeeff");
  ASSERT_TRUE(recording);
  EXPECT_EQ(TrackId::from_recording(*recording, 3).to_string(), "283fa3c5-4d3b-5582-91bd-9adbdd22b808");
  EXPECT_NE(TrackId::from_recording(*recording, 3), TrackId::from_recording(*recording, 4));
  EXPECT_EQ(edit_row_request_id(recording->uuid(), 0x01020304).to_string(), "b4e59061-2235-5e45-83dd-382b22e3a7d8");
}

TEST(UuidIds, DerivedIdsKeepTheirOrdinalAndIndexApart) {
  // Exact values: stored projects hold ids derived this way.
  const auto recording = *RecordingId::parse("00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(TrackId::from_recording(recording, 0).to_string(), "b832b902-9994-5417-808d-a2fc94e2de51");
  EXPECT_EQ(TrackId::from_recording(recording, 1).to_string(), "9ebe8624-761e-5c67-96ca-bf587fb83e40");
  EXPECT_EQ(edit_row_request_id(recording.uuid(), 0).to_string(), "f6462591-70ff-559d-95ff-18f4d7d3646f");
  EXPECT_EQ(edit_row_request_id(recording.uuid(), 1).to_string(), "113ebf07-ab00-543f-9958-a55b3b19f83f");
  EXPECT_EQ(edit_row_request_id(recording.uuid(), 1), edit_row_request_id(recording.uuid(), 1));
  const auto hash = ContentHash::of_bytes({});
  EXPECT_EQ(TrackId::from_content_hash(hash), TrackId::from_content_hash(hash));
  const auto text = TrackId::from_content_hash(hash).to_string();
  EXPECT_EQ(text.size(), 36u);
  EXPECT_EQ(text[14], '5');
}

TEST(EditIds, ShowAsEditNAndWriteAsNumbers) {
  EXPECT_EQ(fmt::format("{}", EditId{7}), "edit 7");
  EXPECT_EQ(EditId{7}.to_string(), "edit 7");
  EXPECT_EQ(json::to_text(EditId{7}), "7");
  EXPECT_EQ(json::from_text<EditId>("18446744073709551615"), EditId{18446744073709551615ULL});
  EXPECT_FALSE(json::from_text<EditId>("18446744073709551616"));
  EXPECT_FALSE(json::from_text<EditId>("-1"));
  EXPECT_FALSE(json::from_text<Revision>("1.5"));
  EXPECT_EQ(json::from_text<Revision>("3"), Revision{3});
}

TEST(ContentHashes, HexFormsAndRefusals) {
  const std::string lower = "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";
  // BLAKE3 of no bytes.
  EXPECT_EQ(ContentHash::of_bytes({}).to_string(), lower);
  EXPECT_EQ(ContentHasher().finish().to_string(), lower);

  std::string upper = lower;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  auto hash = json::from_text<ContentHash>("\"" + upper + "\"");
  ASSERT_TRUE(hash);
  EXPECT_EQ(json::to_text(*hash), "\"" + lower + "\"");

  struct Bad {
    std::string text;
    std::string message;
  };
  const std::string prefix = "not a content hash (64 hex characters): ";
  const Bad bad[] = {
      {lower.substr(0, 63), prefix + "\"" + lower.substr(0, 63) + "\""},
      {lower + "0", prefix + "\"" + lower + "\""},  // cut to 64 characters
      {"g" + lower.substr(1), prefix + "\"g" + lower.substr(1) + "\""},
      // 64 characters but 65 bytes.
      {"\xc3\xa9" + lower.substr(0, 63), prefix + "\"\xc3\xa9" + lower.substr(0, 63) + "\""},
      {"a\"b\\c\n", prefix + "\"a\\\"b\\\\c\\n\""},
  };
  for (const auto& b : bad) {
    auto parsed = ContentHash::from_hex(b.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message(), b.message);
  }
  auto not_string = json::from_text<ContentHash>("[]");
  ASSERT_FALSE(not_string);
  EXPECT_EQ(not_string.error().message, "invalid type: sequence, expected a string");
  auto short_hash = json::from_text<ContentHash>("\"abc\"");
  ASSERT_FALSE(short_hash);
  EXPECT_EQ(short_hash.error().message, prefix + "\"abc\"");
}

TEST(ContentHashes, ParsingTakesExactly64HexBytes) {
  const std::string lower = "00ff1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f32";
  std::string upper = lower;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  auto from_upper = ContentHash::from_hex(upper);
  ASSERT_TRUE(from_upper);
  EXPECT_EQ(*from_upper, *ContentHash::from_hex(lower));
  EXPECT_EQ(from_upper->to_string(), lower);
  EXPECT_EQ(fmt::format("{}", *from_upper), lower);
  EXPECT_EQ(from_upper->bytes()[0], 0x00);
  EXPECT_EQ(from_upper->bytes()[1], 0xff);

  const std::string refused[] = {
      "",
      lower.substr(0, 63),
      lower + "a",
      lower.substr(0, 62) + "\xc3\xa9",  // 64 bytes, one a two-byte character
      lower.substr(0, 63) + "g",
      lower.substr(0, 63) + " ",
      "0x" + lower.substr(2),
  };
  for (const auto& text : refused) EXPECT_FALSE(ContentHash::from_hex(text)) << text;
}

TEST(ContentHashes, ARefusedTextShowsItsFirst64CharactersQuoted) {
  const std::string prefix = "not a content hash (64 hex characters): ";
  const std::string hundred(100, 'z');
  EXPECT_EQ(ContentHash::from_hex(hundred).error().message(), prefix + "\"" + std::string(64, 'z') + "\"");
  // Characters, not bytes: 70 two-byte characters keep 64 of them.
  std::string accents;
  for (int i = 0; i < 70; ++i) accents += "\xc3\xa9";
  EXPECT_EQ(ContentHash::from_hex(accents).error().text.size(), 128u);

  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"a\tb\nc", "\"a\\tb\\nc\""},
      {"\r\x01\x1f\x7f", "\"\\u{d}\\u{1}\\u{1f}\\u{7f}\""},
      {std::string("a\0b", 3), "\"a\\u{0}b\""},
      {"\xc2\x85\xc2\xa0", "\"\\u{85}\xc2\xa0\""},  // NEL escaped, no-break space kept
      {"'\"\\", "\"'\\\"\\\\\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentHash::from_hex(c.text).error().message(), prefix + c.shown);
}

TEST(ContentHashes, IncrementalHashingEqualsOneShot) {
  std::vector<std::uint8_t> bytes(5000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  ContentHasher hasher;
  hasher.update(std::span(bytes).first(1)).update(std::span(bytes).subspan(1, 2047));
  hasher.update(std::span(bytes).subspan(2048));
  EXPECT_EQ(hasher.finish(), ContentHash::of_bytes(bytes));
}

}  // namespace
}  // namespace dravenil::core
