/*
 * Opens, secures and logs in a client connection to a server, directly or through a relay, and
 * gives certificate details as text. A site path is first turned into a device path; for a relay
 * path this takes a short line-based conversation with one relay after another. The device is then
 * opened, attached through the relay if one is in use, and the session follows in a fixed order:
 * identity, TLS, login. A re-open repeats those steps with the path, relay target and credentials
 * kept in the vqxc_server_t. The stop flag, the last recorded failure and the thread's last-error
 * record are shared by these steps, so clean-up code must preserve the error it finds.
 */
#include "client/connect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ios>
#include <new>
#include <sstream>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "client/last_error.h"
#include "common/comm/tls.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

// A changeable global, read whenever a relay is opened and when a relayed channel path is built. A
// change therefore affects later conversations, while paths already built keep the port written
// into them.
uint32_t vqxc_relay_port = VQXC_PORT_RELAY;

namespace {

// A relay read waits at most this long before it looks at the deadline, the host and the stop.
constexpr uint32_t conn_relay_slice_ms = 500;
// The longest request line without its terminator; the send buffers add one byte for it.
constexpr size_t conn_relay_line_max = 255;
// This size includes the terminator, so an answer line may hold 1023 characters before
// vqxc_proxy_read_line reports a protocol error.
constexpr size_t conn_relay_read_max = 1024;
// Upper bound on the identity reply, checked before the reply is copied into a string.
constexpr size_t conn_id_max = 4096;
// The data of a receiving report while an answer is awaited.
const int32_t conn_waiting = -1;

// The thread's last-error record, kept across clean-up steps that may write it.
struct conn_saved_error {
    // The text is copied into this object rather than kept as a pointer, because the clean-up
    // between construction and restore may overwrite the record the pointer leads to.
    int code = 0, kind = 0, system_code = 0;
    char text[SYS_ERROR_TEXT_SIZE] = "";
    conn_saved_error() {
        const char *t = nullptr;
        sys_error_get(&code, &kind, &system_code, &t);
        snprintf(text, sizeof text, "%s", t ? t : "");
    }
    // The text passes through "%s" so that a percent sign inside a saved message is not taken as a
    // format directive.
    void restore() const { sys_error_set(code, kind, system_code, "%s", text); }
};

// A missing sink or callback yields 0, the same value a callback may return. A caller for whom the
// answer matters must test for the callback itself, as the certificate question does.
int conn_report(const vqxs_host_sink_t *host, int kind, int code, uint32_t size, const void *data) {
    if (!host || !host->callback) return 0;
    return host->callback(host->user_data, kind, code, size, data);
}

bool conn_starts(const char *s, const char *prefix) {
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

// A site path as it may appear in the log: a relay path's password is hidden.
std::string conn_path_for_log(const char *path) {
    if (!path) return "<empty>";
    std::string p = path;
    if (conn_starts(path, "proxy:")) {
        size_t last = p.rfind('/');
        if (last != std::string::npos && p.find('/') != last) p = p.substr(0, last + 1) + "***";
    }
    return p;
}

// Reads a whole small file; false when it cannot be read.
bool conn_read_file(const std::string &path, std::string *out) {
    // An empty file counts as read and gives an empty string, which is why the callers test the
    // pin for emptiness as well as for success.
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    *out = s.str();
    return true;
}

// Writes the file whole and atomically, mode 0600: a unique temporary beside it, then rename.
int conn_write_private(const std::string &path, const std::string &content) {
    // The temporary lies in the same directory as the target, so the rename stays within one file
    // system and replaces the old file in a single step. mkstemp writes the chosen name back into
    // tmp, which the later rename and unlink rely on.
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return sys_last_error();
    bool ok = fchmod(fd, 0600) == 0;
    size_t done = 0;
    // A write may take fewer bytes than asked, so the loop goes on from the count already written.
    // A result of 0 counts as failure; otherwise the loop could spin without progress.
    while (ok && done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // The content is flushed to disk before the rename, so that after a crash the final name does
    // not lead to a file whose data was never stored.
    ok = ok && fsync(fd) == 0;
    // The error is fetched before close, which may replace the system's last error with its own.
    int rc = ok ? 0 : sys_last_error();
    close(fd);
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        rc = sys_last_error();
    }
    if (!ok) unlink(tmp.c_str());
    // If a step failed but the system had no error to give, SYS_E_SYSTEM stands in, so a failure
    // is not returned as 0.
    return ok ? 0 : (rc ? rc : SYS_E_SYSTEM);
}

// Builds the digest's short name, a space and colon-separated upper-case hex: SHA-1 bytes AB 0C
// ... give "SHA1 AB:0C:...". Pins are stored and compared in exactly this form, so changing it
// would make existing pin files mismatch. An empty string means no certificate or a failed digest.
std::string conn_digest_text(const X509 *x, const EVP_MD *md) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!x || X509_digest(x, md, d, &n) != 1) return std::string();
    std::string s = OBJ_nid2sn(EVP_MD_type(md));
    s += ' ';
    // Room for a colon, two hex digits and the terminator.
    char hex[4];
    for (unsigned i = 0; i < n; ++i) {
        snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", d[i]);
        s += hex;
    }
    return s;
}

std::string conn_name_text(const X509_NAME *name) {
    if (!name) return std::string();
    // With a null buffer OpenSSL allocates the text itself; it is copied and must be released with
    // OPENSSL_free, not free.
    char *t = X509_NAME_oneline(name, nullptr, 0);
    if (!t) return std::string();
    std::string s = t;
    OPENSSL_free(t);
    return s;
}

// A TCP connection sends each request at once: every request goes out in one write and waits
// for its answer, so holding a short segment back for an acknowledgement only adds the
// peer's delayed acknowledgement to each exchange.
void conn_no_delay(comm_device_t *dev, const char *path) {
    if (!conn_starts(path, "inet:tcp/")) return;
    uint8_t on = 1;
    comm_device_control(dev, COMM_CTL_NODELAY, 1, &on);
}

// Returning 1 tells OpenSSL to carry on after a verification error. The store context is left
// untouched, so the error noted there is not cleared by this callback.
int conn_accept_any(int, X509_STORE_CTX *) {
    return 1;
}

// ---- relay lines ----

bool conn_relay_stopped(const vqxc_relay_wait *wait) {
    // A wait without a stop flag is never considered stopped; its deadline still applies.
    return wait->stopped && wait->stopped->load();
}

