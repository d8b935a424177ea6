// A pair of connected pseudo terminals made by socat, for tests of serial channels: bytes
// written to one end come out of the other. The pair lives in a scratch folder as two links
// ("a" and "b") to the terminals; the socat child is stopped and reaped by the destructor.
// Each end may be opened, closed and opened again while the pair lives. Used by one test
// thread; no locks.
#pragma once

#include <string>
#include <sys/types.h>

#include "vqx_test.h"

namespace vqx_test {

class pty_pair {
  public:
    // Starts socat and waits (at most timeout_ms, woken by the links' creation) until both
    // ends exist. ok() tells whether it worked; error() says why not.
    explicit pty_pair(int timeout_ms = 10000);
    ~pty_pair();
    pty_pair(const pty_pair &) = delete;
    pty_pair &operator=(const pty_pair &) = delete;

    bool ok() const { return ok_; }
    const std::string &error() const { return error_; }
    // Link paths of the two ends ("<dir>/a", "<dir>/b").
    const std::string &first() const { return first_; }
    const std::string &second() const { return second_; }
    // The terminal device behind an end ("/dev/pts/N").
    static std::string target(const std::string &link);

  private:
    temp_dir dir_;
    std::string first_, second_, error_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

} // namespace vqx_test
