// The Wi-Fi module's commands, answers and configuration dump.
#include "ztdp/wifly.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Texts by command number; "%s" takes the argument. 3, 36 and 37 come from the accounts.
const char *const wifly_commands[WIFLY_COMMANDS + 1] = {
    nullptr,
    "get everything\r",
    "ver\r",
    nullptr, // lookup
    "$$$",
    "set ip address %s\r",
    "set dns address %s\r",
    "set ip gateway %s\r",
    "set ip netmask %s\r",
    "set ip localport %s\r",
    "set ip host %s\r",
    "set dns name %s\r",
    "set ip remote %s\r",
    "set wlan ssid %s\r",
    "set wlan auth %s\r",
    "set wlan key %s\r",
    "set wlan number %s\r",
    "set wlan phrase %s\r",
    "set wlan mask %s\r",
    "set wlan channel %s\r",
    "set wlan ext_antenna %s\r",
    "set wlan rate %s\r",
    "set wlan linkmon %s\r",
    "set sys iofunc %s\r",
    "set sys autoconn %s\r",
    "set sys trigger %s\r",
    "set comm idle %s\r",
    "set sys sleep %s\r",
    "set ip protocol %s\r",
    "set sys printlvl %s\r",
    "set uart mode %s\r",
    "set uart baud %s\r",
    "set uart flow %s\r",
    "set ip dhcp %s\r",
    "set ftp address %s\r",
    "set ftp time %s\r",
    nullptr, // set ftp user
    nullptr, // set ftp pass
    "set wlan join %s\r",
    "set broadcast interval %s\r",
    "factory RESET %s\r",
    "ftp update %s\r",
    "ftp cupdate %s\r",
    "save\r",
    "reboot\r",
    "exit\r",
    "get mac\r",
    "ping g\r",
    "ping h\r",
    "get ip\r",
    "get ip a\r",
    "join\r",
    "get wlan\r",
    "show net\r",
    "scan\r",
    "set opt jointmr %s\r",
    "set opt replace %s\r",
};

const char *const wifly_prompts[] = {"<2.32> ", "<4.00> ", "<4.41> ", "<4.75> ",
                                     "<4.81> ", "<4.82> "};
const uint16_t wifly_prompt_codes[] = {232, 400, 441, 475, 481, 482};

const char *const wifly_short_texts[] = {
    "$$$\r\n",        "$$$",
    "Cmd\r\n",        "CMD\r\n",
    "Connect FAILED\r\n", "*Reboot*",
    "*Reboot*\r\n",   "\r\n*Reboot*",
    "\r\n*Reboot*\r\n", "*reboot*",
    "reboot\r\r\n*Reboot*", "exit",
    "EXIT",           "\r\nEXIT\r\n",
    "factory RESET",  "Set Factory Defaults",
    "set wlan phrase", "set wlan ssid",
    "set wlan rate",
};

bool wifly_ends_with(const char *a, size_t n, const char *tail) {
    size_t t = std::strlen(tail);
    return n >= t && std::memcmp(a + n - t, tail, t) == 0;
}

// A terminated copy of at most size - 1 characters.
void wifly_copy(char *dst, size_t size, const char *src) {
    size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// "%d.%d.%d.%d" with each part 0..255, and with want_port a ":%d" port after it; nothing else.
bool wifly_parse_address(const char *text, bool want_port, uint32_t *address, uint16_t *port) {
    uint32_t value = 0;
    const char *p = text;
    for (int i = 0; i < 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        unsigned long part = 0;
        int digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 4) {
            part = part * 10 + unsigned(*p - '0');
            p++;
            digits++;
        }
        if (part > 255 || digits > 3) return false;
        value = (value << 8) | uint32_t(part);
        if (i < 3) {
            if (*p != '.') return false;
            p++;
        }
    }
    if (want_port) {
        if (*p != ':') return false;
        p++;
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        unsigned long v = 0;
        int digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            v = v * 10 + unsigned(*p - '0');
            if (++digits > 5 || v > 65535) return false;
            p++;
        }
        if (port) *port = uint16_t(v);
    }
    if (*p != '\0') return false;
    *address = value;
    return true;
}

