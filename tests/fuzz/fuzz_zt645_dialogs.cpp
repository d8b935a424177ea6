// The panel recorders' settings and information dialogs over records from a server, and the
// printer header's Mazovia letters: each record decoded by its shared codec from the input,
// shown in its dialog and stored back with OK (a dialog script, offscreen platform), and the
// printer block and header converted as the device's bytes come.
//
// Input: one length byte and that many bytes per record, in the order: panel display, default
// pressure, switch-off byte, power-loss alarm, battery byte, external device byte, ZT645
// current data, ZT645 logging settings, ZT643 current data, ZT643 interval; the rest is the
// printer block as the device answers it.
//
// Checked: every stored field is within what its dialog writes (display values, 690..1200 hPa,
// at most 251 s, the alarm's delay 0..60, bytes 0/1, the external device 0..2, the ZT643v3's
// unused flag bits clear, the ZT643 interval 0..2390), or the record as it came when OK was
// refused; storing again gives the same record;
// the printer block goes back as 54 bytes, its header zero after its text; the Mazovia
// conversions keep the length and every byte below 0x80, and a letter comes back as it went.
#include <QApplication>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "modules/zt643_dialogs.h"
#include "modules/zt645_panel_dialogs.h"
#include "modules/zt645_printer_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

void fuzz_application()
{
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt645_dialogs";
        static char *argv[] = {name, nullptr};
        auto *a = new QApplication(argc, argv);
        ModulesSetZT643Dialogs();
        ModulesSetZT645PanelDialogs();
        ModulesSetZT645PrinterDialogs();
        return a;
    }();
    (void)app;
}

// The next record of the input by its codec; zero when the bytes do not decode.
template <class T> T next_record(fuzz::reader &in, int (*codec)(pbuf_t *, int, void *, int32_t, uint32_t *))
{
    std::vector<uint8_t> bytes(in.u8());
    in.bytes(bytes.data(), bytes.size());
    T r{};
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    if (bytes.empty())
        return r;
    pbuf_t pb;
    pbuf_init(&pb);
    if (pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size())) == 0) {
        pbuf_rewind(&pb);
        if (codec(&pb, PBUF_MODE_DECODE, &r, 1, nullptr) != 0)
            std::memset(static_cast<void *>(&r), 0, sizeof r);
    }
    pbuf_free(&pb);
    return r;
}

// The record through its dialog with OK, twice: the second store changes nothing.
template <class R, class Slot, class Same> R ok_twice(Slot &slot, const R &record, Same same)
{
    panel_settings_form_t<R> form;
    form.title = QStringLiteral("F");
    form.record = record;
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK).press(vqxw::IDCANCEL)};
        if (!slot(nullptr, form))
            return form.record;
    }
    const R once = form.record;
    vqxw::message_box_script boxes({vqxw::IDOK});
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
    FUZZ_CHECK(slot(nullptr, form));
    FUZZ_CHECK(same(once, form.record));
    return once;
}

