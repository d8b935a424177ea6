// Opening the server channel to a server in another process: the local service, a server
// across the network, or a server behind a relay. Maps the site's path to a channel path,
// resolves relay paths, checks the server's identity and protocol version, starts TLS when the
// server offers it and pins the server certificate, and logs in. Also the re-open used by the
// channel's one repeat, the relay's server list, and small certificate wrappers.
//
// TLS rules of this client: the server certificate is pinned (trust on first use, a question
// to the host when it changes) in "<keys>/vqxs-<site>.hash"; the file holds the SHA-256
// fingerprint text ("SHA256 " + 32 bytes as "%02X" joined by ':'), written whole and
// atomically, mode 0600. A file holding the older SHA-1 text ("SHA1 ...", 64 characters) still
// matches and is rewritten as SHA-256. Once a site has a pin, the server cannot switch TLS off:
// a server that no longer offers it, or answers "tls" with "not supported", is refused
// (VQXC_E_TLS); a re-open after a lost connection starts TLS again and checks the pin.
//
// Ownership and locks as in server_channel.h. The proxy functions own their short-lived
// device.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/server_channel.h"

struct x509_st;
struct bio_st;

#define VQXC_PORT_SERVER 2800u
#define VQXC_PORT_LOCAL 28000u
#define VQXC_PORT_RELAY 2801u
#define VQXC_LOCAL_PATH "inet:tcp/127.0.0.1/28000"
#define VQXC_RELAY_GREETING "TOVRAN vqx proxy"
#define VQXC_PIN_PREFIX "vqxs-"
#define VQXC_PIN_SUFFIX ".hash"
#define VQXC_CA_FILE "ca.pem"

// The channel path for a site path (table of the path forms). "proxy:" paths are returned
// unchanged (they are resolved by vqxc_proxy_resolve).
std::string vqxc_channel_path(const char *site_path);

// The whole opening. site_name names the pin file (may be NULL: "0000"). On failure the channel
// is closed and destroyed again and the error returned.
int vqxc_server_create_remote(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *path,
                              const char *login, const char *password, const char *keys_dir,
                              const char *site_name = nullptr);
int vqxc_server_get_id(vqxc_server_t *ch, const vqxs_host_sink_t *host);
// The answer of "id" (three lines ended by CR LF) into the channel's identity fields: 0,
// VQXC_E_INVALID_DATA, or VQXC_E_VERSION for a protocol other than 1.111.
int vqxc_identity_parse(vqxc_server_t *ch, const char *text, size_t length);
int vqxc_server_start_tls(vqxc_server_t *ch, const vqxs_host_sink_t *host);
// The rights a login answer may carry: the user's bits (read, operate, configure, administer,
// web account), or all bits set for the server's default administrator.
#define VQXC_LOGIN_RIGHTS_DEFINED                                                                  \
    (VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN | VQXS_RIGHT_WEB)
#define VQXC_LOGIN_RIGHTS_DEFAULT_ADMIN 0xffu
// The answer of the login (command 5): exactly one byte, the rights, which holds only defined
// bits or is the default administrator's 0xff. 0 with *rights set (0 is the server's refusal,
// left to the caller), or VQXC_E_INVALID_DATA for any other answer (*rights then 0).
int vqxc_login_answer_decode(pbuf_t *reply, uint8_t *rights);
int vqxc_server_remote_login(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *path,
                             const char *login, const char *password);
// Re-open after a lost connection (used by the channel's repeat). In process: 0x20000002.
int vqxc_server_remote_restart(vqxc_server_t *ch, const vqxs_host_sink_t *host);

// The pin file of a site: "<keys>/vqxs-<safe site name>.hash".
std::string vqxc_pin_path(const char *keys_dir, const char *site_name);

// Relay. Paths "proxy:<relay>[,<relay>...]/<server>/<password>".
//
// One conversation with a relay (a query, an attach, a list) has one deadline for all its
// reads and writes, from its start, which trickled bytes do not extend; the host is asked
// about every half second while it waits, and its VQXC_ANSWER_NO cancels (VQXC_E_CANCELLED).
// The stop shuts a relay connection down like a channel's; `stopped` (may be NULL: none) is
// the flag of the channel the conversation serves, set by the stop.
struct vqxc_relay_wait {
    uint64_t deadline_ms = 0;
    const vqxs_host_sink_t *host = nullptr;
    std::atomic<uint8_t> *stopped = nullptr;
    uint64_t ask_ms = 0; // when the host is next asked
    explicit vqxc_relay_wait(uint32_t timeout_ms = VQXC_TIMEOUT_MS,
                             const vqxs_host_sink_t *host = nullptr,
                             std::atomic<uint8_t> *stopped = nullptr);
};
// Each relay of the list is asked in turn, each query with its own deadline of timeout_ms.
int vqxc_proxy_resolve(const char *relay_path, char *channel_path, size_t capacity,
                       const vqxs_host_sink_t *host, uint32_t timeout_ms = VQXC_TIMEOUT_MS,
                       std::atomic<uint8_t> *stopped = nullptr);
// The functions below without a wait record: a deadline of VQXC_TIMEOUT_MS, no host.
int vqxc_proxy_query(const char *relay_host, const char *server, const char *password,
                     char *channel_path, size_t capacity, vqxc_relay_wait *wait = nullptr);
int vqxc_proxy_attach(comm_device_t *dev, const char *target, vqxc_relay_wait *wait = nullptr);
// *result: an allocated text (free()) of the entries, one per line.
int vqxc_proxy_list(const char *relay_host, char **result, vqxc_relay_wait *wait = nullptr);
// One line (CR dropped) without its LF: 0, VQXC_E_RELAY_PROTOCOL for a line longer than the
// buffer, 1460 past the deadline, VQXC_E_CANCELLED, or the device's failure.
int vqxc_proxy_read_line(comm_device_t *dev, char *buffer, size_t capacity,
                         vqxc_relay_wait *wait = nullptr);
// Parses "NNN[ text]": the mapped code (0, 5, 2, 1460, 31, 50, 234 or 13) and *text (may be
// NULL) pointing after the blank.
int vqxc_proxy_parse_status(const char *line, const char **text);
// The relay port used by the proxy functions (tests point it at a scripted relay).
extern uint32_t vqxc_relay_port;

// Certificate texts.
namespace vqxc {

class certificate {
  public:
    // The peer certificate of the channel's TLS session (empty when there is none).
    explicit certificate(const vqxc_server_t *ch);
    ~certificate();
    certificate(const certificate &) = delete;
    certificate &operator=(const certificate &) = delete;
    bool empty() const { return x509_ == nullptr; }
    std::string subject() const;
    std::string issuer() const;
    // X509_print with every "\n" as "\r\n"; throws std::ios_base::failure when printing fails.
    std::string text() const;
    std::string fingerprint_sha1() const;   // "SHA1 XX:XX:..."
    std::string fingerprint_sha256() const; // "SHA256 XX:XX:..."

  private:
    ::x509_st *x509_ = nullptr;
};

class verify_result {
  public:
    explicit verify_result(const vqxc_server_t *ch);
    long number() const { return number_; }
    std::string description() const;

  private:
    long number_ = 0;
};

class memory_bio {
  public:
    memory_bio(); // throws std::bad_alloc
    ~memory_bio();
    memory_bio(const memory_bio &) = delete;
    memory_bio &operator=(const memory_bio &) = delete;
    ::bio_st *get() const { return bio_; }
    std::string contents() const;

  private:
    ::bio_st *bio_ = nullptr;
};

} // namespace vqxc
