// Opening a project whose database file holds the input: the schema checks and
// migrations, every table's reader, the history and transcript loads, the
// first snapshot, the jobs the open starts and the close. A damaged database
// must be refused with the engine's error, never crash the process.
//
// The package is made afresh for every input in a scratch folder under
// $TMPDIR (a memory file system such as /dev/shm keeps long runs fast).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "dravenil-session/session/session.h"
#include "session/bundle.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void machine_fault(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

// The process's scratch folder, removed at exit.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) + "/dravenil-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) machine_fault("cannot make a scratch folder");
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace session = dravenil::session;
  static const Scratch scratch;
  const fs::path package = scratch.path() / "Fuzz.dravenil";
  std::error_code error;
  fs::remove_all(package, error);
  if (error) machine_fault("cannot clear " + package.string() + ": " + error.message());
  const session::Bundle bundle = session::Bundle::at(package);
  if (auto made = bundle.create(); !made) machine_fault(made.error().message());
  {
    std::ofstream out(bundle.database(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) machine_fault("cannot write " + bundle.database().string());
  }

  session::OpenFacts facts;
  facts.studio_engine_identity = "maker/voice-isolation";
  auto opened = session::Session::open(package, facts);
  if (!opened) {
    (void)opened.error().message();
    return 0;
  }
  opened->session->wait_for_jobs();
  (void)opened->session->close();
  return 0;
}