// What is left of the conversation's time (0: the deadline has passed).
uint32_t conn_relay_left(const vqxc_relay_wait *wait) {
    uint64_t now = sys_tick_ms();
    // The comparison comes before the subtraction because the values are unsigned: a deadline of
    // 9400 at tick 10000 would otherwise wrap to a huge remainder. The cap below keeps a very
    // distant deadline from being cut off by the 32-bit cast.
    if (now >= wait->deadline_ms) return 0;
    uint64_t left = wait->deadline_ms - now;
    return left > UINT32_MAX - 1 ? UINT32_MAX - 1 : static_cast<uint32_t>(left);
}

int conn_relay_write(comm_device_t *dev, vqxc_relay_wait *wait, const char *line) {
    // The stop is tested before the deadline, so a conversation that is both stopped and out of
    // time reports SYS_E_CLOSING. Since both tests sit here, a farewell "exit" after a timeout
    // returns at once instead of waiting again.
    if (conn_relay_stopped(wait)) return SYS_E_CLOSING;
    uint32_t left = conn_relay_left(wait);
    if (left == 0) return COMM_E_TIMEOUT;
    uint32_t len = static_cast<uint32_t>(strlen(line));
    return comm_device_write(dev, &len, line, left);
}

int conn_relay_send(comm_device_t *dev, vqxc_relay_wait *wait, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
int conn_relay_send(comm_device_t *dev, vqxc_relay_wait *wait, const char *fmt, ...) {
    char line[conn_relay_line_max + 1];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0) return SYS_E_SYSTEM;
    return conn_relay_write(dev, wait, line);
}

// A short-lived connection to a relay; it holds the transports while it lives, and the stop
// shuts it down.
struct conn_relay_device {
    comm_device_t dev;
    bool created = false;
    bool transports = false;
    conn_relay_device() { comm_device_init(&dev); }
    // Undoes open in reverse. The device is unregistered before it is closed and destroyed, so the
    // stop can no longer reach a device that is going away, and the transports are released last
    // because the device uses them. The two flags let this run correctly after an open that failed
    // halfway.
    ~conn_relay_device() {
        if (created) {
            vqxc_abort_unregister(&dev);
            comm_device_close(&dev);
            comm_device_destroy(&dev);
        }
        if (transports) vqxc_transports_release();
    }
    int open(const char *host, vqxc_relay_wait *wait) {
        int rc = vqxc_transports_init();
        if (rc != 0) return rc;
        // Set only after a successful init, so that the destructor's release matches an init that
        // took effect.
        transports = true;
        char path[512];
        snprintf(path, sizeof path, "%s%s%s/%u", "inet:", "tcp/", host, vqxc_relay_port);
        rc = comm_device_create(&dev, path);
        if (rc != 0) return rc;
        created = true;
        // Registration comes before the stop test. A stop raised earlier is seen by the test, and
        // one raised later finds the device registered; with the order reversed, a stop falling
        // between the two would be missed.
        vqxc_abort_register(&dev, wait->stopped);
        if (conn_relay_stopped(wait)) return SYS_E_CLOSING;
        rc = comm_device_open(&dev, path, 0);
        if (rc == 0) conn_no_delay(&dev, path);
        return rc;
    }
};

int conn_relay_greeting(comm_device_t *dev, vqxc_relay_wait *wait) {
    char line[conn_relay_read_max];
    int rc = vqxc_proxy_read_line(dev, line, sizeof line, wait);
    if (rc != 0) return rc;
    // Only the first 16 characters are compared, so whatever the relay appends to its greeting
    // does not matter.
    return strncmp(line, VQXC_RELAY_GREETING, 16) == 0 ? 0 : VQXC_E_RELAY_PROTOCOL;
}

// Sends a request line and reads its status: the mapped code, the text in *text.
int conn_relay_ask(comm_device_t *dev, vqxc_relay_wait *wait, std::string *text, const char *fmt,
                   ...) __attribute__((format(printf, 4, 5)));
int conn_relay_ask(comm_device_t *dev, vqxc_relay_wait *wait, std::string *text, const char *fmt,
                   ...) {
    char line[conn_relay_line_max + 1];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0) return SYS_E_SYSTEM;
    int rc = conn_relay_write(dev, wait, line);
    if (rc != 0) return rc;
    char answer[conn_relay_read_max];
    rc = vqxc_proxy_read_line(dev, answer, sizeof answer, wait);
    if (rc != 0) return rc;
    const char *t = nullptr;
    rc = vqxc_proxy_parse_status(answer, &t);
    // The text is handed over for failing statuses too. When the write or the read fails, *text
    // keeps what it held before.
    if (text) *text = t ? t : "";
    return rc;
}

} // namespace

// ---- paths ----

std::string vqxc_channel_path(const char *site_path) {
    // Completes short site paths. "tcp:hostA" becomes "inet:tcp/hostA/" plus the server port,
    // "inet:tcp/hostA" gets the port appended, and "pipe:hostA" becomes "pipe:hostA/vqx". Paths
    // matching no rule come back unchanged, among them "proxy:" paths, which vqxc_proxy_resolve
    // handles.
    if (!site_path) return std::string();
    std::string p = site_path;
    if (conn_starts(site_path, "local")) return VQXC_LOCAL_PATH;
    if (conn_starts(site_path, "tcp:") && p.find('/') == std::string::npos)
        return "inet:tcp/" + p.substr(4) + "/" + std::to_string(VQXC_PORT_SERVER);
    if (conn_starts(site_path, "inet:")) {
        // One slash means protocol and host without a port: "tcp/hostA" has one and is completed,
        // "tcp/hostA/4000" has two and is kept.
        size_t slashes = 0;
        for (char c : p.substr(5))
            slashes += c == '/';
        if (slashes == 1) return p + "/" + std::to_string(VQXC_PORT_SERVER);
        return p;
    }
    if (conn_starts(site_path, "pipe:") && p.find('/') == std::string::npos) return p + "/vqx";
    return p;
}

std::string vqxc_pin_path(const char *keys_dir, const char *site_name) {
    char safe[256];
    // A null or empty site name falls back to a shared placeholder, so sites without a name use
    // the same pin file within one key directory.
    vqxc_safe_name(site_name && *site_name ? site_name : VQXC_LOG_NO_SITE, safe, sizeof safe);
    std::string dir = keys_dir ? keys_dir : "";
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + VQXC_PIN_PREFIX + safe + VQXC_PIN_SUFFIX;
}

