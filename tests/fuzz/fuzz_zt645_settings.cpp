// The ZT645 and ZT647 settings dialogs over records from a server: the modem settings block's
// text fields (space-padded, no terminator when full), and the logging, history, threshold and
// modem dialogs loaded from decoded records and stored back with OK and no edit (offscreen,
// driven by a dialog script).
//
// Input: byte 0 selects the dialog (mod 6), byte 1 bit 0 the ZT647, bytes 2-3 the firmware
// version (little-endian); the rest the record's bytes (the modem block as the panel answers
// it, the other records decoded by their codecs).
//
// Checked: a text field reads as at most its width and no blank; the block stored back is the
// model's size and reads back as the fields the dialog handed out; without edits the records
// come back as read, brought into the dialogs' limits (thresholds, postponement, repetition
// time, the interval's parts), the unused flag bits cleared.
#include <QApplication>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz.h"
#include "modules/zt645_modem_block.h"
#include "modules/zt645_settings_dialogs.h"
#include "records/panel_records.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

void fuzz_application() {
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt645_settings";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// OK pressed with nothing edited (then Cancel, when OK stays refused); every box answered OK.
struct ok_script {
    ok_script() : script{vqxw::dialog_script::run().press(vqxw::IDOK).press(vqxw::IDCANCEL)},
                  boxes({vqxw::IDOK, vqxw::IDOK, vqxw::IDOK, vqxw::IDOK}) {}
    vqxw::dialog_script script;
    vqxw::message_box_script boxes;
};

template <class R> bool decoded(fuzz::record_codec codec, const std::string &bytes, R *record) {
    return fuzz::decode(codec, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(),
                        record, 1) == 0;
}

int32_t limited(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A threshold of the record's order after the dialogs' limits (tenths).
int32_t threshold_after(int i, int32_t v) {
    static const int32_t lo[4] = {-2000, -2000, 0, 5000}, hi[4] = {5500, 5500, 999, 12000};
    return limited(v, lo[i / 2], hi[i / 2]);
}

void check_text_fields(const std::string &bytes) {
    const size_t width = bytes.size() < 40 ? bytes.size() : 40;
    const QString text = Zt645TextField(reinterpret_cast<const uint8_t *>(bytes.data()), width);
    FUZZ_CHECK(size_t(text.size()) <= width);
    FUZZ_CHECK(!text.contains(u' ') && !text.contains(u'\t') && !text.contains(QChar(0)));
    // The first word of a field written from it reads back as itself.
    std::vector<uint8_t> field(width + 1);
    Zt645StoreTextField(field.data(), width, text);
    FUZZ_CHECK(Zt645TextField(field.data(), width) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1024) return 0;
    fuzz_application();
    fuzz::reader in(data, size);
    const int which = in.u8() % 6;
    const bool zt647 = (in.u8() & 1) != 0;
    const int32_t version_low = in.u8();
    const int32_t version = version_low | in.u8() << 8;
    const std::string bytes = in.rest();
    check_text_fields(bytes);

    switch (which) {
    case 0: {
        panel_block_form_t form;
        form.first_word = version;
        form.block = QByteArray::fromStdString(bytes);
        zt645_modem_fields_t read;
        const bool fits = Zt645ModemRead(form.block, zt647, &read);
        ok_script s;
        const bool ok = zt647 ? RunZT647ModemDialog(nullptr, form) : RunZT645ModemDialog(nullptr, form);
        if (!fits) {
            FUZZ_CHECK(!ok);
            break;
        }
        if (!ok) break;
        FUZZ_CHECK(form.block.size() == (zt647 ? kZt647ModemSize : kZt645ModemSize));
        zt645_modem_fields_t back;
        FUZZ_CHECK(Zt645ModemRead(form.block, zt647, &back));
        FUZZ_CHECK(back.reserved_flag == read.reserved_flag);
        FUZZ_CHECK(back.server_ip == read.server_ip && back.server_port == read.server_port);
        FUZZ_CHECK(back.log_target == (read.log_target > 1 ? 2 : read.log_target));
        for (int i = 0; i < (zt647 ? kZt647SmsCount : kZt645SmsCount); ++i)
            FUZZ_CHECK(back.sms[i] == read.sms[i]);
        FUZZ_CHECK(back.station_name == read.station_name && back.apn == read.apn);
        if (zt647) {
            FUZZ_CHECK(back.max_attempts <= 30);
            if (version >= 208 && read.backup_ip != 0)
                FUZZ_CHECK(back.backup_ip == read.backup_ip && back.backup_port == read.backup_port);
            else
                FUZZ_CHECK(back.backup_ip == 0 && back.backup_port == 1);
        }
        break;
    }
    case 1: {
        panel_settings_form_t<zt645_log_settings_t> form;
        if (!decoded(vqxs_zt645_log_settings_serialize, bytes, &form.record)) break;
        form.first_word = version;
        const zt645_log_settings_t read = form.record;
        ok_script s;
        const bool ok = zt647 ? RunZT647LogSettingsDialog(nullptr, form)
                              : RunZT645LogSettingsDialog(nullptr, form);
        if (!ok) {
            // Refused only for an interval that its edits cannot hold.
            FUZZ_CHECK(read.interval > 0);
            break;
        }
        FUZZ_CHECK(form.record.memory_size == read.memory_size);
        FUZZ_CHECK(form.record.interval <= kZt645IntervalMax);
        if (read.interval <= kZt645IntervalMax)
            FUZZ_CHECK(form.record.interval == read.interval);
        const uint16_t kept = version >= 128 ? 0x1FF : 0xFF;
        FUZZ_CHECK(form.record.log_flags == (read.log_flags & kept));
        break;
    }
    case 2: {
        panel_settings_form_t<zt645_history_t> form;
        if (!decoded(vqxs_zt645_history_serialize, bytes, &form.record)) break;
        const zt645_history_t read = form.record;
        ok_script s;
        FUZZ_CHECK(zt647 ? RunZT647HistoryDialog(nullptr, form) : RunZT645HistoryDialog(nullptr, form));
        FUZZ_CHECK(form.record.automatic == (read.automatic != 0));
        FUZZ_CHECK(form.record.show_t1 == (read.show_t1 != 0));
        FUZZ_CHECK(form.record.show_pressure == (read.show_pressure != 0));
        break;
    }
    case 3: {
        panel_settings_form_t<zt645_alarm_t> form;
        if (!decoded(vqxs_zt645_alarm_serialize, bytes, &form.record)) break;
        const zt645_alarm_t read = form.record;
        ok_script s;
        FUZZ_CHECK(zt647 ? RunZT647AlarmDialog(nullptr, form) : RunZT645AlarmDialog(nullptr, form));
        for (int i = 0; i < 8; ++i) {
            FUZZ_CHECK(form.record.threshold[i] == threshold_after(i, read.threshold[i]));
            FUZZ_CHECK(form.record.enabled[i] == (read.enabled[i] != 0));
        }
        FUZZ_CHECK(form.record.signal_delay == (read.signal_delay > 90 ? 90 : read.signal_delay));
        break;
    }
    case 4: {
        panel_settings_form_t<zt645_modem_alarm_t> form;
        if (!decoded(vqxs_zt645_modem_alarm_serialize, bytes, &form.record)) break;
        const zt645_modem_alarm_t read = form.record;
        ok_script s;
        FUZZ_CHECK(zt647 ? RunZT647ModemAlarmDialog(nullptr, form)
                         : RunZT645ModemAlarmDialog(nullptr, form));
        for (int i = 0; i < 8; ++i)
            FUZZ_CHECK(form.record.threshold[i] == threshold_after(i, read.threshold[i]));
        for (int i = 0; i < 4; ++i)
            FUZZ_CHECK(form.record.hysteresis[i] ==
                       limited(read.hysteresis[i], 0, i == 2 ? 999 : 1000));
        const int hours = read.repeat_time / 6 > 24 ? 24 : read.repeat_time / 6;
        FUZZ_CHECK(form.record.repeat_time == hours * 6 + read.repeat_time % 6);
        break;
    }
    default: {
        // The PIN and PAP dialogs start empty: OK refuses the empty PIN, and the PAP question
        // answered OK (not Yes) leaves it open; nothing is handed back.
        panel_settings_form_t<zt645_pin_t> pin;
        panel_settings_form_t<zt645_pap_t> pap;
        ok_script s;
        FUZZ_CHECK(!(zt647 ? RunZT647PinDialog(nullptr, pin) : RunZT645PinDialog(nullptr, pin)));
        FUZZ_CHECK(pin.record.pin == 0);
        break;
    }
    }
    return 0;
}
