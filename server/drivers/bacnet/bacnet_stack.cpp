#include "bacnet/bacnet_stack.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "common/sys/error.h"

namespace {

constexpr uint32_t st_own_instance = BACNET_MAX_INSTANCE;

struct bacnet_binding {
    bacnet_address_t address;
    unsigned max_apdu;
};

// One confirmed request in flight.
struct bacnet_transaction {
    enum state_t { idle, awaiting, done, failed } state = idle;
    unsigned timer_ms = 0;
    unsigned retries = 0;
    bacnet_address_t dest{};
    std::vector<uint8_t> frame;
};

struct bacnet_layer {
    bacnet_stack_settings_t settings;
    int fd = -1;
    in_addr local{};     // the interface's address (INADDR_ANY when none was given)
    in_addr broadcast{}; // where Who-Is goes
    uint32_t device_instance = st_own_instance;
    std::map<uint32_t, bacnet_binding> bindings;
    std::map<uint32_t, bool> bind_asked;
    bacnet_transaction tsm[256];
    uint8_t next_id = 1;
    bacnet_unconfirmed_handler_t unconfirmed[16] = {};
    bacnet_confirmed_handler_t confirmed[32] = {};
    bacnet_confirmed_handler_t unrecognized = nullptr;
    bacnet_ack_handler_t ack[32] = {};
    bacnet_simple_ack_handler_t simple_ack[32] = {};
    bacnet_error_handler_t error[32] = {};
    bacnet_reason_handler_t abort = nullptr;
    bacnet_reason_handler_t reject = nullptr;
};

bacnet_layer &bacnet_state() {
    static bacnet_layer layer;
    return layer;
}

bacnet_address_t bacnet_address_of(const sockaddr_in &a) {
    bacnet_address_t b{};
    b.mac_len = 6;
    memcpy(b.mac, &a.sin_addr, 4);
    memcpy(b.mac + 4, &a.sin_port, 2);
    return b;
}

sockaddr_in bacnet_sockaddr_of(const bacnet_address_t &b) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    memcpy(&a.sin_addr, b.mac, 4);
    memcpy(&a.sin_port, b.mac + 4, 2);
    return a;
}

void bacnet_send(const bacnet_address_t &dest, const std::vector<uint8_t> &frame) {
    bacnet_layer &s = bacnet_state();
    if (s.fd < 0 || dest.mac_len != 6) return;
    const sockaddr_in a = bacnet_sockaddr_of(dest);
    (void)sendto(s.fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr *>(&a),
                 sizeof a);
}

bacnet_address_t bacnet_broadcast_address() {
    bacnet_layer &s = bacnet_state();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = s.broadcast;
    a.sin_port = htons(s.settings.broadcast_port);
    return bacnet_address_of(a);
}

// The next free invoke id (1..255), 0 when all are in use.
uint8_t bacnet_take_id() {
    bacnet_layer &s = bacnet_state();
    for (int k = 0; k < 255; ++k) {
        const uint8_t id = s.next_id;
        s.next_id = uint8_t(s.next_id == 255 ? 1 : s.next_id + 1);
        if (s.tsm[id].state == bacnet_transaction::idle) return id;
    }
    return 0;
}

uint8_t bacnet_start(uint32_t device, std::vector<uint8_t> (*build)(uint8_t, const void *),
                     const void *what) {
    bacnet_layer &s = bacnet_state();
    auto it = s.bindings.find(device);
    if (it == s.bindings.end() || s.fd < 0) return 0;
    const uint8_t id = bacnet_take_id();
    if (id == 0) return 0;
    bacnet_transaction &t = s.tsm[id];
    const std::vector<uint8_t> apdu = build(id, what);
    if (apdu.empty() || apdu.size() > it->second.max_apdu) return 0;
    t.frame = bacnet_frame(false, true, apdu);
    t.dest = it->second.address;
    t.state = bacnet_transaction::awaiting;
    t.timer_ms = s.settings.apdu_timeout_ms;
    t.retries = 0;
    bacnet_send(t.dest, t.frame);
    return id;
}

// An answer ends the transaction it names when it comes from the device it was sent to.
bool bacnet_answer_matches(uint8_t id, const bacnet_address_t *src) {
    bacnet_transaction &t = bacnet_state().tsm[id];
    return t.state == bacnet_transaction::awaiting && src->mac_len == t.dest.mac_len &&
           memcmp(src->mac, t.dest.mac, t.dest.mac_len) == 0;
}

