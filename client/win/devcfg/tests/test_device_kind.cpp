// The device-kind table, its connection kinds and its model pages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "devcfg/device_kind.h"

namespace {

// The table as the configuration documents it, one row a line: key|display name|flags|mask
// (P parent capable, S service variant, C calibration offered, B shared point, "-" none).
const char kKindTable[] = R"(ZT140|TOVRAN ZT-140|-|67
ZT145|TOVRAN ZT-145|-|4
ZT230|TOVRAN ZT-230|-|4
ZT236|TOVRAN ZT-236|-|65
ZT310|TOVRAN ZT-310|P|2
ZT318|TOVRAN ZT-318|C|67
VIV2UDO|TOVRAN ZT-405|P|199
ZT412D|TOVRAN ZT-412D|C|579
ZT414_K480|TOVRAN ZT-414 (K480)|C|579
ZT416|TOVRAN ZT-416|P|65
ZT418|TOVRAN ZT-418|-|67
ZT418_K480|TOVRAN ZT-418 (K480)|-|579
ZT420|TOVRAN ZT-420|P|69
ZT424|TOVRAN ZT-424|P C B|335
ZT426|TOVRAN ZT-426|P|65
ZT428|TOVRAN ZT-428|P B|65
ZT432|TOVRAN ZT-432|P B|327
ZT434|TOVRAN ZT-434|P|69
ZT436|TOVRAN ZT-436|P C|327
ZT438|TOVRAN ZT-438|P C B|335
ZT505|TOVRAN VA-505|-|1024
ZT512|TOVRAN ZT-512|C B|275
ZT514|TOVRAN ZT-514|C B|275
ZT516|TOVRAN VA-516 (DO-519)|C|67
ZT522|TOVRAN ZT-522|C|65
ZT527|TOVRAN ZT-527|C B|275
ZT529|TOVRAN VU-529 (ZT-531)|C|67
ZT548SER|TOVRAN ZT-548 Serwis|S|67
ZT633|TOVRAN ZT-633|C|579
ZT643|TOVRAN ZT-643|-|65
ZT643_K480|TOVRAN ZT-643 (K480)|-|579
ZT643v3|TOVRAN ZT-643A3|-|71
ZT645|TOVRAN ZT-645|C|67
ZT647|TOVRAN ZT-647|C|65
ZT647GPRS|TOVRAN ZT-647 GPRS|-|199
ZT652|TOVRAN ZT-652|C|579
ZT652A|TOVRAN ZT-652A|C|579
ZT652AT|TOVRAN ZT-652AT|C|579
ZT652T|TOVRAN ZT-652T|C|579
ZT652E|TOVRAN ZT-652E|C|579
ZT654|TOVRAN ZT-654|C|579
ZT656|TOVRAN ZT-656|C|579
ZT658|TOVRAN ZT-658|C|579
ZT658T|TOVRAN ZT-658T|C|579
ZT661|TOVRAN ZT-661|C|579
ZT663|TOVRAN ZT-663|C|579
ZT665|TOVRAN ZT-665|C|579
ZT667|TOVRAN ZT-667|C|65
ZT672|TOVRAN ZT-672A|-|68
ZT674|TOVRAN ZT-674|-|65
ZT681|TOVRAN ZT-681|P|325
ZT684|TOVRAN ZT-684|P B|65
ZT686|TOVRAN ZT-686/ZT-688|-|579
ZT691|TOVRAN ZT-691 (MODBUS)|C B|65
ZT691-K480|TOVRAN ZT-691 (K480)|C|67
ZT620A|TOVRAN ZT-620A|B|65
ZT620C|TOVRAN ZT-620C|P B|65
ZT620D|TOVRAN ZT-620D|B|65
ZT620E|TOVRAN ZT-620E|P B|65
ZT622|TOVRAN ZT-622|P B|327
ZT622S|TOVRAN ZT-622S|P B|327
ZT624|TOVRAN ZT-624|P B|327
ZT626|TOVRAN ZT-626|P B|327
ZT695|TOVRAN ZT-695|-|579
ZT698|TOVRAN ZT-698|C|579
ZT702|TOVRAN ZT-702|C|579
ZT702SER|TOVRAN ZT-702 Serwis|S|65
ZT704|TOVRAN ZT-704|C|579
ZT704SER|TOVRAN ZT-704 Serwis|S|65
ZT820|TOVRAN ZT-820 (MODBUS)|C B|65
ZT820-K480|TOVRAN ZT-820 (K480)|C|579
ZT821|TOVRAN ZT-821|-|65
ZT824|TOVRAN ZT-824 (MODBUS)|C B|65
ZT824-K480|TOVRAN ZT-824 (K480)|-|579
ZT826|TOVRAN ZT-826|P|327
ZT827|TOVRAN ZT-827|B|67
ZT940|TOVRAN ZT-940|C|579
ZT941|TOVRAN ZT-941|C|579
ZT944|TOVRAN ZT-944|C|579
ZT946|TOVRAN ZT-946|-|579
ZT948|TOVRAN ZT-948|C|579
ZT949|TOVRAN ZT-949|-|579
ZT952|TOVRAN ZT-952 (USB)|C|2
ZT952-K480|TOVRAN ZT-952 (K480)|C|579
K480|TOVRAN K480|-|67
CARGO-LOGGER|TOVRAN CARGO-LOGGER|B|272
VQA|TOVRAN VOYAGE-LOGGER|B|272
VOYAGE-LOGGER-B|TOVRAN VOYAGE-LOGGER-B|B|272
DEPOT-LOGGER|TOVRAN DEPOT-LOGGER|B|272
PCC50|Aplisens PCC-50|-|65
BACNET|BACnet|B|2048
CS450|Campbell Scientific CS450|C|65
SR50A|Campbell Scientific SR50A|B|65
GPS|GPS NMEA|-|65
I7188E|ICPCON I7188E|P|71
ODE2|Falownik OPTIDRIVE ODE2|-|65
HERACELL240|HERAcell 240i|C|65
PLANET_ICA102|Kamera Planet ICA102|-|71
DOV2IDI|Konwerter Ethernet/serial|P|36
MA500|ManoAir500|-|65
MEMMERT|Memmert|-|4
MODBUS_UNIVERSAL|MODBUS|B|71
GSM|Modem GSM|-|65
WXT520|Vaisala WXT520|B|65
WSH|Wind/Solar Hybrid WSH|-|65
ASC105|Wyświetlacz znakowy ASC 105|-|65
CPOWER50|Wyświetlacz C-Power50|-|4
DWK|Wyświetlacz znakowy DWK|-|65
MML16R|Wyświetlacz znakowy VELLEMAN MML16R|-|65
CAMERA|Kamera sieciowa|-|4
FLOW|Przepływomierz|-|64)";

