#include "dravenil-core/blake3.h"

#include "blake3/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

namespace dravenil::core {
namespace {

std::vector<std::uint8_t> pattern_input(std::size_t len) {
  std::vector<std::uint8_t> input(len);
  for (std::size_t i = 0; i < len; ++i) input[i] = static_cast<std::uint8_t>(i % 251);
  return input;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 0xF];
  }
  return s;
}

struct VectorCase {
  std::size_t input_len;
  std::string hash;
  std::string keyed_hash;
  std::string derive_key;
};

struct Vectors {
  std::string key;
  std::string context;
  std::vector<VectorCase> cases;
};

const Vectors& official_vectors() {
  static const Vectors vectors = [] {
    std::ifstream in(DRAVENIL_TESTDATA_DIR "/blake3-test-vectors.json");
    if (!in) throw std::runtime_error("cannot open blake3-test-vectors.json");
    const auto json = nlohmann::json::parse(in);
    Vectors v{json.at("key").get<std::string>(), json.at("context_string").get<std::string>(), {}};
    for (const auto& c : json.at("cases"))
      v.cases.push_back({c.at("input_len").get<std::size_t>(), c.at("hash").get<std::string>(),
                         c.at("keyed_hash").get<std::string>(), c.at("derive_key").get<std::string>()});
    return v;
  }();
  return vectors;
}

std::array<std::uint8_t, blake3_key_len> vector_key() {
  const std::string& key = official_vectors().key;
  std::array<std::uint8_t, blake3_key_len> k{};
  if (key.size() != k.size()) throw std::runtime_error("vector key is not 32 bytes");
  std::copy(key.begin(), key.end(), k.begin());
  return k;
}

enum class Mode { hash, keyed, derive };

Blake3Hasher make_hasher(Mode mode) {
  switch (mode) {
    case Mode::hash:
      return Blake3Hasher();
    case Mode::keyed:
      return Blake3Hasher::keyed(vector_key());
    case Mode::derive:
      return Blake3Hasher::derive_key(official_vectors().context);
  }
  return Blake3Hasher();
}

const std::string& expected(const VectorCase& c, Mode mode) {
  switch (mode) {
    case Mode::hash:
      return c.hash;
    case Mode::keyed:
      return c.keyed_hash;
    case Mode::derive:
      return c.derive_key;
  }
  return c.hash;
}

constexpr Mode all_modes[] = {Mode::hash, Mode::keyed, Mode::derive};

std::string mode_name(Mode mode) {
  switch (mode) {
    case Mode::hash:
      return "hash";
    case Mode::keyed:
      return "keyed_hash";
    case Mode::derive:
      return "derive_key";
  }
  return "?";
}

// Runs a test once per kernel (portable, SSE4.1, AVX2, AVX-512), skipping those this
// processor lacks, and puts the chosen kernel back afterwards.
class Blake3OnPath : public ::testing::TestWithParam<blake3::Path> {
 protected:
  void SetUp() override {
    previous_ = blake3::active_kernel().path;
    if (!blake3::path_supported(GetParam())) GTEST_SKIP() << "this processor lacks the instructions";
    blake3::use_path(GetParam());
  }
  void TearDown() override { blake3::use_path(previous_); }

 private:
  blake3::Path previous_ = blake3::Path::portable;
};

std::string path_name(const ::testing::TestParamInfo<blake3::Path>& info) {
  switch (info.param) {
    case blake3::Path::portable:
      return "portable";
    case blake3::Path::sse41:
      return "sse41";
    case blake3::Path::avx2:
      return "avx2";
    case blake3::Path::avx512:
      return "avx512";
  }
  return "unknown";
}

INSTANTIATE_TEST_SUITE_P(Paths, Blake3OnPath,
                         ::testing::Values(blake3::Path::portable, blake3::Path::sse41, blake3::Path::avx2,
                                           blake3::Path::avx512),
                         path_name);

