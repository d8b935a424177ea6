// The relay proxy: the relay line and datagram codec, the notifier of direct mode, the link
// threads of tunnel mode and the proxied access points.
#include "core/relay.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/status.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "core/access.h"
#include "core/access_internal.h"

// ---- the codec -----------------------------------------------------------------------------

void vqxs_relay_line_init(vqxs_relay_line_t *l) {
    l->text[0] = '\0';
    l->length = 0;
}

int vqxs_relay_line_take(vqxs_relay_line_t *l, uint8_t c) {
    if (c == '\n') {
        l->text[l->length] = '\0';
        return 1;
    }
    if (c == '\r') return 0;
    if (l->length >= VQXS_RELAY_LINE_MAX) return VQXS_RELAY_BAD_LINE;
    l->text[l->length++] = static_cast<char>(c);
    l->text[l->length] = '\0';
    return 0;
}

int vqxs_relay_parse_reply(const char *line, uint32_t *number, const char **text) {
    if (number != nullptr) *number = 0;
    if (text != nullptr) *text = "";
    if (line == nullptr) return VQXS_RELAY_BAD_LINE;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') return VQXS_RELAY_BAD_LINE;
    }
    if (line[3] != '\0' && line[3] != ' ') return VQXS_RELAY_BAD_LINE;
    uint32_t n = static_cast<uint32_t>((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'));
    if (number != nullptr) *number = n;
    if (text != nullptr && line[3] == ' ') *text = line + 4;
    switch (n) {
    case 0:
        return VQXS_RELAY_OK;
    case 3:
        return VQXS_RELAY_DENIED;
    case 4:
        return VQXS_RELAY_NOT_FOUND;
    case 5:
        return VQXS_RELAY_TIMEOUT;
    case 6:
    case 7:
        return VQXS_RELAY_FAILURE;
    case 8:
        return VQXS_RELAY_NOT_SUPPORTED;
    case 100:
        return VQXS_RELAY_MORE_DATA;
    default:
        return VQXS_RELAY_BAD_LINE;
    }
}

bool vqxs_relay_is_greeting(const char *line) {
    return line != nullptr && strncmp(line, VQXS_RELAY_GREETING, VQXS_RELAY_GREETING_LENGTH) == 0;
}

bool vqxs_relay_key_is_relay(const char *key) {
    if (key == nullptr || key[0] == '\0') return false;
    if (key[0] == '0') return true;
    return strtol(key, nullptr, 10) != 0;
}

namespace {
std::atomic<uint16_t> relay_port_override{0};
} // namespace

void vqxs_relay_set_port(uint16_t port) {
    relay_port_override.store(port);
}

std::string vqxs_relay_path(bool direct, const char *host) {
    uint16_t port = relay_port_override.load();
    char path[512];
    snprintf(path, sizeof path, "%s%s%s/%u", "inet:", direct ? "udp/" : "tcp/",
             host != nullptr ? host : "", port != 0 ? unsigned{port} : VQXS_RELAY_PORT);
    return path;
}

int vqxs_relay_format(char *out, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(out, VQXS_RELAY_LINE_SIZE, fmt, ap);
    va_end(ap);
    if (n < 0 || n >= static_cast<int>(VQXS_RELAY_LINE_SIZE)) {
        out[0] = '\0';
        return -VQXS_RELAY_BAD_LINE;
    }
    return n;
}

namespace {

// A text field of a datagram: NUL-terminated, cut to 64 characters, zero-filled.
void relay_put_text(uint8_t *p, const char *text) {
    memset(p, 0, VQXS_RELAY_TEXT_FIELD);
    if (text == nullptr) return;
    size_t n = strnlen(text, VQXS_RELAY_TEXT_FIELD - 1);
    memcpy(p, text, n);
}

} // namespace

void vqxs_relay_register_datagram(uint8_t out[VQXS_RELAY_REGISTER_SIZE], uint32_t now,
                                  uint32_t address, uint16_t port, const char *banner,
                                  const char *system, const char *hardware, const char *site,
                                  const char *password) {
    memset(out, 0, VQXS_RELAY_REGISTER_SIZE);
    vqx::put_be32(out, 3);
    vqx::put_be32(out + 4, now);
    vqx::put_be32(out + 8, VQXS_RELAY_REGISTER_SIZE);
    vqx::put_be32(out + 12, address);
    vqx::put_be16(out + 16, port);
    relay_put_text(out + 20, banner);
    relay_put_text(out + 85, system);
    relay_put_text(out + 150, hardware);
    relay_put_text(out + 215, site);
    relay_put_text(out + 280, password);
}

void vqxs_relay_removal_datagram(uint8_t out[VQXS_RELAY_REMOVAL_SIZE], uint32_t now,
                                 const char *site, const char *password) {
    memset(out, 0, VQXS_RELAY_REMOVAL_SIZE);
    vqx::put_be32(out, 7);
    vqx::put_be32(out + 4, now);
    vqx::put_be32(out + 8, VQXS_RELAY_REMOVAL_SIZE);
    relay_put_text(out + 12, site);
    relay_put_text(out + 77, password);
}

namespace vqxs {

namespace {

// Reads one line within timeout_ms in all: 0, 13 for a line too long, or the channel's code.
int relay_read_line(comm_device_t *ch, uint32_t timeout_ms, std::string *line) {
    vqxs_relay_line_t l;
    vqxs_relay_line_init(&l);
    uint64_t deadline = vqx::sync_thread::steady_now_ms() + timeout_ms;
    // A bounded loop: every byte consumes one slot of the line or ends it.
    for (uint32_t i = 0; i < 2u * VQXS_RELAY_LINE_MAX + 2u; ++i) {
        uint64_t now = vqx::sync_thread::steady_now_ms();
        uint32_t left = now >= deadline ? 0u : static_cast<uint32_t>(deadline - now);
        if (left == 0) return SYS_ERROR_TIMEOUT;
        uint8_t c = 0;
        uint32_t n = 1;
        int rc = comm_device_read(ch, &n, &c, left);
        if (rc != 0) return rc;
        if (n != 1) return SYS_ERROR_TIMEOUT;
        rc = vqxs_relay_line_take(&l, c);
        if (rc == 1) {
            line->assign(l.text, l.length);
            return 0;
        }
        if (rc != 0) return rc;
    }
    return VQXS_RELAY_BAD_LINE; // carriage returns without end
}

int relay_write(comm_device_t *ch, const char *text, int length) {
    if (length < 0) return -length;
    uint32_t n = static_cast<uint32_t>(length);
    return comm_device_write(ch, &n, text, VQXS_RELAY_TIMEOUT_MS);
}

__attribute__((format(printf, 2, 3))) int relay_send(comm_device_t *ch, const char *fmt, ...) {
    char line[VQXS_RELAY_LINE_SIZE];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // A line that does not fit is refused whole: no cut line goes out.
    if (n < 0 || n >= static_cast<int>(sizeof line)) return VQXS_RELAY_BAD_LINE;
    return relay_write(ch, line, n);
}

// Reads a reply (60 s) and answers its result; *text receives the reply's text.
int relay_read_reply(comm_device_t *ch, std::string *text, uint32_t *number) {
    std::string line;
    int rc = relay_read_line(ch, VQXS_RELAY_TIMEOUT_MS, &line);
    if (rc != 0) return rc;
    const char *t = "";
    rc = vqxs_relay_parse_reply(line.c_str(), number, &t);
    if (text != nullptr) *text = t;
    return rc;
}

// The identity texts of the registration.
struct relay_identity {
    std::string site;
    std::string banner;
    std::string system;
    std::string hardware;
};

relay_identity relay_identity_of(access_points *set) {
    const access_identity &id = set->identity();
    return {set->site_name(), id.banner, id.system, id.hardware};
}

// A control character of a relay-reported text is replaced, so that log lines stay whole.
std::string relay_clean(const std::string &text) {
    std::string out = text;
    for (char &c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

} // namespace

// ---- proxied access points -----------------------------------------------------------------

struct proxy_point {
    access_point ap;
    proxy *owner = nullptr;
    proxy_connection *link = nullptr;
    std::string key;
    std::atomic<bool> opened{false};
};

namespace {

int relay_point_thread(void *arg) {
    auto *p = static_cast<proxy_point *>(arg);
    access_point &ap = p->ap;
    sys_thread_set_name("proxy access point");
    vqxs_log(SYS_LOG_NOTICE, "proxy access point start <%s>", ap.path.c_str());
    int rc = comm_device_open(&ap.channel, ap.path.c_str(), 0);
    // A destroy that began while the channel opened may have missed it: give up.
    if (rc == 0 && p->owner->stopping()) rc = SYS_E_CLOSING;
    if (rc != 0) {
        ap.start_status.store(rc);
        p->owner->remove_point(p);
        return 0;
    }
    p->opened.store(true);
    comm_device_t *ch = &ap.channel;
    relay_identity id = relay_identity_of(ap.set);
    std::string line;
    rc = relay_read_line(ch, VQXS_RELAY_TIMEOUT_MS, &line);
    if (rc == 0 && !vqxs_relay_is_greeting(line.c_str())) rc = VQXS_RELAY_BAD_LINE;
    if (rc == 0) {
        rc = relay_send(ch, "accept %s:%s:%s\r\n", id.site.c_str(), p->owner->password().c_str(),
                        p->key.c_str());
    }
    uint32_t number = 0;
    std::string text;
    if (rc == 0) {
        rc = relay_read_reply(ch, &text, &number);
        if (rc == VQXS_RELAY_MORE_DATA) rc = 0;
        else if (rc == 0) rc = VQXS_RELAY_BAD_LINE;
    }
    if (rc == 0) rc = relay_read_reply(ch, &text, &number);
    if (rc == 0) {
        // What the relay states about its client, marked as such.
        ap.peer_override = relay_clean(text) + " (relay-reported)";
        access_connection_thread(ch, &ap);
    }
    p->owner->remove_point(p);
    return 0;
}

} // namespace

static int relay_point_failed(int system_code, proxy_connection *link) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, system_code,
                              "cannot open proxy access point <%s>", link->path().c_str());
}

int proxy::create_point(proxy_connection *link, const std::string &key, int *system_code) {
    *system_code = 0;
    std::lock_guard<std::mutex> g(mutex_);
    if (stopping_.load()) {
        *system_code = SYS_E_CLOSING;
        return relay_point_failed(SYS_E_CLOSING, link);
    }
    auto p = std::make_unique<proxy_point>();
    p->ap.set = set_;
    p->ap.text = link->path();
    p->ap.path = link->path();
    p->ap.relay = true;
    p->ap.tcp = true;
    p->owner = this;
    p->link = link;
    p->key = key;
    sys_thread_init(&p->ap.thread);
    comm_device_init(&p->ap.channel);
    int created = comm_device_create(&p->ap.channel, p->ap.path.c_str());
    if (created != 0) {
        *system_code = created;
        return relay_point_failed(created, link);
    }
    p->ap.channel_created = true;
    proxy_point *raw = p.get();
    points_.push_back(raw);
    ++point_count_;
    int rc = sys_thread_create(&raw->ap.thread, relay_point_thread, raw, 0);
    if (rc != 0) {
        points_.pop_back();
        --point_count_;
        comm_device_destroy(&raw->ap.channel);
        *system_code = rc;
        return relay_point_failed(rc, link);
    }
    p.release(); // the thread owns it now
    // Bounded: the channel's open ends with its own time-out, which sets the status.
    for (;;) {
        if (raw->opened.load()) return 0;
        int status = raw->ap.start_status.load();
        if (status != 0) {
            *system_code = status;
            // The thread removes and frees the point once the mutex is free.
            return relay_point_failed(status, link);
        }
        sys_yield();
    }
}

void proxy::remove_point(proxy_point *p) {
    std::lock_guard<std::mutex> g(mutex_);
    if (p->ap.channel_created) {
        comm_device_close(&p->ap.channel);
        comm_device_destroy(&p->ap.channel);
    }
    for (auto it = points_.begin(); it != points_.end(); ++it) {
        if (*it == p) {
            points_.erase(it);
            --point_count_;
            break;
        }
    }
    vqxs_log(SYS_LOG_NOTICE, "proxy access point stop <%s>", p->ap.path.c_str());
    sys_thread_close(&p->ap.thread);
    delete p;
}

// ---- the link of tunnel mode ---------------------------------------------------------------

proxy_connection::proxy_connection(proxy *owner, bool direct, const char *host)
    : proxy_connection(owner, vqxs_relay_path(direct, host)) {}

proxy_connection::proxy_connection(proxy *owner, std::string path)
    : owner_(owner), path_(std::move(path)) {
    comm_device_init(&channel_);
    created_ = comm_device_create(&channel_, path_.c_str()) == 0;
}

proxy_connection::~proxy_connection() {
    halt();
    stop();
    if (open_) comm_device_close(&channel_);
    open_ = false;
    if (created_) comm_device_destroy(&channel_);
}

void proxy_connection::halt() {
    halted_.store(true);
    if (created_) comm_device_abort(&channel_);
}

bool proxy_connection::init() {
    sys_thread_set_name("proxy tcp listener: %s", path_.c_str());
    return true;
}

uint64_t proxy_connection::fail() {
    if (open_) comm_device_close(&channel_);
    open_ = false;
    registered_.store(false);
    return VQXS_RELAY_RETRY_MS;
}

int proxy_connection::register_link() {
    relay_identity id = relay_identity_of(owner_->set());
    // Tunnel mode never has a port: -1 goes out as 4294967295.
    int rc = relay_send(&channel_, "reg %s:%s:%u:%s:%u:%s:%s:%s\r\n", id.site.c_str(),
                        owner_->password().c_str(), 2u, "0.0.0.0",
                        static_cast<unsigned>(owner_->port()), id.banner.c_str(),
                        id.system.c_str(), id.hardware.c_str());
    uint32_t number = 0;
    if (rc == 0) rc = relay_read_reply(&channel_, nullptr, &number);
    if (rc == 0) rc = relay_send(&channel_, "listen\r\n");
    if (rc == 0) rc = relay_read_reply(&channel_, nullptr, &number);
    return rc;
}

uint64_t proxy_connection::step(int64_t) {
    if (halted_.load() || !created_) return VQXS_RELAY_RETRY_MS;
    if (!registered_.load()) {
        if (!open_) {
            if (comm_device_open(&channel_, path_.c_str(), 0) != 0) return VQXS_RELAY_RETRY_MS;
            open_ = true;
            // An abort that came while the channel opened is not lost.
            if (halted_.load()) return fail();
        }
        std::string line;
        if (relay_read_line(&channel_, VQXS_RELAY_TIMEOUT_MS, &line) != 0 ||
            !vqxs_relay_is_greeting(line.c_str()))
            return fail();
        int rc = register_link();
        if (rc != 0) {
            // A malformed reply gets no farewell.
            if (rc != VQXS_RELAY_BAD_LINE) relay_send(&channel_, "exit\r\n");
            return fail();
        }
        registered_.store(true);
        return 0;
    }
    std::string line;
    if (relay_read_line(&channel_, VQXS_RELAY_IDLE_MS, &line) != 0) return fail();
    if (line == "echo") {
        if (relay_send(&channel_, "%03u alive\r\n", 0u) != 0) return fail();
        return 0;
    }
    if (line.compare(0, 6, "proxy ") == 0) {
        int system_code = 0;
        int rc = owner_->create_point(this, line.substr(6), &system_code);
        if (rc == 0) {
            if (relay_send(&channel_, "%03u ok\r\n", 0u) != 0) return fail();
            return 0;
        }
        if (system_code == SYS_ERROR_TIMEOUT) relay_send(&channel_, "%03u timeout\r\n", 5u);
        else relay_send(&channel_, "%03u error\r\n", 7u);
        return fail();
    }
    return 0;
}

void proxy_connection::done() {
    if (open_ && !halted_.load()) relay_send(&channel_, "exit\r\n");
    if (open_) comm_device_close(&channel_);
    open_ = false;
    registered_.store(false);
}

// ---- the notifier of direct mode -----------------------------------------------------------

class proxy::notifier : public vqx::sync_thread {
  public:
    explicit notifier(proxy *owner) : owner_(owner) {}
    ~notifier() override { stop(); }

  protected:
    bool init() override {
        sys_thread_set_name("proxy udp notifier");
        return true;
    }
    uint64_t step(int64_t) override {
        relay_identity id = relay_identity_of(owner_->set());
        uint8_t d[VQXS_RELAY_REGISTER_SIZE];
        vqxs_relay_register_datagram(d, sys_time_now(), 0, owner_->announced_port(),
                                     id.banner.c_str(), id.system.c_str(), id.hardware.c_str(),
                                     id.site.c_str(), owner_->password().c_str());
        for (auto &link : owner_->links_) {
            comm_device_t *ch = link->channel();
            if (!link->channel_created()) continue;
            if (!ch->open && comm_device_open(ch, link->path().c_str(), 0) != 0) continue;
            uint32_t n = sizeof d;
            int rc = comm_device_write(ch, &n, d, VQXS_RELAY_TIMEOUT_MS);
            if (rc != 0)
                vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_PROXY, rc,
                                   "unable to send register notification");
        }
        return VQXS_RELAY_NOTIFY_MS;
    }
    void done() override {
        relay_identity id = relay_identity_of(owner_->set());
        uint8_t d[VQXS_RELAY_REMOVAL_SIZE];
        vqxs_relay_removal_datagram(d, sys_time_now(), id.site.c_str(),
                                    owner_->password().c_str());
        for (auto &link : owner_->links_) {
            comm_device_t *ch = link->channel();
            if (!link->channel_created() || !ch->open) continue;
            uint32_t n = sizeof d;
            int rc = comm_device_write(ch, &n, d, VQXS_RELAY_TIMEOUT_MS);
            if (rc != 0)
                vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_PROXY, rc,
                                   "unable to send removal notification");
            comm_device_close(ch);
        }
    }

  private:
    proxy *owner_;
};