// ---- identity ----

static int conn_bad_identity() {
    return vqxc_error(VQXC_E_INVALID_DATA, 0, "received invalid id string from server");
}

int vqxc_identity_parse(vqxc_server_t *ch, const char *data, size_t length) {
    // The length is bounded before the data is copied, and a null pointer is refused even with
    // length 0.
    if (!data || length > conn_id_max) return conn_bad_identity();
    std::string text(data, length);
    std::string lines[3];
    size_t pos = 0;
    int count = 0;
    // Splits at CR LF into exactly three lines. A line end after the third line is accepted
    // because pos then equals the size and the loop stops; anything beyond it, even one more empty
    // line, makes the whole identity invalid.
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (count >= 3) return conn_bad_identity();
        lines[count++] = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (end == std::string::npos) break;
        pos = end + 2;
    }
    if (count < 3) return conn_bad_identity();
    unsigned v[6] = {0, 0, 0, 0, 0, 0};
    int n = sscanf(lines[0].c_str(), "VQX server V%u.%u.%u P%u.%u beta %u", &v[0], &v[1], &v[2],
                   &v[3], &v[4], &v[5]);
    // The beta part is optional, so five converted fields are enough. "VQX server V2.1.7 P3.0 beta
    // 4" fills all six, giving version 2.1.7, protocol 3.0 and beta 4; without the ending n is 5
    // and the beta number becomes 0.
    if (n < 5) return conn_bad_identity();
    ch->version_line = lines[0];
    ch->server_system = lines[1];
    ch->server_hardware = lines[2];
    ch->version_major = v[0];
    ch->version_minor = v[1];
    ch->version_build = v[2];
    ch->protocol_major = v[3];
    ch->protocol_minor = v[4];
    ch->version_beta = n >= 6 ? v[5] : 0;
    // The version fields are stored before this test, so after a mismatch the caller can still
    // tell which version the server reported. Major and minor protocol numbers must both be equal;
    // a newer minor is refused as well.
    if (v[3] != VQXC_PROTOCOL_MAJOR || v[4] != VQXC_PROTOCOL_MINOR)
        return vqxc_error(VQXC_E_VERSION, 0, "server version %u.%u.%u", v[0], v[1], v[2]);
    ch->tls_offered = lines[0].find("TLS") != std::string::npos ? 1 : 0;
    return 0;
}

// The raw reply stays in ch->reply1; the parser copies its lines into the channel's own strings.
int vqxc_server_get_id(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    conn_report(host, VQXC_HOST_INFO, VQXC_REPORT_IDENTITY, 0, nullptr);
    int rc = vqxc_server_text_command(ch, host, "id\r\n", &ch->reply1);
    if (rc != 0) return rc;
    return vqxc_identity_parse(ch, reinterpret_cast<const char *>(ch->reply1.data),
                               ch->reply1.length);
}

// ---- TLS ----

int vqxc_server_start_tls(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    // Works in three stages: obtain a context, ask the server with the "tls" command, then run the
    // handshake and compare the certificate with the stored pin. The handshake must wait for the
    // server's consent, since the command and its answer still travel unencrypted. Failures after
    // the handshake has been started record VQXC_E_TLS in last_failure, which makes
    // conn_end_session skip the logout.
    conn_report(host, VQXC_HOST_INFO, VQXC_REPORT_TLS, 0, nullptr);
    std::string pin_path = vqxc_pin_path(ch->keys_dir.c_str(), ch->site_name.c_str());
    std::string pin;
    if (!conn_read_file(pin_path, &pin)) pin.clear();

    // The context is created once and kept in the channel, so a restart reuses it. The minimum of
    // TLS 1.3 is set at that moment and holds for the later sessions too.
    if (!ch->tls_context) {
        std::string ca = ch->keys_dir + "/" VQXC_CA_FILE;
        struct stat st;
        // The CA file is optional: when it does not exist the record carries a null path and the
        // context is created without it.
        bool have_ca = stat(ca.c_str(), &st) == 0;
        tls_context_record_t rec{nullptr, nullptr, have_ca ? ca.c_str() : nullptr, nullptr};
        int rc =
            comm_transport_inet.control
                ? comm_transport_inet.control(nullptr, COMM_CTL_TLS_CONTEXT_NEW, sizeof rec, &rec)
                : TLS_E_FAILURE;
        if (rc != 0 || !rec.context) return vqxc_error(VQXC_E_TLS, rc, "cannot create TLS context");
        SSL_CTX_set_min_proto_version(rec.context, TLS1_3_VERSION);
        ch->tls_context = rec.context;
    }

    pbuf_t reply;
    pbuf_init(&reply);
    int rc = vqxc_server_text_command(ch, host, "tls\r\n", &reply);
    pbuf_free(&reply);
    if (rc == VQXC_E_TLS) {
        // A refusal is tolerated only while no certificate is pinned. With a pin, going on would
        // send the login unencrypted to a server known to have used TLS.
        if (!pin.empty())
            return vqxc_error(VQXC_E_TLS, 0, "server refuses TLS, but its certificate is pinned");
        // A failure noted for the refused command would otherwise remain and keep conn_end_session
        // from sending the logout on a connection that still works.
        ch->last_failure.store(0);
        return 0;
    }
    if (rc != 0) return rc;

    tls_start_record_t start{};
    start.context = ch->tls_context;
    start.client = 1;
    start.handshake_timeout_ms = ch->timeout_ms;
    // The handshake completes whatever the certificate: the pin below is the check.
    start.verify = conn_accept_any;
    rc = comm_device_control(&ch->device, COMM_CTL_TLS_START, sizeof start, &start);
    if (rc != 0 || !start.session) {
        ch->last_failure.store(VQXC_E_TLS);
        return vqxc_error(VQXC_E_TLS, rc, "cannot start TLS");
    }
    ch->tls_session = start.session;
    ch->tls_used = 1;

    vqxc::certificate cert(ch);
    std::string fp256 = cert.fingerprint_sha256();
    std::string fp1 = cert.fingerprint_sha1();
    // This test must precede the pin comparisons: without a certificate both fingerprints are
    // empty and there is nothing to compare or to store.
    if (fp256.empty()) {
        ch->last_failure.store(VQXC_E_TLS);
        return vqxc_error(VQXC_E_TLS, 0, "server sent no certificate");
    }
    // The comparison is exact, digest name included. A pin file edited by hand to end with a line
    // break no longer matches and leads to the question below.
    if (!pin.empty() && pin == fp256) return 0;
    if (!pin.empty() && pin == fp1) {
        // An older SHA-1 pin: still the same certificate; kept from now on as SHA-256.
        conn_write_private(pin_path, fp256);
        return 0;
    }
    // First use, or another certificate: the user decides. Without anyone to ask, only a
    // first use is accepted.
    int answer;
    // The callback is tested here because conn_report returns 0 both for a missing callback and
    // for a callback that answers 0.
    if (host && host->callback)
        answer = conn_report(host, VQXC_HOST_QUESTION, VQXC_REPORT_CERTIFICATE, 0, nullptr);
    else
        answer = pin.empty() ? VQXC_ANSWER_YES : VQXC_ANSWER_NO;
    if (answer != VQXC_ANSWER_YES) {
        ch->last_failure.store(VQXC_E_TLS);
        return vqxc_error(VQXC_E_TLS, 0, "server certificate refused");
    }
    conn_write_private(pin_path, fp256);
    return 0;
}