// The model pages: kind key, page class, form id.
const char kModelPages[] = R"(GSM CDialogConfigDeviceModemGSM 359
ZT416 CDialogConfigDeviceZT416 300
ZT420 CDialogConfigDeviceZT420 536
ZT424 CDialogConfigDeviceZT424 782
ZT438 CDialogConfigDeviceZT424 782
ZT428 CDialogConfigDeviceZT428 287
ZT432 CDialogConfigDeviceZT432 550
ZT434 CDialogConfigDeviceZT434 549
ZT512 CDialogConfigDeviceZT512 3179
ZT516 CDialogConfigDeviceZT516 606
ZT529 CDialogConfigDeviceZT516LR 931
ZT643v3 CDialogConfigDeviceZT643v3 3155
ZT645 CDialogConfigDeviceZT645 561
ZT647 CDialogConfigDeviceZT647 562
ZT647GPRS CDialogConfigDeviceZT647GPRS 643
ZT654 CDialogConfigDeviceZT654 551
ZT667 CDialogConfigDeviceZT667 731
ZT672 CDialogConfigDeviceZT672 5452
ZT681 CDialogConfigDeviceZT681 280
ZT684 CDialogConfigDeviceZT684 357
ZT691 CDialogConfigDeviceZT691 534
ZT620A CDialogConfigDeviceZT620 278
ZT620B CDialogConfigDeviceZT620 278
ZT620C CDialogConfigDeviceZT620 278
ZT620D CDialogConfigDeviceZT620 278
ZT620E CDialogConfigDeviceZT620 278
ZT622 CDialogConfigDeviceZT620 278
ZT622S CDialogConfigDeviceZT620 278
ZT624 CDialogConfigDeviceZT620 278
ZT626 CDialogConfigDeviceZT620 278
ZT702 CDialogConfigDeviceZT702 899
ZT704 CDialogConfigDeviceZT704 949
ZT820 CDialogConfigDeviceZT820 564
ZT821 CDialogConfigDeviceZT821 596
ZT824 CDialogConfigDeviceZT824 718
ZT827 CDialogConfigDeviceZT827 796
MEMMERT CDialogConfigDeviceMemmert 3152
MODBUS_UNIVERSAL CDialogConfigDeviceModbus 358
BACNET CDialogConfigDeviceBacnet 4620
DOV2IDI CDialogConfigDeviceDov2idi 418
VIV2UDO CDialogConfigDeviceVIV2UDO 679
SR50A CDialogConfigDeviceSR50A 717
CS450 CDialogConfigDeviceCS450 738
WXT520 CDialogConfigDeviceWXT520 766
CO2A CDialogConfigDeviceCO2A 802
ODE2 CDialogConfigDeviceODE2 840
CAMERA CDialogConfigDeviceCamera 3200
WSH CDialogConfigDeviceWSH 4599
ZT505 CDialogConfigDeviceZT505 4608
DWK CDialogConfigDeviceDWK 4629)";

