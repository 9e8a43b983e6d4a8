#include "dravenil-mp3/codec/encode/streaming.h"

#include <algorithm>
#include <limits>

#include "dravenil-mp3/codec/bitio.h"
#include "dravenil-mp3/codec/encode/bitstream.h"
#include "dravenil-mp3/codec/frame.h"
#include "dravenil-mp3/codec/header.h"

namespace dravenil::mp3::codec::encode::streaming {

namespace {

using frame::BlockType;
using frame::GranuleInfo;

bool granule_in_limits(const GranuleInfo& g) {
  if (g.part2_3_length > 4095 || g.big_values > 288 || g.scalefac_compress > 15) return false;
  for (const std::uint8_t table : g.table_select) {
    if (table > 31 || table == 4 || table == 14) return false;
  }
  for (const std::uint8_t gain : g.subblock_gain) {
    if (gain > 7) return false;
  }
  if (g.region0_count > 15 || g.region1_count > 7) return false;
  if (g.window_switching_flag != (g.block_type != BlockType::normal)) return false;
  return !g.mixed_block_flag;
}

bool add_overflows(std::uint64_t a, std::uint64_t b) { return a > std::numeric_limits<std::uint64_t>::max() - b; }

}  // namespace

std::expected<Frames, std::string_view> StreamingReservoir::push(const header::FrameHeader& header,
                                                                 const frame::SideInfo& side,
                                                                 const std::vector<std::uint8_t>& main_data) {
  const bool mono = header.mono();
  const unsigned channels = mono ? 1 : 2;
  const std::uint64_t len = main_data.size();

  if (side.private_bits != 0) return std::unexpected("side-info field");
  std::uint64_t bits = 0;
  for (unsigned gr = 0; gr < 2; ++gr) {
    for (unsigned ch = 0; ch < channels; ++ch) {
      if (!granule_in_limits(side.granules[gr][ch])) return std::unexpected("side-info field");
      bits += side.granules[gr][ch].part2_3_length;
    }
  }
  if ((bits + 7) / 8 != len) return std::unexpected("main-data bit count");

  const std::uint64_t area = header.main_data_length();
  const std::uint64_t e = physical_end_;
  const std::uint64_t f = main_end_;
  const std::uint64_t start = std::max(f, e < max_back ? 0 : e - max_back);
  if (add_overflows(e, area)) return std::unexpected("physical offset overflow");
  if (add_overflows(start, len)) return std::unexpected("main-data offset overflow");
  if (f > e || start + len > e + area) return std::unexpected("rate loop outran available main-data capacity");
  const std::uint64_t back = e - start;
  if (back > 65535) return std::unexpected("back pointer overflow");

  frame::SideInfo written = side;
  written.main_data_begin = static_cast<std::uint16_t>(back);
  written.private_bits = 0;
  auto writer = bitio::BitWriter::with_capacity(4 + (mono ? 17 : 32));
  writer.write(header.to_bytes(), 32);
  bitstream::serialize_side_info(writer, written, mono);

  pending_.push_back(Pending{std::move(writer).finish(), std::vector<std::uint8_t>(area, 0), e});
  if (pending_.size() > max_pending) return std::unexpected("pending reservoir frame bound exceeded");

  std::uint64_t copied = 0;
  const std::uint64_t end = start + len;
  for (Pending& p : pending_) {
    const std::uint64_t lo = std::max(p.offset, start);
    const std::uint64_t hi = std::min(p.offset + p.main.size(), end);
    if (lo >= hi) continue;
    std::copy(main_data.begin() + static_cast<std::ptrdiff_t>(lo - start),
              main_data.begin() + static_cast<std::ptrdiff_t>(hi - start),
              p.main.begin() + static_cast<std::ptrdiff_t>(lo - p.offset));
    copied += hi - lo;
  }
  if (copied < len) return std::unexpected("main data referred to an already released frame");

  physical_end_ = e + area;
  main_end_ = end;
  frames_ += 1;
  Frames out;
  release(out, main_end_);
  return out;
}

Frames StreamingReservoir::finish() {
  main_end_ = physical_end_;
  Frames out;
  release(out, main_end_);
  return out;
}

void StreamingReservoir::release(Frames& out, std::uint64_t upto) {
  while (!pending_.empty() && pending_.front().offset + pending_.front().main.size() <= upto) {
    Pending& front = pending_.front();
    std::vector<std::uint8_t> bytes = std::move(front.head);
    bytes.insert(bytes.end(), front.main.begin(), front.main.end());
    out.push_back(std::move(bytes));
    pending_.pop_front();
  }
}

}  // namespace dravenil::mp3::codec::encode::streaming