bool wifly_parse_number(const char *text, int base, unsigned long max, unsigned long *out) {
    if (!*text) return false;
    char *end = nullptr;
    if (*text == '-' || *text == '+' || std::isspace(static_cast<unsigned char>(*text)))
        return false;
    unsigned long v = std::strtoul(text, &end, base);
    if (*end != '\0' || v > max) return false;
    *out = v;
    return true;
}

} // namespace

const wifly_accounts_t wifly_default_accounts = {
    .update_server = "update.wifi-module.invalid",
    .ftp_user = "roving",
    .ftp_password = "Tulo846",
};

int wifly_find_value(const char *text, const char *key, char *out, size_t size) {
    if (!text || !key || !out || size == 0) return WIFLY_E_DATA;
    std::string t(text), k(key);
    size_t at = std::string::npos;
    if (t.compare(0, k.size() + 1, k + "=") == 0) {
        at = k.size() + 1;
    } else {
        size_t found = t.find("\n" + k + "=");
        if (found != std::string::npos) at = found + k.size() + 2;
    }
    if (at == std::string::npos) return WIFLY_E_DATA;
    size_t end = t.find_first_of("\r\n", at);
    if (end == std::string::npos) return WIFLY_E_DATA;
    size_t n = end - at;
    if (n > size - 1) n = size - 1;
    std::memcpy(out, t.data() + at, n);
    out[n] = '\0';
    return 0;
}

uint16_t wifly_version_code(const char *text, size_t length) {
    for (size_t i = 0; i < sizeof(wifly_prompts) / sizeof(wifly_prompts[0]); ++i)
        if (wifly_ends_with(text, length, wifly_prompts[i])) return wifly_prompt_codes[i];
    return 0;
}

bool wifly_version_is_old(const wifly_config_t *c) { return c->version < 475; }
bool wifly_version_is_48x(const wifly_config_t *c) {
    return c->version >= 480 && c->version <= 489;
}
bool wifly_version_is_4xx(const wifly_config_t *c) {
    return c->version >= 400 && c->version <= 499;
}

int wifly_parse_config(wifly_config_t *dest, const char *text) {
    if (!dest || !text) return WIFLY_E_DATA;
    wifly_config_t c = *dest;
    size_t length = std::strlen(text);
    c.version = wifly_version_code(text, length);
    char v[300];
    uint16_t port = 0;
    if (wifly_find_value(text, "HOST", v, sizeof v) != 0 ||
        !wifly_parse_address(v, true, &c.host_address, &port))
        return WIFLY_E_DATA;
    c.host_port = port;
    std::memset(c.host_name, 0, sizeof(c.host_name));
    if (wifly_find_value(text, "Name", v, sizeof c.host_name) == 0 && v[0] != '\0') {
        wifly_copy(c.host_name, sizeof(c.host_name), v);
        c.host_address = 0;
    }
    c.dhcp = 0;
    if (wifly_find_value(text, "DHCP", v, sizeof v) == 0) c.dhcp = std::strcmp(v, "CACHE") == 0;
    if (wifly_find_value(text, "IP", v, sizeof v) != 0 ||
        !wifly_parse_address(v, true, &c.ip, &port))
        return WIFLY_E_DATA;
    struct {
        const char *key;
        uint32_t *field;
    } plain[] = {{"NM", &c.netmask}, {"GW", &c.gateway}, {"DNS", &c.dns}};
    for (const auto &p : plain)
        if (wifly_find_value(text, p.key, v, sizeof v) != 0 ||
            !wifly_parse_address(v, false, p.field, nullptr))
            return WIFLY_E_DATA;
    std::memset(c.key, 0, sizeof(c.key));
    if (wifly_find_value(text, "WLAN_KEY", v, sizeof c.key) == 0 && v[0] != '\0')
        wifly_copy(c.key, sizeof(c.key), v);
    if (wifly_find_value(text, "Passphrase", v, sizeof c.key) == 0 && v[0] != '\0')
        wifly_copy(c.key, sizeof(c.key), v);
    unsigned long n = 0;
    if (wifly_find_value(text, "ExtAnt", v, sizeof v) != 0 || !wifly_parse_number(v, 10, 255, &n))
        return WIFLY_E_DATA;
    c.ext_antenna = uint8_t(n);
    if (wifly_find_value(text, "Rate", v, sizeof v) != 0) return WIFLY_E_DATA;
    if (char *comma = std::strchr(v, ',')) *comma = '\0';
    if (!wifly_parse_number(v, 10, 255, &n)) return WIFLY_E_DATA;
    c.rate_flag = n == 0;
    if (wifly_find_value(text, "Mask", v, sizeof v) != 0 ||
        !wifly_parse_number(v, 0, 0xFFFFFFFFul, &n))
        return WIFLY_E_DATA;
    for (int i = 0; i < 13; ++i) c.channel_mask[i] = (n >> i) & 1;
    if (wifly_find_value(text, "Chan", v, sizeof v) != 0 || !wifly_parse_number(v, 10, 255, &n))
        return WIFLY_E_DATA;
    c.channel = uint8_t(n);
    // The SSID line comes late in the dump; an earlier "SSID=" belongs to another section.
    if (length <= 100) return WIFLY_E_SHORT;
    if (wifly_find_value(text + 100, "SSID", v, sizeof c.ssid) != 0) return WIFLY_E_DATA;
    std::memset(c.ssid, 0, sizeof(c.ssid));
    wifly_copy(c.ssid, sizeof(c.ssid), v);
    *dest = c;
    return 0;
}

