// The ZT432 alarms dialog and the ZT434 configuration dialog over records from a server, never
// shown (offscreen platform): each filled from the records as the shared codecs decode them and
// stored back by OK.
//
// Input: byte 0 the ZT432 record format (modulo 9, plus 1), byte 1 bit 0 picks the ZT434 dialog;
// then the alarm table of function 16 (160 bytes, padded with zeros) and the current-data
// record of the module (the rest).
//
// Checked: the alarms table stored twice is stored the same (the dialog keeps raw numbers
// through its texts), every entry's output a code of its list; the ZT434 form's list indexes
// stay within their lists; no byte read or written outside the records (the sanitizers).
#include <QApplication>

#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "device/zt432_device.h"
#include "fuzz.h"
#include "modules/zt432_alarms_dialog.h"
#include "modules/zt434_config_dialog.h"
#include "records/zt432_record.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

void fuzz_application() {
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt432_alarm_dialogs";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

template <class T>
bool decode(int (*codec)(pbuf_t *, int, void *, int32_t, uint32_t *), const uint8_t *bytes,
            size_t n, int32_t version, T *out) {
    pbuf_t in;
    pbuf_init(&in);
    bool ok = pbuf_assign(&in, bytes, uint32_t(n)) == 0 &&
              codec(&in, PBUF_MODE_DECODE, out, version, nullptr) == 0;
    pbuf_free(&in);
    return ok;
}

// One run of the alarms dialog pressing OK; false when OK was refused.
bool store_alarms(zt432_alarm_t &alarms, const zt432_input_t (&inputs)[ZT432_INPUTS]) {
    zt432_alarms_form_t form;
    form.alarms = alarms;
    std::memcpy(form.inputs, inputs, sizeof form.inputs);
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
    if (!RunZT432AlarmsDialog(nullptr, form))
        return false;
    alarms = form.alarms;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    fuzz_application();
    const int32_t version = data[0] % 9 + 1;
    const bool zt434 = (data[1] & 1) != 0;
    data += 2;
    size -= 2;
    if (zt434) {
        zt434_data_t d{};
        if (!decode(vqxc_zt434_data_serialize, data, size, version % 2 + 1, &d))
            return 0;
        zt434_config_form_t form;
        ZtNetNetworkForm(form, d);
        form.address[3] = ZtNetAddress(d.peer);
        form.modbus_address = d.modbus_address;
        form.port[0] = Zt434PortIndex(d.port1_mode);
        form.port[1] = Zt434PortIndex(d.port2_mode);
        form.name = ZtNetText(d.name, sizeof d.name);
        form.above_1 = d.head.version > 1;
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(CDialogZT434Config::IDC_PASSWORD, QStringLiteral("x"))
                                       .press(vqxw::IDOK)};
        if (RunZT434ConfigDialog(nullptr, form)) {
            FUZZ_CHECK(form.ethernet >= 0 && form.ethernet <= 4);
            FUZZ_CHECK(form.port[0] >= 0 && form.port[0] <= 2);
            FUZZ_CHECK(form.port[1] >= 0 && form.port[1] <= 2);
            FUZZ_CHECK(form.modbus_address >= 1 && form.modbus_address <= 247);
        }
        return 0;
    }
    uint8_t table[160] = {};
    std::memcpy(table, data, size < sizeof table ? size : sizeof table);
    zt432_alarm_t alarms{};
    if (!decode(vqxc_zt432_alarm_serialize, table, sizeof table, 1, &alarms))
        return 0;
    zt432_data_t d{};
    if (size > sizeof table)
        decode(vqxc_zt432_data_serialize, data + sizeof table, size - sizeof table, version, &d);
    if (!store_alarms(alarms, d.inputs))
        return 0;
    for (const zt432_alarm_entry_t &e : alarms.entry)
        FUZZ_CHECK(e.output == Zt432AlarmOutputCode(Zt432AlarmOutputIndex(e.output)));
    zt432_alarm_t twice = alarms;
    FUZZ_CHECK(store_alarms(twice, d.inputs));
    FUZZ_CHECK(std::memcmp(&twice, &alarms, sizeof alarms) == 0);
    return 0;
}