TEST(Blake3, VectorsFileHasEveryCase) {
  const auto& v = official_vectors();
  EXPECT_EQ(v.cases.size(), 35u);
  EXPECT_EQ(v.key.size(), blake3_key_len);
}

// Extended output of each mode, whole and as its 32-byte default, through the
// hasher and through the one-shot functions.
TEST_P(Blake3OnPath, MatchesOfficialVectors) {
  for (const auto& c : official_vectors().cases) {
    const auto input = pattern_input(c.input_len);
    for (Mode mode : all_modes) {
      SCOPED_TRACE(mode_name(mode) + " of " + std::to_string(c.input_len) + " bytes");
      const std::string& want = expected(c, mode);
      ASSERT_EQ(want.size() % 2, 0u);

      Blake3Hasher hasher = make_hasher(mode);
      hasher.update(input);
      std::vector<std::uint8_t> extended(want.size() / 2);
      hasher.finalize(extended);
      EXPECT_EQ(to_hex(extended), want);
      EXPECT_EQ(to_hex(hasher.finalize()), want.substr(0, 2 * blake3_out_len));

      std::array<std::uint8_t, blake3_out_len> one_shot{};
      switch (mode) {
        case Mode::hash:
          one_shot = blake3_hash(input);
          break;
        case Mode::keyed:
          one_shot = blake3_keyed_hash(vector_key(), input);
          break;
        case Mode::derive:
          blake3_derive_key(official_vectors().context, input, one_shot);
          break;
      }
      EXPECT_EQ(to_hex(one_shot), want.substr(0, 2 * blake3_out_len));
    }
  }
}

// Any window of the extended output, including ones that start or end inside
// an output block, equals the same bytes of one long output.
TEST_P(Blake3OnPath, SeekReadsTheSameOutputStream) {
  const auto& c = official_vectors().cases.back();
  const auto input = pattern_input(c.input_len);
  Blake3Hasher hasher;
  hasher.update(input);
  const std::string& want = c.hash;
  const std::size_t total = want.size() / 2;
  for (std::size_t offset : {0u, 1u, 31u, 63u, 64u, 65u, 100u}) {
    for (std::size_t len : {0u, 1u, 5u, 64u, 66u}) {
      if (offset + len > total) continue;
      SCOPED_TRACE("offset " + std::to_string(offset) + " len " + std::to_string(len));
      std::vector<std::uint8_t> out(len);
      hasher.finalize_seek(offset, out);
      EXPECT_EQ(to_hex(out), want.substr(2 * offset, 2 * len));
    }
  }
}

// Feeding the vectors' inputs in uneven pieces crosses block and chunk edges
// at every phase and exercises both the buffered and the in-place paths.
TEST_P(Blake3OnPath, PiecewiseUpdatesMatchWholeInput) {
  constexpr std::size_t piece_sizes[] = {1, 7, 63, 64, 65, 1023, 1024, 1025, 3000};
  for (const auto& c : official_vectors().cases) {
    const auto input = pattern_input(c.input_len);
    for (std::size_t piece : piece_sizes) {
      for (Mode mode : all_modes) {
        SCOPED_TRACE(mode_name(mode) + " of " + std::to_string(c.input_len) + " bytes in pieces of " +
                     std::to_string(piece));
        Blake3Hasher hasher = make_hasher(mode);
        std::span<const std::uint8_t> rest(input);
        while (!rest.empty()) {
          const std::size_t n = std::min(piece, rest.size());
          hasher.update(rest.first(n));
          rest = rest.subspan(n);
        }
        std::vector<std::uint8_t> extended(expected(c, mode).size() / 2);
        hasher.finalize(extended);
        EXPECT_EQ(to_hex(extended), expected(c, mode));
      }
    }
  }
}

