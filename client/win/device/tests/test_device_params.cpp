// The alarm parameters of the Wi-Fi logger systems: the logger's path of a parameter name, and
// its number in the serial-number list and in the logger's serial-number records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/device_generic.h"

namespace {

// Lays out one 72-byte record by offset: from at 0, an end value at 4, a name at 8 and the serial
// text at 40. The integers are copied in the host's byte order. The serial has 32 bytes up to the
// record's end and its length is not checked, so callers must keep it shorter.
std::vector<uint8_t> serial_record(uint32_t from, const char *serial)
{
    // The zero fill also ends both texts, since the copies below leave out their terminators.
    std::vector<uint8_t> r(72, 0);
    std::memcpy(r.data(), &from, 4);
    const uint32_t open = 0x7FFFFFFF;
    std::memcpy(r.data() + 4, &open, 4);
    std::memcpy(r.data() + 8, "ZT-512", 6);
    std::memcpy(r.data() + 40, serial, std::strlen(serial));
    return r;
}

// Each entry is an 80-byte name field followed by a 72-byte serial_record, which gives the record
// size of 152. A name longer than 80 bytes is cut.
vqxc_cache_result_t serial_list(const std::vector<std::pair<std::string, std::string>> &entries)
{
    vqxc_cache_result_t list;
    list.record_size = 152;
    for (const auto &[name, serial] : entries) {
        std::vector<uint8_t> entry(80, 0);
        std::memcpy(entry.data(), name.data(), std::min<size_t>(name.size(), 80));
        const std::vector<uint8_t> lock = serial_record(100, serial.c_str());
        entry.insert(entry.end(), lock.begin(), lock.end());
        list.records.insert(list.records.end(), entry.begin(), entry.end());
        ++list.count;
    }
    return list;
}

} // namespace

// The slashes are counted in the joined path: "Zaklad/Stacja/L7/T" loses "/T". With fewer than
// three nothing is cut, so an empty name keeps the slash after "Zaklad".
TEST(DeviceLoggerParams, PathIsCutBeforeTheThirdSlash)
{
    const struct {
        const char *name, *path;
    } cases[] = {
        {"Stacja/L7/T", "Zaklad/Stacja/L7"},
        {"Stacja/L7/T/min", "Zaklad/Stacja/L7"},
        {"Stacja/L7", "Zaklad/Stacja/L7"},
        {"Stacja", "Zaklad/Stacja"},
        {"", "Zaklad/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeviceLoggerPath("Zaklad", c.name), c.path) << c.name;
    EXPECT_TRUE(DeviceIsWifiLoggerSystem(90));
    EXPECT_TRUE(DeviceIsWifiLoggerSystem(97));
    EXPECT_FALSE(DeviceIsWifiLoggerSystem(14));
}

// The list entry of exactly that table gives the number; other tables, a serial number that is
// not a decimal number and a list of another record size give none.
TEST(DeviceLoggerParams, NumberOfTheListEntry)
{
    // L1 and L10 share a prefix, so a match by prefix alone could return the wrong number.
    const vqxc_cache_result_t list = serial_list({{"Zaklad/Stacja/L1", "417"},
                                                  {"Zaklad/Stacja/L10", "9"},
                                                  {"Zaklad/Stacja/L2", "A17"},
                                                  {"Zaklad/Stacja/L3", ""}});
    const struct {
        const char *path;
        bool found;
        int number;
    } cases[] = {
        {"Zaklad/Stacja/L1", true, 417}, {"Zaklad/Stacja/L10", true, 9},
        {"Zaklad/Stacja/L2", false, 0},  {"Zaklad/Stacja/L3", false, 0},
        {"Zaklad/Stacja/L", false, 0},   {"Zaklad/Stacja", false, 0},
    };
    for (const auto &c : cases) {
        int number = -1;
        EXPECT_EQ(DeviceSerialListNumber(list, c.path, &number), c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(number, c.number) << c.path;
        }
    }
    // The copy still holds the L1 entry that gave 417; only the declared size differs.
    vqxc_cache_result_t wrong = list;
    wrong.record_size = 72;
    int number = 0;
    EXPECT_FALSE(DeviceSerialListNumber(wrong, "Zaklad/Stacja/L1", &number));
}

TEST(DeviceLoggerParams, NumberOfTheNewestRecord)
{
    vqxc_cache_result_t locks;
    locks.record_size = 72;
    int number = 0;
    EXPECT_FALSE(DeviceNewestSerialNumber(locks, &number));
    // Two records start at 900, and the later one in the list wins, giving 33 and not 31.
    for (const auto &[from, serial] : std::vector<std::pair<uint32_t, const char *>>{
             {300, "12"}, {900, "31"}, {500, "20"}, {900, "33"}}) {
        const std::vector<uint8_t> r = serial_record(from, serial);
        locks.records.insert(locks.records.end(), r.begin(), r.end());
    }
    ASSERT_TRUE(DeviceNewestSerialNumber(locks, &number));
    EXPECT_EQ(number, 33);
    // This record is now the newest, at 1000. Its serial is not a number, so the call fails and
    // does not fall back to 33.
    const std::vector<uint8_t> bad = serial_record(1000, "x");
    locks.records.insert(locks.records.end(), bad.begin(), bad.end());
    EXPECT_FALSE(DeviceNewestSerialNumber(locks, &number));
}
