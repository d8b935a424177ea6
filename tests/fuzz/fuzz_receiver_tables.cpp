// The desktop client's receivers (VQA, VOYAGE-LOGGER-B) over a current-data record as a server
// sends it: the record taken by a client device, then the class's alarm table (with an absent
// unit asked about), its command table and enabling, and every unit's texts and image.
//
// Input: byte 0 bit 0 the model (VQA, VOYAGE-LOGGER-B), bit 1 the device state (working or
// not); bytes 1-4 a unit serial and byte 5 an alarm id to ask about; the rest the record at the
// model's version. The alarm table ends, holds at most 1 + 2 x channels entries per unit plus
// the asked pair, names only listed or asked-about units and uses only the shared table's ids;
// the image is 0..2; the remark count matches the text; the command table fits the model's
// capacity and ends.
#include <QString>

#include <cstdint>
#include <cstring>
#include <set>

#include "client/device.h"
#include "common/pbuf.h"
#include "fuzz.h"
#include "loggers/receiver_device.h"
#include "records/receiver_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6 || size > 400000) return 0;
    const bool vgb = (data[0] & 1) != 0;
    const int32_t state = (data[0] & 2) == 0 ? 0 : 3;
    uint32_t asked_serial = 0;
    std::memcpy(&asked_serial, data + 1, 4);
    const int asked_id = data[5];
    const receiver_model_t &model = vgb ? receiver_model_vgb : receiver_model_vqa;
    vqxc::device library(nullptr, nullptr, nullptr, "x", 5, "Odbiornik", model.keyword);
    pbuf_t pb;
    pbuf_init(&pb);
    FUZZ_CHECK(pbuf_put_u32(&pb, uint32_t(size - 6 + 4)) == 0);
    FUZZ_CHECK(pbuf_put_bytes(&pb, data + 6, uint32_t(size - 6)) == 0);
    pbuf_rewind(&pb);
    const int rc = library.update(VQXC_VQA_RECORD_VERSION, state, 0, &pb);
    pbuf_free(&pb);
    if (rc != 0) return 0;

    CDeviceReceiver device(model, &library, nullptr);
    CDeviceReceiver::snapshot_t snap;
    if (!device.Snapshot(&snap)) return 0;
    std::set<int32_t> serials;
    for (const std::vector<uint8_t> &b : snap.units) {
        FUZZ_CHECK(b.size() == model.unit_size);
        serials.insert(int32_t(receiver_unit(model, b.data()).serial()));
    }
    const vqxc_receiver_alarms_t *ids = vqxc_receiver_alarms(model.keyword);
    FUZZ_CHECK(ids != nullptr);

    device.FindAlarm(0, asked_id, int32_t(asked_serial));
    const device_alarm_entry_t *table = device.GetAlarmTable();
    FUZZ_CHECK(table != nullptr);
    size_t n = 0;
    for (; table[n].id != DEVICE_ALARM_END; ++n) {
        FUZZ_CHECK(n <= snap.units.size() * size_t(1 + 2 * model.channels_alarm) + 1);
        FUZZ_CHECK(table[n].text[sizeof table[n].text - 1] == '\0');
        FUZZ_CHECK(serials.count(table[n].param) != 0 || table[n].param == int32_t(asked_serial));
        int kind = 0;
        uint32_t channel = 0;
        FUZZ_CHECK(table[n].caption != 0 ||
                   vqxc_receiver_alarm_of(ids, table[n].id, &kind, &channel));
    }
    FUZZ_CHECK(table[n].argument == -1);

    for (const std::vector<uint8_t> &b : snap.units) {
        const receiver_unit u(model, b.data());
        device.SelectUnit(u.serial(), true);
        const int image = ReceiverUnitImage(u, snap.state_ok);
        FUZZ_CHECK(image >= 0 && image <= 2);
        QString remarks;
        bool alarm = false, warning = false;
        const int lines = ReceiverUnitRemarks(u, snap.state_ok, &remarks, &alarm, &warning);
        FUZZ_CHECK((lines == 0) == remarks.isEmpty());
        FUZZ_CHECK(!ReceiverUnitName(u).isEmpty());
        (void)ReceiverContactTimes(snap.now, u);
        (void)ReceiverValuesText(snap.now, u);
        for (int c = 0; c < model.channels_named + 1; ++c) {
            FUZZ_CHECK(!ReceiverChannelName(u, c, false, true, model.probe_prefix).isEmpty());
            FUZZ_CHECK(!ReceiverChannelValue(u, c).isEmpty());
            (void)ReceiverChannelThresholds(u, c);
        }
    }
    const site_command_row_t *rows = device.GetCommandTable();
    FUZZ_CHECK(rows != nullptr);
    size_t count = 0;
    for (const site_command_row_t *r = rows; r->command != SITE_COMMAND_TABLE_END; ++r) {
        FUZZ_CHECK(++count < model.table_capacity);
        device.IsCommandEnabled(r->command, 0);
    }
    return 0;
}