// --- entry points --------------------------------------------------------------------------

const char *st_reject_name(unsigned r) {
    static const char *const names[] = {"other", "buffer-overflow", "inconsistent-parameters",
                                        "invalid-parameter-data-type", "invalid-tag",
                                        "missing-required-parameter", "parameter-out-of-range",
                                        "too-many-arguments", "undefined-enumeration",
                                        "unrecognized-service"};
    return r < sizeof names / sizeof names[0] ? names[r] : "proprietary";
}
const char *st_abort_name(unsigned r) {
    static const char *const names[] = {"other", "buffer-overflow", "invalid-apdu-in-this-state",
                                        "preempted-by-higher-priority-task",
                                        "segmentation-not-supported", "security-error",
                                        "insufficient-security", "window-size-out-of-range",
                                        "application-exceeded-reply-time", "out-of-resources",
                                        "tsm-timeout", "apdu-too-long"};
    return r < sizeof names / sizeof names[0] ? names[r] : "proprietary";
}
const char *st_error_class_name(unsigned c) {
    static const char *const names[] = {"device", "object", "property", "resources",
                                        "security", "services", "vt", "communication"};
    return c < sizeof names / sizeof names[0] ? names[c] : "proprietary";
}
const char *st_error_code_name(unsigned c) {
    switch (c) {
    case 0: return "other";
    case 2: return "configuration-in-progress";
    case 3: return "device-busy";
    case 9: return "invalid-data-type";
    case 25: return "operational-problem";
    case 27: return "read-access-denied";
    case 31: return "unknown-object";
    case 32: return "unknown-property";
    case 37: return "value-out-of-range";
    case 40: return "write-access-denied";
    case 42: return "invalid-array-index";
    default: return "proprietary";
    }
}

void st_address_init() {
    bacnet_layer &s = bacnet_state();
    s.bindings.clear();
    s.bind_asked.clear();
}

void st_device_init(const void *) {}

bool st_set_instance(uint32_t instance) {
    if (instance > BACNET_MAX_INSTANCE) return false;
    bacnet_state().device_instance = instance;
    return true;
}

void st_bip_cleanup() {
    bacnet_layer &s = bacnet_state();
    if (s.fd >= 0) close(s.fd);
    s.fd = -1;
    for (bacnet_transaction &t : s.tsm) t = bacnet_transaction{};
    s.local.s_addr = htonl(INADDR_ANY);
}

size_t st_bip_receive(bacnet_address_t *src, uint8_t *pdu, size_t size, unsigned timeout_ms) {
    bacnet_layer &s = bacnet_state();
    if (s.fd < 0) return 0;
    pollfd p{s.fd, POLLIN, 0};
    if (poll(&p, 1, int(timeout_ms)) <= 0) return 0;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(s.fd, pdu, size, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len);
    if (n <= 0 || from.sin_family != AF_INET) return 0;
    *src = bacnet_address_of(from);
    return size_t(n);
}

void st_bvlc_timer(unsigned) {} // no foreign-device registration to renew