// ---- login ----

int vqxc_login_answer_decode(pbuf_t *reply, uint8_t *rights) {
    *rights = 0;
    vqx_login_answer_t answer;
    pbuf_rewind(reply);
    // The answer must be exactly one byte. It is accepted if it equals the default administrator
    // value, which is allowed as a whole, or if it has no bits outside the defined ones. *rights
    // stays 0 on failure, so a caller that ignores the result grants nothing.
    const bool one_byte =
        reply->length == 1 && vqx_record_decode<vqx_login_answer>(reply, &answer) == 0;
    if (!one_byte || (answer.rights != VQXC_LOGIN_RIGHTS_DEFAULT_ADMIN &&
                      (answer.rights & ~VQXC_LOGIN_RIGHTS_DEFINED) != 0))
        return vqxc_error(VQXC_E_INVALID_DATA, 0, "invalid server answer received");
    *rights = answer.rights;
    return 0;
}

int vqxc_server_remote_login(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *path,
                             const char *login, const char *password) {
    vqxc_log_line(ch->log, "vqxc_server_remote_login start");
    // Null means that no credentials were given; an empty login or password is not null and is
    // sent to the server.
    if (!login || !password)
        return vqxc_error(VQXC_E_NO_CREDENTIALS, 0, "login or password missing");
    conn_report(host, VQXC_HOST_INFO, VQXC_REPORT_LOGIN, 0, nullptr);
    pbuf_t request, reply;
    pbuf_init(&request);
    pbuf_init(&reply);
    vqx_login_request_t ask;
    ask.user = login;
    ask.password = password;
    int rc = vqx_record_encode<vqx_login_request>(&request, &ask);
    if (rc != 0) rc = vqxc_error_mem_size(VQXC_E_MEMORY, 0, request.length);
    if (rc == 0)
        rc = vqxc_server_call(ch, host, vqx_cmd_login.command, &request, &reply,
                              VQXC_PRIORITY_NEUTRAL);
    std::string where = conn_path_for_log(path);
    // An answer that arrives is not yet a successful login: it may be malformed, or well-formed
    // with rights 0. The latter is reported as VQXC_E_LOGIN, the same as a refusal by the server,
    // so conn_session logs out in both cases.
    if (rc == 0) {
        uint8_t rights = 0;
        if (vqxc_login_answer_decode(&reply, &rights) != 0) {
            if (reply.length != 1)
                vqxc_log_line(ch->log, "vqxc_server_remote_login data size error");
            else
                vqxc_log_line(ch->log, "vqxc_server_remote_login rights 0x%02x error",
                              reply.data[0]);
            rc = VQXC_E_INVALID_DATA;
        } else if (rights == 0) {
            vqxc_log_line(ch->log, "vqxc_server_remote_login user rights error");
            rc = vqxc_error(VQXC_E_LOGIN, 0, "%s@%s", login, where.c_str());
        } else {
            ch->rights = rights;
        }
    } else {
        int sys = 0;
        // The server's own number is read from the last-error record before vqxc_error writes a
        // new one. Number 42 with VQXC_E_SERVER is turned into VQXC_E_LOGIN and 31 into
        // VQXC_E_CONN_LIMIT; other failures keep their code and their record.
        vqxc_error_get(nullptr, &sys, nullptr);
        if (rc == VQXC_E_LOGIN || (rc == VQXC_E_SERVER && sys == 42))
            rc = vqxc_error(VQXC_E_LOGIN, 0, "%s@%s", login, where.c_str());
        else if (rc == VQXC_E_SERVER && sys == 31)
            rc = vqxc_error(VQXC_E_CONN_LIMIT, 0, "connection limit reached");
    }
    pbuf_free(&request);
    pbuf_free(&reply);
    if (rc != 0) {
        vqxc_log_line(ch->log, "vqxc_server_remote_login cmd_login error: %d", rc);
        vqxc_log_line(ch->log, "vqxc_server_remote_login error");
        return rc;
    }
    vqxc_log_line(ch->log, "vqxc_server_remote_login done");
    return 0;
}

// The logout, only on a connection that still works: after a broken, timed-out or abandoned
// answer the connection is simply closed.
static void conn_end_session(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    if (ch->last_failure.load() != 0) return;
    // The logout may itself fail and write a new error; the caller should still see the one that
    // led here, such as the refused login.
    conn_saved_error saved;
    vqxc_server_call(ch, host, VQXC_CMD_END_SESSION, nullptr, nullptr, VQXC_PRIORITY_FOREGROUND);
    saved.restore();
}

static int conn_open_failed(vqxc_server_t *ch, int code, int rc) {
    return vqxc_error(code, rc, "cannot open connection with %s", ch->path.c_str());
}

static int conn_stopped(vqxc_server_t *ch) {
    return conn_open_failed(ch, VQXC_E_OPEN, SYS_E_CLOSING);
}

