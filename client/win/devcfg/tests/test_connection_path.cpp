// Connection paths: every form read back and written again, the connection pages' rules, and
// the connection-point check over a server configuration.
#include <gtest/gtest.h>

#include <string>

#include "common/cfg.h"
#include "controls/controls_string_ids.h"
#include "devcfg/connection_path.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_kind.h"

TEST(ConnectionPath, EveryFormReadBackAndBuiltAgain)
{
    // The text before the first colon chooses the kind, except that "inet:udps/" is a kind of its
    // own with a port and no address. For serial and device paths a second colon starts the line
    // settings: "serial:/dev/ttyS1:9600/8/N/1/N" gives the address "/dev/ttyS1" and the settings
    // "9600/8/N/1/N".
    const struct {
        const char *path;
        unsigned kind;
        const char *address, *port, *password, *iface, *settings;
        // Building writes the separators even when the fields after them are empty, so
        // "device:Sam" comes back as "device:Sam/". A BACnet interface that could not be read is
        // left out. These paths therefore change on the first round trip.
        const char *built; // what the fields give back (null: the path itself)
    } cases[] = {
        {"serial:/dev/ttyUSB0", DEVICE_CONNECTION_SERIAL, "/dev/ttyUSB0", "", "", "", "", nullptr},
        {"serial:/dev/ttyS1:9600/8/N/1/N", DEVICE_CONNECTION_SERIAL, "/dev/ttyS1", "", "", "", "9600/8/N/1/N", nullptr},
        {"usb:A123", DEVICE_CONNECTION_USB, "A123", "", "", "", "", nullptr},
        {"usb:", DEVICE_CONNECTION_USB, "", "", "", "", "", nullptr},
        {"inet:10.0.0.5", DEVICE_CONNECTION_INET, "10.0.0.5", "", "", "", "", nullptr},
        {"inet:host.example/502", DEVICE_CONNECTION_INET, "host.example", "502", "", "", "", nullptr},
        // Everything after the first "/" is the port.
        {"inet:h/1/2", DEVICE_CONNECTION_INET, "h", "1/2", "", "", "", nullptr},
        {"inet:udps/4001", DEVICE_CONNECTION_INET_UDPS, "", "4001", "", "", "", nullptr},
        {"udps:5000", DEVICE_CONNECTION_UDPS, "", "5000", "", "", "", nullptr},
        {"incoming:7000", DEVICE_CONNECTION_INCOMING, "", "7000", "", "", "", nullptr},
        {"device:Konwerter/COM2", DEVICE_CONNECTION_DEVICE, "Konwerter", "COM2", "", "", "", nullptr},
        {"device:Brama/UART1:19200/8/N/1/N", DEVICE_CONNECTION_DEVICE, "Brama", "UART1", "", "", "19200/8/N/1/N", nullptr},
        {"device:Sam", DEVICE_CONNECTION_DEVICE, "Sam", "", "", "", "", "device:Sam/"},
        {"gprs_viv2udo:", DEVICE_CONNECTION_GPRS, "", "", "", "", "", nullptr},
        {"proxy:relay.example/19522/tajne", DEVICE_CONNECTION_PROXY, "relay.example", "19522", "tajne", "", "", nullptr},
        // A password may hold "/": only the first two split.
        {"proxy:r/1/a/b", DEVICE_CONNECTION_PROXY, "r", "1", "a/b", "", "", nullptr},
        // Fewer than two "/": the whole remainder is the address.
        {"proxy:relay/19522", DEVICE_CONNECTION_PROXY, "relay/19522", "", "", "", "", "proxy:relay/19522//"},
        {"proxy:relay", DEVICE_CONNECTION_PROXY, "relay", "", "", "", "", "proxy:relay//"},
        {"demo:", DEVICE_CONNECTION_DEMO, "", "", "", "", "", nullptr},
        {"ble:", DEVICE_CONNECTION_BLE, "", "", "", "", "", nullptr},
        {"bacnet:1234", DEVICE_CONNECTION_BACNET, "1234", "", "", "", "", nullptr},
        {"bacnet:1234/192.168.1.10", DEVICE_CONNECTION_BACNET, "1234", "", "", "192.168.1.10", "", nullptr},
        // A "/" in the first place does not split.
        {"bacnet:/192.168.1.10", DEVICE_CONNECTION_BACNET, "/192.168.1.10", "", "", "", "", nullptr},
        // An interface that is not four numbers 0-255 is not one.
        {"bacnet:77/10.0.0", DEVICE_CONNECTION_BACNET, "77", "", "", "", "", "bacnet:77"},
        {"bacnet:77/10.0.0.256", DEVICE_CONNECTION_BACNET, "77", "", "", "", "", "bacnet:77"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        connection_path_t p;
        ASSERT_TRUE(ParseConnectionPath(c.path, &p));
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.address, c.address);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.password, c.password);
        EXPECT_EQ(p.interface_address, c.iface);
        EXPECT_EQ(p.settings, c.settings);
        EXPECT_EQ(BuildConnectionPath(p), c.built != nullptr ? c.built : c.path);
    }
    // The prefix must match in case and include its colon, so "INET:h" and "usb" are refused,
    // though "usb:" alone is a valid path.
    for (const char *other : {"", "local:", "tcp:x", "INET:h", "usb", "serial"}) {
        connection_path_t p;
        // The old address shows that a failed parse also resets the output: kind 0 and empty
        // fields, from which an empty path is built. Callers cannot count on earlier values
        // surviving.
        p.address = "stale";
        EXPECT_FALSE(ParseConnectionPath(other, &p)) << other;
        EXPECT_EQ(p.kind, 0u);
        EXPECT_TRUE(p.address.empty());
        EXPECT_TRUE(BuildConnectionPath(p).empty());
    }
}

