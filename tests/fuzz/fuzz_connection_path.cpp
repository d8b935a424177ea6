// Connection paths of devices as a server's configuration carries them, read back into the
// fields the connection pages show, and the pages' rules over typed fields.
//
// Input: a byte of choices (bit 0: kind sharing), the path up to a NUL, three field texts up
// to a NUL each (address, port, password), four interface octets, then the rest as a server's
// configuration text for the connection-point check.
//
// What holds: a path reads back exactly when it has a known prefix; the path built from what
// was read back has that prefix, reads back as the same kind and is built again the same (one
// rewrite settles it). A page's rule either refuses with a message or gives a path under the
// configuration's value limit that reads back as its own kind, the typed address or port
// unchanged. A conflict found is another device on that very path.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/cfg.h"
#include "devcfg/connection_path.h"
#include "devcfg/device_kind.h"
#include "fuzz.h"

namespace {

void fuzz_connection_path_read(const std::string &path)
{
    connection_path_t p;
    const bool known = ParseConnectionPath(path, &p);
    FUZZ_CHECK(known == (p.kind != 0));
    if (!known) {
        FUZZ_CHECK(BuildConnectionPath(p).empty());
        return;
    }
    const device_connection_kind_t *kind = FindDeviceConnectionKind(p.kind);
    FUZZ_CHECK(kind != nullptr);
    FUZZ_CHECK(path.compare(0, std::strlen(kind->prefix), kind->prefix) == 0);
    const std::string once = BuildConnectionPath(p);
    FUZZ_CHECK(once.compare(0, std::strlen(kind->prefix), kind->prefix) == 0);
    connection_path_t again;
    FUZZ_CHECK(ParseConnectionPath(once, &again));
    FUZZ_CHECK(again.kind == p.kind);
    FUZZ_CHECK(BuildConnectionPath(again) == once);
    if (!p.interface_address.empty())
        FUZZ_CHECK(ParseIpv4(p.interface_address, nullptr));
}

// A rule's result: refused with no path (or the over-long path shown in its box), or a path of
// its kind under the limit.
void fuzz_connection_path_rule(const path_build_t &built, unsigned kind)
{
    if (built.refusal != 0) {
        FUZZ_CHECK(built.check == path_check_t::none);
        return;
    }
    FUZZ_CHECK(built.path.size() < 512);
    connection_path_t p;
    FUZZ_CHECK(ParseConnectionPath(built.path, &p));
    FUZZ_CHECK(p.kind == kind);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    fuzz::reader in(data, size);
    const bool sharing = (in.u8() & 1) != 0;
    const std::string path = in.text();
    const std::string address = in.text();
    const std::string port = in.text();
    const std::string password = in.text();
    unsigned char octets[4];
    in.bytes(octets, 4);
    const std::string config = in.rest();

    fuzz_connection_path_read(path);
    fuzz_connection_path_read(address);

    const std::string a = ConnectionFieldTrim(address);
    const std::string n = ConnectionFieldTrim(port);
    const path_build_t usb = BuildUsbPath(address);
    fuzz_connection_path_rule(usb, DEVICE_CONNECTION_USB);
    if (usb.refusal == 0) {
        connection_path_t p;
        ParseConnectionPath(usb.path, &p);
        FUZZ_CHECK(p.address == a);
    }
    const path_build_t inet = BuildInetPath(address, port);
    fuzz_connection_path_rule(inet, DEVICE_CONNECTION_INET);
    if (inet.refusal == 0) {
        connection_path_t p;
        ParseConnectionPath(inet.path, &p);
        FUZZ_CHECK(p.address == a);
        FUZZ_CHECK(p.port == n);
    }
    fuzz_connection_path_rule(BuildUdpsPath(port), DEVICE_CONNECTION_INET_UDPS);
    fuzz_connection_path_rule(BuildUdpsMultiplexedPath(port), DEVICE_CONNECTION_UDPS);
    fuzz_connection_path_rule(BuildIncomingPath(port), DEVICE_CONNECTION_INCOMING);
    const path_build_t proxy = BuildProxyPath(address, port, password);
    fuzz_connection_path_rule(proxy, DEVICE_CONNECTION_PROXY);
    if (proxy.refusal == 0) {
        connection_path_t p;
        ParseConnectionPath(proxy.path, &p);
        FUZZ_CHECK(p.address == a);
    }
    const path_build_t bacnet = BuildBacnetPath(address, octets);
    fuzz_connection_path_rule(bacnet, DEVICE_CONNECTION_BACNET);

    cfg_node_t tree;
    cfg_init(&tree);
    cfg_parse_text(&tree, config.c_str());
    const cfg_node_t *other = FindPathConflict(&tree, address, password.c_str(), path, sharing);
    if (other != nullptr) {
        const char *other_path = cfg_get_value(&tree, other, "path");
        FUZZ_CHECK(other_path != nullptr && path == other_path);
        FUZZ_CHECK(!DeviceKindNeverConflicts(cfg_get_value(&tree, other, "type")));
    }
    cfg_destroy(&tree);
    return 0;
}