// Pieces of changing size, so piece boundaries fall at different offsets
// inside blocks and chunks from one piece to the next.
TEST_P(Blake3OnPath, MixedPieceSizesMatchWholeInput) {
  const auto& c = official_vectors().cases.back();
  const auto input = pattern_input(c.input_len);
  constexpr std::size_t cycle[] = {3000, 1, 1025, 64, 7, 1024, 65, 63, 1023, 0, 2048};
  Blake3Hasher hasher;
  std::span<const std::uint8_t> rest(input);
  for (std::size_t i = 0; !rest.empty(); ++i) {
    const std::size_t n = std::min(cycle[i % std::size(cycle)], rest.size());
    hasher.update(rest.first(n));
    rest = rest.subspan(n);
  }
  EXPECT_EQ(to_hex(hasher.finalize()), c.hash.substr(0, 2 * blake3_out_len));
}

// Finalizing reads the state without consuming it: a hasher finalized at every
// vector length on the way still reaches the longest vector's digest.
TEST_P(Blake3OnPath, FinalizeThenUpdateContinues) {
  const auto& cases = official_vectors().cases;
  const auto input = pattern_input(cases.back().input_len);
  for (Mode mode : all_modes) {
    SCOPED_TRACE(mode_name(mode));
    Blake3Hasher hasher = make_hasher(mode);
    std::size_t fed = 0;
    for (const auto& c : cases) {
      hasher.update(std::span(input).subspan(fed, c.input_len - fed));
      fed = c.input_len;
      EXPECT_EQ(to_hex(hasher.finalize()), expected(c, mode).substr(0, 2 * blake3_out_len))
          << "after " << fed << " bytes";
    }
  }
}

