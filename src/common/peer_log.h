// The per-peer limit of log lines that outsiders can cause: a peer address (or a channel path,
// or another key that names who caused the line) gets a number of lines in each period; later
// ones are counted, and the count is logged ("<subject> <peer>: N <kind> messages suppressed
// in S s") before the next line of that peer that passes, when a look at the table finds the
// peer's period over, or at flush(). Without it a peer that connects and hangs up in a loop,
// or a path that fails at every retry, fills the log and rotates the older lines away.
//
// Used by the client access points, the servers beside them, the device groups' open failures
// and the DDE window. The clock is the system layer's monotonic one (the fake clock in tests).
//
// Ownership: each user holds its own limit. Thread-safe: its mutex is taken alone, and the
// counts are written after it is released, through the sink the owner gives (the engine's log,
// or the process's default logs).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Lines of one peer that pass in each period, and the period, ms.
#define SYS_PEER_LOG_LINES 30u
#define SYS_PEER_LOG_PERIOD_MS 60000u
// Peers tracked one by one; beyond them, new peers share one count.
#define SYS_PEER_LOG_TABLE 1024u

// Writes one line at the level, printf-style (the engine's vqxs_log fits).
typedef int (*sys_peer_log_sink_t)(int level, const char *fmt, ...);

namespace sys {

class peer_log {
  public:
    // subject and kind name the count's line ("client", "connection"); they must outlive the
    // limit. sink NULL writes to the process's default logs.
    explicit peer_log(uint32_t lines = SYS_PEER_LOG_LINES,
                      uint32_t period_ms = SYS_PEER_LOG_PERIOD_MS,
                      uint32_t table = SYS_PEER_LOG_TABLE, const char *subject = "client",
                      const char *kind = "connection", sys_peer_log_sink_t sink = nullptr);
    // Whether a line about the peer may be written now; writes the counts that are due first.
    bool admit(const char *peer);
    // Writes every count still held (the end of the owner).
    void flush();

  private:
    struct entry {
        uint64_t start_ms = 0;
        uint32_t passed = 0;
        uint32_t suppressed = 0;
    };
    struct summary {
        std::string peer;
        uint32_t count;
        uint64_t span_ms;
    };
    void sweep(uint64_t now, bool all, std::vector<summary> *out);
    void write(const std::vector<summary> &out) const;

    std::mutex mutex_;
    uint32_t lines_;
    uint32_t period_ms_;
    uint32_t table_;
    const char *subject_;
    const char *kind_;
    sys_peer_log_sink_t sink_;
    uint64_t last_sweep_ms_ = 0;
    std::unordered_map<std::string, entry> peers_;
    entry others_; // the peers that find the table full
};

} // namespace sys
