#pragma once

// Huffman coding of one granule and channel: select() splits the 576
// quantised values into big-value regions and the count1 region, picks the
// cheapest standard table for each and reports the exact cost; encode()
// writes the values at exactly that cost.
//
// Values are signed with magnitudes of at most 8206; short-block granules
// come in bitstream order (band after band, each band's three windows in
// turn), long-block granules in frequency order.

#include <cstdint>
#include <span>

#include "dravenil-mp3/codec/frame.h"

namespace dravenil::mp3::codec::bitio {
class BitWriter;
}
namespace dravenil::mp3::codec::header {
struct FrameHeader;
}

namespace dravenil::mp3::codec::encode::huffman {

using Values = std::span<const std::int32_t, 576>;

struct Selection {
  // big_values, table_select, region counts, block type, window switching
  // and count1table_select; every other field is left for the quantiser and
  // the frame assembly.
  frame::GranuleInfo info;
  // Codes, linbits and sign bits of both regions; scalefactors excluded.
  std::uint64_t bits = 0;
};

// Only the header's sample rate is read (for the band boundaries).
Selection select(const header::FrameHeader& header, Values values, frame::BlockType block_type);

// Appends the coded values and returns the number of bits appended.
std::uint64_t encode(Values values, const frame::GranuleInfo& info, const header::FrameHeader& header,
                     bitio::BitWriter& writer);

}  // namespace dravenil::mp3::codec::encode::huffman
