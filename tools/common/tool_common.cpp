#include "tool_common.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "base/status.h"
#include "client/last_error.h"
#include "client/site_tables.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "db/infostr.h"

namespace {

// The prefixes of channel paths (the channel layer's transports, the engine's own and the
// client's site forms): a text that begins with one of them is a path, never HOST:PORT.
const char *const k_tool_path_prefixes[] = {
    "serial:", "usb:",          "inet:",         "pipe:",   "shm:",   "incoming:",
    "udps:",   "device:",       "gprs_viv2udo:", "gprs_viv2udo_proxy:", "proxy:",
    "demo:",   "ble:",          "local:",        "local_internal:",     "tcp:",
};

bool tool_port(const std::string &text, unsigned *port) {
    if (text.empty() || text.size() > 5) return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v == 0 || v > 0xFFFF) return false;
    *port = v;
    return true;
}

} // namespace

bool tool_channel_path(const char *address, std::string *path, std::string *error) {
    std::string text = address != nullptr ? address : "";
    if (text.empty()) {
        *error = "an empty address";
        return false;
    }
    for (const char *prefix : k_tool_path_prefixes) {
        if (text.compare(0, strlen(prefix), prefix) == 0) {
            *path = text;
            return true;
        }
    }
    std::string host, port_text;
    if (text[0] == '[') {
        size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            *error = "\"" + text + "\" is no [IPv6 address]:PORT";
            return false;
        }
        host = text.substr(1, close - 1);
        port_text = text.substr(close + 2);
    } else {
        size_t colon = text.find(':');
        if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos ||
            text.find('/') != std::string::npos) {
            *error = "\"" + text + "\" is neither HOST:PORT nor a channel path";
            return false;
        }
        host = text.substr(0, colon);
        port_text = text.substr(colon + 1);
    }
    unsigned port = 0;
    if (host.find_first_of("/[]") != std::string::npos) {
        *error = "\"" + text + "\": a host has no \"/\", \"[\" or \"]\"";
        return false;
    }
    if (host.empty() || !tool_port(port_text, &port)) {
        *error = "\"" + text + "\": HOST:PORT needs a host and a port in 1..65535";
        return false;
    }
    *path = "inet:tcp/" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + "/" +
            std::to_string(port);
    return true;
}

namespace {

// The application families (the engine's status codes, the client library's codes) are the
// codes from 0x30000000 on.
bool tool_application_code(int code) {
    return (static_cast<unsigned>(code) & 0xF0000000u) == static_cast<unsigned>(SYS_E_APPLICATION);
}

std::string tool_shown(const char *text, int code) {
    char buf[320];
    if (text != nullptr)
        snprintf(buf, sizeof buf, "%s (#%d/0x%X)", text, code, unsigned(code));
    else
        snprintf(buf, sizeof buf, "error #%d/0x%X", code, unsigned(code));
    return buf;
}

// A system or library code: the common table, never an application family's.
const char *tool_system_name(int code) {
    return tool_application_code(code) ? nullptr : sys_error_lookup(code);
}

} // namespace

std::string tool_code_text(int code, tool_code_family family) {
    const char *text = nullptr;
    switch (family) {
    case tool_code_family::engine:
        // The engine's status texts live in its status module, which registers them when it
        // is linked: asking it for one brings it in.
        text = tool_application_code(code) ? vqxs_status_text(code) : tool_system_name(code);
        break;
    case tool_code_family::client:
        text = vqxc_error_name(code);
        if (text == nullptr) text = tool_system_name(code);
        break;
    case tool_code_family::system:
        text = tool_system_name(code);
        break;
    }
    return tool_shown(text, code);
}

std::string tool_client_system_text(int code, int system_code) {
    // A server's status is its code less the base of the family: a small number.
    if ((code == VQXC_E_SERVER || code == VQXC_E_BUSY) && system_code > 0 &&
        system_code <= 0xFFFF) {
        const int status = static_cast<int>(static_cast<unsigned>(SYS_E_APPLICATION) +
                                            static_cast<unsigned>(system_code));
        return tool_code_text(status, tool_code_family::engine);
    }
    if (code == VQXC_E_DEVICE) {
        char buf[64];
        snprintf(buf, sizeof buf, "device error #%d/0x%X", system_code, unsigned(system_code));
        return buf;
    }
    return tool_code_text(system_code, tool_code_family::system);
}

