// The desktop client's DEPOT-LOGGER and CARGO-LOGGER classes over a current-data record as a
// server sends it: the record taken by a client device, then the class's tables and texts.
//
// Input: byte 0 the class (even DEPOT-LOGGER, odd CARGO-LOGGER), byte 1 the device state (0
// working, else not), bytes 2-3 an alarm id to ask about with byte 4 as its key's low byte,
// the rest the record at the model's version. DEPOT: the alarm table ends, holds two entries
// per enabled input plus the pairs asked about, each listed once; every input has a name; the
// state image is 0..2; the data tables are "<site>/<device>/<name>/" with no more parts. CARGO:
// the command table ends and its groups hold at most ten shipments; every terminal has a name
// and an image of 0 or 1, and its remark count matches its text.
#include <QString>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "client/device.h"
#include "common/pbuf.h"
#include "fuzz.h"
#include "loggers/cargo_logger_device.h"
#include "loggers/depot_logger_device.h"
#include "records/depot_logger_record.h"
#include "records/receiver_record.h"

namespace {

bool fuzz_take(vqxc::device &library, int32_t version, int32_t state, const uint8_t *data,
               size_t size) {
    pbuf_t pb;
    pbuf_init(&pb);
    FUZZ_CHECK(pbuf_put_u32(&pb, uint32_t(size + 4)) == 0);
    if (size > 0) FUZZ_CHECK(pbuf_put_bytes(&pb, data, uint32_t(size)) == 0);
    pbuf_rewind(&pb);
    const int rc = library.update(version, state, 0, &pb);
    pbuf_free(&pb);
    return rc == 0;
}

void fuzz_depot(const uint8_t *data, size_t size, int32_t state, int asked, int32_t key) {
    vqxc::device library(nullptr, nullptr, nullptr, "x", 5, "Magazyn", "DEPOT-LOGGER");
    if (!fuzz_take(library, VQXC_DEPOT_RECORD_VERSION, state, data, size)) return;
    CDeviceDepotLogger device(&library, nullptr);
    vqxc_depot_data_t r;
    if (!device.CopyRecord(&r)) return;
    const int32_t serial = static_cast<int32_t>(DepotSerial(r));
    device.FindAlarm(0, asked, key);
    device.FindAlarm(0, asked, key);
    int enabled = 0;
    for (int i = 0; i < VQXC_DEPOT_INPUTS; ++i) {
        enabled += DepotInputEnabled(&r, i) ? 1 : 0;
        FUZZ_CHECK(!DepotInputName(r, i, true, false, true).isEmpty());
        FUZZ_CHECK(!DepotInputName(r, i, false, true, false).isEmpty());
        (void)DepotValueText(r, i);
    }
    const device_alarm_entry_t *table = device.GetAlarmTable();
    std::set<std::pair<int, int32_t>> seen;
    size_t n = 0;
    for (; table[n].id != DEVICE_ALARM_END; ++n) {
        FUZZ_CHECK(n <= size_t(2 * enabled) + 1);
        FUZZ_CHECK(table[n].text[sizeof table[n].text - 1] == '\0');
        FUZZ_CHECK(table[n].param == serial || table[n].param == key);
        FUZZ_CHECK(seen.insert({table[n].id, table[n].param}).second);
    }
    for (int s = 0; s < VQXC_DEPOT_SENSORS; ++s) (void)DepotRowValuesText(r, s);
    QString text;
    const int remarks = device.GetDepotRemarks(&r, &text, false);
    FUZZ_CHECK((remarks == 0) == text.isEmpty());
    (void)device.GetDepotRemarks(&r, &text, true);
    (void)DepotContactText(&r);
    const int image = device.GetStateImage(&r);
    FUZZ_CHECK(image >= 0 && image <= 2);
    for (const std::string &t : device.DataTables()) {
        size_t slashes = 0;
        for (char c : t) slashes += c == '/';
        FUZZ_CHECK(slashes == 2 || slashes == 3);
    }
    for (const site_command_row_t *row = device.GetCommandTable();
         row->command != SITE_COMMAND_TABLE_END; ++row)
        (void)device.IsCommandEnabled(row->command, 0);
}

void fuzz_cargo(const uint8_t *data, size_t size, int32_t state) {
    vqxc::device library(nullptr, nullptr, nullptr, "x", 5, "Ladunki", "CARGO-LOGGER");
    if (!fuzz_take(library, VQXC_CARGO_RECORD_VERSION, state, data, size)) return;
    CDeviceCargoLogger device(&library, nullptr);
    CDeviceCargoLogger::snapshot_t snap;
    if (!device.Snapshot(&snap)) return;
    int in_group = 0;
    size_t rows = 0;
    for (const site_command_row_t *row = device.GetCommandTable();
         row->command != SITE_COMMAND_TABLE_END; ++row, ++rows) {
        FUZZ_CHECK(rows < 40);
        in_group = row->variant > 0 ? in_group + 1 : 0;
        FUZZ_CHECK(in_group <= CARGO_POPUP_SHIPMENTS);
        (void)device.IsCommandEnabled(row->command, row->argument);
    }
    for (const cargo_terminal_t &t : snap.terminals) {
        FUZZ_CHECK(!device.GetTerminalName(&t, t.serial).isEmpty());
        const int image = device.GetTerminalImage(&t);
        FUZZ_CHECK(image == 0 || image == 1);
        QString text;
        bool error = false;
        const int n = device.GetTerminalRemarks(&t, &text, &error);
        FUZZ_CHECK((n == 0) == text.isEmpty());
        (void)CargoContactAge(snap.now, t);
        device.SelectTerminal(t.serial, false);
        QString param;
        device.GetAlarmParamText(static_cast<int>(t.serial), param);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5 || size > 65536) return 0;
    const int32_t state = data[1] == 0 ? 0 : 3;
    const int asked = (data[2] | (data[3] << 8)) % 200;
    const int32_t key = data[4];
    if (data[0] % 2 == 0)
        fuzz_depot(data + 5, size - 5, state, asked, key);
    else
        fuzz_cargo(data + 5, size - 5, state);
    return 0;
}
