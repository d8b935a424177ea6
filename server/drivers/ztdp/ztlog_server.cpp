// The logger server pattern: verify callback, per-serial clients with their queue and thread,
// answers to each logger's own address, the registrations with the server transports.
#include "ztdp/ztlog_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "ztdp/ztdp_packet.h"
#include "ztdp/ztdp_proxy.h"

namespace {

constexpr const char k_ztlog_log_name[] = "ztlog";
// No client for the request, or a client that cannot be made.
constexpr int k_ztlog_no_client = 0x20000002;

// Prints only when the member names a trace module and a category and that category is switched
// on. The line goes through "%s", so a percent sign in it is never read as a format.
void ztlog_verify_trace(const ztlog_member_t *m, const char *line) {
    if (m->trace_name && m->trace_number && sys_debug_trace_on(*m->trace_number))
        sys_log_debug(nullptr, m->trace_name, "%s", line);
}

// The stop semaphore is looked at only between two turns, so a join lasts until the running serve
// hook returns. The 1 ms wait is the loop's only pause of its own; the real waiting belongs in the
// hook, and a hook that returns at once is called again about every millisecond.
int ztlog_client_thread(void *arg) {
    ztlog_client_t *client = static_cast<ztlog_client_t *>(arg);
    ztlog_server_t *server = client->owner;
    sys_thread_set_name("%s", server->member->thread_name);
    for (;;) {
        int signalled = 0;
        sys_semaphore_wait_with_timeout(&client->stop, 1, &signalled);
        if (signalled) break;
        server->hooks->serve(server->driver, client);
    }
    sys_thread_release();
    return 0;
}

// "incoming:" loggers are served on their connection's thread, and direct mode starts no thread
// here.
bool ztlog_server_mode_has_threads(uint32_t mode) {
    return mode == ZTLOG_MODE_UDPS || mode == ZTLOG_MODE_PROXY;
}

// The order matters: the thread uses the driver's record, the semaphore and the queue, so it is
// stopped and joined before they go. It also ends half-made clients, for which the thread was
// never started and the queue or semaphore may only be initialised.
void ztlog_end_client(ztlog_server_t *server, ztlog_client_t *client) {
    if (sys_thread_is_joinable(&client->thread)) {
        sys_semaphore_post(&client->stop);
        sys_thread_join(&client->thread, nullptr);
    }
    sys_thread_close(&client->thread);
    // Only a client with a driver record reaches the destroy hook. A create hook that sets data
    // and then fails therefore still gets its record ended.
    if (client->data && server->hooks && server->hooks->destroy)
        server->hooks->destroy(server->driver, client);
    client->data = nullptr;
    sys_semaphore_destroy(&client->stop);
    object_fifo_destroy(&client->queue);
}

// The sender's address as family and bytes, an IPv4-mapped IPv6 address as IPv4.
bool ztlog_address_bytes(const sock_addr_t *from, int *family, uint8_t bytes[16]) {
    if (from->addr.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&from->addr);
        // Only 4 of the 16 bytes are written for IPv4. The comparison reads no further, as the
        // parser limits an IPv4 prefix to 32 bits.
        std::memcpy(bytes, &a->sin_addr, 4);
        *family = AF_INET;
        return true;
    }
    if (from->addr.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&from->addr);
        if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
            std::memcpy(bytes, a->sin6_addr.s6_addr + 12, 4);
            *family = AF_INET;
        } else {
            std::memcpy(bytes, a->sin6_addr.s6_addr, 16);
            *family = AF_INET6;
        }
        return true;
    }
    return false;
}

bool ztlog_in_network(const ztlog_network_t &n, int family, const uint8_t *bytes) {
    if (n.family != family) return false;
    uint32_t full = n.prefix / 8, rest = n.prefix % 8;
    if (std::memcmp(n.address, bytes, full) != 0) return false;
    // Must come before the masked compare: with /128, full is 16, one past the end of the address
    // arrays.
    if (rest == 0) return true;
    uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
    return (n.address[full] & mask) == (bytes[full] & mask);
}