// Opens the device and, behind a relay, attaches to the server. A stop that came while the
// connection was being made shuts it down here.
static int conn_open_device(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    if (ch->stopped.load()) return conn_stopped(ch);
    int rc = comm_device_open(&ch->device, ch->path.c_str(), 0);
    // The flag is looked at again because the open can take a while. A stop during that time
    // closes the fresh device here instead of letting the session start on it.
    if (rc == 0 && ch->stopped.load()) {
        comm_device_close(&ch->device);
        return conn_stopped(ch);
    }
    if (rc != 0)
        return conn_open_failed(
            ch, conn_starts(ch->path.c_str(), "inet:") ? VQXC_E_NET_OPEN : VQXC_E_OPEN, rc);
    conn_no_delay(&ch->device, ch->path.c_str());
    if (ch->via_relay) {
        // One deadline covers both the relay's greeting and its answer to the attach request. If
        // attaching fails the device is left open, and closing it is up to the caller.
        vqxc_relay_wait wait(ch->timeout_ms, host, &ch->stopped);
        rc = vqxc_proxy_attach(&ch->device, ch->relay_target.c_str(), &wait);
        if (rc != 0) {
            vqxc_log_line(ch->log, "vqxc_server_create_remote proxy attach error");
            return conn_open_failed(ch, VQXC_E_OPEN, rc);
        }
    }
    return 0;
}

// Identity, TLS as the pin demands, login: the part of an opening after the device is open.
static int conn_session(vqxc_server_t *ch, const vqxs_host_sink_t *host, bool reopen,
                        const char *login, const char *password) {
    int rc = vqxc_server_get_id(ch, host);
    if (rc != 0) {
        vqxc_log_line(ch->log, "vqxc_server_create_remote get id error");
        return rc;
    }
    std::string pin;
    bool pinned =
        conn_read_file(vqxc_pin_path(ch->keys_dir.c_str(), ch->site_name.c_str()), &pin) &&
        !pin.empty();
    // On a first opening the server's offer decides. On a re-open, earlier use of TLS is enough to
    // ask for it again, even if the identity line no longer mentions it.
    if (ch->tls_offered || (reopen && ch->tls_used)) {
        rc = vqxc_server_start_tls(ch, host);
        if (rc != 0) {
            vqxc_log_line(ch->log, "vqxc_server_create_remote start tls error");
            return rc;
        }
    } else if (pinned) {
        vqxc_log_line(ch->log, "vqxc_server_create_remote start tls error");
        return vqxc_error(VQXC_E_TLS, 0,
                          "server does not offer TLS, but its certificate is pinned");
    }
    rc = vqxc_server_remote_login(ch, host, ch->path.c_str(), login, password);
    // A refused login leaves a working connection, so it is ended with a logout. Other login
    // errors return without one.
    if (rc == VQXC_E_LOGIN) {
        vqxc_log_line(ch->log, reopen ? "vqxc_server_remote_restart: access denied"
                                      : "vqxc_server_create_remote access denied error");
        conn_end_session(ch, host);
        return rc;
    }
    if (rc != 0 && !reopen) vqxc_log_line(ch->log, "vqxc_server_create_remote login error, %d", rc);
    return rc;
}

int vqxc_server_create_remote(vqxc_server_t *ch, const vqxs_host_sink_t *host, const char *path,
                              const char *login, const char *password, const char *keys_dir,
                              const char *site_name) {
    vqxc_log_line(ch->log, "vqxc_server_create_remote start, path: %s, login: %s",
                  conn_path_for_log(path).c_str(), login ? login : "<empty>");
    vqxc_log_t *log = ch->log;
    uint32_t timeout_ms = ch->timeout_ms; // as the owner set it
    // The log and the timeout are saved before this call and put back after it, so the owner's
    // settings survive whatever the initialisation writes. The key directory, site name and
    // credentials are then filled in from the arguments.
    vqxc_server_init(ch, ch->owner);
    ch->log = log;
    ch->timeout_ms = timeout_ms;
    ch->keys_dir = keys_dir ? keys_dir : "";
    ch->site_name = site_name ? site_name : "";
    int rc = 0;
    if (!path) {
        rc = vqxc_error(VQXC_E_INIT, SYS_E_INTERNAL, "no path");
        vqxc_log_line(ch->log, "vqxc_server_create_remote init error, %d", rc);
        return rc;
    }
    ch->login = login ? login : "";
    ch->password = password ? password : "";
    // The channel stores null credentials as empty strings, which loses the difference. This flag
    // preserves it, so that the login below receives null pointers and reports missing
    // credentials.
    bool have_credentials = login && password;
    ch->in_process = 0;
    ch->via_relay = 0;
    rc = vqxc_server_prepare(ch);
    if (rc != 0) vqxc_log_line(ch->log, "vqxc_server_create_remote init error, %d", rc);

    if (rc == 0) {
        ch->path = vqxc_channel_path(path);
        if (conn_starts(path, "proxy:")) {
            char resolved[1024];
            rc = vqxc_proxy_resolve(path, resolved, sizeof resolved, host, ch->timeout_ms,
                                    &ch->stopped);
            if (rc == 0) {
                ch->path = resolved;
                // A relayed result has the form "proxy:target/device path". From
                // "proxy:srv:pw:7/inet:tcp/r1/4000" the target is "srv:pw:7" and the path
                // "inet:tcp/r1/4000". A result without the prefix is a direct address, used as it
                // is with via_relay left at 0.
                if (conn_starts(resolved, "proxy:")) {
                    const char *rest = resolved + 6;
                    const char *slash = strchr(rest, '/');
                    if (!slash) {
                        rc = vqxc_error(VQXC_E_RELAY_COMM, 0, "invalid relay answer");
                    } else {
                        ch->relay_target.assign(rest, static_cast<size_t>(slash - rest));
                        ch->path = slash + 1;
                        ch->via_relay = 1;
                    }
                }
            }
        }
    }
    if (rc == 0) {
        // The reported size counts the terminating zero, so the host can treat the data as a C
        // string.
        conn_report(host, VQXC_HOST_INFO, VQXC_REPORT_CONNECTING,
                    static_cast<uint32_t>(ch->path.size() + 1), ch->path.c_str());
        int drc = comm_device_create(&ch->device, ch->path.c_str());
        if (drc != 0) {
            vqxc_log_line(ch->log, "vqxc_server_create_remote comm create error");
            rc = vqxc_error(VQXC_E_INIT, drc, "cannot create connection %s", ch->path.c_str());
        } else {
            ch->device_created = 1;
            // Registered before the open, so that a stop can interrupt a connection attempt that
            // is still waiting.
            vqxc_abort_register(&ch->device, &ch->stopped);
            rc = conn_open_device(ch, host);
            if (rc != 0) vqxc_log_line(ch->log, "vqxc_server_create_remote comm open error");
        }
    }
    if (rc == 0) {
        ch->open.store(1);
        rc = conn_session(ch, host, false, have_credentials ? ch->login.c_str() : nullptr,
                          have_credentials ? ch->password.c_str() : nullptr);
    }
    if (rc != 0) {
        // Closing and destroying may write the last-error record, so the cause of the failure is
        // saved first and restored last. The key directory and site name are assigned again after
        // the destruction and so remain available to the caller.
        conn_saved_error saved;
        vqxc_log_line(ch->log, "vqxc_server_create_remote error, %d", rc);
        vqxc_server_close(ch, host);
        vqxc_server_destroy(ch, host);
        ch->keys_dir = keys_dir ? keys_dir : "";
        ch->site_name = site_name ? site_name : "";
        saved.restore();
        return rc;
    }
    vqxc_log_line(ch->log, "vqxc_server_create_remote done");
    return 0;
}