void st_npdu_handler(bacnet_address_t *src, const uint8_t *pdu, size_t length) {
    bacnet_layer &s = bacnet_state();
    bacnet_frame_t f;
    if (bacnet_frame_decode(pdu, length, &f) != 0 || f.network_message) return;
    bacnet_address_t from = *src;
    if (f.bvlc_function == 0x04) { // forwarded: the original sender is inside
        from.mac_len = 6;
        memcpy(from.mac, f.forwarded_from, 6);
    }
    const uint8_t service = f.service;
    switch (f.pdu_type) {
    case BACNET_PDU_UNCONFIRMED:
        if (service < 16 && s.unconfirmed[service] != nullptr)
            s.unconfirmed[service](f.data, f.length, &from);
        break;
    case BACNET_PDU_CONFIRMED:
        if (f.segmented) {
            bacnet_send(from, bacnet_frame(false, false, bacnet_apdu_abort(f.invoke_id, 4, true)));
        } else if (service < 32 && s.confirmed[service] != nullptr) {
            s.confirmed[service](f.data, f.length, &from, &f);
        } else if (s.unrecognized != nullptr) {
            s.unrecognized(f.data, f.length, &from, &f);
        }
        break;
    case BACNET_PDU_COMPLEX_ACK:
        if (!bacnet_answer_matches(f.invoke_id, &from)) break;
        if (f.segmented) {
            // Segmented answers are not taken: the transaction fails.
            s.tsm[f.invoke_id].state = bacnet_transaction::failed;
            bacnet_send(from, bacnet_frame(false, false, bacnet_apdu_abort(f.invoke_id, 4, false)));
            break;
        }
        if (service < 32 && s.ack[service] != nullptr) s.ack[service](f.data, f.length, &from, f.invoke_id);
        s.tsm[f.invoke_id].state = bacnet_transaction::done;
        break;
    case BACNET_PDU_SIMPLE_ACK:
        if (!bacnet_answer_matches(f.invoke_id, &from)) break;
        if (service < 32 && s.simple_ack[service] != nullptr) s.simple_ack[service](&from, f.invoke_id);
        s.tsm[f.invoke_id].state = bacnet_transaction::done;
        break;
    case BACNET_PDU_ERROR:
        if (!bacnet_answer_matches(f.invoke_id, &from)) break;
        if (service < 32 && s.error[service] != nullptr)
            s.error[service](&from, f.invoke_id, f.error_class, f.error_code);
        s.tsm[f.invoke_id].state = bacnet_transaction::done;
        break;
    case BACNET_PDU_REJECT:
    case BACNET_PDU_ABORT: {
        if (!bacnet_answer_matches(f.invoke_id, &from)) break;
        bacnet_reason_handler_t h = f.pdu_type == BACNET_PDU_REJECT ? s.reject : s.abort;
        if (h != nullptr) h(&from, f.invoke_id, f.reason);
        s.tsm[f.invoke_id].state = bacnet_transaction::done;
        break;
    }
    default: break;
    }
}

void st_set_unrecognized(bacnet_confirmed_handler_t h) { bacnet_state().unrecognized = h; }
void st_set_confirmed(uint8_t service, bacnet_confirmed_handler_t h) {
    if (service < 32) bacnet_state().confirmed[service] = h;
}
void st_set_unconfirmed(uint8_t service, bacnet_unconfirmed_handler_t h) {
    if (service < 16) bacnet_state().unconfirmed[service] = h;
}
void st_set_abort(bacnet_reason_handler_t h) { bacnet_state().abort = h; }
void st_set_reject(bacnet_reason_handler_t h) { bacnet_state().reject = h; }
void st_set_ack(uint8_t service, bacnet_ack_handler_t h) {
    if (service < 32) bacnet_state().ack[service] = h;
}
void st_set_error(uint8_t service, bacnet_error_handler_t h) {
    if (service < 32) bacnet_state().error[service] = h;
}
void st_set_simple_ack(uint8_t service, bacnet_simple_ack_handler_t h) {
    if (service < 32) bacnet_state().simple_ack[service] = h;
}
unsigned st_apdu_timeout() { return bacnet_state().settings.apdu_timeout_ms; }
unsigned st_apdu_retries() { return bacnet_state().settings.apdu_retries; }

void st_unrecognized_service(const uint8_t *, size_t, const bacnet_address_t *src,
                             const bacnet_frame_t *f) {
    bacnet_send(*src, bacnet_frame(false, false, bacnet_apdu_reject(f->invoke_id, 9)));
}