std::vector<std::string> kind_split(const std::string &line, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

} // namespace

TEST(DeviceKind, EveryRowInOrderWithItsFlagsAndMask)
{
    std::istringstream in(kKindTable);
    std::string line;
    const device_kind_t *row = DeviceKinds();
    std::set<std::string> keys;
    int count = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = kind_split(line, '|');
        ASSERT_EQ(f.size(), 4u) << line;
        SCOPED_TRACE(f[0]);
        ASSERT_NE(row->model_key, nullptr) << "the table ends early";
        EXPECT_STREQ(row->model_key, f[0].c_str());
        EXPECT_STREQ(row->display_name, f[1].c_str());
        EXPECT_EQ(row->parent_capable, f[2].find('P') != std::string::npos ? 1 : 0);
        EXPECT_EQ(row->service_variant, f[2].find('S') != std::string::npos ? 1 : 0);
        EXPECT_EQ(row->calibration_offered, f[2].find('C') != std::string::npos ? 1 : 0);
        EXPECT_EQ(row->shared_point, f[2].find('B') != std::string::npos ? 1 : 0);
        EXPECT_EQ(row->connection_mask, static_cast<unsigned>(std::stoul(f[3])));
        EXPECT_EQ(row->connection_mask & ~4095u, 0u);
        EXPECT_TRUE(keys.insert(row->model_key).second) << "a model key twice";
        // The look-up finds each row by its key.
        EXPECT_EQ(FindDeviceKind(f[0].c_str()), row);
        ++row;
        ++count;
    }
    EXPECT_EQ(count, 111);
    EXPECT_EQ(row->model_key, nullptr) << "rows beyond the documented ones";
}

TEST(DeviceKind, RowsNamedByTheDeviceClassesFoundByTheirExactKey)
{
    const struct {
        const char *model;
        const char *display; // null: no row
    } cases[] = {
        {"WXT520", "Vaisala WXT520"},
        {"SR50A", "Campbell Scientific SR50A"},
        {"MEMMERT", "Memmert"},
        {"ODE2", "Falownik OPTIDRIVE ODE2"},
        {"MML16R", "Wyświetlacz znakowy VELLEMAN MML16R"},
        {"PCC50", "Aplisens PCC-50"},
        {"MA500", "ManoAir500"},
        {"WSH", "Wind/Solar Hybrid WSH"},
        {"PLANET_ICA102", "Kamera Planet ICA102"},
        {"MODBUS_UNIVERSAL", "MODBUS"},
        {"wxt520", nullptr},
        {"ZT424 ", nullptr},
        {"MPP04", nullptr},
        {"CO2A", nullptr}, // a model page without a row
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const device_kind_t *row = FindDeviceKind(c.model);
        if (c.display == nullptr) {
            EXPECT_EQ(row, nullptr) << (c.model ? c.model : "(null)");
        } else {
            ASSERT_NE(row, nullptr) << c.model;
            EXPECT_STREQ(row->display_name, c.display);
        }
    }
}

