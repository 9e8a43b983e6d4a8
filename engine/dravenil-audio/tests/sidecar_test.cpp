#include "dravenil-audio/sidecar.h"

#include <gtest/gtest.h>

#include "test_ids.h"

namespace dravenil::audio {
namespace {

using namespace dravenil::audio::testing;

Sidecar example() { return Sidecar{1, track_id(1), content_hash(2), 48000, 44100, true, true, 300}; }

TEST(Sidecar, BytesAreTheTwoSpaceIndentedObject) {
  const Sidecar s = example();
  const std::string expected =
      "{\n"
      "  \"format_version\": 1,\n"
      "  \"track_id\": \"" +
      s.track_id.to_string() +
      "\",\n"
      "  \"content_hash\": \"" +
      s.content_hash.to_string() +
      "\",\n"
      "  \"session_rate\": 48000,\n"
      "  \"source_rate\": 44100,\n"
      "  \"resampled\": true,\n"
      "  \"downmixed\": true,\n"
      "  \"frames\": 300\n"
      "}";
  EXPECT_EQ(sidecar::to_bytes(s), expected);
  EXPECT_EQ(sidecar::parse(expected), (SidecarParse{SidecarParse::Parsed{s}}));
}

TEST(Sidecar, ParseTellsOtherVersionsFromDamage) {
  const std::string t = track_id(1).to_string();
  const std::string h = content_hash(2).to_string();
  const std::string members = "\"track_id\":\"" + t + "\",\"content_hash\":\"" + h +
                              "\",\"session_rate\":48000,\"source_rate\":44100,"
                              "\"resampled\":true,\"downmixed\":true,\"frames\":300";
  const SidecarParse parsed{SidecarParse::Parsed{example()}};
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;
    std::optional<SidecarParse> expected;  // nothing: Malformed
  };
  const Case cases[] = {
      {"another order", "{\"frames\":300," + members.substr(0, members.rfind(",\"frames\"")) + ",\"format_version\":1}",
       parsed},
      {"white space around", "  \n{\"format_version\":1," + members + "}\n ", parsed},
      {"version 2 alone", "{\"format_version\":2}", SidecarParse{SidecarParse::OtherVersion{2}}},
      {"version 2 with anything", "{\"format_version\":2,\"x\":[1,{}]}", SidecarParse{SidecarParse::OtherVersion{2}}},
      {"a ninth member", "{\"format_version\":1," + members + ",\"extra\":0}", std::nullopt},
      {"version as text", "{\"format_version\":\"1\"," + members + "}", std::nullopt},
      {"no version", "{" + members + "}", std::nullopt},
      {"version repeated", "{\"format_version\":1,\"format_version\":1," + members + "}", std::nullopt},
      {"a member missing", "{\"format_version\":1,\"frames\":3}", std::nullopt},
      {"bad track id", "{\"format_version\":1," + members.substr(0, 12) + "x" + members.substr(13) + "}", std::nullopt},
      {"short hash",
       "{\"format_version\":1,\"track_id\":\"" + t + "\",\"content_hash\":\"abc\"," +
           members.substr(members.find("\"session_rate\"")) + "}",
       std::nullopt},
      {"negative frames", "{\"format_version\":1," + members.substr(0, members.rfind(':') + 1) + "-1}", std::nullopt},
      {"rate beyond 32 bits", "{\"format_version\":1," + replaced(members, "48000", "4294967296") + "}", std::nullopt},
      {"flag as a number", "{\"format_version\":1," + replaced(members, "true", "1") + "}", std::nullopt},
      {"text after the object", "{\"format_version\":1," + members + "} x", std::nullopt},
      {"an array", "[1]", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const SidecarParse result = sidecar::parse(c.text);
    if (c.expected) {
      EXPECT_EQ(result, *c.expected) << c.name;
    } else {
      const auto* m = std::get_if<SidecarParse::Malformed>(&result.value);
      ASSERT_NE(m, nullptr) << c.name;
      EXPECT_FALSE(m->description.empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace dravenil::audio
