// Small helpers shared by the test programs: reading a file whole, running under a chosen time
// zone, a scratch directory that is removed afterwards, and a bounded wait for another thread.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <stdlib.h>
#include <sys/socket.h>

namespace vqx_test {

// Whole contents of a file as bytes; empty when it cannot be read. Copied in one piece by the
// stream's buffer: the tests read the engine's files in their waits, and a copy character by
// character through stream iterators made a good part of a waiting test's processor time in the
// sanitized build.
inline std::string read_file(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

// The whole fixed-size records of an engine cache file, after its two-byte version.
inline std::vector<std::string> cache_file_records(const std::filesystem::path &p, size_t size) {
    const std::string bytes = read_file(p);
    std::vector<std::string> out;
    for (size_t at = 2; size > 0 && at + size <= bytes.size(); at += size)
        out.push_back(bytes.substr(at, size));
    return out;
}

// Sets the process time zone (a POSIX rule such as "UTC0") for its lifetime.
class scoped_tz {
  public:
    explicit scoped_tz(const char *rule) {
        if (const char *old = std::getenv("TZ")) old_ = old;
        setenv("TZ", rule, 1);
        tzset();
    }
    ~scoped_tz() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    scoped_tz(const scoped_tz &) = delete;
    scoped_tz &operator=(const scoped_tz &) = delete;

  private:
    std::optional<std::string> old_;
};

// A fresh directory <temp>/<prefix>XXXXXX, removed with its contents when done.
class temp_dir {
  public:
    explicit temp_dir(const std::string &prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    ~temp_dir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;

    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The pause after the round-th check of a bounded wait. The first checks only yield the
// processor, so that what is nearly there is seen at once; then each pause is a little longer,
// up to a millisecond. A long wait so leaves the processor to the threads and programs it waits
// for instead of spinning on it, and an answer is seen at most a millisecond late.
inline void wait_pause(long round) {
    constexpr long kYields = 64;
    if (round < kYields) {
        std::this_thread::yield();
        return;
    }
    const long step = std::min<long>((round - kYields) / 8, 7);
    std::this_thread::sleep_for(std::chrono::microseconds(std::min(10L << step, 1000L)));
}

// Checks cond until it holds, with a short pause between checks (wait_pause); bounded in count
// and in time (20 s unless the caller gives a limit: a peer whose failed first exchange is
// retried only after a period of its own needs that period more). True when it held.
template <typename Cond>
bool wait_until(Cond cond, std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (long i = 0; i < 100000000L; i++) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        wait_pause(i);
    }
    return false;
}

// How many times part occurs in text (overlapping occurrences counted).
inline size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Reads exactly n bytes from a socket (its receive time-out bounds each wait); empty when the
// connection ended or failed first.
inline std::vector<uint8_t> recv_exact(int fd, size_t n) {
    std::vector<uint8_t> b(n);
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::recv(fd, b.data() + got, n - got, 0);
        if (r <= 0) return {};
        got += size_t(r);
    }
    return b;
}

} // namespace vqx_test