// The whole text must be four numbers from 0 to 255, with nothing before, between or after.
// Leading zeros do not mean octal, so "010" is 10. A number may have at most three digits, which
// refuses "0004" although its value would fit.
TEST(ConnectionPath, InterfaceAddressIsFourOctets)
{
    const struct {
        const char *text;
        bool ok;
        unsigned char octets[4];
    } cases[] = {
        {"0.0.0.0", true, {0, 0, 0, 0}},     {"255.255.255.255", true, {255, 255, 255, 255}},
        {"10.1.2.3", true, {10, 1, 2, 3}},   {"010.1.2.3", true, {10, 1, 2, 3}},
        {"1.2.3", false, {}},                {"1.2.3.4.5", false, {}},
        {"1.2.3.256", false, {}},            {"1.2.3.4x", false, {}},
        {"1..3.4", false, {}},               {"", false, {}},
        {" 1.2.3.4", false, {}},             {"1.2.3.0004", false, {}},
    };
    for (const auto &c : cases) {
        // The nines differ from every expected octet, so the case with four zeros really proves
        // that zeros were written.
        unsigned char octets[4] = {9, 9, 9, 9};
        EXPECT_EQ(ParseIpv4(c.text, octets), c.ok) << c.text;
        if (c.ok) {
            for (int i = 0; i < 4; i++)
                EXPECT_EQ(octets[i], c.octets[i]) << c.text;
        }
    }
}

