#pragma once

// The output file of an MP3 job: written to a temporary path, renamed to the
// final one when the job succeeds. Whenever the record goes, finished or not,
// it closes its writer (flushing it) and then removes the file at the temporary
// path, ignoring a failure to remove; a job that succeeded clears the temporary
// path once it renamed the file. A cancelled or failed job therefore leaves no
// partial file behind.

#include <fstream>
#include <optional>
#include <string>

namespace dravenil::exporting::mp3 {

class Mp3File {
 public:
  Mp3File(std::string final_path, std::string temporary_path)
      : final_path_(std::move(final_path)), temporary_path_(std::move(temporary_path)) {}
  Mp3File(const Mp3File&) = delete;
  Mp3File& operator=(const Mp3File&) = delete;
  ~Mp3File();

  const std::string& final_path() const { return final_path_; }
  const std::string& temporary_path() const { return temporary_path_; }
  std::optional<std::ofstream>& writer() { return writer_; }
  // After the rename: nothing is left to remove.
  void clear_temporary() { temporary_path_.clear(); }

 private:
  std::string final_path_;
  std::string temporary_path_;
  std::optional<std::ofstream> writer_;
};

}  // namespace dravenil::exporting::mp3
