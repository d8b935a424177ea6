// The access-point set's endpoints: the TLS context, the endpoint list, each endpoint's start
// (channel, listener thread, the wait until it listens) and stop, and the listener threads,
// whose accept loops hand every client to access_connection_thread.
#include "core/access.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/status.h"
#include "common/cfg.h"
#include "common/comm/inet.h"
#include "common/comm/tls.h"
#include "common/convert.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "core/access_internal.h"

sys_debug_category_t vqxs_debug_client;

namespace {

[[maybe_unused]] const int g_client_category =
    sys_debug_trace_register(&vqxs_debug_client, "client");

// Yields before the wait for a listener turns to polling: a listener is usually up by then.
constexpr int listen_yields = 1000;

uint16_t port_of_address_text(const char *text) {
    const char *colon = strrchr(text, ':');
    if (colon == nullptr) return 0;
    unsigned long v = strtoul(colon + 1, nullptr, 10);
    return v <= 0xFFFF ? static_cast<uint16_t>(v) : 0;
}

// The built-in local endpoint at the configured port; a port out of range keeps the default.
std::string local_endpoint(const cfg_node_t *tree) {
    int port = cfg_get_int_at(tree, "access", "local_port", VQXS_ACCESS_LOCAL_PORT);
    if (port < 0 || port > 0xFFFF) {
        vqxs_log(SYS_LOG_ERROR, "access/local_port %d is no port: the local endpoint takes %d",
                 port, VQXS_ACCESS_LOCAL_PORT);
        port = VQXS_ACCESS_LOCAL_PORT;
    }
    return VQXS_ACCESS_LOCAL_ENDPOINT_PREFIX + std::to_string(port);
}

} // namespace