// Each builder returns a refusal message, or 0 with the finished path and the kind of conflict
// check that path needs. Fields are trimmed before they are judged: " h " is accepted as "h",
// while a blank inside "host name" is refused.
TEST(ConnectionPath, PageRulesRefuseOrBuildWithTheirCheck)
{
    using check = path_check_t;
    // Four zero octets mean the default interface and give the same path as a null pointer: no
    // interface part at all.
    const unsigned char none[4] = {0, 0, 0, 0};
    const unsigned char lan[4] = {192, 168, 0, 7};
    const std::string long_address(520, 'a');
    // The builders run while this table is being filled, before the loop starts. Of the paths
    // here, only multiplexed UDP asks for a check with sharing. A refused path, a proxy path and a
    // USB path without a number ask for none. BACnet takes the first word of the entry, so "1234
    // Sterownik AHU" becomes "1234" and a description picked along with the address does no harm.
    const struct {
        const char *name;
        path_build_t built;
        unsigned refusal;
        // Null means that the path is not compared in the loop. This is used for the address that
        // is too long, whose path is looked at separately at the end.
        const char *path;
        check how;
    } cases[] = {
        {"usb without a number: no check", BuildUsbPath("  "), 0, "usb:", check::none},
        {"usb with a number", BuildUsbPath(" SN7 "), 0, "usb:SN7", check::without_sharing},
        {"inet without address", BuildInetPath(" ", "1"), vqxw::IDS_DEVICE_NO_ADDRESS, "", check::none},
        {"inet with a comma", BuildInetPath("10,0.0.1", ""), vqxw::IDS_DEVICE_ADDRESS_CHARACTERS, "", check::none},
        {"inet with a blank", BuildInetPath("host name", ""), vqxw::IDS_DEVICE_ADDRESS_CHARACTERS, "", check::none},
        // A '/' would end the address inside the path: "inet:udps/5" is another kind.
        {"inet with a slash", BuildInetPath("udps/5", ""), vqxw::IDS_DEVICE_ADDRESS_CHARACTERS, "", check::none},
        {"inet without port: no slash", BuildInetPath(" h ", "  "), 0, "inet:h", check::without_sharing},
        {"inet with port", BuildInetPath("h", " 502 "), 0, "inet:h/502", check::without_sharing},
        {"inet too long", BuildInetPath(long_address, ""), vqxw::IDS_CONFIG_VALUE_TOO_LONG, nullptr, check::none},
        {"udp without port", BuildUdpsPath(""), vqxw::IDS_DEVICE_NO_UDP_PORT, "", check::none},
        {"udp", BuildUdpsPath("4001"), 0, "inet:udps/4001", check::without_sharing},
        {"multiplexed udp without port", BuildUdpsMultiplexedPath(" "), vqxw::IDS_DEVICE_NO_UDP_PORT, "", check::none},
        {"multiplexed udp", BuildUdpsMultiplexedPath("5000"), 0, "udps:5000", check::with_sharing},
        {"incoming without port", BuildIncomingPath(""), vqxw::IDS_DEVICE_NO_PORT, "", check::none},
        {"incoming", BuildIncomingPath("7000"), 0, "incoming:7000", check::without_sharing},
        {"proxy without address", BuildProxyPath("", "1", "p"), vqxw::IDS_DEVICE_NO_PROXY_ADDRESS, "", check::none},
        {"proxy without password", BuildProxyPath("r", "1", " "), vqxw::IDS_DEVICE_NO_PROXY_PASSWORD, "", check::none},
        // The password is asked before the address's characters.
        {"proxy, blank and no password", BuildProxyPath("r x", "", ""), vqxw::IDS_DEVICE_NO_PROXY_PASSWORD, "", check::none},
        {"proxy with a blank", BuildProxyPath("r x", "", "p"), vqxw::IDS_DEVICE_ADDRESS_CHARACTERS, "", check::none},
        {"proxy with a slash", BuildProxyPath("r/1", "", "p"), vqxw::IDS_DEVICE_ADDRESS_CHARACTERS, "", check::none},
        {"proxy default port, no check", BuildProxyPath("r", "", "p"), 0, "proxy:r/19522/p", check::none},
        {"proxy", BuildProxyPath("r", "2000", "p"), 0, "proxy:r/2000/p", check::none},
        {"bacnet without address", BuildBacnetPath(" ", lan), vqxw::IDS_DEVICE_NO_BACNET_ADDRESS, "", check::none},
        {"bacnet default interface", BuildBacnetPath("1234", none), 0, "bacnet:1234", check::without_sharing},
        {"bacnet without interface", BuildBacnetPath("1234", nullptr), 0, "bacnet:1234", check::without_sharing},
        {"bacnet interface", BuildBacnetPath("1234", lan), 0, "bacnet:1234/192.168.0.7", check::without_sharing},
        {"bacnet entry with description", BuildBacnetPath("1234 Sterownik AHU", none), 0, "bacnet:1234", check::without_sharing},
        {"bacnet blank first kept", BuildBacnetPath(" 55\t(opis)", none), 0, "bacnet:55", check::without_sharing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built.refusal, c.refusal);
        if (c.path != nullptr) {
            EXPECT_EQ(c.built.path, c.path);
        }
        EXPECT_EQ(c.built.check, c.how);
    }
    // The default port is also returned on its own and not just inside the path, so a caller can
    // show the number that was filled in.
    EXPECT_EQ(BuildProxyPath("r", "", "p").port, "19522");
    // Unlike the other refusals, which return an empty path, this one keeps the text that was too
    // long.
    EXPECT_EQ(BuildInetPath(long_address, "").path, "inet:" + long_address); // shown in its box
}