int wifly_parse_lookup(char out[32], const char *text, const char *server_name) {
    char v[64];
    uint32_t address = 0;
    if (!text || !server_name || wifly_find_value(text, server_name, v, sizeof v) != 0 ||
        std::strlen(v) > 31 || !wifly_parse_address(v, false, &address, nullptr))
        return WIFLY_E_DATA;
    wifly_copy(out, 32, v);
    return 0;
}

int wifly_parse_mac(wifly_config_t *config, const char *text) {
    char v[20];
    if (!text || wifly_find_value(text, "Mac Addr", v, sizeof v) != 0) return WIFLY_E_DATA;
    std::memset(config->mac, 0, sizeof(config->mac));
    wifly_copy(config->mac, sizeof(config->mac), v);
    config->mac_valid = 1;
    return 0;
}

namespace {

int wifly_check(const char *argument, size_t max, uint8_t allowed) {
    if (!argument) return 0;
    size_t n = 0;
    for (const char *p = argument; *p; ++p, ++n) {
        unsigned char ch = static_cast<unsigned char>(*p);
        if ((ch < 0x20 || ch == 0x7F) && !(allowed && ch == allowed)) return WIFLY_E_ARGUMENT;
    }
    return n > max ? WIFLY_E_ARGUMENT : 0;
}

} // namespace

int wifly_check_argument(const char *argument, size_t max) {
    return wifly_check(argument, max, 0);
}

namespace {

int wifly_format(char *out, size_t size, uint32_t number, const char *argument,
                 const wifly_accounts_t *accounts, bool for_log, uint8_t allowed = 0) {
    if (!out || size == 0 || number == 0 || number > WIFLY_COMMANDS) return WIFLY_E_ARGUMENT;
    if (!accounts) accounts = &wifly_default_accounts;
    if (wifly_check(argument, WIFLY_ARGUMENT_MAX, allowed) != 0) return WIFLY_E_ARGUMENT;
    if (!argument) argument = "";
    const bool secret = number == WIFLY_SET_WLAN_KEY || number == WIFLY_SET_WLAN_PHRASE;
    int n;
    if (number == WIFLY_LOOKUP) {
        n = std::snprintf(out, size, "lookup %s\r", accounts->update_server);
    } else if (number == WIFLY_SET_FTP_USER) {
        n = std::snprintf(out, size, "set ftp user %s\r", accounts->ftp_user);
    } else if (number == WIFLY_SET_FTP_PASS) {
        n = std::snprintf(out, size, "set ftp pass %s\r", for_log ? "****" : accounts->ftp_password);
    } else {
        n = std::snprintf(out, size, wifly_commands[number], for_log && secret ? "****" : argument);
    }
    if (n < 0 || size_t(n) >= size || n > WIFLY_COMMAND_MAX) {
        out[0] = '\0';
        return WIFLY_E_ARGUMENT;
    }
    return 0;
}

} // namespace

