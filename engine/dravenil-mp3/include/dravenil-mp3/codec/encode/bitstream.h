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

// The scalefactors of one granule and channel, as the quantiser lays them
// out: long blocks hold band b at byte b (0..20); short blocks hold band k of
// window w at byte 3k + w (k 0..11). Long band 21 and short band 12 carry none.
using Scalefactors = std::array<std::uint8_t, 39>;

// slen1 and slen2 of a scalefac_compress value 0..15.
std::array<std::uint8_t, 2> scalefactor_lengths(std::uint16_t scalefac_compress);

// Appends the side information (17 bytes in mono, 32 in stereo) with the given
// main_data_begin; private bits are written as zeros.
void serialize_side_info(bitio::BitWriter& writer, const frame::SideInfo& side, bool mono);

// Appends the part-2 bits of one granule and channel (both 0..1).
void serialize_scalefactors(bitio::BitWriter& writer, const frame::SideInfo& side, unsigned granule, unsigned channel,
                            const Scalefactors& scalefactors);

}  // namespace dravenil::mp3::codec::encode::bitstream
