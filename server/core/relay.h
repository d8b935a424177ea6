// The relay proxy: a site that clients cannot reach directly registers at relay servers (port
// 2801). In direct mode a notifier thread sends a register datagram over UDP to every relay
// each minute and a removal datagram when it stops. In tunnel mode one thread per relay keeps a
// TCP link, registers on it with text lines ("reg", "listen"), answers "echo" and, for each
// "proxy <key>" line, opens a second TCP connection to the relay that is served as an ordinary
// client connection of the access points (a proxied access point).
//
// The relay lines are ASCII lines ended by CR LF, read byte by byte (CR dropped), at most 255
// characters; replies are three decimal digits, optionally followed by one blank and a text.
// A line the engine sends is formatted into 256 bytes; one that does not fit is refused whole
// (13), so no cut line ever reaches a relay.
//
// The relay password is never logged. The client address a relay reports for a proxied
// connection is the relay's own statement: the connection records it marked as relay-reported
// ("<address> (relay-reported)"), so that log lines and the per-address limits never take it
// for an address the engine has seen itself.
//
// Ownership: the engine's server object owns the proxy (member row "relay proxy link"); the
// proxy owns its links and the proxied access points. The access points set outlives it.
// Locks: the proxy's mutex guards the list of proxied access points (creation waits for the
// new connection to open while holding it); nothing else is taken under it but the log.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sync_thread.h"

struct cfg_node_t;

#define VQXS_RELAY_SECTION "proxy"
#define VQXS_RELAY_PORT 2801u
#define VQXS_RELAY_GREETING "TOVRAN vqx proxy"
#define VQXS_RELAY_GREETING_LENGTH 16u
// Longest line in characters (CR and LF not counted); a line the engine sends is formatted into
// VQXS_RELAY_LINE_SIZE bytes.
#define VQXS_RELAY_LINE_MAX 255u
#define VQXS_RELAY_LINE_SIZE 256u
#define VQXS_RELAY_TIMEOUT_MS 60000u
#define VQXS_RELAY_IDLE_MS 120000u
#define VQXS_RELAY_RETRY_MS 60000u
#define VQXS_RELAY_NOTIFY_MS 60000u
#define VQXS_RELAY_REGISTER_SIZE 345u
#define VQXS_RELAY_REMOVAL_SIZE 142u
#define VQXS_RELAY_TEXT_FIELD 65u

// Result codes of the relay dialogue (system codes).
#define VQXS_RELAY_OK 0
#define VQXS_RELAY_NOT_FOUND 2
#define VQXS_RELAY_DENIED 5
#define VQXS_RELAY_BAD_LINE 13
#define VQXS_RELAY_FAILURE 31
#define VQXS_RELAY_NOT_SUPPORTED 50
#define VQXS_RELAY_MORE_DATA 234
#define VQXS_RELAY_TIMEOUT 1460

// A line being read byte by byte.
struct vqxs_relay_line_t {
    char text[VQXS_RELAY_LINE_MAX + 1];
    uint32_t length;
};
void vqxs_relay_line_init(vqxs_relay_line_t *l);
// Takes one byte: 0 more bytes are needed, 1 the line is complete (LF), 13 the line does not fit
// 255 characters (the line is then unusable).
int vqxs_relay_line_take(vqxs_relay_line_t *l, uint8_t c);

