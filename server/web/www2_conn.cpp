// The web server's connections: civetweb's options for how long a connection may take, the
// number of connections one address may hold, the answers held until the request is routed so
// that each goes out with its length on a connection kept for the next request, the C locale
// of the threads civetweb writes its HTTP dates on, and the bound on the wrong logins that wait
// out their delay.
//
// civetweb serves each connection on one worker thread from its accept to its close, the TLS
// handshake and the reading of the request's head included. A client that sends its head slowly,
// or connects and sends nothing, holds a worker until the request time-out; so the time-outs
// are short, the workers many, and an address over its share of connections is shut out as
// soon as this server can tell: at the TLS handshake's start (the handshake's info callback)
// or, on the plain port, at the start of a connection (by the process's sockets).
#include <arpa/inet.h>
#include <civetweb.h>
#include <dirent.h>
#include <dlfcn.h>
#include <locale.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/vqxs.h"
#include "web/www2.h"
#include "web/www2_internal.h"

namespace {

// Connections one address may hold at once (a browser opens up to six per server, on each of
// the two ports; a few people behind one address share it).
const int k_peer_connections = 16;
// Wrong logins that may wait out their delay at once: from one address, and in all. Beyond
// them a login is refused at once without its password being checked.
const int k_peer_refusals = 2;
const int k_refusals = 8;

// ---- the C locale ----

locale_t c_locale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// ---- connections per address ----

std::mutex g_peers_mutex;
std::unordered_map<std::string, int> g_peer_count;   // open connections
std::unordered_map<std::string, int> g_peer_waiting; // refusals waiting out their delay
int g_waiting = 0;

// Counts one more TLS connection of the address; false when that is over its share (it is
// counted all the same, and dropped at its close like any other).
bool peer_take(const std::string &address) {
    std::lock_guard<std::mutex> g(g_peers_mutex);
    return ++g_peer_count[address] <= k_peer_connections;
}

void peer_drop(const std::string &address) {
    std::lock_guard<std::mutex> g(g_peers_mutex);
    auto it = g_peer_count.find(address);
    if (it != g_peer_count.end() && --it->second <= 0) g_peer_count.erase(it);
}

// The text of a socket address as civetweb writes remote_addr, and its port.
bool address_text(const sockaddr_storage &sa, std::string *text, unsigned *port) {
    char buf[INET6_ADDRSTRLEN] = "";
    if (sa.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&sa);
        inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
        *port = ntohs(in->sin_port);
    } else if (sa.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&sa);
        inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
        *port = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    *text = buf;
    return true;
}

bool peer_of(int fd, std::string *text, unsigned *port) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) return false;
    return address_text(sa, text, port);
}

// ---- plain connections ----

// civetweb tells neither the socket nor the peer of a plain connection before its request's
// head has come: while more plain connections are open than one address may hold, each new one
// has the process's sockets on the plain port counted by peer, and those of an address beyond
// its share are shut down (their workers find them closed and end them).
std::atomic<uint16_t> g_plain_port{0};
std::atomic<int> g_plain_open{0};

bool local_port_of(int fd, unsigned *port) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    std::string text;
    return getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) == 0 &&
           address_text(sa, &text, port);
}

void shut_plain_over_share() {
    unsigned listening = g_plain_port.load();
    if (listening == 0) return;
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr) return;
    std::unordered_map<std::string, std::vector<int>> by_peer;
    // Bounded by the process's open files.
    while (struct dirent *e = readdir(d)) {
        char *end = nullptr;
        long fd = strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == dirfd(d)) continue;
        struct stat st;
        unsigned local = 0;
        std::string peer;
        unsigned peer_port = 0;
        if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            !local_port_of(static_cast<int>(fd), &local) || local != listening ||
            !peer_of(static_cast<int>(fd), &peer, &peer_port))
            continue;
        by_peer[peer].push_back(static_cast<int>(fd));
    }
    closedir(d);
    for (auto &p : by_peer) {
        if (static_cast<int>(p.second.size()) <= k_peer_connections) continue;
        // The first sockets of the address stay (most likely the older ones).
        std::sort(p.second.begin(), p.second.end());
        for (size_t i = k_peer_connections; i < p.second.size(); ++i) {
            // Still that connection (not closed meanwhile and its number taken again).
            std::string peer;
            unsigned port = 0, local = 0;
            if (peer_of(p.second[i], &peer, &port) && peer == p.first &&
                local_port_of(p.second[i], &local) && local == listening)
                shutdown(p.second[i], SHUT_RDWR);
        }
    }
}

// What this server keeps of a TLS connection: its address while it is counted.
struct connection_note {
    std::string address;
};

// Set by a TLS handshake done on this thread: the connection civetweb initialises next on it
// is that one (a failed handshake reaches no initialisation).
thread_local bool t_tls_done = false;
// The connection data of a plain connection.
char g_plain_mark;

