#pragma once

// Side information and scalefactors in their bitstream syntax.

#include <array>
#include <cstdint>

namespace dravenil::mp3::codec::bitio {
class BitWriter;
}
namespace dravenil::mp3::codec::frame {
struct SideInfo;
}

namespace dravenil::mp3::codec::encode::bitstream {

// The scalefactors of one granule and channel: long bands 0..20 and short
// bands 0..11 by window. Band 21 (and short band 12) carries none.
struct Scalefactors {
  std::array<std::uint8_t, 21> long_bands{};
  std::array<std::array<std::uint8_t, 3>, 12> short_bands{};
};

// slen1 and slen2 of a scalefac_compress value 0..15.
std::array<std::uint8_t, 2> scalefactor_lengths(std::uint16_t scalefac_compress);

// Appends the side information (17 bytes in mono, 32 in stereo) with the given
// main_data_begin; private bits are written as zeros.
void serialize_side_info(bitio::BitWriter& writer, const frame::SideInfo& side, bool mono);

// Appends the part-2 bits of one granule and channel (both 0..1).
void serialize_scalefactors(bitio::BitWriter& writer, const frame::SideInfo& side, unsigned granule, unsigned channel,
                            const Scalefactors& scalefactors);

}  // namespace dravenil::mp3::codec::encode::bitstream
