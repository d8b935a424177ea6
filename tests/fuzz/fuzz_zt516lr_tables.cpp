// The long-range radio network's device class of the desktop client over current-data records
// as the server sends them: the alarm table, the command enabling, the names, remarks, routes
// and row images.
//
// Input: one or more records of the ZT529 model (a 16-bit length, then the record's bytes at
// the model's format), each taken by the library device in turn. After each record: the alarm
// table ends, lists each logger first (id 1, its address as parameter, a text ended inside its
// field), and does not grow by asking again for the same pairs; every command answers its
// enabling; each logger's remarks count their lines, its route names at most 18 addresses, its
// name is never empty and its image is one of the six.
#include <cstdint>
#include <cstring>
#include <vector>

#include <QString>

#include "client/device.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "fuzz.h"
#include "loggers/zt516lr_device.h"
#include "radio_network_record.h"
#include "records/radio_logger_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    vqxc::device library(nullptr, nullptr, nullptr, "x", 1, "Daleki", "ZT529");
    CDeviceZT516LR device(&library, nullptr);
    radio_network_records(data, size, library, VQXC_ZT529_RECORD_VERSION, [&](size_t at) {
        device.Lock();
        const vqxc_zt529_data_t *record = device.Record();
        FUZZ_CHECK(record != nullptr);
        const std::vector<const uint8_t *> loggers =
            radio_network_loggers<vqxc_zt529_logger_t>(&record->loggers);
        for (const uint8_t *l : loggers) {
            QString remarks;
            const int count = device.FormatLoggerRemarks(l, &remarks);
            FUZZ_CHECK(count >= 0 && count <= 13);
            FUZZ_CHECK((count == 0) == remarks.isEmpty());
            FUZZ_CHECK(device.FormatRoute(l).count(QLatin1Char('<')) <= 17);
            (void)device.IsRouteBroken(l);
            FUZZ_CHECK(!device.GetLoggerName(l).isEmpty());
            const int image = device.GetLoggerImage(l);
            FUZZ_CHECK(image >= 0 && image <= 5);
        }
        device.Unlock();

        const device_alarm_entry_t *table = device.GetAlarmTable();
        const size_t entries = radio_network_alarm_entries(table);
        FUZZ_CHECK(entries >= loggers.size());
        for (size_t i = 0; i < entries; ++i)
            FUZZ_CHECK(std::memchr(table[i].text, 0, sizeof table[i].text) != nullptr);
        for (size_t i = 0; i < loggers.size(); ++i)
            FUZZ_CHECK(table[i].id == 1 && table[i].param == Zt516LRU16(loggers[i], ZT529_L_ADDRESS));
        // Pairs asked for again and again are remembered once each.
        for (int repeat = 0; repeat < 3; ++repeat)
            for (size_t i = 0; i < 8 && at + 2 * i + 1 < size; ++i) {
                int param = data[at + 2 * i + 1];
                (void)device.GetAlarmDescriptor(0, data[at + 2 * i] % 4, &param);
            }
        for (int command = 7300; command <= 7319; ++command)
            (void)device.IsCommandEnabled(command, 0);
        (void)device.GetSelectedAddress();
        (void)device.SelectLogger(uint16_t(at));
        FUZZ_CHECK(radio_network_alarm_entries(device.GetAlarmTable()) <= loggers.size() + 8);
    });
    return 0;
}