int init_connection(const struct mg_connection *, void **data) {
    *data = nullptr;
    // A TLS connection was counted at its handshake's start.
    if (t_tls_done) {
        t_tls_done = false;
        return 0;
    }
    *data = &g_plain_mark;
    if (g_plain_open.fetch_add(1) + 1 > k_peer_connections) shut_plain_over_share();
    return 0;
}

void connection_close(const struct mg_connection *conn) {
    t_tls_done = false;
    if (mg_get_user_connection_data(conn) == &g_plain_mark) g_plain_open.fetch_sub(1);
}

// ---- TLS connections: counted at the handshake's start ----

// The TLS library is civetweb's, loaded at run time: its functions are looked up by name.
using set_info_callback_fn = void (*)(void *ctx, void (*cb)(const void *ssl, int where, int ret));
using get_fd_fn = int (*)(const void *ssl);
using set_ex_data_fn = int (*)(void *ssl, int idx, void *data);
using get_ex_data_fn = void *(*)(const void *ssl, int idx);

struct tls_functions {
    set_info_callback_fn set_info_callback = nullptr;
    get_fd_fn get_fd = nullptr;
    set_ex_data_fn set_ex_data = nullptr;
    get_ex_data_fn get_ex_data = nullptr;
    int index = -1;
    bool ok = false;
};

// The TLS library's values of its handshake's start and end (SSL_CB_HANDSHAKE_START, _DONE).
const int k_handshake_start = 0x10;
const int k_handshake_done = 0x20;

void free_tls_note(void *, void *ptr, CRYPTO_EX_DATA *, int, long, void *) {
    auto *note = static_cast<connection_note *>(ptr);
    if (note == nullptr) return;
    peer_drop(note->address);
    delete note;
}

const tls_functions &tls() {
    static tls_functions f = [] {
        tls_functions t;
        t.set_info_callback = reinterpret_cast<set_info_callback_fn>(
            dlsym(RTLD_DEFAULT, "SSL_CTX_set_info_callback"));
        t.get_fd = reinterpret_cast<get_fd_fn>(dlsym(RTLD_DEFAULT, "SSL_get_fd"));
        t.set_ex_data = reinterpret_cast<set_ex_data_fn>(dlsym(RTLD_DEFAULT, "SSL_set_ex_data"));
        t.get_ex_data = reinterpret_cast<get_ex_data_fn>(dlsym(RTLD_DEFAULT, "SSL_get_ex_data"));
        if (t.set_info_callback != nullptr && t.get_fd != nullptr && t.set_ex_data != nullptr &&
            t.get_ex_data != nullptr) {
            // The note is dropped with the connection's TLS object, whatever ends it.
            t.index = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, nullptr,
                                              free_tls_note);
            t.ok = t.index >= 0;
        }
        return t;
    }();
    return f;
}

void tls_info(const void *ssl, int where, int) {
    if ((where & k_handshake_done) != 0) t_tls_done = true;
    if ((where & k_handshake_start) == 0) return;
    const tls_functions &f = tls();
    if (f.get_ex_data(ssl, f.index) != nullptr) return; // counted at its first handshake
    int fd = f.get_fd(ssl);
    std::string address;
    unsigned port = 0;
    if (fd < 0 || !peer_of(fd, &address, &port)) return;
    auto *note = new (std::nothrow) connection_note;
    if (note == nullptr) return;
    note->address = address;
    if (f.set_ex_data(const_cast<void *>(ssl), f.index, note) != 1) {
        delete note;
        return;
    }
    if (!peer_take(address)) shutdown(fd, SHUT_RDWR);
}

int init_ssl(void *ssl_ctx, void *) {
    const tls_functions &f = tls();
    if (f.ok)
        f.set_info_callback(ssl_ctx, tls_info);
    else
        vqxs_log(SYS_LOG_WARNING, "www: TLS connections are not counted per address");
    return 0; // civetweb loads the certificate itself
}

// ---- worker threads ----

void *init_thread(const struct mg_context *, int) {
    // civetweb writes HTTP dates with strftime in the thread's locale.
    uselocale(c_locale());
    return nullptr;
}

// ---- answers ----

// The answer of the request the thread routes: held until the router is done, then sent with
// its length.
struct held_answer {
    struct mg_connection *conn = nullptr;
    std::string bytes;
    bool written_by_civetweb = false; // a static file, sent by civetweb with its own head
};
thread_local held_answer t_answer;
// Bodies from this size on go out after their head without being moved; room up to the other
// size stays with the worker for its next answer.
const size_t k_answer_split = 16384;
const size_t k_answer_kept = 1u << 20;

bool holding(const struct mg_connection *conn) {
    return t_answer.conn != nullptr && t_answer.conn == conn;
}

// True when the head (up to its blank line) has a header of this name (lower case, with ':').
bool head_has(const std::string &a, size_t head_end, const char *name) {
    size_t n = strlen(name);
    for (size_t at = a.find("\r\n"); at != std::string::npos && at < head_end;
         at = a.find("\r\n", at + 2)) {
        if (at + 2 + n > head_end + 2) break;
        if (strncasecmp(a.c_str() + at + 2, name, n) == 0) return true;
    }
    return false;
}

} // namespace

