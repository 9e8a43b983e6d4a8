#pragma once

// A file that one thread is still writing from start to end while another
// reads it: an import decodes its copy while the copy is being made. The
// writer tells how far the file has arrived; a reader asking for bytes beyond
// that waits until they are there, the file is complete, or the writer gave up.
//
// Writer:  begun() once the file exists, arrived(n) after each write (n bytes
//          in the file by then), complete(n) when all n bytes are written, or
//          abandon() at any time, also to stop the readers early.
// Reader:  length() is the length the file is expected to reach; wait_for(end)
//          before reading bytes below `end`, and reads no further than it says.
//
// Whether the file really reached length() is the writer's business: a reader
// that relied on it checks reached_length() once the writer is done.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace dravenil::audio {

class ArrivingFile {
 public:
  explicit ArrivingFile(std::uint64_t expected_length) : length_(expected_length) {}
  ArrivingFile(const ArrivingFile&) = delete;
  ArrivingFile& operator=(const ArrivingFile&) = delete;

  std::uint64_t length() const { return length_; }

  void begun();
  void arrived(std::uint64_t bytes);
  void complete(std::uint64_t bytes);
  void abandon();

  // Blocks until bytes [0, end) are in the file or the file is complete, and
  // gives how far it may be read: the bytes arrived, or no limit once it is
  // complete (reads then meet its real end). Nothing when it was abandoned.
  std::optional<std::uint64_t> wait_for(std::uint64_t end) const;

  // The file was completed at exactly length() bytes.
  bool reached_length() const;

 private:
  const std::uint64_t length_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool begun_ = false;
  bool complete_ = false;
  bool abandoned_ = false;
  std::uint64_t arrived_ = 0;
};

}  // namespace dravenil::audio