// Reads one address with an optional "/prefix"; *out is written only on success.
bool ztlog_parse_network(const std::string &token, ztlog_network_t *out) {
    std::string address = token;
    long prefix = -1;
    size_t slash = token.find('/');
    if (slash != std::string::npos) {
        address = token.substr(0, slash);
        std::string p = token.substr(slash + 1);
        // strtol would also take signs, leading blanks and trailing text, so only one to three
        // digits get through to it. That also keeps the value at 999 or less, far from any
        // overflow.
        if (p.empty() || p.size() > 3 || p.find_first_not_of("0123456789") != std::string::npos)
            return false;
        prefix = std::strtol(p.c_str(), nullptr, 10);
    }
    ztlog_network_t n{};
    if (inet_pton(AF_INET, address.c_str(), n.address) == 1) n.family = AF_INET;
    else if (inet_pton(AF_INET6, address.c_str(), n.address) == 1) n.family = AF_INET6;
    else return false;
    long bits = n.family == AF_INET ? 32 : 128;
    if (prefix < 0) prefix = bits;
    if (prefix > bits) return false;
    n.prefix = static_cast<uint32_t>(prefix);
    *out = n;
    return true;
}

// Under the clients lock: the client of a serial, or NULL.
ztlog_client_t *ztlog_find_locked(ztlog_server_t *server, uint32_t serial) {
    auto it = server->by_serial.find(serial);
    return it == server->by_serial.end() ? nullptr : it->second;
}

// Under the clients lock: warns of the cap once a period, with the count refused meanwhile.
void ztlog_cap_warning(ztlog_server_t *server, uint32_t serial) {
    // Counts this refusal too. With a warning at tick 5000 and twelve refusals in the next minute,
    // those twelve stay silent; the next one at tick 65000 or later reports 13 and starts the
    // count again.
    server->cap_refused++;
    uint64_t now = sys_tick_ms();
    if (server->cap_warned_ms != 0 && now - server->cap_warned_ms < ZTLOG_CAP_WARNING_PERIOD_MS)
        return;
    sys_log_print(nullptr, SYS_LOG_WARNING, k_ztlog_log_name,
                  "%s: %u loggers served, logger %u refused (%u refused since the last warning)",
                  server->member->model, static_cast<unsigned>(server->clients.size()),
                  static_cast<unsigned>(serial), static_cast<unsigned>(server->cap_refused));
    // Zero means "no warning yet", so a tick of 0 is stored as 1.
    server->cap_warned_ms = now ? now : 1;
    server->cap_refused = 0;
}

// Under the clients lock: a new client with its queue and thread (server modes with threads).
int ztlog_create_locked(ztlog_server_t *server, uint32_t serial, ztlog_client_t **out) {
    // The cap stops new clients only. Lowering it below the present count ends none of those
    // already made.
    if (server->clients.size() >= server->max_clients) {
        ztlog_cap_warning(server, serial);
        return k_ztlog_no_client;
    }
    std::unique_ptr<ztlog_client_t> c(new (std::nothrow) ztlog_client_t());
    if (!c) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    c->serial = serial;
    c->owner = server;
    c->comm = server->comm;
    // All three objects are initialised before the first step that can fail, so that
    // ztlog_end_client can run on the record whatever step it stopped at.
    object_fifo_init(&c->queue);
    sys_semaphore_init(&c->stop);
    sys_thread_init(&c->thread);
    // Without a serve hook there is nothing to run, so neither queue nor thread is made, even on a
    // server path.
    bool threads = ztlog_server_mode_has_threads(server->mode) && server->hooks->serve;
    int rc = 0;
    if (threads) {
        rc = object_fifo_create(&c->queue, server->member->queue_item, 1, 0);
        if (rc == 0) rc = sys_semaphore_create(&c->stop, 0, nullptr);
    }
    // Runs before the thread starts, so the first serve turn already finds the driver's record.
    if (rc == 0 && server->hooks->create) rc = server->hooks->create(server->driver, c.get());
    if (rc == 0 && threads) {
        // The thread keeps the raw pointer. That holds because the later move into the list hands
        // over ownership without moving the record itself.
        rc = sys_thread_create(&c->thread, ztlog_client_thread, c.get(), 1);
        if (rc != 0) rc = k_ztlog_no_client;
    }
    if (rc != 0) {
        // On this path the destroy hook is called with the clients lock held, so it must not take
        // that lock.
        ztlog_end_client(server, c.get());
        return rc;
    }
    *out = c.get();
    // The map only borrows the pointer; the list owns the record. Neither is reached on a failure,
    // so a client that could not be made is never found by its serial.
    server->by_serial.emplace(serial, c.get());
    server->clients.push_back(std::move(c));
    return 0;
}

} // namespace