void vqxs_www2_conn_plain_port(uint16_t port) {
    g_plain_port = port;
}

void vqxs_www2_conn_callbacks(struct mg_callbacks *callbacks) {
    callbacks->init_connection = init_connection;
    callbacks->connection_close = connection_close;
    callbacks->init_ssl = init_ssl;
    callbacks->init_thread = init_thread;
}

void vqxs_www2_c_locale(void) {
    uselocale(c_locale());
}

void vqxs_www2_answer_begin(struct mg_connection *conn) {
    t_answer.conn = conn;
    t_answer.bytes.clear();
    t_answer.written_by_civetweb = false;
}

void vqxs_www2_answer_end(struct mg_connection *conn) {
    if (!holding(conn)) return;
    t_answer.conn = nullptr;
    std::string &a = t_answer.bytes;
    const mg_request_info *ri = mg_get_request_info(conn);
    if (a.empty()) {
        // No answer at all (a refused name): the connection ends, as the client waits for none.
        if (!t_answer.written_by_civetweb) mg_disable_connection_keep_alive(conn);
        return;
    }
    size_t head_end = a.find("\r\n\r\n");
    if (a.compare(0, 5, "HTTP/") != 0 || head_end == std::string::npos) {
        mg_disable_connection_keep_alive(conn);
        mg_write(conn, a.data(), a.size());
        a.clear();
        return;
    }
    std::string extra;
    if (!head_has(a, head_end, "content-length:") && !head_has(a, head_end, "transfer-encoding:"))
        extra = "Content-Length: " + std::to_string(a.size() - head_end - 4) + "\r\n";
    // A request body the router did not read whole would be read as the next request: a
    // request with a body ends its connection.
    bool body = ri != nullptr &&
                (ri->content_length > 0 || mg_get_header(conn, "Transfer-Encoding") != nullptr);
    if (body) {
        extra += "Connection: close\r\n";
        mg_disable_connection_keep_alive(conn);
    }
    // The answer to HEAD is the head alone.
    bool head_only =
        ri != nullptr && ri->request_method != nullptr && strcmp(ri->request_method, "HEAD") == 0;
    size_t body_size = head_only ? 0 : a.size() - head_end - 4;
    if (body_size < k_answer_split) {
        a.insert(head_end + 2, extra);
        mg_write(conn, a.data(), head_end + extra.size() + 4 + body_size);
    } else {
        // A large body is not moved to make room for the added lines.
        std::string head = a.substr(0, head_end + 2) + extra + "\r\n";
        if (mg_write(conn, head.data(), head.size()) == static_cast<int>(head.size()))
            mg_write(conn, a.data() + head_end + 4, body_size);
    }
    // The worker keeps its answer's room for the next one, unless it grew large.
    if (a.capacity() > k_answer_kept)
        std::string().swap(a);
    else
        a.clear();
}

std::string *vqxs_www2_answer_room(struct mg_connection *conn) {
    return holding(conn) && t_answer.bytes.empty() ? &t_answer.bytes : nullptr;
}

void vqxs_www2_answer_flush(struct mg_connection *conn) {
    if (!holding(conn)) return;
    if (!t_answer.bytes.empty()) mg_write(conn, t_answer.bytes.data(), t_answer.bytes.size());
    t_answer.bytes.clear();
    t_answer.written_by_civetweb = true;
}

int vqxs_www2_write(struct mg_connection *conn, const void *data, size_t length) {
    if (!holding(conn)) return mg_write(conn, data, length);
    try {
        t_answer.bytes.append(static_cast<const char *>(data), length);
    } catch (...) {
        return -1;
    }
    return static_cast<int>(length);
}

int vqxs_www2_printf(struct mg_connection *conn, const char *fmt, ...) {
    char small[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) return -1;
    if (static_cast<size_t>(n) < sizeof small) return vqxs_www2_write(conn, small, n);
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    vsnprintf(&big[0], big.size(), fmt, ap);
    va_end(ap);
    return vqxs_www2_write(conn, big.data(), static_cast<size_t>(n));
}

bool vqxs_www2_refusal_wait_take(const char *peer) {
    std::string address = peer != nullptr ? peer : "";
    std::lock_guard<std::mutex> g(g_peers_mutex);
    int &mine = g_peer_waiting[address];
    if (mine >= k_peer_refusals || g_waiting >= k_refusals) {
        if (mine == 0) g_peer_waiting.erase(address);
        return false;
    }
    ++mine;
    ++g_waiting;
    return true;
}

void vqxs_www2_refusal_wait_release(const char *peer) {
    std::string address = peer != nullptr ? peer : "";
    std::lock_guard<std::mutex> g(g_peers_mutex);
    auto it = g_peer_waiting.find(address);
    if (it == g_peer_waiting.end()) return;
    --g_waiting;
    if (--it->second <= 0) g_peer_waiting.erase(it);
}