TEST(DeviceKind, ConnectionKindsWithTheirPrefixTextAndPage)
{
    const struct {
        unsigned bit;
        const char *prefix;
        unsigned text;
        unsigned page;
    } cases[] = {
        {1, "serial:", 4076, 360},     {2, "usb:", 4077, 3186},      {4, "inet:", 4081, 3191},
        {8, "inet:udps/", 4078, 3188}, {16, "udps:", 4079, 3189},    {32, "incoming:", 4080, 3190},
        {64, "device:", 4083, 3187},   {128, "gprs_viv2udo:", 4084, 701}, {256, "proxy:", 4082, 3192},
        {512, "demo:", 4085, 0},       {1024, "ble:", 4712, 0},      {2048, "bacnet:", 4827, 4623},
    };
    const device_connection_kind_t *kind = DeviceConnectionKinds();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefix);
        ASSERT_EQ(kind->bit, c.bit) << "in bit order";
        EXPECT_STREQ(kind->prefix, c.prefix);
        EXPECT_EQ(kind->text_id, c.text);
        EXPECT_EQ(kind->page_id, c.page);
        EXPECT_EQ(FindDeviceConnectionKind(c.bit), kind);
        ++kind;
    }
    EXPECT_EQ(kind->bit, 0u);
    for (unsigned other : {0u, 3u, 4096u, 0xFFFFFFFFu})
        EXPECT_EQ(FindDeviceConnectionKind(other), nullptr) << other;
}

TEST(DeviceKind, ModelPageOfEachKindKey)
{
    std::istringstream in(kModelPages);
    std::string line;
    const device_model_page_t *page = DeviceModelPages();
    while (std::getline(in, line)) {
        const std::vector<std::string> f = kind_split(line, ' ');
        ASSERT_EQ(f.size(), 3u) << line;
        SCOPED_TRACE(f[0]);
        ASSERT_NE(page->kind_key, nullptr);
        EXPECT_STREQ(page->kind_key, f[0].c_str());
        EXPECT_STREQ(page->page_class, f[1].c_str());
        EXPECT_EQ(page->page_id, static_cast<unsigned>(std::stoul(f[2])));
        EXPECT_EQ(FindDeviceModelPage(f[0].c_str()), page);
        ++page;
    }
    EXPECT_EQ(page->kind_key, nullptr);
    // Every other key has none.
    for (const char *key : {"K480", "ZT140", "GPS", "FLOW", "zt416", "", static_cast<const char *>(nullptr)})
        EXPECT_EQ(FindDeviceModelPage(key), nullptr) << (key ? key : "(null)");
}

TEST(DeviceKind, KindsThatNeverConflictOnAConnectionPoint)
{
    const std::set<std::string> never = {"CUMULATIVE", "CAL_AERO", "ZT416",  "ZT420",  "ZT424",  "ZT428",
                                         "ZT432",      "ZT434",    "ZT436",  "ZT516",  "ZT529",  "ZT667",
                                         "ZT672",      "ZT691",    "ZT820",  "ZT821",  "ZT824",  "ZT826",
                                         "ZT827",      "ADAM4017", "MODBUS_UNIVERSAL", "MPP04", "SR50A", "WXT520"};
    for (const std::string &key : never)
        EXPECT_TRUE(DeviceKindNeverConflicts(key.c_str())) << key;
    for (const device_kind_t *row = DeviceKinds(); row->model_key != nullptr; ++row)
        EXPECT_EQ(DeviceKindNeverConflicts(row->model_key), never.count(row->model_key) == 1) << row->model_key;
    EXPECT_FALSE(DeviceKindNeverConflicts(nullptr));
    EXPECT_FALSE(DeviceKindNeverConflicts("zt416"));
}