// Meant for a server without clients: clearing the list frees records without stopping their
// threads. The mode, the channel and the limits are left as they are.
int ztlog_server_init(ztlog_server_t *server, const ztlog_member_t *member,
                      const ztlog_hooks_t *hooks, void *driver) {
    server->member = member;
    server->hooks = hooks;
    server->driver = driver;
    server->clients.clear();
    server->by_serial.clear();
    sys_mutex_clear(&server->clients_lock);
    return sys_mutex_init(&server->clients_lock);
}

void ztlog_server_stop(ztlog_server_t *server) {
    // The threads are told under the clients lock but waited for without it: a service that
    // is answering its logger takes that lock for the logger's address. Clients made while
    // the stop waits are stopped in the next round.
    for (;;) {
        std::vector<ztlog_client_t *> running;
        sys_mutex_lock(&server->clients_lock);
        // Only joinable threads count, so clients without a thread are passed over and a second
        // stop returns at once. The records stay in the list; only their threads end.
        for (auto &c : server->clients)
            if (sys_thread_is_joinable(&c->thread)) {
                sys_semaphore_post(&c->stop);
                running.push_back(c.get());
            }
        sys_mutex_unlock(&server->clients_lock);
        if (running.empty()) return;
        for (ztlog_client_t *c : running) {
            // The pointers stay good without the lock because records are freed only in
            // ztlog_server_fini. It must therefore not run at the same time as a stop on another
            // thread.
            sys_thread_join(&c->thread, nullptr);
            sys_thread_close(&c->thread);
        }
    }
}

// The transports must have finished with the server before this, since the verify callback and the
// connection handler both take the lock that is destroyed at the end.
void ztlog_server_fini(ztlog_server_t *server) {
    ztlog_server_stop(server);
    std::vector<std::unique_ptr<ztlog_client_t>> clients;
    sys_mutex_lock(&server->clients_lock);
    // Taking the list out under the lock lets the destroy hooks run without it, and nobody can
    // find a client that is being ended.
    clients.swap(server->clients);
    server->by_serial.clear();
    sys_mutex_unlock(&server->clients_lock);
    for (auto &c : clients)
        ztlog_end_client(server, c.get());
    clients.clear();
    sys_mutex_destroy(&server->clients_lock);
}

// The prefixes are matched exactly, in lower case and with the colon. Everything else, NULL
// included, is direct.
uint32_t ztlog_mode_of_path(const char *path) {
    if (!path) return ZTLOG_MODE_DIRECT;
    if (std::strncmp(path, "udps:", 5) == 0) return ZTLOG_MODE_UDPS;
    if (std::strncmp(path, "incoming:", 9) == 0) return ZTLOG_MODE_INCOMING;
    if (std::strncmp(path, "proxy:", 6) == 0) return ZTLOG_MODE_PROXY;
    return ZTLOG_MODE_DIRECT;
}

