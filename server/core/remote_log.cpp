#include "core/remote_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "common/comm/comm.h"
#include "common/comm/inet.h"
#include "common/convert.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "core/side_server.h"

namespace {

// The running receiver.
struct rlog_state_t {
    std::string path;
    vqxs_rlog_allow_t allow;
    vqxs_rlog_file_t file;
    vqxs_side_server_t server;
    // Refused datagrams: one log line a minute at most, with the count since the last.
    uint64_t refused_logged_ms = 0;
    uint32_t refused = 0;
};

std::mutex g_rlog_life;
rlog_state_t *g_rlog = nullptr;

constexpr int rlog_ready_rounds = 10000;
constexpr uint64_t rlog_refused_log_interval_ms = 60000;

void rlog_escape_byte(std::string *out, uint8_t b) {
    static const char digits[] = "0123456789abcdef";
    out->append("\\x");
    out->push_back(digits[b >> 4]);
    out->push_back(digits[b & 0x0F]);
}

// The length of the valid UTF-8 sequence at p (n bytes left), 0 when there is none; C1
// controls (U+0080 to U+009F) and the line and paragraph separators (U+2028, U+2029) count as
// none.
size_t rlog_utf8_length(const uint8_t *p, size_t n) {
    uint8_t b = p[0];
    size_t len;
    uint32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (n < len) return 0;
    uint32_t cp = b & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp <= 0x9F) return 0; // C1 control
    // The line and paragraph separators end a line in many viewers, as a line feed does.
    if (cp == 0x2028 || cp == 0x2029) return 0;
    return len;
}

bool rlog_parse_net(const std::string &entry, vqxs_rlog_net_t *net) {
    std::string host = entry;
    long prefix = -1;
    size_t slash = entry.find('/');
    if (slash != std::string::npos) {
        host = entry.substr(0, slash);
        std::string bits = entry.substr(slash + 1);
        if (bits.empty() || bits.size() > 3) return false;
        prefix = 0;
        for (char c : bits) {
            if (c < '0' || c > '9') return false;
            prefix = prefix * 10 + (c - '0');
        }
    }
    *net = {};
    if (inet_pton(AF_INET, host.c_str(), net->address) == 1) {
        net->family = AF_INET;
        if (prefix > 32) return false;
        net->prefix = prefix < 0 ? 32 : uint32_t(prefix);
        return true;
    }
    if (inet_pton(AF_INET6, host.c_str(), net->address) == 1) {
        net->family = AF_INET6;
        if (prefix > 128) return false;
        net->prefix = prefix < 0 ? 128 : uint32_t(prefix);
        return true;
    }
    return false;
}

