// The ZT645, ZT647 and ZT643v3 panel recorders' records as a client or the engine decodes them: the
// current-data records of both models and the device functions' request records. The first
// byte picks the codec, the rest is the record.
//
// Checked: a record that decodes encodes, decodes again and encodes to the same bytes; the
// ZT647's name is terminated inside its field.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "records/panel_records.h"

namespace {

struct panel_fuzz_records {
    zt645_data_t data;
    zt645_log_settings_t log;
    zt645_memory_read_t read;
    zt645_clock_t clock;
    zt645_pressure_t pressure;
    zt645_byte_t byte;
    zt645_pin_t pin;
    zt645_pap_t pap;
    zt645_display_t display;
    zt645_history_t history;
    zt645_modem_alarm_t modem_alarm;
    zt645_alarm_t alarm;
    zt647_power_alarm_t power_alarm;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const fuzz::record_codec codecs[] = {
        vqxs_zt645_data_serialize,         vqxs_zt647_data_serialize,
        vqxs_zt645_log_settings_serialize, vqxs_zt645_memory_read_serialize,
        vqxs_zt645_clock_serialize,        vqxs_zt645_pressure_serialize,
        vqxs_zt643v3_data_serialize,       vqxs_zt643v3_log_settings_serialize,
        vqxs_zt645_byte_serialize,         vqxs_zt645_pin_serialize,
        vqxs_zt645_pap_serialize,          vqxs_zt645_display_serialize,
        vqxs_zt645_history_serialize,      vqxs_zt645_modem_alarm_serialize,
        vqxs_zt645_alarm_serialize,        vqxs_zt647_power_alarm_serialize,
    };
    const size_t pick = data[0] % (sizeof codecs / sizeof codecs[0]);
    panel_fuzz_records first{}, second{};
    void *const records[] = {&first.data,  &first.data,     &first.log,  &first.read,
                             &first.clock, &first.pressure, &first.data, &first.log,
                             &first.byte,  &first.pin,      &first.pap,  &first.display,
                             &first.history, &first.modem_alarm, &first.alarm,
                             &first.power_alarm};
    void *const again[] = {&second.data,  &second.data,     &second.log,  &second.read,
                           &second.clock, &second.pressure, &second.data, &second.log,
                           &second.byte,  &second.pin,      &second.pap,  &second.display,
                           &second.history, &second.modem_alarm, &second.alarm,
                           &second.power_alarm};
    if (fuzz::decode(codecs[pick], data + 1, size - 1, records[pick], VQXS_PANEL_RECORD_VERSION) !=
        0)
        return 0;
    if (pick <= 1) FUZZ_CHECK(std::memchr(first.data.modem_name, 0, sizeof first.data.modem_name));
    fuzz::check_round_trip(codecs[pick], records[pick], again[pick], VQXS_PANEL_RECORD_VERSION,
                           true);
    return 0;
}
