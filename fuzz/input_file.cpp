#include "input_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace dravenil::fuzz {

namespace {

[[noreturn]] void machine_fault(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

InputFile::InputFile() {
  fd_ = ::memfd_create("dravenil-fuzz-input", MFD_CLOEXEC);
  if (fd_ < 0) machine_fault("memfd_create");
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile& InputFile::holding(const std::uint8_t* data, std::size_t size) {
  static InputFile file;
  if (::ftruncate(file.fd_, 0) != 0) machine_fault("ftruncate");
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::pwrite(file.fd_, data + written, size - written, static_cast<off_t>(written));
    if (n <= 0) machine_fault("pwrite");
    written += static_cast<std::size_t>(n);
  }
  file.length_ = size;
  return file;
}

}  // namespace dravenil::fuzz
