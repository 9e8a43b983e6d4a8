#pragma once

// Frees what a publication lets go of away from the thread that published it.
// The last reference to an epoch view is usually the slot's: replacing it
// would free tens of thousands of tokens, the cut membership and the index in
// the middle of a command. The retirer takes such references over and drops
// them on a thread of its own, started with the first one.
//
// Whatever it holds may point at the project's audio caches, so whoever owns
// it drains it while the project is still open (and it drains itself when it
// goes away).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dravenil::session::transcript::epoch {

class Retirer {
 public:
  Retirer() = default;
  Retirer(const Retirer&) = delete;
  Retirer& operator=(const Retirer&) = delete;
  ~Retirer();

  // Takes over `last`; when no thread can be started it is freed here.
  void retire(std::shared_ptr<const void> last);

  // Frees everything retired so far and stops the thread. A later retire
  // starts a new one.
  void drain();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<const void>> pending_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace dravenil::session::transcript::epoch
