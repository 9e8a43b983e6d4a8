#pragma once

// The transcript-side state of an open session that must be reachable without
// the core lock: job threads and the application look up and end their jobs
// here, snapshots merge the live job states, read-only planning takes the
// published epoch view, and diagnostics read counters.
// The core owns it beside its locked state, built once when the session opens.
//
// Lock order: the core lock (when held) first, then the transcription job
// table, then the speaker-detection jobs, then the alignment jobs. No holder of
// one of these locks takes the core lock. A thread that failed while holding
// one leaves the table as it was; later callers go on with it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "transcript/alignment_jobs.h"
#include "transcript/detection_jobs.h"
#include "transcript/epoch/epoch_view.h"
#include "transcript/job_table.h"
#include "transcript/listing.h"

namespace dravenil::session::transcript::shared {

// A table with its mutex held for as long as this lives.
template <class Table>
class Locked {
 public:
  Locked(std::mutex& mutex, Table& table) : lock_(mutex), table_(&table) {}

  Table& operator*() const { return *table_; }
  Table* operator->() const { return table_; }
  // Lets go of the table before this goes away; it may not be used after.
  void unlock() { lock_.unlock(); }

 private:
  std::unique_lock<std::mutex> lock_;
  Table* table_;
};

// Running counts of the transcript commit paths, read by the transcript
// diagnostics. Relaxed additions; nothing is ordered against them.
struct Counters {
  // Words trimmed and left untrimmed when a transcription result is published
  // or a staged transcript adopted.
  std::atomic<std::uint64_t> trimmed_words{0};
  std::atomic<std::uint64_t> untrimmed_words{0};
  // Runs a committed cut batch skipped.
  std::atomic<std::uint64_t> skipped_runs{0};
  // Cut batches that found the epoch moved after planning and planned again.
  std::atomic<std::uint64_t> epoch_retries{0};
  // Background rebuilds of membership or pauses that stopped on an error
  // other than an unreadable cache or a cancellation.
  std::atomic<std::uint64_t> rebuild_failures{0};
};

class Shared {
 public:
  Shared() = default;
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // Each locks its table and hands it out with the lock held.
  Locked<job_table::JobTable> jobs() { return {jobs_mutex_, jobs_}; }
  Locked<speakers::DetectionJobs> detection() { return {detection_mutex_, detection_}; }
  Locked<alignment::AlignmentJobs> alignment() { return {alignment_mutex_, alignment_}; }
  // The same, for readers (the snapshot).
  Locked<const job_table::JobTable> jobs() const { return {jobs_mutex_, jobs_}; }
  Locked<const speakers::DetectionJobs> detection() const { return {detection_mutex_, detection_}; }
  Locked<const alignment::AlignmentJobs> alignment() const { return {alignment_mutex_, alignment_}; }

  // The transcript epoch last published, read without the core lock.
  std::shared_ptr<const epoch::EpochView> epoch() const { return epoch_.current(); }
  // Where the refresh publishes it, under the core lock.
  epoch::EpochSlot& epoch_slot() { return epoch_; }

  Counters counters;
  // Set once, by the command that stops the clean-up listing as the session
  // closes; the listing and every later listing build end at once.
  std::atomic<bool> listing_stopped{false};
  // The clean-up listing's counters and recent builds.
  listing::Listing listing;

 private:
  mutable std::mutex jobs_mutex_;
  job_table::JobTable jobs_;
  mutable std::mutex detection_mutex_;
  speakers::DetectionJobs detection_;
  mutable std::mutex alignment_mutex_;
  alignment::AlignmentJobs alignment_;
  epoch::EpochSlot epoch_;
};

}  // namespace dravenil::session::transcript::shared
