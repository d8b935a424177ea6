// Connection paths: parse, build, the connection pages' rules and the connection-point check.
#include "devcfg/connection_path.h"

#include <cstdio>
#include <cstring>

#include "controls/config_tree.h"
#include "controls/controls_string_ids.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_kind.h"

namespace {

bool devkind_starts(const std::string &text, const char *prefix)
{
    // When text is shorter than the prefix, compare sees only the characters there are and reports
    // a difference, so no length test is needed first.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool devkind_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text before and after the first sep; the whole text before it when there is none.
void devkind_split(const std::string &text, char sep, std::string *before, std::string *after)
{
    // Only the first separator splits: "a:b:c" at ':' gives "a" and "b:c". With no separator, at
    // is npos, which substr takes as "up to the end".
    const size_t at = text.find(sep);
    *before = text.substr(0, at);
    *after = at == std::string::npos ? std::string() : text.substr(at + 1);
}

// The kind of a path by its prefix ("inet:udps/" before "inet:"), with the prefix's length.
unsigned devkind_path_kind(const std::string &path, size_t *prefix_length)
{
    if (devkind_starts(path, "inet:udps/")) {
        *prefix_length = std::strlen("inet:udps/");
        return DEVICE_CONNECTION_INET_UDPS;
    }
    // The table ends with an entry whose bit is 0. The UDPS kind is skipped because its prefix was
    // already tried above.
    for (const device_connection_kind_t *kind = DeviceConnectionKinds(); kind->bit != 0; ++kind)
        if (kind->bit != DEVICE_CONNECTION_INET_UDPS && devkind_starts(path, kind->prefix)) {
            *prefix_length = std::strlen(kind->prefix);
            return kind->bit;
        }
    // prefix_length is left unset here, so a caller must look at the returned kind before using
    // the length.
    return 0;
}

// The path with its check, or the refusal of an over-long value.
path_build_t devkind_built(std::string path, path_check_t check)
{
    path_build_t out;
    // The length counts the whole path with its prefix, not just the field the user typed. A path
    // of exactly kConfigTextLimit bytes is already refused.
    if (path.size() >= kConfigTextLimit) {
        out.refusal = vqxw::IDS_CONFIG_VALUE_TOO_LONG;
        // The refused path is still handed back so that the warning can show it; refusal, not an
        // empty path, tells failure.
        out.path = std::move(path);
        return out;
    }
    out.path = std::move(path);
    out.check = check;
    return out;
}

path_build_t devkind_refused(unsigned message)
{
    path_build_t out;
    out.refusal = message;
    return out;
}

// A comma or a blank; also a '/', which would end the address inside the path (the path then
// reads back with another address, or as another connection kind: "inet:udps/...").
bool devkind_bad_address(const std::string &text)
{
    // Callers trim first, so a blank found here stands inside the address.
    for (char c : text)
        if (c == ',' || c == '/' || devkind_blank(c))
            return true;
    return false;
}

// A port-only page's path.
path_build_t devkind_port_path(const char *prefix, const std::string &port, unsigned missing, path_check_t check)
{
    const std::string p = ConnectionFieldTrim(port);
    if (p.empty())
        return devkind_refused(missing);
    path_build_t out = devkind_built(prefix + p, check);
    // The port is filled in even when devkind_built refused the path as too long, so refusal has
    // to be tested before the port is used.
    out.port = p;
    return out;
}

} // namespace

std::string ConnectionFieldTrim(const std::string &text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Both loops stop where begin meets end, so a text of blanks only gives an empty string, which
    // the page rules then treat as a missing field.
    while (begin < end && devkind_blank(text[begin]))
        ++begin;
    while (end > begin && devkind_blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool ParseIpv4(const std::string &text, unsigned char octets[4])
{
    // The numbers are collected here and copied only at the end, so octets stays untouched when
    // the text is refused.
    unsigned char parts[4] = {0, 0, 0, 0};
    size_t at = 0;
    for (int i = 0; i < 4; i++) {
        if (i > 0) {
            if (at >= text.size() || text[at] != '.')
                return false;
            ++at;
        }
        unsigned value = 0;
        size_t digits = 0;
        // Taking at most four digits keeps value at 9999 or less, so a long run of digits can't
        // overflow it. The fourth digit is read only to be refused below: "1234.0.0.1" stops with
        // digits at 4. Leading zeros are decimal, so "010" is 10.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        parts[i] = static_cast<unsigned char>(value);
    }
    // Anything after the fourth number refuses the text, a trailing blank or a fifth ".1"
    // included.
    if (at != text.size())
        return false;
    if (octets != nullptr)
        std::memcpy(octets, parts, 4);
    return true;
}

bool ParseConnectionPath(const std::string &path, connection_path_t *out)
{
    *out = connection_path_t();
    size_t prefix = 0;
    const unsigned kind = devkind_path_kind(path, &prefix);
    // out was reset before this test, so a failed parse leaves empty fields and kind 0, never
    // those of an earlier path.
    if (kind == 0)
        return false;
    out->kind = kind;
    const std::string rest = path.substr(prefix);
    switch (kind) {
    case DEVICE_CONNECTION_SERIAL:
        devkind_split(rest, ':', &out->address, &out->settings);
        break;
    case DEVICE_CONNECTION_USB:
        out->address = rest;
        break;
    case DEVICE_CONNECTION_INET:
        devkind_split(rest, '/', &out->address, &out->port);
        break;
    case DEVICE_CONNECTION_INET_UDPS:
    case DEVICE_CONNECTION_UDPS:
    case DEVICE_CONNECTION_INCOMING:
        out->port = rest;
        break;
    case DEVICE_CONNECTION_DEVICE: {
        std::string input;
        // The '/' is split before the ':', so a ':' in the parent name stays there.
        // "device:Main/2:x" gives address "Main", then "2:x" gives port "2" and settings "x".
        devkind_split(rest, '/', &out->address, &input);
        devkind_split(input, ':', &out->port, &out->settings);
        break;
    }
    case DEVICE_CONNECTION_PROXY: {
        // Address, port and password only with two '/'; else the whole remainder is the address.
        const size_t first = rest.find('/');
        // The npos test comes first because npos + 1 would wrap to 0 and restart the search at the
        // beginning.
        const size_t second = first == std::string::npos ? std::string::npos : rest.find('/', first + 1);
        if (second == std::string::npos) {
            out->address = rest;
        } else {
            out->address = rest.substr(0, first);
            out->port = rest.substr(first + 1, second - first - 1);
            out->password = rest.substr(second + 1);
        }
        break;
    }
    case DEVICE_CONNECTION_BACNET: {
        // A '/' in the first place does not split.
        const size_t slash = rest.size() > 1 ? rest.find('/', 1) : std::string::npos;
        out->address = rest.substr(0, slash);
        if (slash != std::string::npos) {
            const std::string iface = rest.substr(slash + 1);
            // A suffix that is no IPv4 address is dropped, yet the address is still cut before it.
            // Building from these fields then gives a path without the suffix.
            if (ParseIpv4(iface, nullptr))
                out->interface_address = iface;
        }
        break;
    }
    default: // gprs, demo, ble: the prefix alone
        break;
    }
    return true;
}

// Fields are written as they are, with no trimming, length limit or character check; those are
// done by the page rules below.
std::string BuildConnectionPath(const connection_path_t &p)
{
    const device_connection_kind_t *kind = FindDeviceConnectionKind(p.kind);
    if (kind == nullptr)
        return std::string();
    std::string path = kind->prefix;
    switch (p.kind) {
    case DEVICE_CONNECTION_SERIAL:
        path += p.address;
        if (!p.settings.empty())
            path += ":" + p.settings;
        break;
    case DEVICE_CONNECTION_USB:
        path += p.address;
        break;
    case DEVICE_CONNECTION_INET:
        path += p.address;
        if (!p.port.empty())
            path += "/" + p.port;
        break;
    case DEVICE_CONNECTION_INET_UDPS:
    case DEVICE_CONNECTION_UDPS:
    case DEVICE_CONNECTION_INCOMING:
        path += p.port;
        break;
    case DEVICE_CONNECTION_DEVICE:
        // The '/' is written even for an empty port, unlike the optional settings after it.
        path += p.address + "/" + p.port;
        if (!p.settings.empty())
            path += ":" + p.settings;
        break;
    case DEVICE_CONNECTION_PROXY:
        // Both slashes are written even around empty fields, because the parser takes the port and
        // password only when it finds two.
        path += p.address + "/" + p.port + "/" + p.password;
        break;
    case DEVICE_CONNECTION_BACNET:
        path += p.address;
        if (!p.interface_address.empty())
            path += "/" + p.interface_address;
        break;
    default:
        break;
    }
    return path;
}

path_build_t BuildUsbPath(const std::string &serial)
{
    const std::string s = ConnectionFieldTrim(serial);
    if (s.empty())
        return devkind_built("usb:", path_check_t::none);
    return devkind_built("usb:" + s, path_check_t::without_sharing);
}

path_build_t BuildInetPath(const std::string &address, const std::string &port)
{
    const std::string a = ConnectionFieldTrim(address);
    const std::string p = ConnectionFieldTrim(port);
    if (a.empty())
        return devkind_refused(vqxw::IDS_DEVICE_NO_ADDRESS);
    if (devkind_bad_address(a))
        return devkind_refused(vqxw::IDS_DEVICE_ADDRESS_CHARACTERS);
    path_build_t out = devkind_built(p.empty() ? "inet:" + a : "inet:" + a + "/" + p, path_check_t::without_sharing);
    out.port = p;
    return out;
}

path_build_t BuildUdpsPath(const std::string &port)
{
    return devkind_port_path("inet:udps/", port, vqxw::IDS_DEVICE_NO_UDP_PORT, path_check_t::without_sharing);
}

path_build_t BuildUdpsMultiplexedPath(const std::string &port)
{
    return devkind_port_path("udps:", port, vqxw::IDS_DEVICE_NO_UDP_PORT, path_check_t::with_sharing);
}

path_build_t BuildIncomingPath(const std::string &port)
{
    return devkind_port_path("incoming:", port, vqxw::IDS_DEVICE_NO_PORT, path_check_t::without_sharing);
}

path_build_t BuildProxyPath(const std::string &address, const std::string &port, const std::string &password)
{
    const std::string a = ConnectionFieldTrim(address);
    std::string p = ConnectionFieldTrim(port);
    const std::string w = ConnectionFieldTrim(password);
    if (a.empty())
        return devkind_refused(vqxw::IDS_DEVICE_NO_PROXY_ADDRESS);
    if (w.empty())
        return devkind_refused(vqxw::IDS_DEVICE_NO_PROXY_PASSWORD);
    // Missing fields are reported before bad characters, so an address with a comma and no
    // password gets the password message first.
    if (devkind_bad_address(a))
        return devkind_refused(vqxw::IDS_DEVICE_ADDRESS_CHARACTERS);
    if (p.empty())
        p = std::to_string(kProxyDefaultPort);
    path_build_t out = devkind_built("proxy:" + a + "/" + p + "/" + w, path_check_t::none);
    // Returns the port in use, so the caller also learns the default when the field was empty.
    out.port = p;
    return out;
}

path_build_t BuildBacnetPath(const std::string &address, const unsigned char interface_octets[4])
{
    std::string a = ConnectionFieldTrim(address);
    if (a.empty())
        return devkind_refused(vqxw::IDS_DEVICE_NO_BACNET_ADDRESS);
    // A detected entry: the address, a blank and a description.
    for (size_t i = 1; i < a.size(); i++)
        if (a[i] == ' ' || a[i] == '\t') {
            // The text was trimmed, so its first character is not blank and the address can't
            // become empty. "1234 Boiler" becomes "1234".
            a.resize(i);
            break;
        }
    std::string suffix;
    if (interface_octets != nullptr &&
        (interface_octets[0] | interface_octets[1] | interface_octets[2] | interface_octets[3]) != 0) {
        char text[24];
        std::snprintf(text, sizeof text, "/%d.%d.%d.%d", interface_octets[0], interface_octets[1],
                      interface_octets[2], interface_octets[3]);
        suffix = text;
    }
    return devkind_built("bacnet:" + a + suffix, path_check_t::without_sharing);
}

const cfg_node_t *FindPathConflict(const cfg_node_t *tree, const std::string &own_section,
                                   const char *kind_key, const std::string &path, bool with_kind_sharing)
{
    const device_kind_t *own = FindDeviceKind(kind_key);
    const bool shares = with_kind_sharing && own != nullptr && own->shared_point != 0;
    // The section may come with or without a leading '/'; "/device/3" becomes "device/3" to match
    // the text built from the iterator's key.
    const std::string own_plain = !own_section.empty() && own_section[0] == '/' ? own_section.substr(1) : own_section;
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "device", &it))
        return nullptr;
    while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        // Without this skip, a device saved again with its path unchanged would conflict with
        // itself.
        if ("device/" + std::string(cfg_iter_key(&it)) == own_plain)
            continue;
        const char *type = cfg_get_value(tree, node, "type");
        if (DeviceKindNeverConflicts(type))
            continue;
        if (shares) {
            // Both kinds must have a nonzero shared_point; the two values are not compared with
            // each other. A device of a kind that doesn't share still conflicts.
            const device_kind_t *other = FindDeviceKind(type);
            if (other != nullptr && other->shared_point != 0)
                continue;
        }
        const char *other_path = cfg_get_value(tree, node, "path");
        // Paths are compared as exact text, so a difference in letter case makes them different. A
        // device without a path takes no point.
        if (other_path == nullptr || path != other_path)
            continue;
        // The node belongs to the tree, so the caller must not free it.
        return node;
    }
    return nullptr;
}