std::string tool_value_text(const std::string &info, bool valid, const uint8_t *value,
                            uint32_t width, bool raw) {
    uint8_t cell[VQXDB_VALUE_SIZE] = {};
    if (value != nullptr) memcpy(cell, value, width < sizeof cell ? width : sizeof cell);
    if (raw) {
        if (!valid) return "invalid";
        std::string hex;
        char two[3];
        for (uint32_t i = 0; i < width && i < sizeof cell; ++i) {
            snprintf(two, sizeof two, "%02x", cell[i]);
            hex += two;
        }
        return hex;
    }
    if (!valid) return "— (no valid value on the server)";
    vqxdb_info_t parsed;
    if (vqxdb_info_parse(&parsed, info.c_str()) != 0 || vqxdb_value_size(parsed.format) < 0)
        return "— (its description \"" + info + "\" names no value type)";
    if (!vqxdb_value_is_valid(cell, &parsed)) return "— (the invalid marker: no reading)";
    vqxdb_cell_value_t decoded;
    if (vqxdb_value_decode(cell, parsed.format[0], &decoded) && decoded.is_float &&
        !std::isfinite(decoded.real))
        return "— (not a number: no reading)";
    char text[64];
    vqxdb_value_format(cell, &parsed, text, sizeof text, '.', 0, 0);
    std::string shown = text;
    if (parsed.unit[0] != '\0') shown += std::string(" ") + parsed.unit;
    return shown;
}

int tool_variables_lines(const std::string &answer, bool raw, std::string *lines) {
    vqxc_site_tables_t tables;
    int rc = vqxc_site_tables_create(&tables);
    if (rc != 0) return rc;
    pbuf_t pb;
    pbuf_init(&pb);
    rc = pbuf_assign(&pb, answer.data(), static_cast<uint32_t>(answer.size()));
    if (rc == 0) rc = vqxc_vars_lock(&tables.vars);
    if (rc == 0) {
        pbuf_rewind(&pb);
        rc = vqxc_vars_decode(&tables.vars, &pb, "");
        vqxc_vars_iter_t it;
        for (const vqxc::var_entry *e = rc == 0 ? vqxc_vars_first(&tables.vars, &it) : nullptr;
             e != nullptr; e = vqxc_vars_next(&tables.vars, &it))
            *lines += e->name + " = " +
                      tool_value_text(e->info, e->valid, e->value, e->width, raw) + "\n";
        vqxc_vars_unlock(&tables.vars);
    }
    pbuf_free(&pb);
    vqxc_site_tables_destroy(&tables);
    return rc;
}

const char *tool_device_state_text(unsigned long state) {
    // The engine's device status numbers (VQXS_DEVICE_STATUS_* of the server's device layer,
    // which the tools do not link), as the clients receive them.
    static const struct {
        unsigned long state;
        const char *text;
    } kStates[] = {
        {0, "communication OK"},
        {1, "invalid channel path"},
        {2, "USB device not connected"},
        {3, "communication port does not exist"},
        {4, "communication port busy"},
        {5, "opening the connection"},
        {6, "no connection, retrying"},
        {7, "establishing communication"},
        {8, "no answer"},
        {9, "errors in data transmission"},
        {10, "I/O error of the communication port"},
        {11, "device failure"},
        {13, "intermediate device not ready"},
        {14, "connection broken"},
        {15, "wrong device type"},
        {16, "the device reported an exception"},
        {17, "device out of range"},
        {20, "access denied"},
        {21, "other error"},
    };
    for (const auto &s : kStates)
        if (s.state == state) return s.text;
    return "unknown state";
}

std::string tool_device_list_text(const std::string &list) {
    std::string out;
    size_t from = 0;
    while (from < list.size()) {
        size_t end = list.find('\n', from);
        end = end == std::string::npos ? list.size() : end + 1;
        const std::string line = list.substr(from, end - from);
        from = end;
        const size_t first = line.find(';');
        const size_t second = first == std::string::npos ? first : line.find(';', first + 1);
        auto number = [&](size_t a, size_t b) {
            if (b <= a) return false;
            for (size_t i = a; i < b; i++)
                if (line[i] < '0' || line[i] > '9') return false;
            return b - a <= 9;
        };
        if (second == std::string::npos || !number(0, first) || !number(first + 1, second)) {
            out += line;
            continue;
        }
        const unsigned long state = std::strtoul(line.c_str() + first + 1, nullptr, 10);
        out += line.substr(0, second) + " (" + tool_device_state_text(state) + ")" +
               line.substr(second);
    }
    return out;
}