// path must not be NULL. usb_serial_prefix is used only for a numeric "usb:" path and the proxy
// arguments only in proxy mode, so callers may pass NULL for those that do not apply.
int ztlog_real_path(uint32_t mode, const char *path, const char *usb_product,
                    const char *usb_serial_prefix, const uint32_t proxy_numbers[2],
                    const char proxy_texts[2][32], char *out, size_t size) {
    const char *colon = std::strchr(path, ':');
    const char *rest = colon ? colon + 1 : path;
    // snprintf returns the length the whole text needs, not what fitted, so the one check after
    // the branches finds a cut in any of them.
    int n;
    if (usb_product && std::strncmp(path, "usb:", 4) == 0) {
        char number[32];
        // "usb:1234" becomes the prefix followed by 01234, while "usb:AB12" is taken as the
        // complete serial-number string. More than 10 digits also count as such a string.
        bool digits = *rest && std::strspn(rest, "0123456789") == std::strlen(rest) &&
                      std::strlen(rest) <= 10;
        if (digits)
            std::snprintf(number, sizeof number, "%s%05lu", usb_serial_prefix,
                          std::strtoul(rest, nullptr, 10));
        n = std::snprintf(out, size, "usb:ftd2xx/%s/%s:115200/8/N/1/N", usb_product,
                          digits ? number : rest);
    } else if ((mode == ZTLOG_MODE_UDPS || mode == ZTLOG_MODE_INCOMING) &&
               std::strpbrk(rest, "/:") == nullptr) {
        // "udps:5000" becomes "udps:/5000". A rest that already has a slash or a colon names its
        // own address and goes to the plain copy below.
        n = std::snprintf(out, size, "%.*s/%s", int(rest - path), path, rest);
    } else if (mode == ZTLOG_MODE_PROXY) {
        n = std::snprintf(out, size, "proxy:%s/%u/%u/%s/%s", rest, unsigned(proxy_numbers[0]),
                          unsigned(proxy_numbers[1]), proxy_texts[0], proxy_texts[1]);
    } else {
        n = std::snprintf(out, size, "%s", path);
    }
    // A cut path would open another device.
    if (n < 0 || size_t(n) >= size || n > ZTLOG_PATH_MAX) return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}

int ztlog_networks_parse(const char *networks, std::vector<ztlog_network_t> *out) {
    // Collected apart from *out, so one bad entry leaves the caller's list as it was.
    std::vector<ztlog_network_t> list;
    if (networks) {
        std::string text(networks);
        size_t i = 0;
        while (i < text.size()) {
            size_t end = text.find_first_of(", \t", i);
            if (end == std::string::npos) end = text.size();
            if (end > i) {
                ztlog_network_t n;
                if (!ztlog_parse_network(text.substr(i, end - i), &n))
                    return SYS_ERROR_INVALID_PARAMETER;
                list.push_back(n);
            }
            i = end + 1;
        }
    }
    *out = std::move(list);
    return 0;
}

bool ztlog_networks_accept(const ztlog_network_t *networks, size_t count, const sock_addr_t *from) {
    // An empty list accepts all senders, and so does a missing address even when there is a list:
    // relayed datagrams have none to check.
    if (count == 0 || !from || from->length == 0) return true;
    int family = 0;
    uint8_t bytes[16];
    // With a list in force, an address that is neither IPv4 nor IPv6 is refused.
    if (!ztlog_address_bytes(from, &family, bytes)) return false;
    for (size_t i = 0; i < count; ++i)
        if (ztlog_in_network(networks[i], family, bytes)) return true;
    return false;
}

int ztlog_server_set_limits(ztlog_server_t *server, uint32_t max_clients, const char *networks) {
    std::vector<ztlog_network_t> list;
    // Read before the lock is taken, so a text that does not parse changes neither setting and the
    // lock is not held during the parsing.
    if (ztlog_networks_parse(networks, &list) != 0) return SYS_ERROR_INVALID_PARAMETER;
    sys_mutex_lock(&server->clients_lock);
    // Zero keeps the cap now in force, which is the default only until another one has been set.
    if (max_clients) server->max_clients = max_clients;
    server->networks = std::move(list);
    sys_mutex_unlock(&server->clients_lock);
    return 0;
}

// Takes no lock itself. The caller holds the clients lock, because ztlog_server_set_limits may
// replace the list at any moment.
bool ztlog_sender_accepted(const ztlog_server_t *server, const sock_addr_t *from) {
    return ztlog_networks_accept(server->networks.data(), server->networks.size(), from);
}

