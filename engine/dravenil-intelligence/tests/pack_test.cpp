#include "dravenil-intelligence/models/pack.h"

#include "dravenil-core/blake3.h"
#include "temp_folder.h"

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace dravenil::intelligence::models {
namespace {

using core::ModelInvalidCode;
namespace fs = std::filesystem;

std::string hex(const std::array<std::uint8_t, 32>& digest) {
  std::string out;
  for (const std::uint8_t b : digest) out += fmt::format("{:02x}", b);
  return out;
}

void write_pack_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A pack folder whose manifest lists `listed` (path → content as listed) and
// whose files hold `actual`.
class PackTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  fs::path pack_ = folder_ / "pack";
  fs::path staging_ = folder_ / "root" / ".tmp-x";

  void make_pack(const std::vector<std::pair<std::string, std::string>>& listed,
                 const std::vector<std::pair<std::string, std::string>>& actual) {
    std::string files;
    for (const auto& [path, content] : listed) {
      const auto digest = core::blake3_hash(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
      files += fmt::format(R"({}{{"path":"{}","bytes":{},"blake3":"{}"}})", files.empty() ? "" : ",", path,
                           content.size(), hex(digest));
    }
    write_pack_file(pack_ / "manifest.json", fmt::format(R"({{"format":1,"files":[{}]}})", files));
    for (const auto& [path, content] : actual) write_pack_file(pack_ / path, content);
  }

  CopyOutcome import(std::vector<std::pair<ImportPhase, std::uint64_t>>* reports = nullptr) {
    auto manifest = pack::read_manifest(pack_);
    EXPECT_TRUE(manifest.has_value());
    if (!manifest) return {};
    if (auto checked = pack::check_components(pack_, *manifest); !checked)
      return std::unexpected(std::variant<ModelInvalidCode, IoFailure>(checked.error()));
    return pack::clone_and_verify(pack_, *manifest, staging_, [&](ImportPhase phase, std::uint64_t n) {
      if (reports) reports->emplace_back(phase, n);
    });
  }
};

TEST_F(PackTest, CopiesAndVerifiesListedFilesOnly) {
  make_pack({{"model.bin", "weights"}, {"sub/vocab.txt", "abc"}},
            {{"model.bin", "weights"}, {"sub/vocab.txt", "abc"}, {"unlisted", "x"}});
  std::vector<std::pair<ImportPhase, std::uint64_t>> reports;
  ASSERT_TRUE(import(&reports));
  EXPECT_TRUE(fs::exists(staging_ / "model.bin"));
  EXPECT_TRUE(fs::exists(staging_ / "sub" / "vocab.txt"));
  EXPECT_FALSE(fs::exists(staging_ / "unlisted"));
  EXPECT_FALSE(fs::exists(staging_ / "manifest.json"));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), (std::pair{ImportPhase::verify, std::uint64_t{10}}));
  EXPECT_NE(std::find(reports.begin(), reports.end(), std::pair{ImportPhase::copy, std::uint64_t{10}}), reports.end());
  EXPECT_NE(std::find(reports.begin(), reports.end(), std::pair{ImportPhase::verify, std::uint64_t{0}}), reports.end());
}

TEST_F(PackTest, ShortOrChangedCopiesAreRefusedAfterCopying) {
  for (const std::string& actual : {std::string("weight"), std::string("weighT")}) {
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    make_pack({{"a.bin", "weights"}, {"b.bin", "zz"}}, {{"a.bin", actual}, {"b.bin", "zz"}});
    const auto outcome = import();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(std::get<ModelInvalidCode>(outcome.error()), ModelInvalidCode::file_digest_mismatch);
    EXPECT_TRUE(fs::exists(staging_ / "b.bin"));
  }
}

TEST_F(PackTest, LinksAreRefused) {
  make_pack({{"model.bin", "weights"}}, {{"real.bin", "weights"}});
  fs::create_symlink(pack_ / "real.bin", pack_ / "model.bin");
  auto manifest = pack::read_manifest(pack_);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(pack::check_components(pack_, *manifest).error(), ModelInvalidCode::not_regular_file);
  const auto outcome = pack::clone_and_verify(pack_, *manifest, staging_, {});
  EXPECT_EQ(std::get<ModelInvalidCode>(outcome.error()), ModelInvalidCode::not_regular_file);

  // A folder on the way that is a link to a folder outside the pack.
  fs::remove(pack_ / "model.bin");
  write_pack_file(folder_ / "outside" / "model.bin", "weights");
  make_pack({{"dir/model.bin", "weights"}}, {});
  fs::create_directory_symlink(folder_ / "outside", pack_ / "dir");
  manifest = pack::read_manifest(pack_);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(pack::check_components(pack_, *manifest).error(), ModelInvalidCode::not_regular_file);
}

TEST_F(PackTest, ManifestFileRefusals) {
  EXPECT_EQ(pack::read_manifest(folder_ / "missing").error(), ModelInvalidCode::unreadable);
  fs::create_directories(pack_);
  EXPECT_EQ(pack::read_manifest(pack_).error(), ModelInvalidCode::manifest_missing);
  write_pack_file(folder_ / "elsewhere.json", "{}");
  fs::create_symlink(folder_ / "elsewhere.json", pack_ / "manifest.json");
  EXPECT_EQ(pack::read_manifest(pack_).error(), ModelInvalidCode::not_regular_file);
  fs::remove(pack_ / "manifest.json");

  // Exactly 1 MiB parses (padded with white space); one byte more does not.
  make_pack({{"a", "x"}}, {{"a", "x"}});
  std::string text;
  std::ifstream(pack_ / "manifest.json") >> text;
  write_pack_file(pack_ / "manifest.json", text + std::string(manifest::max_manifest_bytes - text.size(), ' '));
  EXPECT_TRUE(pack::read_manifest(pack_).has_value());
  write_pack_file(pack_ / "manifest.json", text + std::string(manifest::max_manifest_bytes + 1 - text.size(), ' '));
  EXPECT_EQ(pack::read_manifest(pack_).error(), ModelInvalidCode::manifest_malformed);
}

TEST_F(PackTest, DirBytesCountsRegularFilesButNotPreparedMarkersOrLinks) {
  write_pack_file(pack_ / "a", "12345");
  write_pack_file(pack_ / "sub" / "b", "123");
  write_pack_file(pack_ / "sub" / ".prepared", "ignored");
  write_pack_file(pack_ / ".prepared", "");
  fs::create_symlink(pack_ / "a", pack_ / "link");
  EXPECT_EQ(pack::dir_bytes(pack_), 8u);
  EXPECT_FALSE(pack::dir_bytes(folder_ / "missing").has_value());
}

}  // namespace
}  // namespace dravenil::intelligence::models
