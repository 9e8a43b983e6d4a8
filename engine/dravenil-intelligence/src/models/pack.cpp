#include "dravenil-intelligence/models/pack.h"

#include "copy.h"
#include "dravenil-core/blake3.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravenil::intelligence::models::pack {

using core::ModelInvalidCode;
using manifest::Manifest;

namespace {

constexpr std::size_t block_bytes = 1048576;

std::unexpected<std::variant<ModelInvalidCode, IoFailure>> io_failure(int error, const std::filesystem::path& path) {
  return std::unexpected(std::variant<ModelInvalidCode, IoFailure>(IoFailure{error, path.string()}));
}

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// The listed path as components below the pack folder.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t slash = path.find('/', at);
    out.emplace_back(path.substr(at, slash == std::string_view::npos ? path.npos : slash - at));
    if (slash == std::string_view::npos) return out;
    at = slash + 1;
  }
}

// Reads a copy back and compares its size and digest with the manifest.
CopyOutcome verify_copy(const std::filesystem::path& copy, const manifest::PackFile& file) {
  audio::UniqueFd in(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return io_failure(errno, copy);
  core::Blake3Hasher hasher;
  std::vector<std::uint8_t> buffer(block_bytes);
  std::uint64_t count = 0;
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return io_failure(errno, copy);
    }
    if (n == 0) break;
    hasher.update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    count += static_cast<std::uint64_t>(n);
  }
  if (count != file.bytes || hasher.finalize() != file.digest)
    return std::unexpected(std::variant<ModelInvalidCode, IoFailure>(ModelInvalidCode::file_digest_mismatch));
  return {};
}

}  // namespace

std::expected<Manifest, ModelInvalidCode> read_manifest(const std::filesystem::path& pack_dir) {
  const std::filesystem::path path = pack_dir / "manifest.json";
  auto file = copy::open_regular(path);
  if (!file) {
    struct stat st {};
    struct stat folder {};
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT && ::stat(pack_dir.c_str(), &folder) == 0 &&
        S_ISDIR(folder.st_mode))
      return std::unexpected(ModelInvalidCode::manifest_missing);
    return std::unexpected(file.error());
  }
  // One byte past the limit tells an oversized manifest from one that fits.
  std::vector<std::uint8_t> bytes(manifest::max_manifest_bytes + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::read(file->get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ModelInvalidCode::unreadable);
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > manifest::max_manifest_bytes) return std::unexpected(ModelInvalidCode::manifest_malformed);
  file->reset();
  return Manifest::parse(std::span<const std::uint8_t>(bytes.data(), filled));
}

std::expected<void, ModelInvalidCode> check_components(const std::filesystem::path& pack_dir,
                                                       const Manifest& manifest) {
  for (const manifest::PackFile& file : manifest.files) {
    std::filesystem::path partial = pack_dir;
    const auto parts = components(file.path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      partial /= parts[i];
      struct stat st {};
      if (lstat(partial.c_str(), &st) != 0) return std::unexpected(ModelInvalidCode::unreadable);
      const bool last = i + 1 == parts.size();
      if (last ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode))
        return std::unexpected(ModelInvalidCode::not_regular_file);
    }
  }
  return {};
}

CopyOutcome clone_and_verify(const std::filesystem::path& pack_dir, const Manifest& manifest,
                             const std::filesystem::path& staging, const ImportProgress& progress) {
  std::error_code error;
  std::filesystem::create_directories(staging, error);
  if (error) return io_failure(error.value(), staging);

  std::uint64_t copied = 0;
  for (const manifest::PackFile& file : manifest.files) {
    auto source = copy::open_regular(pack_dir / file.path);
    if (!source) return std::unexpected(std::variant<ModelInvalidCode, IoFailure>(source.error()));
    const std::filesystem::path destination = staging / file.path;
    std::filesystem::create_directories(destination.parent_path(), error);
    if (error) return io_failure(error.value(), destination.parent_path());
    auto done = copy::copy_listed(source->get(), destination, [&](std::uint64_t n) {
      copied = saturating_sum(copied, n);
      if (progress) progress(ImportPhase::copy, copied);
    });
    if (!done) return done;
  }

  if (progress) progress(ImportPhase::verify, 0);
  std::uint64_t verified = 0;
  for (const manifest::PackFile& file : manifest.files) {
    if (auto checked = verify_copy(staging / file.path, file); !checked) return checked;
    verified = saturating_sum(verified, file.bytes);
    if (progress) progress(ImportPhase::verify, verified);
  }
  return {};
}

std::expected<std::uint64_t, std::error_code> dir_bytes(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::directory_iterator entries(dir, error);
  if (error) return std::unexpected(error);
  std::uint64_t total = 0;
  for (const auto& entry : entries) {
    const auto status = entry.symlink_status(error);
    if (error) return std::unexpected(error);
    if (std::filesystem::is_directory(status)) {
      auto inner = dir_bytes(entry.path());
      if (!inner) return inner;
      total = saturating_sum(total, *inner);
    } else if (std::filesystem::is_regular_file(status) && entry.path().filename() != ".prepared") {
      const auto size = entry.file_size(error);
      if (error) return std::unexpected(error);
      total = saturating_sum(total, size);
    }
  }
  return total;
}

}  // namespace dravenil::intelligence::models::pack
