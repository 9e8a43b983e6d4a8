#include "dravenil-mp3/codec/encode/bitstream.h"

#include <cassert>

#include "dravenil-mp3/codec/bitio.h"
#include "dravenil-mp3/codec/frame.h"

namespace dravenil::mp3::codec::encode::bitstream {

using frame::BlockType;
using frame::GranuleInfo;

std::array<std::uint8_t, 2> scalefactor_lengths(std::uint16_t scalefac_compress) {
  static constexpr std::array<std::array<std::uint8_t, 2>, 16> lengths{{{0, 0},
                                                                        {0, 1},
                                                                        {0, 2},
                                                                        {0, 3},
                                                                        {3, 0},
                                                                        {1, 1},
                                                                        {1, 2},
                                                                        {1, 3},
                                                                        {2, 1},
                                                                        {2, 2},
                                                                        {2, 3},
                                                                        {3, 1},
                                                                        {3, 2},
                                                                        {3, 3},
                                                                        {4, 2},
                                                                        {4, 3}}};
  return lengths[scalefac_compress & 15u];
}

void serialize_side_info(bitio::BitWriter& writer, const frame::SideInfo& side, bool mono) {
  const unsigned channels = mono ? 1 : 2;
  writer.write(side.main_data_begin, 9);
  writer.write(0, mono ? 5 : 3);
  for (unsigned ch = 0; ch < channels; ++ch) {
    for (const bool flag : side.scfsi[ch]) writer.write(flag ? 1 : 0, 1);
  }
  for (unsigned gr = 0; gr < 2; ++gr) {
    for (unsigned ch = 0; ch < channels; ++ch) {
      const GranuleInfo& g = side.granules[gr][ch];
      writer.write(g.part2_3_length, 12);
      writer.write(g.big_values, 9);
      writer.write(g.global_gain, 8);
      writer.write(g.scalefac_compress, 4);
      writer.write(g.window_switching_flag ? 1 : 0, 1);
      if (g.window_switching_flag) {
        writer.write(static_cast<std::uint32_t>(g.block_type), 2);
        writer.write(g.mixed_block_flag ? 1 : 0, 1);
        writer.write(g.table_select[0], 5);
        writer.write(g.table_select[1], 5);
        for (const std::uint8_t gain : g.subblock_gain) writer.write(gain, 3);
      } else {
        for (const std::uint8_t table : g.table_select) writer.write(table, 5);
        writer.write(g.region0_count, 4);
        writer.write(g.region1_count, 3);
      }
      writer.write(g.preflag ? 1 : 0, 1);
      writer.write(g.scalefac_scale ? 1 : 0, 1);
      writer.write(g.count1table_select ? 1 : 0, 1);
    }
  }
}

void serialize_scalefactors(bitio::BitWriter& writer, const frame::SideInfo& side, unsigned granule, unsigned channel,
                            const Scalefactors& scalefactors) {
  assert(granule < 2 && channel < 2);
  const GranuleInfo& g = side.granules[granule][channel];
  const auto [slen1, slen2] = scalefactor_lengths(g.scalefac_compress);
  // A zero width writes nothing; BitWriter::write with count 0 already does so.
  if (g.window_switching_flag && g.block_type == BlockType::short_) {
    for (unsigned band = 0; band < 12; ++band) {
      const std::uint8_t width = band < 6 ? slen1 : slen2;
      for (unsigned window = 0; window < 3; ++window) writer.write(scalefactors[3 * band + window], width);
    }
    return;
  }
  // Groups of long bands that scfsi may carry over from granule 0.
  static constexpr std::array<std::array<unsigned, 2>, 4> groups{{{0, 6}, {6, 11}, {11, 16}, {16, 21}}};
  for (unsigned group = 0; group < 4; ++group) {
    if (granule == 1 && side.scfsi[channel][group]) continue;
    const std::uint8_t width = group < 2 ? slen1 : slen2;
    for (unsigned band = groups[group][0]; band < groups[group][1]; ++band) {
      writer.write(scalefactors[band], width);
    }
  }
}

}  // namespace dravenil::mp3::codec::encode::bitstream