// ReadProperty about our own device object: its identifier, name, type and the basics a
// browsing device asks for; anything else is an Error (unknown object or property).
void st_read_property(const uint8_t *data, size_t length, const bacnet_address_t *src,
                      const bacnet_frame_t *f) {
    bacnet_layer &s = bacnet_state();
    uint32_t type = 0, instance = 0, property = 0;
    if (!bacnet_rp_decode(data, length, &type, &instance, &property)) {
        bacnet_send(*src, bacnet_frame(false, false, bacnet_apdu_reject(f->invoke_id, 5)));
        return;
    }
    if (type != BACNET_OBJECT_DEVICE || (instance != s.device_instance && instance != BACNET_MAX_INSTANCE)) {
        bacnet_send(*src, bacnet_frame(false, false,
                                       bacnet_apdu_error(f->invoke_id, BACNET_SERVICE_READ_PROPERTY, 1, 31)));
        return;
    }
    std::vector<uint8_t> value;
    switch (property) {
    case BACNET_PROP_OBJECT_IDENTIFIER: bacnet_put_object_id(value, BACNET_OBJECT_DEVICE, s.device_instance); break;
    case BACNET_PROP_OBJECT_NAME: bacnet_put_charstring(value, "vqx"); break;
    case BACNET_PROP_OBJECT_TYPE: bacnet_put_enumerated(value, BACNET_OBJECT_DEVICE); break;
    case 62: bacnet_put_unsigned(value, BACNET_MAX_APDU); break;  // max-apdu-length-accepted
    case 107: bacnet_put_enumerated(value, 3); break;             // segmentation-supported: none
    case 112: bacnet_put_enumerated(value, 0); break;             // system-status: operational
    case 120: bacnet_put_unsigned(value, 0); break;               // vendor-identifier
    case 139: bacnet_put_unsigned(value, 14); break;              // protocol-revision
    default:
        bacnet_send(*src, bacnet_frame(false, false,
                                       bacnet_apdu_error(f->invoke_id, BACNET_SERVICE_READ_PROPERTY, 2, 32)));
        return;
    }
    bacnet_send(*src, bacnet_frame(false, false,
                                   bacnet_apdu_rp_ack(f->invoke_id, BACNET_OBJECT_DEVICE,
                                                      s.device_instance, property, value)));
}

void st_whois_to_network(const bacnet_address_t *, int32_t low, int32_t high) {
    bacnet_send(bacnet_broadcast_address(), bacnet_frame(true, false, bacnet_apdu_who_is(low, high)));
}

void st_whois(int32_t low, int32_t high) { st_whois_to_network(nullptr, low, high); }

int st_dlenv_init() {
    bacnet_layer &s = bacnet_state();
    if (s.fd >= 0) return 0;
    s.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s.fd < 0) return sys_errno_to_code(errno);
    const int on = 1;
    setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(s.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = s.local;
    a.sin_port = htons(s.settings.port);
    if (bind(s.fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        const int code = sys_errno_to_code(errno);
        close(s.fd);
        s.fd = -1;
        return code;
    }
    if (s.settings.broadcast[0] != '\0') {
        if (inet_pton(AF_INET, s.settings.broadcast, &s.broadcast) != 1)
            s.broadcast.s_addr = htonl(INADDR_BROADCAST);
    } else if (s.broadcast.s_addr == 0) {
        s.broadcast.s_addr = htonl(INADDR_BROADCAST);
    }
    return 0;
}

// The interface by IPv4 address or name: its address and broadcast address are kept.
bool st_bip_init(const char *name) {
    bacnet_layer &s = bacnet_state();
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    in_addr wanted{};
    const bool by_address = inet_pton(AF_INET, name, &wanted) == 1;
    for (ifaddrs *i = list; i != nullptr && !found; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        const in_addr addr = reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr;
        if (by_address ? addr.s_addr != wanted.s_addr : strcmp(i->ifa_name, name) != 0) continue;
        s.local = addr;
        if ((i->ifa_flags & IFF_BROADCAST) != 0 && i->ifa_broadaddr != nullptr)
            s.broadcast = reinterpret_cast<sockaddr_in *>(i->ifa_broadaddr)->sin_addr;
        found = true;
    }
    freeifaddrs(list);
    return found;
}

// Whole transaction timers: an expired request is sent again until its retries are spent.
void st_tsm_timer(unsigned ms) {
    bacnet_layer &s = bacnet_state();
    for (bacnet_transaction &t : s.tsm) {
        if (t.state != bacnet_transaction::awaiting) continue;
        if (t.timer_ms > ms) {
            t.timer_ms -= ms;
            continue;
        }
        if (t.retries < s.settings.apdu_retries) {
            ++t.retries;
            t.timer_ms = s.settings.apdu_timeout_ms;
            bacnet_send(t.dest, t.frame);
        } else {
            t.state = bacnet_transaction::failed;
        }
    }
}

// Free: the transaction is over with an answer (the id goes back to the pool).
bool st_tsm_free(uint8_t id) {
    bacnet_transaction &t = bacnet_state().tsm[id];
    if (t.state == bacnet_transaction::done || t.state == bacnet_transaction::idle) {
        t = bacnet_transaction{};
        return true;
    }
    return false;
}
bool st_tsm_failed(uint8_t id) { return bacnet_state().tsm[id].state == bacnet_transaction::failed; }
void st_tsm_release(uint8_t id) { bacnet_state().tsm[id] = bacnet_transaction{}; }

bool st_address_bind_request(uint32_t instance, unsigned *max_apdu, bacnet_address_t *dest) {
    bacnet_layer &s = bacnet_state();
    auto it = s.bindings.find(instance);
    if (it == s.bindings.end()) return false;
    if (max_apdu != nullptr) *max_apdu = it->second.max_apdu;
    if (dest != nullptr) *dest = it->second.address;
    return true;
}

void st_address_add_binding(uint32_t instance, unsigned max_apdu, const bacnet_address_t *src) {
    bacnet_binding b;
    b.address = *src;
    b.max_apdu = max_apdu < 50 ? 50 : (max_apdu > BACNET_MAX_APDU ? BACNET_MAX_APDU : max_apdu);
    bacnet_state().bindings[instance] = b;
}

struct st_rpm_what {
    const bacnet_request_item_t *items;
    size_t count;
};

uint8_t st_send_rpm(uint8_t *, size_t, uint32_t device, const bacnet_request_item_t *items,
                    size_t count) {
    const st_rpm_what what{items, count};
    return bacnet_start(
        device,
        [](uint8_t id, const void *w) {
            const auto *r = static_cast<const st_rpm_what *>(w);
            return bacnet_apdu_rpm(id, r->items, r->count);
        },
        &what);
}

struct st_write_what {
    const bacnet_value_t *value;
    uint8_t priority;
};

uint8_t st_send_write(uint32_t device, const bacnet_value_t *value, uint8_t priority) {
    const st_write_what what{value, priority};
    return bacnet_start(
        device,
        [](uint8_t id, const void *w) {
            const auto *r = static_cast<const st_write_what *>(w);
            return bacnet_apdu_write(id, r->value, r->priority);
        },
        &what);
}

} // namespace

