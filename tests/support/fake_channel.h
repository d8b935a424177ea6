// Scripted fake channel for driver and protocol tests.
//
// A transport row registered under the prefix "fake:" whose channels follow a script: a queue
// of steps consumed in order by the channel's reads and writes. A test writes the script for a
// path ("fake:dev1") before or after the code under test creates a channel on it, runs that
// code, then checks failures() (empty when every write matched) and done() (every step used).
//
// Steps:
//   expect(bytes)        the next writes must carry exactly these bytes (they may come in
//                        several writes); a mismatch records a failure and the write returns
//                        k_fake_mismatch with length 0
//   answer(bytes, split) the next reads deliver these bytes; split lists the size of each
//                        short read (a read asking more than the current piece gets the piece
//                        and 1460, as a serial port does); a read asking less leaves the rest
//   time_out()           the next read or write waits its time-out (sys_sleep, so the fake clock
//                        moves) and gives 1460 with length 0
//   pause(ms)            the next read or write first waits ms (sys_sleep), then goes on with
//                        the step after: a peer that answers late, yet within the time-out
//   peer_closed()        the next read or write gives 1226 with length 0
//   fail(code)           the next read or write gives code with length 0
//   abort()              the next read or write, and every one after it until the channel is
//                        opened again, gives 1117
// Reads past the end of the script time out (1460, no failure); writes past it are failures.
//
// Everything written is kept (written()), as are the control codes received with their
// buffers, and the counts of opens, closes and flushes. Control answers can be scripted per
// code; unscripted codes give 87, so the channel core answers codes 2 and 3 with the path.
//
// Scripts live in a process-wide table keyed by path, guarded by one mutex; each script has
// its own mutex, so channels may be used from several threads. fake_channel_reset() forgets
// every script (call it between tests).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/comm/comm.h"

namespace vqx_test {

extern const comm_transport_t fake_transport;

// Result of a write that does not match the script.
constexpr int k_fake_mismatch = SYS_ERROR_INVALID_DATA;

// Registers the "fake:" row (after comm_device_library_init).
int fake_channel_register();

struct fake_control {
    uint32_t code;
    std::string data; // the buffer as given (length bytes)
};

class fake_script {
  public:
    fake_script &expect(std::string bytes);
    fake_script &answer(std::string bytes, std::vector<size_t> split = {});
    fake_script &time_out();
    fake_script &pause(uint32_t ms);
    fake_script &peer_closed();
    fake_script &fail(int code);
    fake_script &abort();
    // The answer to one control code: result and bytes copied into the caller's buffer.
    fake_script &control_answer(uint32_t code, int result, std::string bytes = {});
    // The result of the next open (once).
    fake_script &fail_open(int code);

    std::vector<std::string> failures() const;
    std::string report() const; // failures, one a line
    bool done() const;          // every step consumed
    std::string written() const;
    std::vector<fake_control> controls() const;
    std::vector<std::string> opened_paths() const; // the path after the prefix of every open
    int close_count() const;
    int flush_count() const;

    // Transport side (called by the row).
    int on_open(const char *remainder);
    int on_close();
    int on_read(uint32_t *length, void *buf, uint32_t timeout_ms);
    int on_write(uint32_t *length, const void *buf, uint32_t timeout_ms);
    int on_flush();
    int on_control(uint32_t code, uint32_t length, void *buf);

  private:
    enum class kind { expect, answer, time_out, pause, peer_closed, fail, abort };
    struct step {
        kind k;
        std::string bytes;
        std::vector<size_t> split; // remaining piece sizes of an answer
        size_t used = 0;           // bytes of this step already consumed
        int code = 0;
    };
    struct control_reply {
        uint32_t code;
        int result;
        std::string bytes;
    };

    // An error step at the head, consumed; 0 when the head is no error step.
    int take_error(uint32_t timeout_ms);
    void add_failure(std::string text);

    mutable std::mutex m_;
    std::vector<step> steps_;
    size_t next_ = 0;
    bool aborted_ = false;
    int open_result_ = 0;
    std::vector<std::string> failures_;
    std::string written_;
    std::vector<fake_control> controls_;
    std::vector<control_reply> replies_;
    std::vector<std::string> opens_;
    int closes_ = 0;
    int flushes_ = 0;
};

// The script of a path (made empty when none exists yet); the same object for every call
// until fake_channel_reset.
std::shared_ptr<fake_script> fake_channel_script(const std::string &path);
void fake_channel_reset();

// Bytes as hexadecimal pairs separated by spaces, for failure texts.
std::string fake_hex(const std::string &bytes);

} // namespace vqx_test