bool rlog_prefix_equal(const uint8_t *a, const uint8_t *b, uint32_t bits) {
    uint32_t whole = bits / 8;
    if (std::memcmp(a, b, whole) != 0) return false;
    uint32_t rest = bits % 8;
    if (rest == 0) return true;
    uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

// Writes one datagram (buf holds size bytes and one more for the terminator).
void rlog_store(rlog_state_t *s, const uint8_t *data, size_t size) {
    sys_timestamp_t now;
    sys_time_get(&now);
    struct tm local {};
    sys_localtime(&local, &now.sec);
    std::string line;
    vqxs_rlog_format_line(&local, now.ms, data, size, &line);
    if (s->file.fd < 0) return; // the file could not be opened: lines are dropped
    int rc = vqxs_rlog_file_write(&s->file, line);
    if (rc != 0) vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot write rlog file");
}

void rlog_refuse(rlog_state_t *s, const sock_addr_t *from) {
    ++s->refused;
    uint64_t now = sys_tick_ms();
    if (s->refused_logged_ms != 0 && now - s->refused_logged_ms < rlog_refused_log_interval_ms)
        return;
    char text[80] = "?";
    sock_address_text(from, 0, text, sizeof text);
    vqxs_log(SYS_LOG_WARNING, "rlog: datagram from %s refused (not in \"allow\"); %u refused",
             text, s->refused);
    s->refused_logged_ms = now != 0 ? now : 1;
    s->refused = 0;
}

// The datagram reader, on the server channel itself.
int rlog_reader(comm_device_t *channel, void *user) {
    auto *s = static_cast<rlog_state_t *>(user);
    // A datagram is taken whole, so that its tail never arrives as a line of its own (and
    // without its sender's address).
    std::vector<uint8_t> buf;
    try {
        buf.resize(INET_DATAGRAM_MAX + 1);
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    for (;;) {
        uint32_t n = INET_DATAGRAM_MAX;
        sock_addr_t from{};
        comm_param param{COMM_PARAM_ADDRESS, &from};
        int rc = comm_device_read_ex(channel, &n, buf.data(), COMM_TIMEOUT_INFINITE, &param);
        if (rc == COMM_E_CLOSING || channel->closing) return 0;
        if (rc != 0 && rc != COMM_E_TIMEOUT) {
            vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot read rlog");
            return 0;
        }
        // The read asks for more than any datagram holds: a shorter one ends with a time-out
        // and its bytes. An empty datagram carries nothing to write.
        if (n == 0) continue;
        if (s->allow.restricted && !vqxs_rlog_allow_match(&s->allow, &from)) {
            rlog_refuse(s, &from);
            continue;
        }
        size_t size = n < VQXS_RLOG_DATAGRAM_MAX ? n : VQXS_RLOG_DATAGRAM_MAX;
        buf[size] = 0;
        rlog_store(s, buf.data(), size);
    }
}

int rlog_server_thread(void *arg) {
    auto *s = static_cast<rlog_state_t *>(arg);
    sys_thread_set_name("vqxs::rlog");
    vqxs_log(SYS_LOG_NOTICE, "rlog start");
    vqxs_set_thread_language();
    return vqxs_side_server_run(&s->server, rlog_reader, s);
}

void rlog_release(rlog_state_t *s) {
    vqxs_side_server_release(&s->server);
    vqxs_rlog_file_close(&s->file);
    delete s;
}

int rlog_start(vqxs::config *config) {
    auto s = std::make_unique<rlog_state_t>();
    std::string file_path;
    {
        vqxs::config_hold hold(config);
        cfg_node_t *tree = hold.tree();
        if (cfg_get_int_at(tree, VQXS_RLOG_SECTION, "enable", 1) == 0) return 0;
        int port = cfg_get_int_at(tree, VQXS_RLOG_SECTION, "port", VQXS_RLOG_DEFAULT_PORT);
        const char *address = cfg_get_value_at(tree, VQXS_RLOG_SECTION, "address");
        if (!vqxs_side_server_path("udp", address, port, &s->path))
            return vqxs_error_set(SYS_LOG_CRITICAL, VQXS_E_ACCESS_POINT,
                                  "cannot open rlog server: invalid port %d or address <%s>", port,
                                  address != nullptr ? address : "");
        vqxs_rlog_allow_parse(cfg_get_value_at(tree, VQXS_RLOG_SECTION, "allow"), &s->allow);
        const char *dir = config->settings.dir_log;
        file_path = dir != nullptr && dir[0] != '\0' ? std::string(dir) + "/" VQXS_RLOG_FILE
                                                     : std::string(VQXS_RLOG_FILE);
    }
    int rc = vqxs_rlog_file_open(&s->file, file_path.c_str(), VQXS_RLOG_FILE_LIMIT);
    if (rc != 0)
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                           "cannot open rlog file %s: received lines are dropped",
                           file_path.c_str());

    rc = vqxs_side_server_create(&s->server, s->path.c_str());
    if (rc != 0) {
        vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_ACCESS_POINT, rc,
                           "cannot create rlog server channel <%s>", s->path.c_str());
        vqxs_log(SYS_LOG_NOTICE, "rlog stop");
        rlog_release(s.release());
        return VQXS_E_ACCESS_POINT;
    }
    rc = vqxs_side_server_listen(&s->server, rlog_server_thread, s.get(), rlog_ready_rounds);
    if (rc == 0) {
        g_rlog = s.release();
        return 0;
    }
    vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, rc, "cannot open rlog server");
    vqxs_log(SYS_LOG_NOTICE, "rlog stop");
    rlog_release(s.release());
    return VQXS_E_ACCESS_POINT;
}

} // namespace