uint32_t ztlog_datagram_serial(const ztlog_member_t *m, const void *data, uint32_t size) {
    // The last test bounds the copy into the fixed buffer below, whatever the member's
    // datagram_max says.
    if (!data || size <= 4 || size > m->datagram_max || size > ZTDP_PACKET_MAX) return 0;
    uint8_t packet[ZTDP_PACKET_MAX];
    std::memcpy(packet, data, size);
    const uint8_t *payload = nullptr, *value = nullptr;
    uint32_t payload_length = 0, value_length = 0;
    // The whole packet is checked before any item is looked up in it.
    if (!ztdp_check_packet(packet, size, &payload, &payload_length)) {
        ztlog_verify_trace(m, "client verify: check_packet error");
        return 0;
    }
    size_t model_length = std::strlen(m->model);
    // The lengths must be equal too, so a model that merely begins like this member's is not taken
    // for it.
    if (!ztdp_find_id(packet, size, 0, ZTDP_ID_TYPE, &value, &value_length) ||
        value_length != model_length || std::memcmp(value, m->model, model_length) != 0) {
        ztlog_verify_trace(m, "client verify: id error");
        return 0;
    }
    uint32_t serial = 0;
    // The item must have exactly the member's width: a 2-byte serial is refused for a member with
    // 4.
    if (!ztdp_find_id(packet, size, 0, ZTDP_ID_SERIAL, &value, &value_length) ||
        value_length != m->serial_width || !ztdp_get_uint(value, value_length, &serial)) {
        ztlog_verify_trace(m, "client verify: sn error");
        return 0;
    }
    // Zero is also the "not a datagram of ours" result, so a logger with serial 0 cannot be
    // served.
    if (serial == 0) ztlog_verify_trace(m, "client verify: sn value error");
    return serial;
}

bool ztlog_client_verify(void *user, const sock_addr_t *from, const void *data, uint32_t size,
                         object_fifo_t **out) {
    ztlog_server_t *server = static_cast<ztlog_server_t *>(user);
    // Done before locking, so foreign or damaged datagrams never hold up the threads that need the
    // clients lock.
    uint32_t serial = ztlog_datagram_serial(server->member, data, size);
    if (serial == 0) return false;
    sys_mutex_lock(&server->clients_lock);
    // Checked before the client is looked up or made, so a refused sender neither creates a client
    // nor counts against the cap.
    if (!ztlog_sender_accepted(server, from)) {
        sys_mutex_unlock(&server->clients_lock);
        return false;
    }
    ztlog_client_t *client = ztlog_find_locked(server, serial);
    if (!client && server->hooks->adopt) {
        // One logger per device: its client takes the new serial when the driver lets it.
        if (server->clients.empty()) {
            sys_mutex_unlock(&server->clients_lock);
            return false;
        }
        client = server->clients.front().get();
        // The lock is let go for the adopt hook and for ztlog_client_set_serial, which takes it
        // itself. The client pointer outlasts the gap, as records are freed only at fini.
        sys_mutex_unlock(&server->clients_lock);
        if (!server->hooks->adopt(server->driver, client, serial)) return false;
        ztlog_client_set_serial(server, client, serial);
        sys_mutex_lock(&server->clients_lock);
    }
    if (!client && ztlog_create_locked(server, serial, &client) != 0) {
        sys_mutex_unlock(&server->clients_lock);
        ztlog_verify_trace(server->member, "client verify: create client error");
        return false;
    }
    if (client->queue.ring == nullptr) { // a client of another mode has no queue
        sys_mutex_unlock(&server->clients_lock);
        return false;
    }
    *out = &client->queue;
    // Written only after every check has passed, and again for each accepted datagram, so answers
    // follow a logger whose address changes.
    if (from) client->peer = *from;
    else std::memset(&client->peer, 0, sizeof(client->peer));
    client->comm = server->comm;
    sys_mutex_unlock(&server->clients_lock);
    return true;
}

ztlog_client_t *ztlog_client_find(ztlog_server_t *server, uint32_t serial) {
    sys_mutex_lock(&server->clients_lock);
    ztlog_client_t *c = ztlog_find_locked(server, serial);
    sys_mutex_unlock(&server->clients_lock);
    return c;
}