// Re-opens the existing device without creating it again or asking a relay to resolve the path
// anew; the stored path and relay target are used once more. The logout has to come first, as it
// needs the old connection.
int vqxc_server_remote_restart(vqxc_server_t *ch, const vqxs_host_sink_t *host) {
    if (ch->in_process) return vqxc_error(SYS_E_INTERNAL, 0, "no re-open in process");
    vqxc_log_line(ch->log, "vqxc_server_remote_restart");
    conn_end_session(ch, host);
    int rc = comm_device_close(&ch->device);
    // The session belonged to the connection just closed. It is cleared even when the close
    // reports an error, so that later certificate queries do not use a stale pointer.
    ch->tls_session = nullptr;
    if (rc != 0) return vqxc_error(VQXC_E_INIT, rc, "cannot close connection");
    vqxc_server_pause(ch, ch->restart_wait_ms);
    // Another thread may stop or close the channel during the pause, so both flags are read after
    // it and before a new connection is made.
    if (ch->stopped.load()) return conn_stopped(ch);
    if (!ch->open.load()) return vqxc_error(VQXC_E_SYSTEM, SYS_E_CLOSING, "server already closed");
    // A failure left from the old connection would otherwise make conn_end_session skip the logout
    // on the new one.
    ch->last_failure.store(0);
    conn_report(host, VQXC_HOST_INFO, VQXC_REPORT_CONNECTING,
                static_cast<uint32_t>(ch->path.size() + 1), ch->path.c_str());
    rc = conn_open_device(ch, host);
    if (rc != 0) return rc;
    ch->open.store(1);
    // A connection that ran TLS runs it again (with the pin checked): never plain text.
    return conn_session(ch, host, true, ch->login.c_str(), ch->password.c_str());
}

// ---- relay ----

vqxc_relay_wait::vqxc_relay_wait(uint32_t timeout_ms, const vqxs_host_sink_t *host_sink,
                                 std::atomic<uint8_t> *stopped_flag)
    : deadline_ms(sys_tick_ms() + timeout_ms), host(host_sink), stopped(stopped_flag) {}

// Reads one byte at a time so that nothing after the line feed is consumed. After an attach the
// following bytes belong to the server conversation, and a larger read could swallow some of them.
// Apart from invalid arguments, each return leaves the buffer terminated, holding the part of the
// line received so far.
int vqxc_proxy_read_line(comm_device_t *dev, char *buffer, size_t capacity, vqxc_relay_wait *wait) {
    if (!buffer || capacity == 0) return SYS_ERROR_INVALID_PARAMETER;
    vqxc_relay_wait own;
    if (!wait) wait = &own;
    size_t n = 0;
    // Whatever ends the line, the buffer holds what was read of it.
    auto end = [&](int rc) {
        buffer[n] = '\0';
        return rc;
    };
    // The time of the next host report lives in the wait, not in this call, so the half-second
    // rhythm carries on across the lines of one conversation.
    if (wait->ask_ms == 0) wait->ask_ms = sys_tick_ms() + conn_relay_slice_ms;
    // Every turn reads a byte or waits a slice: the deadline ends the loop.
    for (;;) {
        if (conn_relay_stopped(wait)) return end(SYS_E_CLOSING);
        uint32_t left = conn_relay_left(wait);
        if (left == 0) return end(COMM_E_TIMEOUT);
        char c;
        uint32_t len = 1;
        // The read waits for the shorter of the slice and the remaining time: with 120 ms left it
        // waits 120 ms, with 3000 ms left it waits 500 ms.
        int rc = comm_device_read(dev, &len, &c,
                                  left < conn_relay_slice_ms ? left : conn_relay_slice_ms);
        uint64_t now = sys_tick_ms();
        // The host is asked by the clock and not only after an idle read, so a relay that keeps
        // sending bytes slowly cannot hold off a cancel.
        if (now >= wait->ask_ms) {
            wait->ask_ms = now + conn_relay_slice_ms;
            if (conn_report(wait->host, VQXC_HOST_INFO, VQXC_REPORT_RECEIVING, sizeof(int32_t),
                            &conn_waiting) == VQXC_ANSWER_NO)
                return end(VQXC_E_CANCELLED);
        }
        if (rc == COMM_E_TIMEOUT && len == 0) continue;
        // Shutting the device down makes the read fail; with the stop flag set, that failure is
        // reported as SYS_E_CLOSING instead of as a device error. A timeout that still delivered a
        // byte is not an error, and the byte is used.
        if (rc != 0 && rc != COMM_E_TIMEOUT)
            return end(conn_relay_stopped(wait) ? SYS_E_CLOSING : rc);
        if (len == 0) continue;
        if (c == '\r') continue;
        if (c == '\n') break;
        // One place is reserved for the terminator: a capacity of 4 holds "abc", and a fourth
        // character is a protocol error rather than a silent cut. Carriage returns are dropped
        // wherever they stand and take no room.
        if (n + 1 >= capacity) return end(VQXC_E_RELAY_PROTOCOL);
        buffer[n++] = c;
    }
    return end(0);
}