// Inputs far past the longest vector: deep trees, subtrees of every size the
// alignment of an update allows, and parents hashed several at once on every
// level. Digests from the official C implementation, same byte pattern.
TEST_P(Blake3OnPath, LongInputsMatchTheReference) {
  struct Case {
    std::size_t len;
    std::string hash;
  };
  const Case cases[] = {
      {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
      {8192, "aae792484c8efe4f19e2ca7d371d8c467ffb10748d8a5a1ae579948f718a2a63"},
      {9217, "d42c90aa30bee83ecb52ad31b685d566145649496764878873598cef582d4d8f"},
      {1048576, "74cb441fd087764ca9c3694da742ebe30cbeb3060a17009ca81825c7a8d10343"},
      {1049600, "59f733f7a6508b55eb572977d6b5b344769021d8689804460bbbaad07da9688a"},
      {3150865, "786cf06cb8373ecc13d352e06c8f8f33f52fd7950b72a99b9ead98f384256e65"},
  };
  const auto input = pattern_input(cases[std::size(cases) - 1].len);
  // 0 feeds the input whole.
  constexpr std::size_t piece_sizes[] = {0, 4096, 3 * 1024, 65536 + 1024, 1000000};
  for (const Case& c : cases) {
    for (std::size_t piece : piece_sizes) {
      SCOPED_TRACE(std::to_string(c.len) + " bytes in pieces of " + std::to_string(piece));
      Blake3Hasher hasher;
      std::span<const std::uint8_t> rest = std::span(input).first(c.len);
      while (!rest.empty()) {
        const std::size_t n = piece == 0 ? rest.size() : std::min(piece, rest.size());
        hasher.update(rest.first(n));
        rest = rest.subspan(n);
      }
      EXPECT_EQ(to_hex(hasher.finalize()), c.hash);
    }
  }
}

// Hashes `input` fed in pieces of `piece` bytes (0: whole) on `path`, then
// puts the path used before back.
std::string hash_on_path(blake3::Path path, std::span<const std::uint8_t> input, std::size_t piece) {
  const blake3::Path previous = blake3::use_path(path);
  Blake3Hasher hasher;
  while (!input.empty()) {
    const std::size_t n = piece == 0 ? input.size() : std::min(piece, input.size());
    hasher.update(input.first(n));
    input = input.subspan(n);
  }
  std::array<std::uint8_t, 2 * blake3_out_len> out{};
  hasher.finalize(out);
  blake3::use_path(previous);
  return to_hex(out);
}

// Lengths on either side of the widest kernel's batch of sixteen chunks and
// of two batches, where a tree level holds a partly filled batch, a batch
// and a spare chunk, or parents the width of the kernel. A first piece of
// one chunk (or less) shifts every later subtree off its natural alignment.
TEST_P(Blake3OnPath, AgreesWithPortableAroundBatchBoundaries) {
  const auto input = pattern_input(65 * blake3::chunk_len + 1);
  constexpr std::size_t chunk_counts[] = {7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 65};
  constexpr std::size_t piece_sizes[] = {0, blake3::chunk_len, 1000};
  for (std::size_t chunks : chunk_counts) {
    for (std::size_t len :
         {chunks * blake3::chunk_len - 1, chunks * blake3::chunk_len, chunks * blake3::chunk_len + 1}) {
      for (std::size_t piece : piece_sizes) {
        SCOPED_TRACE(std::to_string(len) + " bytes in pieces of " + std::to_string(piece));
        const auto bytes = std::span(input).first(len);
        EXPECT_EQ(hash_on_path(GetParam(), bytes, piece), hash_on_path(blake3::Path::portable, bytes, piece));
      }
    }
  }
}

// The kernel on its own, for every count up to two batches and more, not
// only the powers of two the tree passes: whole batches plus each remainder
// the narrower kernels take, as chunks numbered across the 2^32 boundary
// (where the counter's high word carries in some lanes only) and as
// parents, which share one counter.
TEST_P(Blake3OnPath, HashManyMatchesPortableForEveryCount) {
  constexpr std::size_t most = 2 * blake3::max_degree + 7;
  const auto input = pattern_input(most * blake3::chunk_len);
  const std::uint8_t* inputs[most];
  for (std::size_t i = 0; i < most; ++i) inputs[i] = input.data() + i * blake3::chunk_len;
  constexpr std::uint32_t key[8] = {1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF};
  struct Shape {
    std::size_t blocks;
    bool increment_counter;
    std::uint32_t flags, flags_start, flags_end;
  };
  const Shape shapes[] = {{blake3::blocks_per_chunk, true, blake3::keyed_hash, blake3::chunk_start, blake3::chunk_end},
                          {1, false, blake3::parent, 0, 0}};
  const blake3::HashMany hash_many = blake3::active_kernel().hash_many;
  for (const Shape& shape : shapes) {
    for (std::size_t count = 0; count <= most; ++count) {
      SCOPED_TRACE(std::to_string(count) + " inputs of " + std::to_string(shape.blocks) + " blocks");
      const std::uint64_t counter = (std::uint64_t{1} << 32) - 5;
      std::vector<std::uint8_t> got(count * blake3::cv_len + 1, 0xAA);
      std::vector<std::uint8_t> want(count * blake3::cv_len + 1, 0xAA);
      hash_many(inputs, count, shape.blocks, key, counter, shape.increment_counter, shape.flags, shape.flags_start,
                shape.flags_end, got.data());
      blake3::hash_many_portable(inputs, count, shape.blocks, key, counter, shape.increment_counter, shape.flags,
                                 shape.flags_start, shape.flags_end, want.data());
      EXPECT_EQ(to_hex(got), to_hex(want));
    }
  }
}

// Hashing picks the widest kernel the processor runs.
TEST(Blake3, DefaultPathIsTheWidestSupported) {
  blake3::Path widest = blake3::Path::portable;
  if (blake3::path_supported(blake3::Path::sse41)) widest = blake3::Path::sse41;
  if (blake3::path_supported(blake3::Path::avx2)) widest = blake3::Path::avx2;
  if (blake3::path_supported(blake3::Path::avx512)) widest = blake3::Path::avx512;
  EXPECT_EQ(blake3::active_kernel().path, widest);
}

TEST(Blake3, StringViewUpdateHashesTheCharacters) {
  Blake3Hasher by_text;
  by_text.update(std::string_view("abc"));
  const std::uint8_t bytes[] = {'a', 'b', 'c'};
  EXPECT_EQ(by_text.finalize(), blake3_hash(bytes));
}

}  // namespace
}  // namespace dravenil::core
