// The logger settings pages' load and store over the settings of loggers from server records:
// each ZT512 logger's settings (current and pending) moved into the fields the logging, name
// and connection pages edit and back, and each threshold shown as the alarms page shows it read
// back as that page reads it; the ZT527 settings block (the record's bytes taken as one) moved
// the same way.
//
// Input: as fuzz_zt512_tables (byte 0 unused here, bytes 1-4 the record time, the rest the
// record, decoded as a ZT512 record and as a ZT527 one, whose loggers' thresholds are shown and
// read back as the ZT527 alarms page does). Moving the fields out and in again changes nothing; a shown threshold in the page's
// range reads back as the stored value; a stored name never passes the name rules when it
// would not fit the field.
#include <QString>

#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "loggers/logger_settings_checks.h"
#include "loggers/zt512_device.h"
#include "loggers/zt527_device.h"
#include "wifi_logger_record.h"

namespace {

void fuzz_settings_round_trip(const vqxc_zt512_settings_t &s)
{
    vqxc_zt512_settings_t back = s;
    LoggerCommonTo(LoggerCommonFrom(s), back);
    FUZZ_CHECK(std::memcmp(&back, &s, sizeof s) == 0);
    for (int16_t value : {s.t_lo, s.t_hi, s.rh_lo, s.rh_hi}) {
        const std::optional<int16_t> read = LoggerTenths(LoggerFixedText(value, 1), -32768, 32767);
        FUZZ_CHECK(read && *read == value);
    }
    char name[sizeof s.name + 1] = {};
    std::memcpy(name, s.name, sizeof s.name);
    const QString text = QString::fromUtf8(name).trimmed();
    if (LoggerCheckName(text, nullptr) == logger_name_fault::none)
        FUZZ_CHECK(text.toUtf8().size() < static_cast<int>(sizeof s.name));
}

// A ZT527 logger's thresholds as the alarms page shows them read back as it reads them: a shown
// value the page takes gives back the stored word (an illuminance word the same lux).
void fuzz_zt527_thresholds(const vqxc_zt527_logger_t &l)
{
    const vqxc_zt527_settings_t s = Zt527ExtractSettings(l, false);
    const auto scale = [&l](uint32_t v) -> uint32_t { return Zt527ScaleRain(l, v); };
    const auto unscale = [&l](uint32_t v) -> uint32_t { return Zt527UnscaleRain(l, v); };
    const int rain_max = Zt527ScaleRain(l, 0xFFFF);
    for (int i = 0; i < 8; ++i) {
        const int kind = l.block[ZT527_B_KIND + i];
        for (size_t at : {size_t(6 + 2 * i), size_t(22 + 2 * i)}) {
            const auto stored = static_cast<uint16_t>(s.block[at] | s.block[at + 1] << 8);
            const QString shown = Zt527ThresholdText(kind, stored, scale);
            const std::optional<uint16_t> back = Zt527ThresholdValue(kind, shown, rain_max, unscale);
            if (kind < 1 || kind > 12) {
                FUZZ_CHECK(shown.isEmpty() && !back);
                continue;
            }
            if (!back)
                continue;
            if (kind == 6)
                FUZZ_CHECK(LoggerIlluminanceDecode(*back) == LoggerIlluminanceDecode(stored));
            else if (kind == 9)
                FUZZ_CHECK(scale(*back) == scale(stored));
            else
                FUZZ_CHECK(*back == stored);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vqxc_zt527_settings_t block{};
    std::memcpy(block.block, data, size < sizeof block.block ? size : sizeof block.block);
    vqxc_zt527_settings_t back = block;
    LoggerCommonTo(LoggerCommonFrom(block), back);
    // The name's last byte is the field's end: the only byte moving may change.
    back.block[67 + 31] = block.block[67 + 31];
    FUZZ_CHECK(std::memcmp(&back, &block, sizeof block) == 0);
    wifi_logger_record_input(data, size, vqxc_zt527_data_serialize, VQXC_ZT527_RECORD_VERSION,
                             [](vqxc_zt512_data_t &record, uint32_t, int) {
        list_node_t *it = list_first(&record.loggers);
        while (auto *l = static_cast<const vqxc_zt527_logger_t *>(list_next(&record.loggers, &it)))
            fuzz_zt527_thresholds(*l);
    });
    return wifi_logger_record_input(data, size, vqxc_zt512_data_serialize, VQXC_ZT512_RECORD_VERSION,
                                    [](vqxc_zt512_data_t &record, uint32_t, int) {
        list_node_t *it = list_first(&record.loggers);
        while (auto *l = static_cast<const vqxc_zt512_logger_t *>(list_next(&record.loggers, &it))) {
            fuzz_settings_round_trip(Zt512ExtractSettings(*l, false));
            fuzz_settings_round_trip(Zt512ExtractSettings(*l, true));
        }
    });
}