// Two devices may use one path only if both kinds can share and the caller allows sharing. A
// device of the never-conflicting kind blocks nobody. A device without a type, or a new one of an
// unknown kind, is treated as plain and does not share.
TEST(ConnectionPath, ConnectionPointConflictWithAndWithoutKindSharing)
{
    // Two sharing kinds (ZT512, ZT527) on one udps path, a never-conflicting kind (ZT424), a
    // plain kind (K480) and a device without a type on a serial port.
    const char *text = "/device/1\nname Pierwszy\ntype ZT512\npath udps:5000\n"
                       "/device/2\nname Sterownik\ntype ZT424\npath inet:udps/4001\n"
                       "/device/3\nname Rejestrator\ntype K480\npath serial:/dev/ttyUSB0\n"
                       "/device/4\nname Bez\npath serial:/dev/ttyUSB1\n"
                       "/device/5\nname Sam\ntype K480\n";
    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_EQ(cfg_parse_text(&tree, text), 0);
    const struct {
        const char *name;
        // The section of the device being edited is left out of the search, with or without a
        // leading slash; otherwise saving a device with its path unchanged would conflict with
        // itself. "device/9" is not in the tree and stands for a new device.
        const char *own;
        const char *kind;
        const char *path;
        bool sharing;
        const char *conflict; // the other device's name, null for none
    } cases[] = {
        {"sharing kinds share with kind sharing", "device/9", "ZT527", "udps:5000", true, nullptr},
        {"not without it", "device/9", "ZT527", "udps:5000", false, "Pierwszy"},
        {"a plain kind never shares", "device/9", "K480", "udps:5000", true, "Pierwszy"},
        {"the device itself is no conflict", "device/1", "ZT512", "udps:5000", false, nullptr},
        {"own section with a leading slash", "/device/1", "ZT512", "udps:5000", false, nullptr},
        {"a never-conflicting device blocks nothing", "device/9", "K480", "inet:udps/4001", false, nullptr},
        {"a plain device blocks its port", "device/9", "ZT512", "serial:/dev/ttyUSB0", true, "Rejestrator"},
        {"a device without a type blocks", "device/9", "ZT512", "serial:/dev/ttyUSB1", true, "Bez"},
        {"paths compare case by case", "device/9", "K480", "serial:/dev/ttyusb0", false, nullptr},
        {"a free path", "device/9", "K480", "serial:/dev/ttyS0", false, nullptr},
        {"an unknown kind of its own shares nothing", "device/9", "NOWY", "udps:5000", true, "Pierwszy"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const cfg_node_t *other = FindPathConflict(&tree, c.own, c.kind, c.path, c.sharing);
        if (c.conflict == nullptr) {
            EXPECT_EQ(other, nullptr);
        } else {
            // ASSERT and not EXPECT, because the next line reads the name through this node. The
            // node belongs to the tree, so it must be used before cfg_destroy.
            ASSERT_NE(other, nullptr);
            EXPECT_STREQ(cfg_get_value(&tree, other, "name"), c.conflict);
        }
    }
    // A tree without devices, searched with an empty own section, gives no conflict and no
    // failure.
    cfg_node_t empty;
    cfg_init(&empty);
    EXPECT_EQ(FindPathConflict(&empty, "", "K480", "demo:", false), nullptr);
    cfg_destroy(&empty);
    cfg_destroy(&tree);
}
