#include "dravenil-intelligence/manifest/manifest.h"
#include "dravenil-intelligence/models/pack.h"

#include "dravenil-core/blake3.h"
#include "temp_folder.h"

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace dravenil::intelligence::manifest {
namespace {

using core::ModelInvalidCode;

const std::string digest_a(64, 'a');

std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::expected<Manifest, ModelInvalidCode> parsed(const std::string& text) { return Manifest::parse(as_bytes(text)); }

std::string one_file(std::string_view path, std::string_view blake3 = digest_a) {
  return fmt::format(R"({{"format":1,"files":[{{"path":"{}","bytes":3,"blake3":"{}"}}]}})", path, blake3);
}

TEST(Manifest, Refusals) {
  struct Case {
    std::string text;
    ModelInvalidCode code;
  };
  for (const Case& c : {
           Case{"{", ModelInvalidCode::manifest_malformed},
           Case{R"({"format":2,"files":[{"path":"a","bytes":1,"blake3":")" + digest_a + "\"}]}",
                ModelInvalidCode::manifest_malformed},
           Case{R"({"format":"1","files":[]})", ModelInvalidCode::manifest_malformed},
           Case{R"({"format":1,"files":[]})", ModelInvalidCode::manifest_malformed},
           Case{R"({"format":1})", ModelInvalidCode::manifest_malformed},
           Case{R"({"format":1,"format":1,"files":[]})", ModelInvalidCode::manifest_malformed},
           Case{R"([1,[]])", ModelInvalidCode::manifest_malformed},
           Case{one_file("a", std::string(63, 'a')), ModelInvalidCode::manifest_malformed},
           Case{one_file("a", std::string(65, 'a')), ModelInvalidCode::manifest_malformed},
           Case{one_file("a", std::string(63, 'a') + "g"), ModelInvalidCode::manifest_malformed},
           Case{one_file(""), ModelInvalidCode::invalid_path},
           Case{one_file("/a"), ModelInvalidCode::invalid_path},
           Case{one_file("a//b"), ModelInvalidCode::invalid_path},
           Case{one_file("a/"), ModelInvalidCode::invalid_path},
           Case{one_file("./a"), ModelInvalidCode::invalid_path},
           Case{one_file("a/../b"), ModelInvalidCode::invalid_path},
           Case{one_file("A\xCC\x88.bin"), ModelInvalidCode::invalid_path},
           Case{one_file("a\\u0001"), ModelInvalidCode::invalid_path},
           Case{one_file("a\xC2\x85"), ModelInvalidCode::invalid_path},
           Case{R"({"format":1,"files":[{"path":"a","bytes":1,"blake3":")" + digest_a +
                    R"("},{"path":"a","bytes":1,"blake3":")" + digest_a + "\"}]}",
                ModelInvalidCode::invalid_path},
           Case{R"({"format":1,"files":[{"path":"a","bytes":18446744073709551615,"blake3":")" + digest_a +
                    R"("},{"path":"b","bytes":1,"blake3":")" + digest_a + "\"}]}",
                ModelInvalidCode::manifest_malformed},
       }) {
    EXPECT_EQ(parsed(c.text).error(), c.code) << c.text;
  }
}

TEST(Manifest, DigestIgnoresOrderCaseAndUnknownKeys) {
  const std::string upper(64, 'A');
  const auto first = parsed(R"({"format":1,"files":[{"path":"b/x","bytes":2,"blake3":")" + digest_a +
                            R"("},{"path":"a","bytes":1,"blake3":")" + digest_a + "\"}]}");
  const auto second = parsed(R"({"note":"x","files":[{"path":"a","bytes":1,"blake3":")" + upper +
                             R"(","extra":true},{"path":"b/x","bytes":2,"blake3":")" + digest_a + R"("}],"format":1})");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->files.front().path, "a");
  EXPECT_EQ(first->files, second->files);
  EXPECT_EQ(first->digest(), second->digest());

  // The canonical list, hashed by hand.
  std::string list;
  for (const auto& [path, size] : {std::pair<std::string, char>{"a", 1}, {"b/x", 2}}) {
    list += path + '\0' + std::string(7, '\0') + size + '\0' + std::string(32, '\xAA') + '\0';
  }
  EXPECT_EQ(first->digest(), core::ModelId(core::blake3_hash(as_bytes(list))));
  EXPECT_EQ(first->total_bytes(), 3u);
}

}  // namespace
}  // namespace dravenil::intelligence::manifest