void info(const zt645_info_form_t &f645, const zt643_info_form_t &f643, const zt643v3_info_form_t &v3)
{
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK),
                               vqxw::dialog_script::run().press(vqxw::IDOK),
                               vqxw::dialog_script::run().press(vqxw::IDOK),
                               vqxw::dialog_script::run().press(vqxw::IDOK)};
    FUZZ_CHECK(zt645_info_dialog(nullptr, f645));
    FUZZ_CHECK(zt647_info_dialog(nullptr, f645));
    FUZZ_CHECK(zt643_info_dialog(nullptr, f643));
    FUZZ_CHECK(zt643v3_info_dialog(nullptr, v3));
    for (const panel_info_row_t &row : Zt645InfoRows(f645))
        FUZZ_CHECK(row.value_id != 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_application();
    fuzz::reader in(data, size);

    const auto display = next_record<zt645_display_t>(in, vqxs_zt645_display_serialize);
    const zt645_display_t d = ok_twice(zt645_display_dialog, display, [](auto a, auto b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    });
    FUZZ_CHECK(d.pressure_hpa <= 1 && d.temp_resolution <= 2 && d.field3_mode <= 1 &&
               d.field4_mode <= 3);

    const auto pressure = next_record<zt645_pressure_t>(in, vqxs_zt645_pressure_serialize);
    const zt645_pressure_t p = ok_twice(zt647_pressure_dialog, pressure,
                                        [](auto a, auto b) { return a.hpa == b.hpa; });
    FUZZ_CHECK(p.hpa >= kZt645PressureMin && p.hpa <= kZt645PressureMax);

    const auto off = next_record<zt645_byte_t>(in, vqxs_zt645_byte_serialize);
    const zt645_byte_t o = ok_twice(zt645_switch_off_dialog, off,
                                    [](auto a, auto b) { return a.value == b.value; });
    FUZZ_CHECK(o.value <= kZt645SwitchOffMax);

    const auto power = next_record<zt647_power_alarm_t>(in, vqxs_zt647_power_alarm_serialize);
    const zt647_power_alarm_t w = ok_twice(zt647_power_dialog, power, [](auto a, auto b) {
        return a.power_alarm_on == b.power_alarm_on && a.power_alarm_delay == b.power_alarm_delay;
    });
    // Refused (a delay beyond 60 with alarming on): the record stays as it came.
    FUZZ_CHECK((w.power_alarm_on <= 1 && w.power_alarm_delay <= kZt647PowerDelayMax &&
                (w.power_alarm_on == 1 || w.power_alarm_delay == 0)) ||
               (w.power_alarm_on == power.power_alarm_on && w.power_alarm_delay == power.power_alarm_delay));

    const auto battery = next_record<zt645_byte_t>(in, vqxs_zt645_byte_serialize);
    FUZZ_CHECK(ok_twice(zt647_battery_dialog, battery, [](auto a, auto b) { return a.value == b.value; })
                   .value <= 1);
    const auto option = next_record<zt645_byte_t>(in, vqxs_zt645_byte_serialize);
    FUZZ_CHECK(ok_twice(zt645_output_devices_dialog, option,
                        [](auto a, auto b) { return a.value == b.value; })
                   .value <= 2);

    zt645_info_form_t f645;
    f645.data = next_record<zt645_data_t>(in, vqxs_zt645_data_serialize);
    f645.settings = next_record<zt645_log_settings_t>(in, vqxs_zt645_log_settings_serialize);
    zt643_info_form_t f643;
    f643.data = next_record<zt643_data_t>(in, vqxs_zt643_data_serialize);
    const auto interval = next_record<zt643_interval_t>(in, vqxs_zt643_interval_serialize);
    zt643v3_info_form_t v3;
    v3.data = f645.data;
    v3.settings = f645.settings;
    info(f645, f643, v3);

    const zt645_log_settings_t l = ok_twice(zt643v3_log_settings_dialog, f645.settings, [](auto a, auto b) {
        return a.memory_size == b.memory_size && a.interval == b.interval && a.log_flags == b.log_flags;
    });
    FUZZ_CHECK(l.memory_size == f645.settings.memory_size);
    FUZZ_CHECK((l.log_flags & 0xFF10u) == 0 || l.log_flags == f645.settings.log_flags);
    const zt643_interval_t i = ok_twice(zt643_log_settings_dialog, interval,
                                        [](auto a, auto b) { return a.minutes == b.minutes; });
    FUZZ_CHECK(i.minutes <= kZt643IntervalMax || i.minutes == interval.minutes);

    // The printer block as it comes, through the dialog with OK.
    QByteArray block(reinterpret_cast<const char *>(in.data()), int(in.left()));
    panel_block_form_t form;
    form.block = block;
    form.first_word = static_cast<int32_t>(size % 2 == 0 ? 206 : 205);
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        FUZZ_CHECK(zt645_printer_dialog(nullptr, form));
    }
    FUZZ_CHECK(form.block.size() == kZt645PrinterBlock);
    const zt645_printer_t r = Zt645PrinterFromBlock(form.block);
    FUZZ_CHECK(r.printer_type <= 1 && r.add_sensor_symbol <= 1 && r.line_spacing <= 3);
    bool ended = false;
    for (uint8_t b : r.header) {
        ended = ended || b == 0;
        FUZZ_CHECK(!ended || b == 0);
    }

    // The conversions themselves.
    const std::string raw(reinterpret_cast<const char *>(data), size);
    const std::string cp = PanelMazoviaToCp1250(raw);
    const std::string maz = PanelCp1250ToMazovia(raw);
    FUZZ_CHECK(cp.size() == raw.size() && maz.size() == raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
        if (static_cast<uint8_t>(raw[k]) < 0x80)
            FUZZ_CHECK(cp[k] == raw[k] && maz[k] == raw[k]);
        // A byte the first way moves comes back as it was.
        if (cp[k] != raw[k])
            FUZZ_CHECK(PanelCp1250ToMazovia(cp.substr(k, 1))[0] == raw[k]);
        if (maz[k] != raw[k])
            FUZZ_CHECK(PanelMazoviaToCp1250(maz.substr(k, 1))[0] == raw[k]);
    }
    return 0;
}