int wifly_format_command(char *out, size_t size, uint32_t number, const char *argument,
                         const wifly_accounts_t *accounts) {
    return wifly_format(out, size, number, argument, accounts, false);
}

int wifly_format_command_replaced(char *out, size_t size, uint32_t number, const char *argument,
                                  const wifly_accounts_t *accounts, uint8_t replace,
                                  bool for_log) {
    return wifly_format(out, size, number, argument, accounts, for_log, replace);
}

int wifly_format_command_for_log(char *out, size_t size, uint32_t number, const char *argument,
                                 const wifly_accounts_t *accounts) {
    return wifly_format(out, size, number, argument, accounts, true);
}

uint8_t wifly_choose_replace_char(const char *ssid, const char *key) {
    auto used = [&](int ch) {
        return (ssid && std::strchr(ssid, ch)) || (key && std::strchr(key, ch));
    };
    if (!used('$')) return '$';
    for (int ch = 1; ch <= 127; ++ch)
        if (!used(ch)) return uint8_t(ch);
    return '$';
}

void wifly_replace_blanks(char *out, size_t size, const char *text, uint8_t c) {
    if (size == 0) return;
    std::snprintf(out, size, "%s", text ? text : "");
    for (char *p = out; *p; ++p)
        if (*p == ' ') *p = char(c);
}

bool wifly_answer_complete(const char *a, size_t n, const char *end_text) {
    if (end_text) return wifly_ends_with(a, n, end_text);
    if (wifly_version_code(a, n) != 0 || wifly_ends_with(a, n, "*READY*") ||
        wifly_ends_with(a, n, "UPDATE OK"))
        return true;
    for (const char *t : wifly_short_texts)
        if (std::strlen(t) == n && std::memcmp(a, t, n) == 0) return true;
    return false;
}

bool wifly_in_command_mode(const char *a, size_t n) {
    if (wifly_answer_complete(a, n, nullptr)) return true;
    if (n < 6) return false;
    if (std::memcmp(a, "ERR: ?", 6) == 0) return true;
    if (n >= 7 && std::memcmp(a + 1, "ERR: ?", 6) == 0) return true;
    return n >= 16 && std::string(a + n - 15, 15).find("ERR: ?") != std::string::npos;
}

int wifly_check_answer(uint32_t number, const char *a, size_t n, wifly_config_t *config,
                       char ftp_address[32], const wifly_accounts_t *accounts) {
    if (!accounts) accounts = &wifly_default_accounts;
    std::string text(a, n);
    bool enter_text = text.rfind("$$$", 0) == 0 || text.rfind("Cmd\r\n", 0) == 0 ||
                      text.rfind("CMD\r\n", 0) == 0;
    if (enter_text && number != WIFLY_ENTER) return WIFLY_E_DATA;
    switch (number) {
    case WIFLY_GET_EVERYTHING:
        if (n < 100) return WIFLY_E_DATA;
        return config && wifly_parse_config(config, text.c_str()) != 0 ? WIFLY_E_DATA : 0;
    case WIFLY_LOOKUP: {
        char address[32];
        if (wifly_parse_lookup(address, text.c_str(), accounts->update_server) != 0)
            return WIFLY_E_DATA;
        if (ftp_address) std::memcpy(ftp_address, address, 32);
        return 0;
    }
    case WIFLY_ENTER:
        return n >= 3 ? 0 : WIFLY_E_DATA;
    case 13: case 17: case 21: case 40: case 41: case 42: case 47: case 48:
        return (text.find("ERR: ?") != std::string::npos || n < 3) ? WIFLY_E_DATA : 0;
    case WIFLY_GET_MAC: {
        wifly_config_t scratch{};
        return wifly_parse_mac(config ? config : &scratch, text.c_str()) != 0 ? WIFLY_E_DATA : 0;
    }
    case 2: case 43: case 44: case 45: case 49: case 50: case 51: case 52: case 53: case 54:
        return 0;
    default:
        return (text.find("AOK\r\n") != std::string::npos && n >= 3) ? 0 : WIFLY_E_DATA;
    }
}