int ztlog_client_get(ztlog_server_t *server, uint32_t serial, ztlog_client_t **out) {
    sys_mutex_lock(&server->clients_lock);
    ztlog_client_t *c = ztlog_find_locked(server, serial);
    // Search and creation share one hold of the lock, so two threads asking for the same new
    // serial get the same client.
    int rc = c ? 0 : ztlog_create_locked(server, serial, &c);
    sys_mutex_unlock(&server->clients_lock);
    if (rc == 0) *out = c;
    return rc;
}

// Must be called without the clients lock.
void ztlog_client_set_serial(ztlog_server_t *server, ztlog_client_t *client, uint32_t serial) {
    sys_mutex_lock(&server->clients_lock);
    auto it = server->by_serial.find(client->serial);
    // Two clients can have the same serial while the map knows only the first. If A has 5 and B
    // also takes 5, the map keeps A; when B moves on to 7, the entry of 5 is A's and must stay.
    if (it != server->by_serial.end() && it->second == client) server->by_serial.erase(it);
    client->serial = serial;
    server->by_serial.emplace(serial, client); // the first client of a serial stays the one found
    sys_mutex_unlock(&server->clients_lock);
}

void ztlog_channel_opened(comm_device_t *comm, const char *path, void *user) {
    ztlog_server_t *server = static_cast<ztlog_server_t *>(user);
    server->comm = comm;
    // Goes by the path given at this open, not by server->mode. A direct path only has its channel
    // noted.
    switch (ztlog_mode_of_path(path)) {
    case ZTLOG_MODE_UDPS: {
        comm_udps_receiver_t r{ztlog_client_verify, server};
        comm_device_control(comm, COMM_CTL_ADD_RECEIVER_FIRST, sizeof(r), &r);
        break;
    }
    case ZTLOG_MODE_PROXY: {
        comm_proxy_listener_t l{};
        l.take = ztlog_client_verify;
        // May run on a transport thread, which is why channel_status is atomic.
        l.status = [](void *u, int code) {
            static_cast<ztlog_server_t *>(u)->channel_status = code;
        };
        l.user = server;
        comm_device_control(comm, COMM_CTL_ADD_RECEIVER_FIRST, sizeof(l), &l);
        break;
    }
    case ZTLOG_MODE_INCOMING: {
        // The handler returns without stopping a connection whose greeting does not read, so this
        // limit is what ends it.
        int32_t idle = ZTLOG_INCOMING_IDLE_S;
        comm_device_control(comm, COMM_CTL_IDLE_LIMIT, sizeof(idle), &idle);
        comm_incoming_callback_t cb{ztlog_incoming_handler, server};
        comm_device_control(comm, COMM_CTL_NEW_CLIENT_CALLBACK, sizeof(cb), &cb);
        break;
    }
    default:
        break;
    }
}

void ztlog_server_attach(ztlog_server_t *server, comm_device_t *comm, const char *path) {
    comm_device_add_open_callback(comm, ztlog_channel_opened, server);
    if (comm->open) ztlog_channel_opened(comm, path, server);
}

int ztlog_server_open(ztlog_server_t *server, const dev_driver_open_t *open) {
    const uint32_t mode = ztlog_mode_of_path(open->path);
    // Tested before anything is stored, so a refused path leaves the server untouched.
    if (mode != ZTLOG_MODE_UDPS && mode != ZTLOG_MODE_PROXY) return SYS_ERROR_NOT_SUPPORTED;
    server->comm = open->comm;
    server->mode = mode;
    server->channel_status = 0;
    server->param = ztlog_open_param_t{};
    if (open->param) {
        server->param = *static_cast<const ztlog_open_param_t *>(open->param);
        int rc = ztlog_server_set_limits(server, server->param.max_clients,
                                         server->param.networks);
        // The text belongs to the caller of the open and has already been parsed into the server's
        // list. Dropping the pointer before the result is tested keeps it from lingering after a
        // failure as well.
        server->param.networks = nullptr;
        if (rc != 0) return rc;
    }
    if (open->comm) {
        // The handler translates the configured path again at each open, from the mode and
        // parameters then held in the server, so the server has to outlive the channel's use of
        // it.
        comm_device_set_open_handler(
            open->comm,
            [](comm_device_t *comm, const char *path, void *user) {
                auto *s = static_cast<ztlog_server_t *>(user);
                char real[ZTLOG_PATH_MAX + 1];
                int rc = ztlog_real_path(s->mode, path, nullptr, nullptr, s->param.proxy_numbers,
                                         s->param.proxy_texts, real, sizeof real);
                return rc != 0 ? rc : comm_device_open(comm, real, 0);
            },
            server);
        ztlog_server_attach(server, open->comm, open->path);
    }
    return 0;
}

