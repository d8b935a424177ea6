// The radio network's device class of the desktop client over current-data records as the
// server sends them: the alarm table, the command enabling, the remarks and the routes.
//
// Input: one or more records of the ZT516 model (a 16-bit length, then the record's bytes at
// the model's format), each taken by the library device in turn. After each record: the alarm
// table ends, lists each logger's address and any remembered absent one, and does not grow by
// asking again for the same ids; every command answers its enabling; each logger's remarks
// count their lines and its route names at most 18 addresses.
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include <QString>
#include <QtEndian>

#include "client/device.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "fuzz.h"
#include "loggers/zt516_device.h"
#include "radio_network_record.h"
#include "records/radio_logger_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    vqxc::device library(nullptr, nullptr, nullptr, "x", 1, "Radio", "ZT516");
    CDeviceZT516 device(&library, nullptr);
    radio_network_records(data, size, library, VQXC_ZT516_RECORD_VERSION, [&](size_t at) {
        std::set<int> addresses;
        device.Lock();
        const vqxc_zt516_data_t *record = device.Record();
        FUZZ_CHECK(record != nullptr);
        const std::vector<const uint8_t *> loggers =
            radio_network_loggers<vqxc_zt516_logger_t>(&record->loggers);
        for (const uint8_t *l : loggers) {
            addresses.insert(Zt516U16(l, ZT516_L_ADDRESS));
            QString remarks;
            const int count = device.FormatLoggerRemarks(l, &remarks);
            FUZZ_CHECK(count >= 0 && count <= 19);
            FUZZ_CHECK((count == 0) == remarks.isEmpty());
            const QString route = device.FormatRoute(l);
            FUZZ_CHECK(route.count(QLatin1Char('<')) <= 17);
        }
        device.Unlock();

        const device_alarm_entry_t *table = device.GetAlarmTable();
        const size_t entries = radio_network_alarm_entries(table);
        FUZZ_CHECK(entries >= loggers.size());
        for (size_t i = 0; i < loggers.size(); ++i)
            FUZZ_CHECK(table[i].id == Zt516U16(loggers[i], ZT516_L_ADDRESS));
        // Ids asked for again and again are remembered once each.
        for (int repeat = 0; repeat < 3; ++repeat)
            for (size_t i = 0; i < 8 && at + 2 * i + 1 < size; ++i)
                (void)device.GetAlarmDescriptor(0, data[at + 2 * i] | data[at + 2 * i + 1] << 8,
                                                nullptr);
        for (int command = 3601; command <= 3619; ++command)
            (void)device.IsCommandEnabled(command, 0);
        (void)device.GetSelectedAddress();
        FUZZ_CHECK(radio_network_alarm_entries(device.GetAlarmTable()) <= loggers.size() + 8);
    });
    return 0;
}
