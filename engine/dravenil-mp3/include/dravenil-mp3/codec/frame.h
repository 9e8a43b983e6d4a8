#pragma once

// The side information of one Layer III frame, field for field as the
// bitstream carries it. The encoder never uses mixed blocks, scfsi or
// subblock gains; the reservoir refuses a record that breaks those limits.

#include <array>
#include <cstdint>

namespace dravenil::mp3::codec::frame {

// The values are the 2-bit block_type codes of the bitstream.
enum class BlockType : std::uint8_t { normal = 0, start = 1, short_ = 2, stop = 3 };

struct GranuleInfo {
  std::uint16_t part2_3_length = 0;
  std::uint16_t big_values = 0;
  std::uint16_t scalefac_compress = 0;
  std::uint8_t global_gain = 0;
  std::array<std::uint8_t, 3> table_select{};
  std::array<std::uint8_t, 3> subblock_gain{};
  std::uint8_t region0_count = 0;
  std::uint8_t region1_count = 0;
  BlockType block_type = BlockType::normal;
  bool window_switching_flag = false;
  bool mixed_block_flag = false;
  bool preflag = false;
  bool scalefac_scale = false;
  bool count1table_select = false;
};

struct SideInfo {
  std::array<std::array<bool, 4>, 2> scfsi{};
  // [granule][channel]; channel 1 stays empty in mono.
  std::array<std::array<GranuleInfo, 2>, 2> granules{};
  std::uint16_t main_data_begin = 0;
  std::uint8_t private_bits = 0;
};

}  // namespace dravenil::mp3::codec::frame