int vqxs_rlog_start(vqxs::config *config) {
    if (config == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "rlog: no configuration");
    std::lock_guard<std::mutex> life(g_rlog_life);
    if (g_rlog != nullptr) {
        vqxs_log(SYS_LOG_NOTICE, "rlog stop");
        rlog_release(g_rlog);
        g_rlog = nullptr;
    }
    try {
        return rlog_start(config);
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

void vqxs_rlog_stop(void) {
    std::lock_guard<std::mutex> life(g_rlog_life);
    vqxs_log(SYS_LOG_NOTICE, "rlog stop");
    if (g_rlog == nullptr) return;
    rlog_release(g_rlog);
    g_rlog = nullptr;
}

bool vqxs_rlog_running(void) {
    std::lock_guard<std::mutex> life(g_rlog_life);
    return g_rlog != nullptr;
}

void vqxs_rlog_format_line(const struct tm *local, uint32_t ms, const uint8_t *data, size_t size,
                           std::string *line) {
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%04u.%02u.%02u %02u:%02u:%02u.%03u ",
             unsigned(local->tm_year + 1900) % 10000u, unsigned(local->tm_mon + 1) % 100u,
             unsigned(local->tm_mday) % 100u, unsigned(local->tm_hour) % 100u,
             unsigned(local->tm_min) % 100u, unsigned(local->tm_sec) % 100u, ms % 1000u);
    line->assign(stamp);
    if (data == nullptr) size = 0;
    if (size > VQXS_RLOG_DATAGRAM_MAX) size = VQXS_RLOG_DATAGRAM_MAX;
    const void *nul = size != 0 ? std::memchr(data, 0, size) : nullptr;
    if (nul != nullptr) size = static_cast<size_t>(static_cast<const uint8_t *>(nul) - data);
    // The line end a sender put at the end of its message is ours to write.
    while (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r'))
        --size;
    line->reserve(line->size() + size + 1);
    for (size_t i = 0; i < size;) {
        uint8_t b = data[i];
        if (b == '\\') {
            line->append("\\\\");
            ++i;
        } else if (b == '\t' || (b >= 0x20 && b < 0x7F)) {
            line->push_back(static_cast<char>(b));
            ++i;
        } else if (b < 0x80) {
            rlog_escape_byte(line, b);
            ++i;
        } else {
            size_t len = rlog_utf8_length(data + i, size - i);
            if (len == 0) {
                rlog_escape_byte(line, b);
                ++i;
            } else {
                line->append(reinterpret_cast<const char *>(data + i), len);
                i += len;
            }
        }
    }
    line->push_back('\n');
}

int vqxs_rlog_allow_parse(const char *text, vqxs_rlog_allow_t *allow) {
    allow->restricted = false;
    allow->nets.clear();
    if (text == nullptr) return 0;
    int skipped = 0;
    std::string entry;
    for (const char *p = text;; ++p) {
        char c = *p;
        if (c == '\0' || c == ' ' || c == '\t' || c == ',' || c == ';') {
            if (!entry.empty()) {
                allow->restricted = true;
                vqxs_rlog_net_t net;
                if (rlog_parse_net(entry, &net)) {
                    allow->nets.push_back(net);
                } else {
                    vqxs_log(SYS_LOG_ERROR, "rlog: invalid sender <%s> in \"allow\"",
                             entry.c_str());
                    ++skipped;
                }
                entry.clear();
            }
            if (c == '\0') break;
        } else {
            entry.push_back(c);
        }
    }
    return skipped;
}

bool vqxs_rlog_allow_match(const vqxs_rlog_allow_t *allow, const sock_addr_t *sender) {
    if (allow == nullptr || !allow->restricted) return true;
    if (sender == nullptr) return false;
    uint8_t v4[4];
    uint8_t v6[16];
    bool has_v4 = false, has_v6 = false;
    if (sender->addr.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&sender->addr);
        std::memcpy(v4, &a->sin_addr, 4);
        has_v4 = true;
    } else if (sender->addr.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&sender->addr);
        std::memcpy(v6, &a->sin6_addr, 16);
        has_v6 = true;
        if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
            std::memcpy(v4, v6 + 12, 4);
            has_v4 = true;
        }
    }
    for (const vqxs_rlog_net_t &net : allow->nets) {
        if (net.family == AF_INET && has_v4 && rlog_prefix_equal(v4, net.address, net.prefix))
            return true;
        if (net.family == AF_INET6 && has_v6 && rlog_prefix_equal(v6, net.address, net.prefix))
            return true;
    }
    return false;
}

int vqxs_rlog_file_open(vqxs_rlog_file_t *file, const char *path, uint64_t limit) {
    vqxs_rlog_file_close(file);
    file->path = path != nullptr ? path : "";
    file->limit = limit;
    file->size = 0;
    int fd = ::open(file->path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0) return sys_errno_to_code(errno);
    struct stat st {};
    if (fstat(fd, &st) == 0) file->size = static_cast<uint64_t>(st.st_size);
    file->fd = fd;
    return 0;
}

int vqxs_rlog_file_write(vqxs_rlog_file_t *file, const std::string &line) {
    if (file->fd < 0) return SYS_ERROR_INVALID_STATE;
    if (file->size != 0 && file->size + line.size() > file->limit) {
        std::string old = file->path + ".old";
        ::close(file->fd);
        file->fd = -1;
        if (::rename(file->path.c_str(), old.c_str()) != 0) {
            int rc = sys_errno_to_code(errno);
            vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot move %s aside",
                               file->path.c_str());
        }
        std::string path = file->path;
        int rc = vqxs_rlog_file_open(file, path.c_str(), file->limit);
        if (rc != 0) return rc;
    }
    size_t done = 0;
    while (done < line.size()) {
        ssize_t w = ::write(file->fd, line.data() + done, line.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return sys_errno_to_code(errno);
        }
        done += static_cast<size_t>(w);
    }
    file->size += done;
    return 0;
}

void vqxs_rlog_file_close(vqxs_rlog_file_t *file) {
    if (file->fd >= 0) ::close(file->fd);
    file->fd = -1;
}