int ztlog_client_write(ztlog_server_t *server, ztlog_client_t *client, const void *data,
                       uint32_t length, uint32_t timeout_ms) {
    uint32_t count = length;
    // The channel, address and serial are copied under the lock and the sending is done without
    // it. A write may last up to its timeout, and the verify callback needs this lock on the
    // receive thread.
    sys_mutex_lock(&server->clients_lock);
    // An "incoming:" logger is reached only on its own connection, never on the listener.
    comm_device_t *comm = client->comm;
    if (!comm && server->mode != ZTLOG_MODE_INCOMING) comm = server->comm;
    sock_addr_t peer = client->peer;
    uint32_t serial = client->serial;
    sys_mutex_unlock(&server->clients_lock);
    if (!comm) return k_ztlog_no_client;
    if (server->mode == ZTLOG_MODE_UDPS) {
        comm_param p{COMM_PARAM_ADDRESS, &peer};
        return comm_device_write_ex(comm, &count, data, timeout_ms, &p);
    }
    if (server->mode == ZTLOG_MODE_PROXY) {
        comm_proxy_target_t target{};
        std::snprintf(target.text[0], sizeof(target.text[0]), "%s", server->member->model);
        std::snprintf(target.text[1], sizeof(target.text[1]), "%u", static_cast<unsigned>(serial));
        comm_param p{COMM_PARAM_TARGET, &target};
        return comm_device_write_ex(comm, &count, data, timeout_ms, &p);
    }
    return comm_device_write(comm, &count, data, timeout_ms);
}

// The result holds only the plain client pointer, so it must not be used after the client has
// ended.
ztlog_io_t ztlog_client_io(ztlog_client_t *client) {
    ztlog_io_t io;
    io.send = [](void *u, const uint8_t *packet, uint32_t length, uint32_t timeout_ms) {
        auto *c = static_cast<ztlog_client_t *>(u);
        return ztlog_client_write(c->owner, c, packet, length, timeout_ms);
    };
    io.receive = [](void *u, uint8_t *buffer, uint32_t *length, uint32_t timeout_ms) {
        return ztlog_client_receive(static_cast<ztlog_client_t *>(u), buffer, length, timeout_ms);
    };
    io.flush = [](void *u) { object_fifo_flush(&static_cast<ztlog_client_t *>(u)->queue); };
    io.user = client;
    return io;
}

int ztlog_client_receive(ztlog_client_t *client, void *buffer, uint32_t *length,
                         uint32_t timeout_ms) {
    return object_fifo_get(&client->queue, buffer, length, timeout_ms);
}

uint32_t ztlog_parse_greeting(const ztlog_member_t *m, const void *data, uint32_t size) {
    if (!m->greeting || !data) return 0;
    const char *text = static_cast<const char *>(data);
    size_t prefix = std::strlen(m->greeting);
    // Demands at least one character after the prefix, so "ZT512#" alone is no greeting.
    if (size <= prefix || std::memcmp(text, m->greeting, prefix) != 0) return 0;
    uint64_t serial = 0;
    // A width of 2 gives 65535. Widths of 4 and more take the constant, as shifting by 64 bits or
    // more would be undefined.
    uint64_t limit = m->serial_width >= 4 ? 0xFFFFFFFFull : (1ull << (8 * m->serial_width)) - 1;
    for (uint32_t i = static_cast<uint32_t>(prefix); i < size; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        serial = serial * 10 + static_cast<uint32_t>(text[i] - '0');
        // Tested after each digit, so the 64-bit sum cannot overflow however long the text is.
        // With width 2, "ZT512#65536" passes 6553 and fails at 65536; "ZT512#0017" reads as 17.
        if (serial > limit) return 0;
    }
    return static_cast<uint32_t>(serial);
}

