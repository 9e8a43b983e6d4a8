#pragma once

// The streaming bit reservoir: turns each frame's header, side information and
// main data into finished frames.
//
// Every frame owns a main-data area of D = L − S bytes. Laid end to end, the
// areas form one coordinate ("main-data offset"). A frame's main data starts
// as far back as the 9-bit main_data_begin allows (511 bytes before its own
// area) but never before the end of the previous frame's main data, and may
// run into its own area. A frame is released once the main data written so
// far has passed the end of its area: no later frame can reach back into it.
// Bytes no main data reached stay zero.

#include <cstdint>
#include <deque>
#include <expected>
#include <string_view>
#include <vector>

namespace dravenil::mp3::codec::header {
struct FrameHeader;
}
namespace dravenil::mp3::codec::frame {
struct SideInfo;
}

namespace dravenil::mp3::codec::encode::streaming {

using Frames = std::vector<std::vector<std::uint8_t>>;

struct Pending {
  std::vector<std::uint8_t> head;  // header word and side information
  std::vector<std::uint8_t> main;  // the frame's own main-data area, D bytes
  std::uint64_t offset = 0;        // the area's first byte in main-data offsets
};

class StreamingReservoir {
 public:
  // Places one frame's main data and returns the frames this completes, in
  // stream order; a failure is one of the fixed messages of the reservoir
  // ("side-info field", "main-data bit count", …) and leaves the reservoir unusable.
  std::expected<Frames, std::string_view> push(const header::FrameHeader& header, const frame::SideInfo& side,
                                               const std::vector<std::uint8_t>& main_data);
  // Releases every pending frame, in order.
  Frames finish();

  std::uint64_t frames() const { return frames_; }
  std::uint64_t physical_end() const { return physical_end_; }
  std::uint64_t main_end() const { return main_end_; }
  std::size_t pending_count() const { return pending_.size(); }

  // The largest back pointer the side information can carry.
  static constexpr std::uint64_t max_back = 511;
  // Frames held at once; one more is an error.
  static constexpr std::size_t max_pending = 8;

 private:
  void release(Frames& out, std::uint64_t upto);

  std::deque<Pending> pending_;
  std::uint64_t physical_end_ = 0;
  std::uint64_t main_end_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace dravenil::mp3::codec::encode::streaming