// Parses a reply line: the result of the reply's number (0 for 000, 5 for 003, ...; 13 for a line
// that is no reply line or a number without a meaning). *number (may be NULL) receives the
// number, or 0 when the line is no reply line; *text (may be NULL) the text after the blank (""
// when none), pointing into line.
int vqxs_relay_parse_reply(const char *line, uint32_t *number, const char **text);
// The line begins with the relay greeting.
bool vqxs_relay_is_greeting(const char *line);
// A configuration key naming a relay: it reads as a non-zero number or begins with '0'.
bool vqxs_relay_key_is_relay(const char *key);
// The channel path of a relay link: "inet:udp/<host>/2801" or "inet:tcp/<host>/2801".
std::string vqxs_relay_path(bool direct, const char *host);
// Tests point the links of proxies started later at a free loopback port instead of 2801; 0
// restores 2801.
void vqxs_relay_set_port(uint16_t port);
// Formats a line into a VQXS_RELAY_LINE_SIZE buffer: its length, or -13 when it does not fit.
int vqxs_relay_format(char *out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The datagrams of direct mode, numbers big-endian, texts NUL-terminated, cut to 64 characters
// and zero-filled.
void vqxs_relay_register_datagram(uint8_t out[VQXS_RELAY_REGISTER_SIZE], uint32_t now,
                                  uint32_t address, uint16_t port, const char *banner,
                                  const char *system, const char *hardware, const char *site,
                                  const char *password);
void vqxs_relay_removal_datagram(uint8_t out[VQXS_RELAY_REMOVAL_SIZE], uint32_t now,
                                 const char *site, const char *password);

namespace vqxs {

class access_points;
class proxy_connection;
struct proxy_point;

class proxy {
  public:
    // Host events (215 at start) go to host_event, which may be empty.
    proxy(access_points *set, std::function<void(int event)> host_event);
    ~proxy();
    proxy(const proxy &) = delete;
    proxy &operator=(const proxy &) = delete;

    // Reads the section "proxy" of tree (the caller holds the configuration mutex), creates the
    // links and starts the threads. A proxy that was started must be destroyed first.
    void start(const cfg_node_t *tree);
    // Logs "vqxs: proxy destroy" and stops everything; the proxy may be started again.
    void destroy();

    bool enabled() const { return enabled_ != 0; }
    bool direct() const { return direct_ != 0; }
    // The port announced in direct mode: "port" when set, else the access points' recorded one,
    // else 0.
    uint16_t announced_port() const;
    std::vector<std::string> link_paths() const;
    uint32_t proxied_count();

    // Internal: used by the link and notifier threads.
    access_points *set() const { return set_; }
    const std::string &password() const { return password_; }
    int32_t port() const { return port_; }
    // Creates and opens a proxied access point for a client key (under the mutex); 0, or
    // 0x30000005 with the system code of the failure (reported).
    int create_point(proxy_connection *link, const std::string &key, int *system_code);
    // Called by a proxied access point's thread at its end.
    void remove_point(proxy_point *p);
    // The destroy has begun: no new proxied access point, and an opening one gives up.
    bool stopping() const { return stopping_.load(); }

    class notifier;

  private:
    access_points *set_;
    std::function<void(int)> host_event_;
    uint8_t enabled_ = 0;
    uint8_t started_ = 0;
    std::mutex mutex_; // the two lists below
    std::vector<std::unique_ptr<proxy_connection>> links_;
    std::vector<proxy_point *> points_;
    uint32_t point_count_ = 0;
    std::atomic<bool> stopping_{false};
    std::unique_ptr<notifier> thread_;
    uint8_t direct_ = 1;
    std::string password_;
    int32_t port_ = -1;
};

// One relay link. Its thread runs step after step, waiting on the thread's stop event for
// the delay each step returns; every time-out inside a step is measured on the system layer's
// monotonic clock (the fake clock in tests). A test may construct a link on any channel path
// and call run_step itself instead of starting the thread.
class proxy_connection : public vqx::sync_thread {
  public:
    proxy_connection(proxy *owner, bool direct, const char *host);
    // A link on the given channel path.
    proxy_connection(proxy *owner, std::string path);
    ~proxy_connection() override;
    // One step on the caller's thread (the link's thread must not run): the delay before the
    // next one, 0 after a handled line, VQXS_RELAY_RETRY_MS after a failure.
    uint64_t run_step() { return step(0); }
    const std::string &path() const { return path_; }
    comm_device_t *channel() { return &channel_; }
    bool channel_created() const { return created_; }
    bool registered() const { return registered_.load(); }
    // Tunnel mode: ends a blocked read and keeps the link from reopening, before stop().
    void halt();

  protected:
    bool init() override;
    uint64_t step(int64_t elapsed_ms) override;
    void done() override;

  private:
    uint64_t fail();
    int register_link();

    proxy *owner_;
    std::string path_;
    comm_device_t channel_;
    bool created_ = false;
    bool open_ = false;
    std::atomic<bool> registered_{false};
    std::atomic<bool> halted_{false};
};

} // namespace vqxs
