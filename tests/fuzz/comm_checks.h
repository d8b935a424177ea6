// Checks of the channel path parsers, shared by their own targets and the channel path
// target (which hands them the parts of a whole path).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/comm/serial.h"
#include "common/comm/socket.h"
#include "common/comm/usb_transport.h"
#include "common/sys/error.h"
#include "fuzz.h"

namespace fuzz {

inline bool same_settings(const serial_settings_t &a, const serial_settings_t &b) {
    return a.baud == b.baud && a.data_bits == b.data_bits && a.parity == b.parity &&
           a.stop_bits == b.stop_bits && a.flow == b.flow;
}

// serial_parse_settings over a base: refused texts leave the base alone; accepted ones give
// values in range, and the settings written back as text give the same settings over any
// base.
inline void check_serial_settings(const char *text, const serial_settings_t &base) {
    serial_settings_t s = base;
    int rc = serial_parse_settings(text, &s);
    FUZZ_CHECK(rc == 0 || rc == SYS_ERROR_BAD_NET_NAME);
    if (rc != 0) {
        FUZZ_CHECK(same_settings(s, base));
        return;
    }
    FUZZ_CHECK(s.data_bits == base.data_bits || s.data_bits <= SERIAL_DATA_BITS_8);
    FUZZ_CHECK(s.parity == base.parity || s.parity <= SERIAL_PARITY_ODD);
    FUZZ_CHECK(s.stop_bits == base.stop_bits || s.stop_bits <= SERIAL_STOP_TWO);
    FUZZ_CHECK(s.flow == base.flow || s.flow == SERIAL_FLOW_NONE || s.flow == SERIAL_FLOW_RTSCTS);
    // The same text again changes nothing more.
    serial_settings_t twice = s;
    FUZZ_CHECK(serial_parse_settings(text, &twice) == 0 && same_settings(twice, s));

    if (s.data_bits > SERIAL_DATA_BITS_8 || s.parity > SERIAL_PARITY_ODD ||
        s.stop_bits > SERIAL_STOP_TWO || (s.flow != SERIAL_FLOW_NONE && s.flow != SERIAL_FLOW_RTSCTS) ||
        s.baud > 999999999u)
        return; // parts the text left at base values the text form cannot give
    char written[64];
    std::snprintf(written, sizeof written, "%u/%u/%c/%u/%s", s.baud, s.data_bits + 5,
                  "neo"[s.parity], s.stop_bits + 1, s.flow == SERIAL_FLOW_RTSCTS ? "rtscts" : "none");
    serial_settings_t other{1, 0, 0, 0, 0};
    FUZZ_CHECK(serial_parse_settings(written, &other) == 0);
    FUZZ_CHECK(same_settings(other, s));
}

// sock_split_client_address into buffers of the given sizes (exactly sized, so a write past
// them is seen): accepted texts give a host and a port that fit, a non-empty port and host,
// and the parts written back as an address split the same way.
inline void check_client_address(const char *text, size_t host_size, size_t port_size) {
    auto host = std::make_unique<char[]>(host_size ? host_size : 1);
    auto port = std::make_unique<char[]>(port_size ? port_size : 1);
    int rc = sock_split_client_address(text, host_size ? host.get() : nullptr, host_size,
                                       port_size ? port.get() : nullptr, port_size);
    FUZZ_CHECK(rc == 0 || rc == SYS_ERROR_INVALID_PARAMETER);
    if (rc != 0) return;
    size_t hl = strnlen(host.get(), host_size), pl = strnlen(port.get(), port_size);
    FUZZ_CHECK(hl < host_size && pl < port_size);
    FUZZ_CHECK(hl > 0 && pl > 0);

    std::string h(host.get()), p(port.get()), again;
    if (h.find('/') == std::string::npos && h[0] != '[')
        again = h + "/" + p;
    else if (h.find(']') == std::string::npos)
        again = "[" + h + "]/" + p;
    else
        return;
    auto host2 = std::make_unique<char[]>(host_size);
    auto port2 = std::make_unique<char[]>(port_size);
    FUZZ_CHECK(sock_split_client_address(again.c_str(), host2.get(), host_size, port2.get(),
                                         port_size) == 0);
    FUZZ_CHECK(h == host2.get() && p == port2.get());
}

// usb_parse_libusb_path: accepted paths give texts that fit and values in range, and the
// record written back as a path gives the same record.
inline void check_libusb_path(const char *text) {
    usb_libusb_path_t p;
    std::memset(&p, 0xA5, sizeof p);
    const usb_libusb_path_t untouched = p;
    int rc = usb_parse_libusb_path(text, &p);
    FUZZ_CHECK(rc == 0 || rc == SYS_ERROR_BAD_NET_NAME);
    if (rc != 0) {
        FUZZ_CHECK(std::memcmp(&p, &untouched, sizeof p) == 0);
        return;
    }
    FUZZ_CHECK(std::memchr(p.manufacturer, 0, sizeof p.manufacturer) != nullptr);
    FUZZ_CHECK(std::memchr(p.product, 0, sizeof p.product) != nullptr);
    FUZZ_CHECK(std::memchr(p.serial_number, 0, sizeof p.serial_number) != nullptr);
    FUZZ_CHECK(p.configuration >= 0 && p.configuration <= 255);
    FUZZ_CHECK(p.interface_number >= 0 && p.interface_number <= 255);

    char written[3 * SYS_USB_TEXT_MAX + 64];
    std::snprintf(written, sizeof written, "%04x/%04x/%s/%s/%s/%d/%d/%u/%u", p.vendor_id,
                  p.product_id, p.manufacturer, p.product, p.serial_number, p.configuration,
                  p.interface_number, p.out_endpoint, p.in_endpoint);
    usb_libusb_path_t q;
    FUZZ_CHECK(usb_parse_libusb_path(written, &q) == 0);
    FUZZ_CHECK(q.vendor_id == p.vendor_id && q.product_id == p.product_id);
    FUZZ_CHECK(std::strcmp(q.manufacturer, p.manufacturer) == 0);
    FUZZ_CHECK(std::strcmp(q.product, p.product) == 0);
    FUZZ_CHECK(std::strcmp(q.serial_number, p.serial_number) == 0);
    FUZZ_CHECK(q.configuration == p.configuration && q.interface_number == p.interface_number);
    FUZZ_CHECK(q.out_endpoint == p.out_endpoint && q.in_endpoint == p.in_endpoint);
}

} // namespace fuzz
