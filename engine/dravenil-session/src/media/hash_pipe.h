#pragma once

// A content hasher on a thread of its own, fed chunks in file order through a
// ring of buffers, so that reading and writing the next chunks overlap the
// hashing of this one.
//
// Protocol, from one producer thread: take() a free buffer (waiting while every
// buffer is still queued), fill a prefix of it, hand() that prefix over; repeat;
// then finish() waits until every chunk is hashed and gives the hash. Dropping
// the pipe without finish() stops the hashing thread and discards the hash.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "dravenil-core/content_hash.h"

namespace dravenil::session::media {

class HashPipe {
 public:
  // `slots` zero-filled buffers of `chunk_bytes` each.
  HashPipe(std::size_t chunk_bytes, std::size_t slots);
  HashPipe(const HashPipe&) = delete;
  HashPipe& operator=(const HashPipe&) = delete;
  ~HashPipe();

  std::span<std::uint8_t> take();
  // `bytes` is a prefix of the buffer take() gave last.
  void hand(std::span<const std::uint8_t> bytes);
  core::ContentHash finish();

 private:
  void run(std::stop_token stop);

  std::size_t chunk_bytes_;
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;
  std::vector<std::size_t> lengths_;
  core::ContentHasher hasher_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  // Chunks handed over and chunks hashed so far; chunk n lives in buffer
  // n mod slots, free again once hashed.
  std::uint64_t handed_ = 0;
  std::uint64_t hashed_ = 0;
  std::jthread thread_;
};

}  // namespace dravenil::session::media
