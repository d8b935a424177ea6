// The VIV2UDO gateway's device class.
#include "devices/viv2udo.h"

#include <cstdio>
#include <cstring>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "records/viv2udo_record.h"
#include "viv2udo/viv2udo_driver.h"

namespace {

// Watches over a gateway's GPRS link: configuration fills the private record and opens the driver
// from it, then a poll asks whether the gateway is connected and either reads its state or wakes
// it when due. The poll copies the two ticks out under the device lock, runs its driver requests
// without that lock, and stores the ticks back under it. The ticks decide both the reported status
// and when a restart request goes out.
constexpr uint32_t v2dev_poll_ms = 1000;
// A gateway silent this long is asked to connect again (s).
constexpr int64_t v2dev_silence_s = 200;
// Not connected: "establishing" this long after the last connection, then "not connected" (s).
constexpr int64_t v2dev_establishing_s = 30;
// Wake intervals of a gateway that is away: through the proxy, and directly (s).
constexpr int64_t v2dev_wake_proxy_s = 30;
constexpr int64_t v2dev_wake_direct_s = 200;

// Lives in the device's private data, sized by the class row. Configuration clears it with memset,
// so it must stay plain bytes and integers without owning members.
struct v2dev_private_t {
    // Not a C string when full: 14 characters leave no room for a terminator. The same holds for
    // the proxy name and the password.
    char modem_name[14];
    uint8_t modem_id[2]; // high byte first
    char proxy_name[14];
    uint8_t proxy_id[2]; // high byte first
    char password[32];
    uint8_t zero;
    // Moves up to the driver's activity tick while connected, and to the poll's time after a
    // restart request for a silent gateway.
    uint32_t last_connect; // monotonic s
    uint32_t last_wake;    // monotonic s
    uint8_t proxy;
};

v2dev_private_t *v2dev(vqxs_device_t *device) {
    return static_cast<v2dev_private_t *>(device->private_data);
}

uint32_t v2dev_now() { return uint32_t(sys_tick_sec()); }

// Seconds from `then` to `now` on the 32-bit tick (a tick from the future counts as now).
int64_t v2dev_since(uint32_t now, uint32_t then) {
    // The activity tick is read after now was taken and may be newer. With now 500 and then 501
    // the result is 0; an unsigned difference would wrap to 4294967295 and look like a long
    // silence.
    return now >= then ? int64_t(now) - int64_t(then) : 0;
}

template <class K, class... A>
int v2dev_call(vqxs_device_t *device, const vqxs_device_request_t &base, A... records) {
    // The copy leaves the poll's request unchanged but shares its access node, so a poll's
    // requests must run one after another.
    vqxs_device_request_t request = base;
    vqxs_device_request_set(&request, dev_request_make<K>(records...));
    return vqxs_device_call(device, &request);
}

// A configured text into a fixed field: cut to the field, zero-padded.
void v2dev_text(char *field, size_t size, const char *text) {
    std::memset(field, 0, size);
    // A missing key leaves the field all zero.
    if (text != nullptr) std::memcpy(field, text, strnlen(text, size));
}

int v2dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    v2dev_private_t *p = v2dev(device);
    if (p == nullptr) return VQXS_E_INTERNAL;
    device->data_version = VQXC_VIV2UDO_RECORD_VERSION;
    const cfg_node_t *tree = config->tree;
    const char *section = config->section;
    const bool proxy = cfg_get_int_at(tree, section, "gprs_proxy_enable", 0) > 0;
    const int modem_id = cfg_get_int_at(tree, section, "gprs_modem_id", 0);
    const int proxy_id = proxy ? cfg_get_int_at(tree, section, "gprs_proxy_id", 0) : 0;
    viv2udo_open_param_t open{};
    {
        vqxs_device_lock(device);
        // In direct mode the proxy fields are not filled below, so this is what sends them to the
        // driver as zeros.
        std::memset(p, 0, sizeof *p);
        p->proxy = proxy ? 1 : 0;
        v2dev_text(p->modem_name, sizeof p->modem_name,
                   cfg_get_value_at(tree, section, "gprs_modem_name"));
        // Only the low 16 bits are kept: 258 is stored as bytes 1 and 2, while 65537 becomes 1.
        vqx::put_be16(p->modem_id, uint16_t(modem_id));
        v2dev_text(p->password, sizeof p->password,
                   cfg_get_value_at(tree, section, "gprs_password"));
        if (proxy) {
            v2dev_text(p->proxy_name, sizeof p->proxy_name,
                       cfg_get_value_at(tree, section, "gprs_proxy_auth_name"));
            vqx::put_be16(p->proxy_id, uint16_t(proxy_id));
        }
        // Counting from now gives a new gateway its 30 s of "establishing" and a full wake
        // interval before the first restart request.
        p->last_connect = v2dev_now();
        p->last_wake = p->last_connect;
        // The driver's block: identity (16), proxy login (16), password (32).
        open.mode = p->proxy;
        // The parts start at 0, 14, 16, 30 and 32 and end at 64. The lengths repeat the private
        // record's field sizes, so a resized field needs changes here too.
        std::memcpy(open.auth, p->modem_name, 14);
        std::memcpy(open.auth + 14, p->modem_id, 2);
        std::memcpy(open.auth + 16, p->proxy_name, 14);
        std::memcpy(open.auth + 30, p->proxy_id, 2);
        std::memcpy(open.auth + 32, p->password, 32);
        open.extra = 0;
        vqxs_device_unlock(device);
    }
    vqxs_log(SYS_LOG_NOTICE, "  viv2udo create <%s>", device->name);
    int rc = vqxs_device_open(device, &open);
    std::memset(&open, 0, sizeof open);
    return rc;
}