namespace vqxs {

namespace {

int listener_thread(void *arg) {
    auto *ap = static_cast<access_point *>(arg);
    vqxs_set_thread_language();
    int rc = comm_device_server_run(&ap->channel, nullptr, access_connection_thread, ap);
    if (rc == 0) {
        vqxs_log(SYS_LOG_NOTICE, "access point close server <%s>", ap->path.c_str());
    } else {
        ap->start_status.store(rc);
    }
    ap->ended.store(true);
    return rc;
}

bool listening_or_ended(access_point *ap) {
    return comm_device_server_is_ready(&ap->channel) || ap->ended.load();
}

// Waits until the listener listens or has ended (a failure among them). The transport tells
// readiness only when asked: a few yields cover the usual start, then it is asked every
// millisecond, for at most VQXS_ACCESS_LISTEN_WAIT_MS of the system layer's clock and as many
// rounds. 0, or 1460 when the listener neither listens nor ends.
int wait_listening(access_point *ap) {
    for (int i = 0; i < listen_yields; ++i) {
        if (listening_or_ended(ap)) return 0;
        sys_yield();
    }
    uint64_t deadline = sys_tick_ms() + VQXS_ACCESS_LISTEN_WAIT_MS;
    for (uint32_t round = 0; round < VQXS_ACCESS_LISTEN_WAIT_MS; ++round) {
        if (listening_or_ended(ap)) return 0;
        if (sys_tick_ms() >= deadline) break;
        sys_sleep(1);
    }
    return listening_or_ended(ap) ? 0 : SYS_ERROR_TIMEOUT;
}

} // namespace

access_points::access_points(std::string site_name, vqxs_clients_t *clients,
                             access_identity identity, access_device_lister devices)
    : site_name_(std::move(site_name)), clients_(clients), identity_(std::move(identity)),
      devices_(std::move(devices)) {}

access_points::~access_points() {
    close_connections();
    if (tls_ != nullptr) {
        SSL_CTX *ctx = tls_;
        comm_transport_inet.control(nullptr, COMM_CTL_TLS_CONTEXT_FREE, sizeof ctx, &ctx);
        tls_ = nullptr;
    }
}

void access_points::read_settings(const cfg_node_t *tree) {
    access_limits l;
    int v = cfg_get_int_at(tree, "access", "max_connections",
                           static_cast<int>(VQXS_ACCESS_DEFAULT_CONNECTIONS_MAX));
    if (v > 0) l.max_connections = static_cast<uint32_t>(v);
    v = cfg_get_int_at(tree, "access", "max_peer_connections",
                       static_cast<int>(VQXS_ACCESS_DEFAULT_PEER_CONNECTIONS_MAX));
    if (v >= 0) l.max_peer_connections = static_cast<uint32_t>(v);
    v = cfg_get_int_at(tree, "access", "local_reserved",
                       static_cast<int>(VQXS_ACCESS_DEFAULT_LOCAL_RESERVED));
    if (v >= 0) l.local_reserved = static_cast<uint32_t>(v);
    v = cfg_get_int_at(tree, "access", "max_data", static_cast<int>(VQXS_ACCESS_DEFAULT_DATA_MAX));
    // Never below what a client may send before it logs in.
    if (v > 0) l.max_data = std::max(static_cast<uint32_t>(v), VQXS_ACCESS_PRELOGIN_DATA_MAX);
    l.tls_required = cfg_get_int_at(tree, "ssl", "required", 0) != 0;
    // The servers beside the access points take the same caps and time-out, and leave free the
    // descriptors of the places kept for local clients.
    comm_peer_caps_t side;
    side.max_connections = l.max_connections;
    side.max_peer_connections = l.max_peer_connections;
    side.kept_descriptors = l.local_reserved + COMM_PEER_SPARE_DESCRIPTORS;
    side.timeout_ms = VQXS_ACCESS_TIMEOUT_MS;
    comm_peer_caps_set(&side);
    sys::mutex_guard g(&clients_->mutex);
    limits_ = l;
}

access_limits access_points::limits() const {
    sys::mutex_guard g(&clients_->mutex);
    return limits_;
}

void access_points::start(const cfg_node_t *tree, const char *keys_dir, bool add_default,
                          access_request_handler handler, access_event_callback on_access) {
    handler_ = std::move(handler);
    on_access_ = std::move(on_access);
    read_settings(tree);
    if (tls_ == nullptr && cfg_get_int_at(tree, "ssl", "enable", 0) != 0) {
        std::string dir = keys_dir != nullptr ? keys_dir : "";
        std::string cert = dir + "/cert.pem";
        std::string key = dir + "/key.pem";
        tls_context_record_t rec{cert.c_str(), key.c_str(), nullptr, nullptr};
        int rc = comm_transport_inet.control(nullptr, COMM_CTL_TLS_CONTEXT_NEW, sizeof rec, &rec);
        if (rc == 0) {
            tls_ = rec.context;
        } else {
            vqxs_log(SYS_LOG_ERROR,
                     "cannot set up TLS from <%s> and <%s> (0x%08X): clients are offered no TLS",
                     cert.c_str(), key.c_str(), static_cast<unsigned>(rc));
        }
    }
    if (limits().tls_required && tls_ == nullptr)
        vqxs_log(SYS_LOG_ERROR, "TLS required but not available: network clients are refused");
    if (add_default) {
        create_endpoint(local_endpoint(tree).c_str(), true);
        has_local_.store(true);
    }
    start_endpoints(tree);
}

void access_points::start_endpoints(const cfg_node_t *tree) {
    read_settings(tree);
    cfg_iter_t it;
    if (!cfg_values_begin(tree, "server", &it)) return;
    std::vector<std::string> texts;
    while (const char *key = cfg_iter_next_key(&it))
        texts.emplace_back(key);
    for (const std::string &t : texts) {
        CLIENT_TRACE("start %s", t.c_str());
        create_endpoint(t.c_str(), false);
    }
}

static int access_point_failed(int rc, const access_point *ap) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, rc,
                              "cannot open access point server <%s>", ap->path.c_str());
}

void access_points::create_endpoint(const char *text, bool is_default) {
    vqxs_log(SYS_LOG_NOTICE, "access point start <%s>", text);
    vqxs_access_path_t np;
    if (vqxs_access_normalise(text, &np) != 0) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, 0, "unknown access point type: %s",
                          text);
    }
    auto ap = std::make_unique<access_point>();
    ap->set = this;
    ap->text = text;
    ap->path = np.path;
    ap->is_default = is_default;
    ap->permanent = np.permanent;
    ap->tcp = np.tcp;
    sys_thread_init(&ap->thread);
    comm_device_init(&ap->channel);
    int rc = comm_device_create(&ap->channel, ap->path.c_str());
    if (rc == COMM_E_NO_TRANSPORT) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, 0, "path not found: %s",
                          ap->path.c_str());
    }
    if (rc != 0) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, rc, "cannot create channel <%s>",
                          ap->path.c_str());
    }
    ap->channel_created = true;
    rc = sys_thread_create(&ap->thread, listener_thread, ap.get(), 1);
    if (rc != 0) {
        comm_device_destroy(&ap->channel);
        throw vqxs::error(access_point_failed(rc, ap.get()));
    }
    ap->thread_started = true;
    rc = wait_listening(ap.get());
    if (rc != 0) {
        // The stop aborts the listener's channel, so its thread ends and can be joined.
        comm_device_server_shutdown(&ap->channel);
    } else {
        rc = ap->start_status.load();
    }
    if (rc != 0) {
        sys_thread_join(&ap->thread, nullptr);
        sys_thread_close(&ap->thread);
        comm_device_destroy(&ap->channel);
        throw vqxs::error(access_point_failed(rc, ap.get()));
    }
    if (ap->tcp) {
        char local[128] = "";
        if (comm_device_control(&ap->channel, COMM_CTL_LOCAL_HOST_PORT, sizeof local, local) == 0)
            ap->port = port_of_address_text(local);
    }
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (!is_default && !recorded_ && np.recorded_port >= 0) {
            recorded_ = true;
            recorded_port_ = static_cast<uint16_t>(np.recorded_port);
        }
        endpoints_.push_back(std::move(ap));
    }
    vqxs_log(SYS_LOG_NOTICE, "access point started <%s>", text);
}

