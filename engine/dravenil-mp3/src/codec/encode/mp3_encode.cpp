#include "dravenil-mp3/codec/encode/mp3_encode.h"

#include <algorithm>
#include <cmath>

#include "dravenil-mp3/codec/bands.h"
#include "dravenil-mp3/codec/bitio.h"
#include "dravenil-mp3/codec/encode/antialias.h"
#include "dravenil-mp3/codec/encode/bitstream.h"
#include "dravenil-mp3/codec/encode/huffman.h"
#include "dravenil-mp3/codec/encode/psychoacoustic.h"
#include "dravenil-mp3/codec/encode/quantize.h"
#include "dravenil-mp3/codec/encode/shortblock.h"
#include "dravenil-mp3/codec/encode/stereo.h"
#include "dravenil-mp3/codec/encode/window_switching.h"
#include "dravenil-mp3/codec/frame.h"
#include "dravenil-mp3/codec/header.h"

namespace dravenil::mp3::codec::encode {

namespace {

using frame::BlockType;

struct Entry {
  mdct::Lines lines;
  psychoacoustic::PsyResult psy;
  BlockType block_type;
};

}  // namespace

Mp3Encode::Mp3Encode() {
  mid_.reserve(1152);
  side_.reserve(1152);
}

std::expected<streaming::Frames, std::string_view> Mp3Encode::encode_frame_streaming(const header::FrameHeader& header,
                                                                                     std::span<const float, 1152> left,
                                                                                     std::span<const float, 1152> right,
                                                                                     unsigned channels, float factor) {
  const bool stereo_frame = channels == 2;
  const std::int64_t length = header.frame_length();
  const std::int64_t head = stereo_frame ? 36 : 21;
  const std::int64_t bytes = std::max<std::int64_t>(length - head, 0);
  const std::int64_t bits = 8 * bytes;
  const std::int64_t reservoir_bits =
      8 * static_cast<std::int64_t>(std::min<std::uint64_t>(reservoir_.physical_end() - reservoir_.main_end(), 511));

  header::FrameHeader frame_header = header;
  std::array<std::span<const float>, 2> psy_input{left, right};
  bool mid_side = false;
  if (stereo_frame) {
    mid_side = stereo::use_mid_side(left, right);
    frame_header.mode = mid_side ? 1 : 0;
    if (mid_side) {
      stereo::mid_side_into(left, right, mid_, side_);
      psy_input = {mid_, side_};
    }
  } else {
    frame_header.mode = 2;
  }
  const auto types = window_switching::decide_for_frame(
      left, stereo_frame ? std::span<const float>(right) : std::span<const float>(), next_short_);

  const std::array<std::span<const float>, 2> pcm{left, right};
  std::array<Entry, 4> entries;
  std::size_t count = 0;
  float pe_sum = 0;
  for (unsigned g = 0; g < 2; ++g) {
    const BlockType type = g == 0 ? types.granule0 : types.granule1;
    for (unsigned c = 0; c < channels; ++c) {
      Entry& entry = entries[count++];
      entry.psy = psychoacoustic::analyze(psy_input[c].data() + 576 * g, 1152 - 576 * g, header.sample_rate);
      const auto subbands = filterbank::analyze(pcm[c].subspan(576 * g, 576), history_[c]);
      entry.lines = mdct::forward(subbands, type, overlap_[c]);
      antialias::expand(type, type != BlockType::normal, false, entry.lines);
      entry.block_type = type;
      pe_sum += entry.psy.pe;
    }
    if (mid_side) stereo::mid_side_spectra(entries[count - 2].lines, entries[count - 1].lines);
  }

  std::int64_t target = bits;
  if (factor > 0 && pe_average_ > 0) {
    const float ratio = pe_sum / pe_average_;
    const auto adjust = static_cast<std::int64_t>(std::trunc(double(factor) * (double(ratio) - 1.0) * double(bits)));
    const std::int64_t lower = (bits - 32 * bytes) / 10;
    target = bits + (adjust < lower ? lower : std::min(adjust, reservoir_bits));
  }
  target = std::max(target, 4 * bytes);
  const auto budget = static_cast<std::uint64_t>(std::min<std::int64_t>(target / std::int64_t(count), 4095));

  auto writer = bitio::BitWriter::with_capacity(static_cast<std::size_t>(bytes));
  frame::SideInfo side{};
  for (std::size_t e = 0; e < count; ++e) {
    const unsigned g = static_cast<unsigned>(e / channels);
    const unsigned c = static_cast<unsigned>(e % channels);
    const Entry& entry = entries[e];
    quantize::QuantizedGranule q;
    if (entry.block_type == BlockType::short_) {
      const auto ordered = shortblock::to_bitstream_order(entry.lines, header.sample_rate);
      q = shortblock::quantize_short_slack(header, ordered, budget, entry.psy, entry.psy.energy);
    } else {
      q = quantize::loops(header, entry.lines, entry.psy, budget, entry.block_type);
    }
    side.granules[g][c] = q.info;
    const std::uint64_t before = writer.bit_position();
    bitstream::serialize_scalefactors(writer, side, g, c, q.scalefactors);
    huffman::encode(q.values, q.info, header, writer);
    const std::uint64_t written = writer.bit_position() - before;
    side.granules[g][c].part2_3_length = static_cast<std::uint16_t>(std::min<std::uint64_t>(written, 0xFFFF));
  }
  const std::vector<std::uint8_t> main_data = std::move(writer).finish();

  pe_average_ = reservoir_.frames() == 0 ? pe_sum : 0.9f * pe_average_ + 0.1f * pe_sum;
  return reservoir_.push(frame_header, side, main_data);
}

}  // namespace dravenil::mp3::codec::encode
