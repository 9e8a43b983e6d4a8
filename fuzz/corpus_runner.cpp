// The main of a fuzz driver built without a fuzzing engine: runs the driver
// once over every input named on the command line (a file, or every file of a
// folder, in name order), as the test command does with the committed corpora.
// A fuzzing engine (libFuzzer, AFL++'s driver library) brings its own main
// instead; this one mimics two of libFuzzer's limits so that a corpus run
// catches the same faults:
//
//   -timeout=S        an input that runs longer than S seconds fails (default 20)
//   -rss_limit_mb=M   a process whose peak memory passes M MiB fails (default 2048)
//
// Crashes and sanitizer reports end the process; the input being run was
// printed just before, so the report names it.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Under AddressSanitizer one allocation may not ask for more than this: a
// reader that lets an input size its buffers fails here, not on a machine
// with less memory. ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=1024"; }

namespace {

namespace fs = std::filesystem;

// What the alarm handler prints; set before each input.
char current_input[4096];

void on_timeout(int) {
  constexpr char prefix[] = "fuzz: timeout running ";
  (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
  (void)!::write(STDERR_FILENO, current_input, std::strlen(current_input));
  (void)!::write(STDERR_FILENO, "\n", 1);
  ::_exit(70);
}

bool read_option(std::string_view arg, std::string_view name, unsigned& value) {
  if (!arg.starts_with(name)) return false;
  const std::string_view digits = arg.substr(name.size());
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    std::fprintf(stderr, "fuzz: bad option %.*s\n", static_cast<int>(arg.size()), arg.data());
    std::exit(2);
  }
  return true;
}

// The inputs a command-line argument names, or nothing with a message.
bool collect(const fs::path& arg, std::vector<fs::path>& inputs) {
  std::error_code error;
  if (fs::is_directory(arg, error)) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(arg, error)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    if (error) {
      std::fprintf(stderr, "fuzz: cannot list %s: %s\n", arg.c_str(), error.message().c_str());
      return false;
    }
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
    return true;
  }
  if (fs::is_regular_file(arg, error)) {
    inputs.push_back(arg);
    return true;
  }
  std::fprintf(stderr, "fuzz: no such file or folder: %s\n", arg.c_str());
  return false;
}

long peak_rss_mb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned timeout = 20;
  unsigned rss_limit_mb = 2048;
  std::vector<fs::path> inputs;
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (read_option(arg, "-timeout=", timeout) || read_option(arg, "-rss_limit_mb=", rss_limit_mb)) continue;
    named = true;
    if (!collect(arg, inputs)) return 2;
  }
  if (named && inputs.empty()) {
    std::fprintf(stderr, "fuzz: no inputs\n");
    return 2;
  }
  if (!named) {
    std::fprintf(stderr, "usage: %s [-timeout=S] [-rss_limit_mb=M] file-or-folder...\n", argv[0]);
    return 2;
  }

  struct sigaction action {};
  action.sa_handler = on_timeout;
  ::sigaction(SIGALRM, &action, nullptr);

  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
      std::fprintf(stderr, "fuzz: cannot read %s\n", input.c_str());
      return 2;
    }
    std::snprintf(current_input, sizeof current_input, "%s", input.c_str());
    std::fprintf(stderr, "fuzz: running %s (%zu bytes)\n", input.c_str(), bytes.size());
    ::alarm(timeout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ::alarm(0);
    if (const long peak = peak_rss_mb(); peak > static_cast<long>(rss_limit_mb)) {
      std::fprintf(stderr, "fuzz: peak memory %ld MiB passed the limit of %u MiB running %s\n", peak, rss_limit_mb,
                   input.c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "fuzz: ran %zu inputs\n", inputs.size());
  return 0;
}