// Expects three digits followed by a space or the end: "004 unknown" gives
// SYS_ERROR_FILE_NOT_FOUND with the text "unknown". *text points into the line, so it is valid
// only as long as the caller's buffer is.
int vqxc_proxy_parse_status(const char *line, const char **text) {
    if (text) *text = "";
    if (!line) return VQXC_E_RELAY_PROTOCOL;
    // The terminator is not a digit, so a line shorter than three characters is refused here
    // before line[3] is read.
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9') return VQXC_E_RELAY_PROTOCOL;
    if (line[3] != '\0' && line[3] != ' ') return VQXC_E_RELAY_PROTOCOL;
    if (text) *text = line[3] ? line + 4 : line + 3;
    int number = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    switch (number) {
    case 0:
        return 0;
    case 3:
        return SYS_ERROR_ACCESS_DENIED;
    case 4:
        return SYS_ERROR_FILE_NOT_FOUND;
    case 5:
        return SYS_ERROR_TIMEOUT;
    case 6:
    case 7:
        return SYS_ERROR_GEN_FAILURE;
    case 8:
        return SYS_ERROR_NOT_SUPPORTED;
    case 100:
        return SYS_ERROR_MORE_DATA;
    default:
        return VQXC_E_RELAY_PROTOCOL;
    }
}

// Asks one relay how to reach a server. A "query" answer starting with "1:" carries a direct
// address; another digit leads to a "connect" request whose answer becomes part of the target for
// a later attach. channel_path is written only at the very end, so it is unchanged after a
// failure.
int vqxc_proxy_query(const char *relay_host, const char *server, const char *password,
                     char *channel_path, size_t capacity, vqxc_relay_wait *wait) {
    if (!relay_host || !server || !password || !channel_path || capacity == 0)
        return SYS_ERROR_INVALID_PARAMETER;
    vqxc_relay_wait own;
    if (!wait) wait = &own;
    conn_relay_device r;
    int rc = r.open(relay_host, wait);
    if (rc != 0) return rc;
    if ((rc = conn_relay_greeting(&r.dev, wait)) != 0) return rc;
    std::string text;
    rc = conn_relay_ask(&r.dev, wait, &text, "query %s:%s\r\n", server, password);
    // The answer must begin with a digit and a colon; this also guarantees that text[0] and
    // substr(2) below are valid.
    if (rc == 0 && !(text.size() >= 2 && text[0] >= '0' && text[0] <= '9' && text[1] == ':'))
        return VQXC_E_RELAY_PROTOCOL;
    std::string result;
    if (rc == 0 && text[0] == '1') {
        std::string address = text.substr(2);
        // The colons become path separators: "1:hostA:4000" gives "hostA/4000" and so
        // "inet:tcp/hostA/4000".
        for (char &c : address)
            if (c == ':') c = '/';
        result = "inet:tcp/" + address;
    } else if (rc == 0) {
        std::string answer;
        rc = conn_relay_ask(&r.dev, wait, &answer, "connect %s:%s\r\n", server, password);
        if (rc == 0) {
            char buf[1024];
            // The target before the slash repeats the server and password and adds the relay's
            // answer; the part after it names the relay itself, because the relayed connection is
            // made to the same relay.
            snprintf(buf, sizeof buf, "proxy:%s:%s:%s/%s%s%s/%u", server, password, answer.c_str(),
                     "inet:", "tcp/", relay_host, vqxc_relay_port);
            result = buf;
        }
    }
    if (rc != 0) {
        // After a protocol error the two sides no longer agree on the conversation, so no farewell
        // is sent and the destructor just closes the device.
        if (rc != VQXC_E_RELAY_PROTOCOL) conn_relay_send(&r.dev, wait, "exit\r\n");
        return rc;
    }
    if ((rc = conn_relay_send(&r.dev, wait, "exit\r\n")) != 0) return rc;
    if (result.size() + 1 > capacity) return VQXC_E_RELAY_PROTOCOL;
    memcpy(channel_path, result.c_str(), result.size() + 1);
    return 0;
}

static int conn_bad_proxy_path(const char *relay_path) {
    return vqxc_error(VQXC_E_OPEN, SYS_ERROR_INVALID_PARAMETER, "invalid proxy path: %s",
                      conn_path_for_log(relay_path).c_str());
}

int vqxc_proxy_resolve(const char *relay_path, char *channel_path, size_t capacity,
                       const vqxs_host_sink_t *host, uint32_t timeout_ms,
                       std::atomic<uint8_t> *stopped) {
    if (!relay_path || !conn_starts(relay_path, "proxy:")) return conn_bad_proxy_path(relay_path);
    std::string rest = relay_path + 6;
    size_t first = rest.find('/');
    // The guard is needed because npos + 1 wraps to 0, and the search would start over from the
    // beginning.
    size_t second = first == std::string::npos ? first : rest.find('/', first + 1);
    if (second == std::string::npos) return conn_bad_proxy_path(relay_path);
    // "proxy:r1,r2/srv/pw" splits into the relays "r1,r2", the server "srv" and the password "pw".
    // The password is everything after the second slash, so it may contain slashes of its own.
    std::string relays = rest.substr(0, first);
    std::string server = rest.substr(first + 1, second - first - 1);
    std::string password = rest.substr(second + 1);
    int last = 0;
    size_t pos = 0;
    // Entries are tried from left to right and empty ones skipped. The position is set to size + 1
    // after the last entry because a position equal to the size is still a valid, empty entry, as
    // after the comma in "r1,".
    while (pos <= relays.size()) {
        size_t comma = relays.find(',', pos);
        std::string relay =
            relays.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? relays.size() + 1 : comma + 1;
        if (relay.empty()) continue;
        conn_report(host, VQXC_HOST_INFO, VQXC_REPORT_RELAY,
                    static_cast<uint32_t>(relay.size() + 1), relay.c_str());
        // Each relay gets a new deadline with the full timeout, so two silent relays can take
        // twice timeout_ms.
        vqxc_relay_wait wait(timeout_ms, host, stopped);
        last = vqxc_proxy_query(relay.c_str(), server.c_str(), password.c_str(), channel_path,
                                capacity, &wait);
        if (last == 0) return 0;
        // A cancel or the stop ends the search; another relay is asked after any failure.
        if (last == VQXC_E_CANCELLED || conn_relay_stopped(&wait)) break;
    }
    // The stop is examined before the last code, since a shutdown may surface as an ordinary
    // communication failure. Otherwise the error of the last relay tried is reported. If the list
    // held only empty entries, last is still 0 and the default case reports that no relay was
    // found.
    if (stopped && stopped->load())
        return vqxc_error(VQXC_E_RELAY_COMM, SYS_E_CLOSING, "relay connection shut down");
    switch (last) {
    case VQXC_E_CANCELLED:
        return vqxc_error_cancelled();
    case 2:
        return vqxc_error(VQXC_E_RELAY_NOT_REGISTERED, last, "server not registered at the relay");
    case 5:
        return vqxc_error(VQXC_E_RELAY_AUTH, last, "no authorisation at the relay");
    case VQXC_E_RELAY_PROTOCOL:
        return vqxc_error(VQXC_E_RELAY_COMM, last, "relay communication error");
    default:
        return vqxc_error(VQXC_E_RELAY_NOT_FOUND, last, "relay not found");
    }
}

