// Channel paths: the prefix that selects a transport (comm_device_create, comm_device_open),
// the path as written to logs (comm_path_for_log), and the parsers of the remainders that
// need no device or network: "inet:" kinds and addresses, "serial:" port name and settings,
// "usb:ftd2xx" settings and "usb:libusb" device paths.
//
// The transport rows registered here carry the standard rows' prefixes in their order, with
// an open that only records the remainder it is given, so no channel touches a port, a socket
// or a file.
//
// Input: the path up to a NUL, then a second path (up to a NUL) given to the open instead of
// the channel's own.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "comm_checks.h"
#include "common/comm/comm.h"
#include "common/comm/inet.h"
#include "fuzz.h"

namespace {

const comm_transport_t *const k_standard[] = {
    &comm_transport_serial, &comm_transport_usb,  &comm_transport_inet,
    &comm_transport_pipe,   &comm_transport_shm,  &comm_transport_incoming,
    &comm_transport_udps,   &comm_transport_demo, &comm_transport_ble,
};
constexpr size_t k_rows = sizeof k_standard / sizeof k_standard[0];

comm_transport_t g_rows[k_rows];
const char *g_opened; // the remainder the last open was given

int record_open(void *, const char *remainder) {
    g_opened = remainder;
    return 0;
}

bool setup() {
    if (comm_device_library_init() != 0) return false;
    for (size_t i = 0; i < k_rows; i++) {
        g_rows[i] = comm_transport_t{};
        g_rows[i].prefix = k_standard[i]->prefix;
        g_rows[i].open = record_open;
        if (comm_device_register_transport(&g_rows[i]) != 0) return false;
    }
    return true;
}

// The first row, in registration order, whose prefix begins the path.
const comm_transport_t *expected_row(const char *path) {
    for (const comm_transport_t &row : g_rows)
        if (std::strncmp(path, row.prefix, std::strlen(row.prefix)) == 0) return &row;
    return nullptr;
}

// What a password-masking log line shows of a path, before it is cut to the buffer.
std::string expected_log_text(const std::string &path) {
    const std::string proxy = "proxy:";
    if (path.compare(0, proxy.size(), proxy) != 0) return path;
    size_t s1 = path.find('/', proxy.size());
    size_t s2 = s1 == std::string::npos ? s1 : path.find('/', s1 + 1);
    if (s2 == std::string::npos) return path;
    size_t end = path.find('/', s2 + 1);
    return path.substr(0, s2 + 1) + "***" + (end == std::string::npos ? "" : path.substr(end));
}

void check_log_text(const std::string &path) {
    const std::string want = expected_log_text(path);
    for (size_t size : {size_t(1), size_t(7), size_t(64), size_t(512), path.size() + 8}) {
        std::vector<char> buf(size);
        const char *shown = comm_path_for_log(path.c_str(), buf.data(), size);
        FUZZ_CHECK(shown == buf.data());
        size_t n = strnlen(buf.data(), size);
        FUZZ_CHECK(n < size);
        FUZZ_CHECK(n == std::min(want.size(), size - 1));
        FUZZ_CHECK(want.compare(0, n, buf.data(), n) == 0);
    }
}

// The remainder's own parsers, as the transports' opens apply them.
void check_remainder(const comm_transport_t *row, const char *remainder) {
    const std::string prefix = row->prefix;
    if (prefix == "inet:") {
        const char *rest = nullptr;
        uint32_t kind = inet_path_kind(remainder, &rest);
        FUZZ_CHECK(rest != nullptr);
        FUZZ_CHECK(kind == INET_KIND_NONE ? rest == remainder : rest == remainder + 4);
        if (kind != INET_KIND_NONE) fuzz::check_client_address(rest, 1025, 32);
    } else if (prefix == "serial:") {
        const char *colon = std::strchr(remainder, ':');
        if (colon)
            fuzz::check_serial_settings(colon + 1, {9600, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE,
                                                    SERIAL_STOP_ONE, SERIAL_FLOW_NONE});
    } else if (prefix == "usb:") {
        if (std::strncmp(remainder, "ftd2xx", 6) == 0) {
            const char *text = remainder + 6;
            if (*text == '/') text++;
            if (const char *colon = std::strchr(text, ':'))
                fuzz::check_serial_settings(colon + 1, serial_settings_t{});
        } else if (std::strncmp(remainder, "libusb", 6) == 0) {
            const char *text = remainder + 6;
            if (*text == '/') text++;
            fuzz::check_libusb_path(text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = setup();
    FUZZ_CHECK(ready);

    fuzz::reader in(data, size);
    std::string path = in.text();
    std::string other = in.text();

    check_log_text(path);

    comm_device_t dev;
    comm_device_init(&dev);
    int rc = comm_device_create(&dev, path.c_str());
    const comm_transport_t *row = expected_row(path.c_str());
    if (row == nullptr) {
        FUZZ_CHECK(rc == COMM_E_NO_TRANSPORT);
        FUZZ_CHECK(dev.path == nullptr && dev.transport == nullptr);
        return 0;
    }
    FUZZ_CHECK(rc == 0);
    FUZZ_CHECK(dev.transport == row);
    FUZZ_CHECK(dev.path != nullptr && path == dev.path);
    const size_t plen = std::strlen(row->prefix);
    FUZZ_CHECK(dev.remainder == dev.path + plen);

    // Opening with the channel's own path hands the transport its remainder.
    g_opened = nullptr;
    FUZZ_CHECK(comm_device_open(&dev, nullptr, 0) == 0);
    FUZZ_CHECK(g_opened == dev.path + plen);
    FUZZ_CHECK(comm_device_close(&dev) == 0);
    check_remainder(row, g_opened);

    // Another path given to the open is cut by the channel's prefix length, never past its end.
    g_opened = nullptr;
    FUZZ_CHECK(comm_device_open(&dev, other.c_str(), 0) == 0);
    FUZZ_CHECK(g_opened == other.c_str() + std::min(plen, other.size()));
    FUZZ_CHECK(comm_device_close(&dev) == 0);

    FUZZ_CHECK(comm_device_destroy(&dev) == 0);
    return 0;
}
