// The radio network's dialogs of the desktop client over settings records decoded from
// arbitrary bytes and arbitrary typed texts: the logger configuration's load and store (its
// thresholds through the input's scale), the name's fitting and the route's preceding-device
// choices, the broadcast search's rows from its answers and the long-range dialogs' name and
// log-settings rules, by the dialogs' own logic without their widgets.
//
// Input: 32 bytes of a logger's settings record (decoded by its codec), a byte of the logger's
// kind (input, temperature, humidity, probe, minutes), then zero-ended texts: the name, the
// four thresholds, the period; a byte for the battery lock; the log settings' switch and
// period text (unused); the preceding-device dialog's logger, its relay and up to 16 addresses;
// then search answers (6-byte replies decoded by their codec) up to the end, with a long-range
// name and log-settings block taken from the same bytes.
// Checked: the input's scale gives back every raw value it scales when its span is at least
// 1000; what a dialog stores after OK lies within the ranges its checks promise, and the name
// fits its record.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QString>
#include <QtEndian>

#include "fuzz.h"
#include "loggers/config_smesh_prev.h"
#include "loggers/radio_broadcast_dialog.h"
#include "loggers/zt529_dialogs.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_settings_dialog.h"
#include "records/radio_logger_records.h"

namespace {

QString fuzz_radio_text(fuzz::reader &r)
{
    const std::string t = r.text();
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(std::min<size_t>(t.size(), 600)));
}