void bacnet_stack_configure(const bacnet_stack_settings_t *settings) {
    bacnet_state().settings = *settings;
    bacnet_state().broadcast.s_addr = 0;
}

void bacnet_stack_set_port(uint16_t port) { bacnet_state().settings.port = port; }

uint16_t bacnet_stack_local_port(void) {
    bacnet_layer &s = bacnet_state();
    if (s.fd < 0) return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(s.fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

const bacnet_stack_t *bacnet_stack_table(void) {
    static const bacnet_stack_t table = {
        .bactext_reject_reason_name = st_reject_name,
        .bactext_abort_reason_name = st_abort_name,
        .bactext_error_class_name = st_error_class_name,
        .bactext_error_code_name = st_error_code_name,
        .iam_decode_service_request = bacnet_i_am_decode,
        .address_init = st_address_init,
        .Device_Init = st_device_init,
        .Device_Set_Object_Instance_Number = st_set_instance,
        .bip_cleanup = st_bip_cleanup,
        .bip_receive = st_bip_receive,
        .bvlc_maintenance_timer = st_bvlc_timer,
        .npdu_handler = st_npdu_handler,
        .apdu_set_unrecognized_service_handler_handler = st_set_unrecognized,
        .apdu_set_confirmed_handler = st_set_confirmed,
        .apdu_set_unconfirmed_handler = st_set_unconfirmed,
        .apdu_set_abort_handler = st_set_abort,
        .apdu_set_reject_handler = st_set_reject,
        .apdu_set_confirmed_ack_handler = st_set_ack,
        .apdu_set_error_handler = st_set_error,
        .apdu_set_confirmed_simple_ack_handler = st_set_simple_ack,
        .apdu_timeout = st_apdu_timeout,
        .apdu_retries = st_apdu_retries,
        .handler_unrecognized_service = st_unrecognized_service,
        .handler_read_property = st_read_property,
        .Send_WhoIs_To_Network = st_whois_to_network,
        .Send_WhoIs = st_whois,
        .dlenv_init = st_dlenv_init,
        .bip_init = st_bip_init,
        .tsm_timer_milliseconds = st_tsm_timer,
        .tsm_invoke_id_free = st_tsm_free,
        .tsm_invoke_id_failed = st_tsm_failed,
        .tsm_free_invoke_id = st_tsm_release,
        .address_bind_request = st_address_bind_request,
        .address_add_binding = st_address_add_binding,
        .Send_Read_Property_Multiple_Request = st_send_rpm,
        .Send_Write_Property_Request = st_send_write,
        .rpm_ack_decode_service_request = rpm_ack_decode_service_request,
    };
    return &table;
}
