// The ZT420 and ZT416 settings dialogs over records from a server, decoded by the shared codecs:
// each dialog (and every page and alarm grid it opens) loads the record and stores it back with
// OK, nothing shown (offscreen platform, scripted runs).
//
// Input: byte 0 the record (mod 4: the logging settings, the alarms, the input types, the
// ZT416's signalling modes), the rest its wire bytes.
//
// Checked: what the dialogs do not show is kept (the logging record's kinds and binary flags),
// what they store is what they offer (modes 0..5, flags 0/1, signalling 0..2), and a second
// load and store gives the same record (the first normalises once for good).
#include <QApplication>

#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "modules/zt420_dialogs.h"
#include "records/zt416_record.h"
#include "records/zt420_record.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

void fuzz_application()
{
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt420_dialogs";
        static char *argv[] = {name, nullptr};
        auto *made = new QApplication(argc, argv);
        ModulesSetZT420Dialogs();
        return made;
    }();
    (void)app;
}

void store_log(zt420_log_settings_t &s)
{
    CDialogZT420LogDataSettings d;
    d.m_settings = s;
    vqxw::dialog_script::run main;
    for (unsigned id : CDialogZT420LogDataSettings::IDC_CONFIG)
        main.press(id);
    main.press(vqxw::IDOK);
    vqxw::dialog_script script{main};
    for (int n = 0; n < 8; ++n)
        script.push(vqxw::dialog_script::run().press(vqxw::IDOK));
    vqxw::message_box_script boxes;
    if (d.DoModal() == vqxw::IDOK)
        s = d.m_settings;
    else
        FUZZ_CHECK(s.interval == 0 || s.interval > 1440 || boxes.boxes().empty());
}

void store_alarms(zt420_alarm_mode_t &a)
{
    for (int type = 0; type < 8; ++type) {
        CDialogZT420AlarmInput d;
        d.m_input = a.input[type];
        d.SetType(type);
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        vqxw::message_box_script boxes;
        if (d.DoModal() == vqxw::IDOK)
            a.input[type] = d.m_input;
        else
            FUZZ_CHECK(boxes.boxes().size() == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz_application();
    const uint8_t *body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 4) {
    case 0: {
        zt420_log_settings_t s{};
        if (fuzz::decode(vqxc_zt420_log_settings_serialize, body, length, &s, 1) != 0)
            return 0;
        const zt420_log_settings_t read = s;
        store_log(s);
        for (int n = 0; n < 8; ++n) {
            FUZZ_CHECK(s.input[n].kind == read.input[n].kind && s.input[n].binary == read.input[n].binary);
            if (Zt420LogItemOf(read.input[n].kind, read.input[n].binary) < 0)
                FUZZ_CHECK(std::memcmp(&s.input[n], &read.input[n], sizeof s.input[n]) == 0);
        }
        zt420_log_settings_t twice = s;
        store_log(twice);
        // Field by field: the records' padding is not part of them.
        FUZZ_CHECK(twice.interval == s.interval && twice.block_when_full == s.block_when_full);
        FUZZ_CHECK(std::memcmp(twice.input, s.input, sizeof s.input) == 0);
        break;
    }
    case 1: {
        zt420_alarm_mode_t a{};
        if (fuzz::decode(vqxc_zt420_alarm_mode_serialize, body, length, &a, 1) != 0)
            return 0;
        store_alarms(a);
        zt420_alarm_mode_t twice = a;
        store_alarms(twice);
        FUZZ_CHECK(twice.alarm_enabled == a.alarm_enabled);
        FUZZ_CHECK(std::memcmp(twice.input, a.input, sizeof a.input) == 0);
        break;
    }
    case 2: {
        zt420_input_types_t t{};
        if (fuzz::decode(vqxc_zt420_input_types_serialize, body, length, &t, 1) != 0)
            return 0;
        CDialogZT420InputType d;
        d.m_types = t;
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        FUZZ_CHECK(d.DoModal() == vqxw::IDOK);
        for (int n = 0; n < 8; ++n)
            FUZZ_CHECK(Zt420InputTypeItemOf(d.m_types.kind[n], d.m_types.binary[n], d.m_types.pa_unit[n]) >= 0);
        break;
    }
    default: {
        zt416_alarm_mode_t m{};
        if (fuzz::decode(vqxc_zt416_alarm_mode_serialize, body, length, &m, 1) != 0)
            return 0;
        zt416_alarm_mode_form_t form;
        form.buzzer_mode = m.buzzer_mode;
        form.relay_mode = m.relay_mode;
        // OK first as it stands, then the first radios chosen.
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK).check(1127, true).check(1129, true).press(vqxw::IDOK)};
        vqxw::message_box_script boxes;
        FUZZ_CHECK(zt416_alarm_mode_dialog(nullptr, form));
        FUZZ_CHECK(form.buzzer_mode <= 2 && form.relay_mode <= 2);
        FUZZ_CHECK(boxes.boxes().empty() == (m.buzzer_mode <= 2 && m.relay_mode <= 2));
        break;
    }
    }
    return 0;
}