// Expects a device that is open but has not been read from, because the greeting comes first. On
// success the device is left positioned right after the answer line, ready for the server's own
// conversation.
int vqxc_proxy_attach(comm_device_t *dev, const char *target, vqxc_relay_wait *wait) {
    if (!dev || !target) return SYS_ERROR_INVALID_PARAMETER;
    vqxc_relay_wait own;
    if (!wait) wait = &own;
    int rc = conn_relay_greeting(dev, wait);
    if (rc != 0) return rc;
    return conn_relay_ask(dev, wait, nullptr, "attach %s\r\n", target);
}

// On success *result is a malloc'ed string that the caller releases with free; the entries are
// separated by line feeds, and an empty list gives an empty string, not null. On failure after the
// argument check *result is null.
int vqxc_proxy_list(const char *relay_host, char **result, vqxc_relay_wait *wait) {
    if (!relay_host || !result) return SYS_ERROR_INVALID_PARAMETER;
    *result = nullptr;
    vqxc_relay_wait own;
    if (!wait) wait = &own;
    conn_relay_device r;
    int rc = r.open(relay_host, wait);
    if (rc != 0) return rc;
    if ((rc = conn_relay_greeting(&r.dev, wait)) != 0) return rc;
    if ((rc = conn_relay_send(&r.dev, wait, "list\r\n")) != 0) return rc;
    std::string joined;
    // The count bounds the number of lines read, in addition to the deadline held by the wait.
    for (int guard = 0; guard < 100000; ++guard) {
        char line[conn_relay_read_max];
        rc = vqxc_proxy_read_line(&r.dev, line, sizeof line, wait);
        if (rc != 0) return rc;
        const char *text = nullptr;
        int code = vqxc_proxy_parse_status(line, &text);
        if (code == 234) {
            if (!joined.empty()) joined += '\n';
            joined += text;
            continue;
        }
        if (code != 0) {
            if (code != VQXC_E_RELAY_PROTOCOL) conn_relay_send(&r.dev, wait, "exit\r\n");
            return code;
        }
        break;
    }
    // The list is handed out only once the farewell has been sent; a failure here discards the
    // lines collected so far.
    if ((rc = conn_relay_send(&r.dev, wait, "exit\r\n")) != 0) return rc;
    *result = static_cast<char *>(malloc(joined.size() + 1));
    if (!*result) return VQXC_E_LIST_MEMORY;
    memcpy(*result, joined.c_str(), joined.size() + 1);
    return 0;
}

// ---- certificate texts ----

namespace vqxc {

certificate::certificate(const vqxc_server_t *ch) {
    // The get1 call takes a reference of its own, so the certificate stays valid after the session
    // is gone, and the destructor must release it. Without a session the text methods return empty
    // strings.
    if (ch && ch->tls_session) x509_ = SSL_get1_peer_certificate(ch->tls_session);
}

certificate::~certificate() {
    if (x509_) X509_free(x509_);
}

std::string certificate::subject() const {
    return x509_ ? conn_name_text(X509_get_subject_name(x509_)) : std::string();
}

std::string certificate::issuer() const {
    return x509_ ? conn_name_text(X509_get_issuer_name(x509_)) : std::string();
}

std::string certificate::text() const {
    if (!x509_) return std::string();
    memory_bio bio;
    // A failed print is thrown, unlike a missing certificate, which yields an empty string; the
    // memory_bio releases its buffer during unwinding.
    if (X509_print(bio.get(), x509_) != 1) throw std::ios_base::failure("certificate print failed");
    std::string raw = bio.contents();
    std::string out;
    // Leaves room for one added carriage return per 32 characters: 3200 characters reserve 3300.
    // Shorter lines only cost a reallocation.
    out.reserve(raw.size() + raw.size() / 32);
    for (char c : raw) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

std::string certificate::fingerprint_sha1() const {
    return conn_digest_text(x509_, EVP_sha1());
}

std::string certificate::fingerprint_sha256() const {
    return conn_digest_text(x509_, EVP_sha256());
}

verify_result::verify_result(const vqxc_server_t *ch) {
    // Reads the result OpenSSL recorded for the session. It is information only here: whether the
    // connection is accepted depends on the pin, not on this number.
    if (ch && ch->tls_session) number_ = SSL_get_verify_result(ch->tls_session);
}

std::string verify_result::description() const {
    if (number_ >= 29 && number_ <= 32)
        return "Not used as of OpenSSL 1.1.0 as a result of the deprecation of the -issuer_checks "
               "option.";
    const char *t = X509_verify_cert_error_string(number_);
    // A text beginning with "error number" only repeats the code, so a fixed sentence takes its
    // place.
    if (!t || strncmp(t, "error number", 12) == 0) return "Unspecified error; should not happen.";
    return t;
}

// Construction either yields a usable buffer or throws, so the other methods need no null test
// before using bio_.
memory_bio::memory_bio() : bio_(BIO_new(BIO_s_mem())) {
    if (!bio_) throw std::bad_alloc();
}

memory_bio::~memory_bio() {
    if (bio_) BIO_free(bio_);
}

std::string memory_bio::contents() const {
    char *p = nullptr;
    // The pointer leads into memory owned by the BIO, so the bytes are copied before returning.
    // Nothing is consumed, and a second call gives the same content; an empty BIO gives an empty
    // string.
    long n = BIO_get_mem_data(bio_, &p);
    return n > 0 && p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

} // namespace vqxc