// ---- the proxy -----------------------------------------------------------------------------

proxy::proxy(access_points *set, std::function<void(int)> host_event)
    : set_(set), host_event_(std::move(host_event)) {}

proxy::~proxy() {
    // The close sequence has destroyed it already; an engine whose open failed half-way has not.
    if (enabled_) destroy();
}

uint16_t proxy::announced_port() const {
    if (port_ != -1) return static_cast<uint16_t>(port_ & 0xFFFF);
    uint16_t p = 0;
    if (set_ != nullptr && set_->recorded_port(&p)) return p;
    return 0;
}

std::vector<std::string> proxy::link_paths() const {
    std::vector<std::string> out;
    for (const auto &l : links_) out.push_back(l->path());
    return out;
}

uint32_t proxy::proxied_count() {
    std::lock_guard<std::mutex> g(mutex_);
    return point_count_;
}

void proxy::start(const cfg_node_t *tree) {
    enabled_ = cfg_get_int_at(tree, VQXS_RELAY_SECTION, "enable", 0) != 0 ? 1 : 0;
    if (!enabled_) return;
    if (host_event_) host_event_(VQXS_EVENT_PROXY);
    started_ = 1;
    int direct = cfg_get_int_at(tree, VQXS_RELAY_SECTION, "direct", 1);
    port_ = cfg_get_int_at(tree, VQXS_RELAY_SECTION, "port", -1);
    const char *pw = cfg_get_value_at(tree, VQXS_RELAY_SECTION, "password");
    if (pw != nullptr && pw[0] != '\0') password_ = pw;
    direct_ = (direct != 0 || port_ != -1) ? 1 : 0;
    cfg_iter_t it;
    if (cfg_values_begin(tree, VQXS_RELAY_SECTION, &it)) {
        for (const char *value = cfg_iter_next(&it); value != nullptr; value = cfg_iter_next(&it)) {
            const char *key = cfg_iter_key(&it);
            if (!vqxs_relay_key_is_relay(key) || value[0] == '\0') continue;
            auto link = std::make_unique<proxy_connection>(this, direct_ != 0, value);
            proxy_connection *raw = link.get();
            {
                std::lock_guard<std::mutex> g(mutex_);
                links_.push_back(std::move(link));
            }
            if (!direct_) raw->start(this);
        }
    }
    if (direct_) {
        thread_ = std::make_unique<notifier>(this);
        thread_->start(this);
    }
}

void proxy::destroy() {
    vqxs_log(SYS_LOG_NOTICE, "vqxs: proxy destroy");
    if (!enabled_) return;
    if (thread_) {
        thread_->stop();
        thread_.reset();
    }
    if (started_) {
        {
            std::lock_guard<std::mutex> g(mutex_);
            stopping_.store(true);
            for (proxy_point *p : points_) {
                if (p->ap.channel_created) comm_device_abort(&p->ap.channel);
            }
        }
        // Every point's thread removes itself once its connection has ended.
        for (;;) {
            {
                std::lock_guard<std::mutex> g(mutex_);
                if (point_count_ == 0) break;
            }
            sys_yield();
        }
    }
    std::vector<std::unique_ptr<proxy_connection>> links;
    {
        std::lock_guard<std::mutex> g(mutex_);
        links.swap(links_);
    }
    for (auto &l : links) {
        l->halt();
        l->stop();
    }
    links.clear();
    stopping_.store(false);
    enabled_ = 0;
    started_ = 0;
    direct_ = 1;
    password_.clear();
    port_ = -1;
}

} // namespace vqxs
