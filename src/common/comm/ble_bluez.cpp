// Bluetooth LE back end over the kernel's HCI socket family: an active LE scan on the first
// adapter, whose advertising-report events are turned into reports.
//
// The few kernel interface values are written out here (they are the stable Linux ABI of the
// Bluetooth socket family), so that no development package is needed.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "common/comm/ble.h"
#include "common/log.h"
#include "common/sys/time.h"

namespace {

constexpr int k_af_bluetooth = 31;
constexpr int k_btproto_hci = 1;
constexpr int k_sol_hci = 0;
constexpr int k_hci_filter = 2;
constexpr unsigned long k_hcigetdevlist = _IOR('H', 210, int);
constexpr uint8_t k_hci_command_pkt = 0x01;
constexpr uint8_t k_hci_event_pkt = 0x04;
constexpr uint8_t k_evt_le_meta = 0x3E;
constexpr uint8_t k_le_advertising_report = 0x02;
constexpr uint16_t k_ogf_le = 0x08;
constexpr uint16_t k_ocf_set_scan_parameters = 0x000B;
constexpr uint16_t k_ocf_set_scan_enable = 0x000C;

struct sockaddr_hci_t {
    sa_family_t family;
    uint16_t dev;
    uint16_t channel;
};

struct hci_filter_t {
    uint32_t type_mask;
    uint32_t event_mask[2];
    uint16_t opcode;
};

struct hci_dev_list_t {
    uint16_t count;
    struct {
        uint16_t id;
        uint32_t options;
    } devs[16];
};

struct bluez_state_t {
    int sock = -1;
    int wake = -1; // eventfd: stops the reader
    std::thread reader;
};

// 0 with the first adapter's id; 995 when there is none or the family cannot be used.
int first_adapter(uint16_t *id) {
    int s = socket(k_af_bluetooth, SOCK_RAW | SOCK_CLOEXEC, k_btproto_hci);
    if (s < 0) {
        int e = errno;
        sys_log_print(NULL, SYS_LOG_ERROR, "ble",
                      "Bluetooth LE not available: no Bluetooth socket family (%s)", strerror(e));
        return SYS_ERROR_OPERATION_ABORTED;
    }
    hci_dev_list_t list;
    memset(&list, 0, sizeof list);
    list.count = 16;
    int r = ioctl(s, k_hcigetdevlist, &list);
    int e = errno;
    close(s);
    if (r < 0 || list.count == 0) {
        sys_log_print(NULL, SYS_LOG_ERROR, "ble", "Bluetooth LE not available: no adapter%s%s",
                      r < 0 ? " " : "", r < 0 ? strerror(e) : "");
        return SYS_ERROR_OPERATION_ABORTED;
    }
    *id = list.devs[0].id;
    return 0;
}

int send_le_command(int sock, uint16_t ocf, const uint8_t *params, uint8_t n) {
    uint8_t pkt[4 + 16];
    uint16_t opcode = uint16_t(k_ogf_le << 10 | ocf);
    pkt[0] = k_hci_command_pkt;
    pkt[1] = uint8_t(opcode);
    pkt[2] = uint8_t(opcode >> 8);
    pkt[3] = n;
    memcpy(pkt + 4, params, n);
    ssize_t w = write(sock, pkt, size_t(4 + n));
    return w == ssize_t(4 + n) ? 0 : sys_errno_to_code(errno ? errno : EIO);
}

// One LE meta event: subevent, report count, then per report: event type, address type,
// address (least significant byte first), data length, data, RSSI.
void parse_event(const uint8_t *p, size_t n, sys_ble_report_func_t report, void *user) {
    if (n < 3 || p[0] != k_hci_event_pkt || p[1] != k_evt_le_meta) return;
    size_t end = 3 + size_t(p[2]);
    if (end > n) end = n;
    size_t i = 3;
    if (i + 2 > end || p[i] != k_le_advertising_report) return;
    unsigned count = p[i + 1];
    i += 2;
    for (unsigned k = 0; k < count; k++) {
        if (i + 9 > end) return;
        uint8_t kind = p[i], addr_type = p[i + 1];
        uint8_t addr[6];
        for (int b = 0; b < 6; b++)
            addr[b] = p[i + 2 + 5 - b];
        uint8_t len = p[i + 8];
        if (i + 9 + len + 1 > end) return;
        sys_ble_report_t r;
        sys_ble_report_make(&r, kind, addr, addr_type, int8_t(p[i + 9 + len]), p + i + 9, len,
                            uint32_t(sys_tick_ms()));
        report(&r, user);
        i += 9 + size_t(len) + 1;
    }
}

void bluez_stop(void *state) {
    auto *s = static_cast<bluez_state_t *>(state);
    if (s->wake >= 0) {
        uint64_t one = 1;
        ssize_t w = write(s->wake, &one, sizeof one);
        (void)w;
    }
    if (s->reader.joinable()) s->reader.join();
    if (s->sock >= 0) {
        const uint8_t disable[2] = {0, 0};
        send_le_command(s->sock, k_ocf_set_scan_enable, disable, 2);
        close(s->sock);
        s->sock = -1;
    }
    if (s->wake >= 0) {
        close(s->wake);
        s->wake = -1;
    }
}

int bluez_create(void *) {
    return 0;
}

void bluez_destroy(void *state) {
    bluez_stop(state);
}

int bluez_start(void *state, int, sys_ble_report_func_t report, void *user) {
    auto *s = static_cast<bluez_state_t *>(state);
    bluez_stop(s);
    uint16_t id = 0;
    int r = first_adapter(&id);
    if (r != 0) return r;
    s->sock = socket(k_af_bluetooth, SOCK_RAW | SOCK_CLOEXEC, k_btproto_hci);
    s->wake = eventfd(0, EFD_CLOEXEC);
    if (s->sock < 0 || s->wake < 0) {
        r = sys_errno_to_code(errno);
        bluez_stop(s);
        return r;
    }
    sockaddr_hci_t addr{};
    addr.family = k_af_bluetooth;
    addr.dev = id;
    hci_filter_t filter{};
    filter.type_mask = 1u << k_hci_event_pkt;
    filter.event_mask[k_evt_le_meta / 32] = 1u << (k_evt_le_meta % 32);
    // Active scan (scan responses too), 10 ms interval and window, public own address.
    const uint8_t params[7] = {1, 0x10, 0x00, 0x10, 0x00, 0, 0};
    const uint8_t enable[2] = {1, 0};
    if (bind(s->sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0 ||
        setsockopt(s->sock, k_sol_hci, k_hci_filter, &filter, sizeof filter) < 0) {
        r = sys_errno_to_code(errno);
    } else {
        r = send_le_command(s->sock, k_ocf_set_scan_parameters, params, sizeof params);
        if (r == 0) r = send_le_command(s->sock, k_ocf_set_scan_enable, enable, sizeof enable);
    }
    if (r != 0) {
        sys_log_with_error(NULL, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, r, "ble",
                           "cannot start the LE scan on adapter hci%u", id);
        bluez_stop(s);
        return SYS_ERROR_OPERATION_ABORTED;
    }
    try {
        s->reader = std::thread([s, report, user] {
            uint8_t buf[260];
            for (;;) {
                pollfd fds[2] = {{s->sock, POLLIN, 0}, {s->wake, POLLIN, 0}};
                if (poll(fds, 2, -1) < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                if (fds[1].revents) return;
                if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
                ssize_t n = read(s->sock, buf, sizeof buf);
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (n <= 0) break;
                parse_event(buf, size_t(n), report, user);
            }
            report(nullptr, user); // the adapter went away: the scan has ended
        });
    } catch (...) {
        bluez_stop(s);
        return SYS_E_RESOURCES;
    }
    return 0;
}

void bluez_unload(void *state) {
    auto *s = static_cast<bluez_state_t *>(state);
    bluez_stop(s);
    delete s;
}

} // namespace

int sys_ble_bluez_backend(sys_ble_backend_t *out) {
    memset(out, 0, sizeof *out);
    auto *s = new (std::nothrow) bluez_state_t;
    if (!s) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    out->name = "bluez";
    out->state = s;
    out->create = bluez_create;
    out->destroy = bluez_destroy;
    out->start = bluez_start;
    out->stop = bluez_stop;
    out->unload = bluez_unload;
    return 0;
}
