// The engine's log in a file of its own while the object lives, for tests that check log lines.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/status.h"
#include "common/log.h"
#include "vqx_test.h"

namespace engine_test {

class log_capture {
  public:
    // Lines of `level` and above; with default_first the capture is also the process's first
    // default log (for modules that write to the default log rather than the engine's).
    explicit log_capture(int level = SYS_LOG_NOTICE, bool default_first = false)
        : default_first_(default_first) {
        sys_log_init(&log_);
        EXPECT_EQ(sys_log_open(&log_, path_.c_str(), nullptr), 0);
        sys_log_set_level(&log_, level);
        vqxs_status_set_logs(&log_, nullptr);
        if (default_first) sys_log_set_default_first(&log_);
    }
    ~log_capture() { end(); }
    log_capture(const log_capture &) = delete;
    log_capture &operator=(const log_capture &) = delete;

    // Ends the capture and returns everything written.
    std::string text() {
        end();
        return peek();
    }
    // What is written so far; the capture goes on.
    std::string peek() const { return vqx_test::read_file(path_); }

  private:
    void end() {
        if (!open_) return;
        open_ = false;
        vqxs_status_set_logs(nullptr, nullptr);
        if (default_first_) sys_log_set_default_first(nullptr);
        sys_log_close(&log_);
    }
    vqx_test::temp_dir dir_{"vqxs_log_"};
    std::string path_ = (dir_.path() / "vqxs.log").string();
    sys_log_t log_;
    bool default_first_;
    bool open_ = true;
};

} // namespace engine_test
