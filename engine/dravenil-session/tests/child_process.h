#pragma once

// Another process for the tests of the package lock: a forked child that runs
// one step and reports its exit code, or that takes a package's lock and keeps
// it until told to let go. The child touches only what it is given and leaves
// with _exit, so nothing of the parent's state runs twice.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include "session/session_lock.h"

namespace dravenil::session::testing {

// Runs `step` in a child process; its result is the child's exit code (-1 when
// the child did not exit normally).
inline int in_child(const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(step());
  if (child < 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A child process that holds the lock file from construction to destruction.
class ChildLock {
 public:
  explicit ChildLock(const std::filesystem::path& lock_file) {
    EXPECT_EQ(::pipe(ready_), 0);
    EXPECT_EQ(::pipe(finish_), 0);
    child_ = ::fork();
    if (child_ == 0) {
      auto held = SessionLock::acquire(lock_file);
      char byte = held ? 'y' : 'n';
      (void)!::write(ready_[1], &byte, 1);
      (void)!::read(finish_[0], &byte, 1);
      ::_exit(0);
    }
    char byte = 0;
    held_ = ::read(ready_[0], &byte, 1) == 1 && byte == 'y';
  }
  ~ChildLock() {
    const char byte = 'x';
    (void)!::write(finish_[1], &byte, 1);
    int status = 0;
    if (child_ > 0) ::waitpid(child_, &status, 0);
    for (int fd : {ready_[0], ready_[1], finish_[0], finish_[1]}) ::close(fd);
  }
  ChildLock(const ChildLock&) = delete;
  ChildLock& operator=(const ChildLock&) = delete;

  bool held() const { return held_; }

 private:
  int ready_[2] = {-1, -1};
  int finish_[2] = {-1, -1};
  pid_t child_ = -1;
  bool held_ = false;
};

}  // namespace dravenil::session::testing