int v2dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    v2dev_private_t *p = v2dev(device);
    // Set before the first request, so the early returns below leave an interval too.
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : v2dev_poll_ms;
    const vqxs_device_request_t &base = poll->request;
    uint8_t connected = 0;
    int rc = v2dev_call<viv2udo_authenticated_request>(device, base, &connected);
    // A locked path is passed on as it is, not turned into a communication error; the other
    // requests of the poll follow the same rule.
    if (rc != 0) return rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);
    const uint32_t now = v2dev_now();
    vqxs_device_lock(device);
    uint32_t last_connect = p->last_connect;
    uint32_t last_wake = p->last_wake;
    const bool proxy = p->proxy != 0;
    vqxs_device_unlock(device);

    if (connected == 0) {
        // 29 s after the last connection still counts as establishing, 30 s no longer does.
        const uint32_t status = v2dev_since(now, last_connect) < v2dev_establishing_s
                                    ? VQXS_DEVICE_STATUS_ESTABLISHING
                                    : VQXS_DEVICE_STATUS_USB_MISSING;
        const int64_t wake = proxy ? v2dev_wake_proxy_s : v2dev_wake_direct_s;
        // Strictly more than the interval: through the proxy, 30 s is too early and 31 s wakes.
        if (v2dev_since(now, last_wake) > wake) {
            rc = v2dev_call<viv2udo_restart_request>(device, base);
            if (rc != 0) return rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);
            vqxs_device_lock(device);
            // Stored only after the request succeeded, so a failed wake is tried again at the next
            // poll. The last connection stays untouched, or each wake would bring "establishing"
            // back.
            p->last_wake = now;
            vqxs_device_unlock(device);
        }
        return vqxs_device_set_status(device, status, nullptr);
    }

    viv2udo_status_t status{};
    rc = v2dev_call<viv2udo_status_request>(device, base, &status);
    uint32_t activity = 0;
    if (rc == 0) rc = v2dev_call<viv2udo_last_traffic_request>(device, base, &activity);
    if (rc != 0) return rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);
    // Both ticks must be old, because the activity stays old until the gateway sends again. With
    // both at 1000, a poll at 1201 asks for a restart and sets last_connect to 1201; the next
    // request is then due at 1402 at the earliest, not at the next poll.
    if (v2dev_since(now, activity) > v2dev_silence_s &&
        v2dev_since(now, last_connect) > v2dev_silence_s) {
        rc = v2dev_call<viv2udo_restart_request>(device, base);
        if (rc != 0) return rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);
        last_connect = now;
    }
    // The ticks only move forward, so an old activity cannot undo the restart time just set.
    if (last_connect < activity) last_connect = activity;
    if (last_wake < activity) last_wake = activity;
    vqxs_device_lock(device);
    p->last_connect = last_connect;
    p->last_wake = last_wake;
    vqxs_device_unlock(device);
    vqxs_device_set_comm_time(device, 0, false);
    // The current data: the status record at its head, the rest zero.
    static_assert(sizeof status.bytes <= sizeof(vqxc_viv2udo_data_t), "the status fits");
    vqxc_viv2udo_data_t data{};
    std::memcpy(data.bytes, status.bytes, sizeof status.bytes);
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &data);
}

// The client's functions are the driver's requests of the collision block.
static_assert(VQXC_VIV2UDO_FUNC_COLLISIONS == VIV2UDO_REQ_COLLISIONS &&
                  VQXC_VIV2UDO_FUNC_CLEAR == VIV2UDO_REQ_CLEAR_COLLISIONS,
              "the functions are the driver's requests");
// The command table pairs the driver's request with the client record's serializer. This checks
// the size only; the field order has to be kept equal by hand.
static_assert(sizeof(vqxc_viv2udo_collisions_t) == sizeof(viv2udo_collisions_t),
              "the client's collision record is the driver's block");
// The entry with code -1 ends the table, so new functions go before it.
const vqxs_device_command_entry_t v2dev_commands[] = {
    vqxs_device_driver_function<viv2udo_collisions_request, nullptr,
                                vqxc_viv2udo_collisions_serialize>(
        VQXS_RIGHT_READ, "Odczyt informacji o kolizjach", 1),
    vqxs_device_driver_function<viv2udo_clear_collisions_request, nullptr, nullptr>(
        VQXS_RIGHT_READ, "Kasowanie informacji o kolizjach", 0),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// No stop function is named: the private record owns no memory that would need releasing.
const vqxs_device_class_ops_t viv2udo_device_class = {
    .keyword = "VIV2UDO",
    .driver = &viv2udo_driver,
    .private_size = sizeof(v2dev_private_t),
    .data_size = VQXC_VIV2UDO_RECORD_SIZE,
    .data_serializer = vqxc_viv2udo_data_serialize,
    .configure = v2dev_config,
    .poll = v2dev_poll,
    .functions = v2dev_commands,
};

} // namespace

int viv2udo_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&viv2udo_device_class, device, code, arg);
}