void access_points::stop_endpoint(access_point *ap) {
    vqxs_log(SYS_LOG_NOTICE, "access point stop <%s> open %u", ap->path.c_str(),
             static_cast<unsigned>(ap->channel.open));
    comm_device_server_shutdown(&ap->channel);
    vqxs_log(SYS_LOG_NOTICE, "access point shut down %s", ap->path.c_str());
    if (ap->thread_started) {
        sys_thread_join(&ap->thread, nullptr);
        sys_thread_close(&ap->thread);
    }
    ap->thread_started = false;
    vqxs_log(SYS_LOG_NOTICE, "access point thread joined %s", ap->path.c_str());
    // Waits until every connection of the endpoint has ended.
    comm_device_server_close(&ap->channel);
    if (ap->channel_created) comm_device_destroy(&ap->channel);
    ap->channel_created = false;
}

void access_points::stop_endpoints() {
    CLIENT_TRACE("stop endpoints");
    std::vector<std::unique_ptr<access_point>> stopping;
    {
        std::lock_guard<std::mutex> g(mutex_);
        std::vector<std::unique_ptr<access_point>> kept;
        for (auto &ap : endpoints_) {
            CLIENT_TRACE("stop %s default %u", ap->path.c_str(), ap->is_default ? 1u : 0u);
            if (ap->is_default) {
                CLIENT_TRACE("default endpoint, leave it");
                kept.push_back(std::move(ap));
            } else {
                stopping.push_back(std::move(ap));
            }
        }
        endpoints_ = std::move(kept);
    }
    for (auto &ap : stopping)
        stop_endpoint(ap.get());
    peer_log_.flush();
    vqxs_log(SYS_LOG_NOTICE, "client manager: stop done");
}

void access_points::close_connections() {
    CLIENT_TRACE("closing client connections ...");
    std::vector<std::unique_ptr<access_point>> stopping;
    {
        std::lock_guard<std::mutex> g(mutex_);
        stopping = std::move(endpoints_);
        endpoints_.clear();
    }
    for (auto &ap : stopping)
        stop_endpoint(ap.get());
    has_local_.store(false);
    peer_log_.flush();
}

uint32_t access_points::connection_count() {
    return vqxs_clients_count(clients_);
}

bool access_points::recorded_port(uint16_t *port) const {
    std::lock_guard<std::mutex> g(mutex_);
    if (recorded_ && port != nullptr) *port = recorded_port_;
    return recorded_;
}

std::vector<uint16_t> access_points::listening_ports() {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<uint16_t> ports;
    for (auto &ap : endpoints_)
        ports.push_back(ap->port);
    return ports;
}

} // namespace vqxs

int vqxs_access_normalise(const char *text, vqxs_access_path_t *out) {
    *out = vqxs_access_path_t{};
    if (strcmp(text, "tcp") == 0 || strcmp(text, "tcp:") == 0 || strcmp(text, "inet:tcp") == 0) {
        out->path = VQXS_ACCESS_TCP_ENDPOINT;
        out->tcp = true;
        out->recorded_port = VQXS_ACCESS_TCP_PORT;
    } else if (string_starts_with(text, "inet:")) {
        out->path = text;
        out->tcp = inet_path_kind(text + 5, nullptr) == INET_KIND_TCP;
        // The port is the number after the second '/' behind the prefix.
        const char *first = strchr(text + 5, '/');
        const char *second = first != nullptr ? strchr(first + 1, '/') : nullptr;
        if (second != nullptr)
            out->recorded_port = static_cast<uint16_t>(strtoul(second + 1, nullptr, 10));
    } else if (string_starts_with(text, "serial:")) {
        out->path = text;
        if (strchr(text + 7, ':') == nullptr) out->path += ":9600/8/n/1/rtscts";
        out->permanent = true;
    } else if (string_starts_with(text, "pipe:")) {
        out->path = text;
    } else if (string_starts_with(text, "shm:")) {
        out->path = text;
        out->permanent = true;
    } else {
        return VQXS_E_CONFIG_INVALID;
    }
    return 0;
}