int16_t fuzz_radio_i16(const vqxc_zt516_settings_t &s, int at)
{
    return qFromLittleEndian<int16_t>(s.bytes + at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    fuzz::reader r(data, size);
    uint8_t raw[VQXC_ZT516_SETTINGS_SIZE] = {};
    r.bytes(raw, sizeof raw);
    vqxc_zt516_settings_t settings{};
    {
        pbuf_t pb;
        pbuf_init(&pb);
        FUZZ_CHECK(pbuf_put_bytes(&pb, raw, sizeof raw) == 0);
        pbuf_rewind(&pb);
        FUZZ_CHECK(vqxc_zt516_settings_serialize(&pb, PBUF_MODE_DECODE, &settings, 1, nullptr) == 0);
        pbuf_free(&pb);
    }

    // The scale: a span of 1000 or more gives every raw value back.
    const int64_t lo = qFromLittleEndian<int32_t>(settings.bytes + 12);
    const int64_t hi = qFromLittleEndian<int32_t>(settings.bytes + 16);
    const bool scaled = settings.bytes[21] != 0 && settings.bytes[30] != 0;
    for (int raw_value = 0; raw_value <= 1000; raw_value += 37) {
        const int32_t v = CDeviceZT516::ScaleInput(settings, raw_value);
        if (!scaled || std::llabs(hi - lo) >= 1000)
            FUZZ_CHECK(CDeviceZT516::UnscaleInput(settings, v) == raw_value);
    }
    (void)CDeviceZT516::UnscaleInputWide(settings, static_cast<int32_t>(r.u32()));

    const uint8_t kind = r.u8();
    zt516_settings_form_t form;
    form.has_input = kind & 1;
    form.has_temperature = kind & 2;
    form.has_humidity = kind & 4;
    form.external_probe = kind & 8;
    form.minutes = kind & 16;
    // What the record shows is stored again unchanged where it is within the ranges.
    Zt516LoadSettingsForm(settings, &form);
    const int limit = kind & 32 ? CDialogZT516Settings::kNameLimitInput : CDialogZT516Settings::kNameLimit;
    const QString old_name = fuzz_radio_text(r);
    form.name = Zt516FitName(fuzz_radio_text(r), limit);
    FUZZ_CHECK(form.name.size() <= limit);
    FUZZ_CHECK(form.name.toUtf8().size() <= CDialogZT516Settings::kNameBytes);
    if (kind & 128) {
        form.min = fuzz_radio_text(r);
        form.max = fuzz_radio_text(r);
        form.rh_min = fuzz_radio_text(r);
        form.rh_max = fuzz_radio_text(r);
        form.period = fuzz_radio_text(r);
        form.battery_lock = r.u8() & 1;
    }
    vqxc_zt516_settings_t s = settings;
    QString name = old_name;
    const zt516_settings_refusal_t refused = Zt516StoreSettingsForm(form, &s, &name);
    if (refused.control != 0) {
        FUZZ_CHECK(std::memcmp(s.bytes, settings.bytes, sizeof s.bytes) == 0 && name == old_name);
    } else {
        const int period = s.bytes[9];
        FUZZ_CHECK(period >= (form.minutes ? 1 : 30) && period <= 255);
        FUZZ_CHECK(s.bytes[8] <= 1);
        for (int at : {0, 2}) {
            const int v = fuzz_radio_i16(s, at);
            if (form.has_input)
                FUZZ_CHECK(v >= 0 && v <= 1000);
            else if (form.has_temperature)
                FUZZ_CHECK(v >= -700 && v <= 3800);
        }
        for (int at : {4, 6})
            FUZZ_CHECK(qFromLittleEndian<uint16_t>(s.bytes + at) <= 1000);
        FUZZ_CHECK(!name.contains(QLatin1Char('\r')));
        // The bytes the form does not own stay as read.
        FUZZ_CHECK(std::memcmp(s.bytes + 10, settings.bytes + 10, 22) == 0);
    }
    (void)fuzz_radio_text(r);

    const int configured = static_cast<int16_t>(r.u32() & 0xFFFF);
    const int preceding = static_cast<int16_t>(r.u32() & 0xFFFF);
    std::vector<int> loggers;
    const int count = r.u8() % 17;
    for (int i = 0; i < count; ++i)
        loggers.push_back(r.u8());
    const smesh_prev_choices_t choices = SmeshPrevChoices(configured, preceding, loggers);
    FUZZ_CHECK(!choices.items.empty() && choices.items[0].second == 0);
    FUZZ_CHECK(choices.selected >= -1 && choices.selected < int(choices.items.size()));
    if (choices.selected >= 0)
        FUZZ_CHECK(choices.items[size_t(choices.selected)].second == preceding);
    for (size_t i = 1; i < choices.items.size(); ++i)
        FUZZ_CHECK(choices.items[i].second != configured);

    // The long-range rules: a name that passes fits the name block; a block stored keeps its
    // address and spare bytes and its periods in range.
    const QString lr_name = fuzz_radio_text(r).trimmed();
    if (Zt529NameRefusal(lr_name, false) == 0)
        FUZZ_CHECK(lr_name.size() <= 20 && lr_name.toUtf8().size() <= VQXC_ZT529_NAME_SIZE - 1);
    vqxc_zt529_log_settings_t lr{};
    r.bytes(lr.bytes, sizeof lr.bytes);
    const vqxc_zt529_log_settings_t lr_read = lr;
    const uint8_t lr_flags = r.u8();
    const bool options[3] = {bool(lr_flags & 2), bool(lr_flags & 4), bool(lr_flags & 8)};
    const QString lr_period = fuzz_radio_text(r), lr_measurement = fuzz_radio_text(r);
    if (Zt529StoreLogSettings(lr_period, lr_measurement, lr_flags & 1, lr_flags & 16, options, &lr) == 0) {
        FUZZ_CHECK(std::memcmp(lr.bytes, lr_read.bytes, 2) == 0 && std::memcmp(lr.bytes + 8, lr_read.bytes + 8, 2) == 0);
        FUZZ_CHECK(lr.bytes[4] >= 1 && (lr.bytes[2] ? lr.bytes[3] >= 1 : lr.bytes[3] == 0));
        if (!(lr_flags & 16)) FUZZ_CHECK(lr.bytes[5] == 0 && lr.bytes[6] == 0 && lr.bytes[7] == 0);
    } else {
        FUZZ_CHECK(std::memcmp(lr.bytes, lr_read.bytes, sizeof lr.bytes) == 0);
    }

    // The search's rows stay in address order whatever the answers.
    std::vector<int> rows;
    for (int answers = 0; answers < 255 && r.left() >= VQXC_RADIO_SEARCH_REPLY_SIZE; ++answers) {
        uint8_t bytes[VQXC_RADIO_SEARCH_REPLY_SIZE];
        r.bytes(bytes, sizeof bytes);
        vqxc_radio_search_reply_t reply{};
        pbuf_t pb;
        pbuf_init(&pb);
        FUZZ_CHECK(pbuf_put_bytes(&pb, bytes, sizeof bytes) == 0);
        pbuf_rewind(&pb);
        FUZZ_CHECK(vqxc_radio_search_reply_serialize(&pb, PBUF_MODE_DECODE, &reply, 1, nullptr) == 0);
        pbuf_free(&pb);
        const int address = qFromLittleEndian<uint16_t>(reply.bytes);
        if (address == 0) break;
        const int at = RadioSearchRowFor(rows, address);
        FUZZ_CHECK(at >= 0 && at <= int(rows.size()));
        rows.insert(rows.begin() + at, address);
    }
    FUZZ_CHECK(std::is_sorted(rows.begin(), rows.end()));
    return 0;
}
