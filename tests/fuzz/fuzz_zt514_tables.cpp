// The desktop client's ZT514 class over a current-data record as a server sends it: the
// record taken by a client device, then the class's alarm table (with absent loggers asked
// about), its command table and enabling, and every logger's texts, icon and values.
//
// Input: byte 0 the device state (0 working, else not), byte 1 and 2 an alarm id and a logger
// number to ask about, the rest the record at the model's version. The alarm table ends, holds
// at most 18 entries per logger plus the absent ones, names only listed or asked-about loggers;
// the icon is 0..16; the command table is one of the two; the illuminance of every value
// encodes back to a code of the same value.
#include <QString>

#include <cstdint>
#include <cstring>
#include <set>

#include "client/device.h"
#include "common/pbuf.h"
#include "fuzz.h"
#include "loggers/zt514_device.h"
#include "records/zt514_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3 || size > 65536) return 0;
    const int32_t state = data[0] == 0 ? 0 : 3;
    const int asked_id = data[1] % 20;
    const int asked_logger = data[2];
    vqxc::device library(nullptr, nullptr, nullptr, "x", 5, "Stacje", "ZT514");
    pbuf_t pb;
    pbuf_init(&pb);
    FUZZ_CHECK(pbuf_put_u32(&pb, uint32_t(size - 3 + 4)) == 0);
    FUZZ_CHECK(pbuf_put_bytes(&pb, data + 3, uint32_t(size - 3)) == 0);
    pbuf_rewind(&pb);
    const int rc = library.update(VQXC_ZT514_RECORD_VERSION, state, 0, &pb);
    pbuf_free(&pb);
    if (rc != 0) return 0;

    CDeviceZT514 device(&library, nullptr);
    CDeviceZT514::snapshot_t snap;
    if (!device.Snapshot(&snap)) return 0;
    std::set<int> numbers;
    for (const vqxc_zt514_logger_t &r : snap.loggers) numbers.insert(r.serial);

    device.FindAlarm(0, asked_id, asked_logger);
    const device_alarm_entry_t *table = device.GetAlarmTable();
    FUZZ_CHECK(table != nullptr);
    size_t n = 0;
    for (; table[n].id != DEVICE_ALARM_END; ++n) {
        FUZZ_CHECK(n <= snap.loggers.size() * 18 + 1);
        FUZZ_CHECK(table[n].text[sizeof table[n].text - 1] == '\0');
        FUZZ_CHECK(numbers.count(table[n].param) != 0 || table[n].param == asked_logger);
    }
    FUZZ_CHECK(table[n].argument == -1);

    const site_command_row_t *rows = device.GetCommandTable();
    FUZZ_CHECK(rows != nullptr);
    for (const site_command_row_t *r = rows; r->command != SITE_COMMAND_TABLE_END; ++r)
        device.IsCommandEnabled(r->command, 0);

    for (const vqxc_zt514_logger_t &r : snap.loggers) {
        device.SetSelectedLogger(r.serial);
        const int icon = device.GetLoggerIconIndex(&r);
        FUZZ_CHECK(icon >= 0 && icon < ZT514_ICON_COUNT);
        QString problems, notes;
        const int p = device.GetLoggerProblems(&r, &problems);
        FUZZ_CHECK((p == 0) == problems.isEmpty());
        const int q = device.GetLoggerNotes(&r, &notes);
        FUZZ_CHECK((q == 0) == notes.isEmpty());
        FUZZ_CHECK(!Zt514LoggerName(r).isEmpty());
        (void)Zt514ContactText(snap.now, r);
        (void)Zt514InputValues(r);
        for (int i = 0; i < 8; ++i) {
            FUZZ_CHECK(!Zt514InputName(r, i, false, true).isEmpty());
            const uint32_t lux = Zt514DecodeIlluminance(uint16_t(r.values[i]));
            FUZZ_CHECK(Zt514DecodeIlluminance(Zt514EncodeIlluminance(lux)) == lux ||
                       (r.values[i] & 0xF000) == 0xF000);
        }
        for (const std::string &s : device.LoggerSeries(r.serial)) {
            // Four levels: the site, the device, the logger and the input; the logger's
            // name never adds one.
            size_t slashes = 0;
            for (char c : s) slashes += c == '/';
            FUZZ_CHECK(slashes == 3);
        }
    }
    return 0;
}