// Occupies the connection's thread for the greeting, the service and the linger together.
void ztlog_incoming_handler(void *user, comm_incoming_client_t *connection) {
    ztlog_server_t *server = static_cast<ztlog_server_t *>(user);
    // The greeting has no end mark: it ends at the first byte that is no digit (the report's
    // first byte, kept for the service), after 11 bytes, or when 500 ms have passed.
    std::string greeting, carry;
    const size_t prefix = server->member->greeting ? std::strlen(server->member->greeting) : 0;
    // One deadline for the whole greeting: each read gets only the time that is left, so a logger
    // sending slowly cannot stretch it.
    const uint64_t deadline = sys_tick_ms() + ZTLOG_GREETING_WAIT_MS;
    while (greeting.size() < ZTLOG_GREETING_MAX) {
        uint64_t now = sys_tick_ms();
        if (now >= deadline) break;
        uint8_t byte = 0;
        uint32_t one = 1;
        if (comm_device_read(connection->channel, &one, &byte, uint32_t(deadline - now)) != 0 ||
            one == 0)
            break;
        // Non-digits end the greeting only after the prefix, which contains some itself. From
        // "ZT512#17" followed by "A", the greeting keeps "ZT512#17" and carry gets "A". At 11
        // characters the loop ends without reading on, and carry stays empty.
        if (greeting.size() >= prefix && (byte < '0' || byte > '9')) {
            carry.push_back(char(byte));
            break;
        }
        greeting.push_back(char(byte));
    }
    uint32_t serial =
        ztlog_parse_greeting(server->member, greeting.data(), uint32_t(greeting.size()));
    if (serial == 0) return; // left to the server's idle time
    ztlog_client_t *client = nullptr;
    if (ztlog_client_get(server, serial, &client) != 0) {
        connection->stopped = 1;
        return;
    }
    uint8_t idle = 0;
    // Test and set are one step, so of two connections of the same logger only one gets through.
    // The earlier one keeps its service and the later one is stopped.
    if (!client->busy.compare_exchange_strong(idle, 1)) {
        if (server->hooks->refused) server->hooks->refused(server->driver, client);
        connection->stopped = 1;
        return;
    }
    sys_mutex_lock(&server->clients_lock);
    client->comm = connection->channel;
    // Handed over before the service starts, as ztlog_client_read gives these bytes out ahead of
    // the channel's.
    client->carry = carry;
    sys_mutex_unlock(&server->clients_lock);
    if (server->hooks->serve_connection) server->hooks->serve_connection(server->driver, client);
    // busy and the channel stay set during the linger: answers can still be sent on this
    // connection, and a new one of the same logger is refused until it is over.
    sys_sleep(ZTLOG_INCOMING_LINGER_MS);
    sys_mutex_lock(&server->clients_lock);
    if (client->comm == connection->channel) {
        client->comm = nullptr;
        client->carry.clear();
        // Released last, after the channel and the carry are reset. The next handler tests busy
        // without the lock and then waits for it, so it cannot have its own channel wiped here.
        client->busy = 0;
    }
    sys_mutex_unlock(&server->clients_lock);
    connection->stopped = 1;
}

int ztlog_client_read(ztlog_client_t *client, void *byte, uint32_t timeout_ms) {
    // Reads carry without the lock: the handler fills it before the service and clears it after,
    // on the thread that makes these calls.
    if (!client->carry.empty()) {
        *static_cast<uint8_t *>(byte) = uint8_t(client->carry.front());
        client->carry.erase(0, 1);
        return 0;
    }
    if (!client->comm) return k_ztlog_no_client;
    uint32_t one = 1;
    int rc = comm_device_read(client->comm, &one, byte, timeout_ms);
    // A read that succeeds with no byte becomes a timeout, so a result of 0 means that *byte was
    // filled.
    return rc == 0 && one == 0 ? SYS_ERROR_TIMEOUT : rc;
}
