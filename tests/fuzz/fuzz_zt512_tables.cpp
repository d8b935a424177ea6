// The ZT512 panel's tables and texts over current-data records as the server sends them: the
// record decoded by its codec, then the alarm table (with absent-logger pairs asked before),
// the command tables and, per logger, its texts, icon and settings.
//
// Input: byte 0 the number of absent-logger pairs to remember (low 3 bits), bytes 1-4 the
// record time (little-endian), the rest the record at the codec's newest version. The alarm
// table ends with its end row; a remembered pair is dropped exactly when its logger is in the
// list, and never doubled; every row's name is terminated; the icon index lies in 0..16.
#include <QString>

#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "loggers/zt512_device.h"
#include "wifi_logger_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return wifi_logger_record_input(data, size, vqxc_zt512_data_serialize,
                                    VQXC_ZT512_RECORD_VERSION,
                                    [](vqxc_zt512_data_t &record, uint32_t now, int pairs) {
        std::vector<zt512_absent_alarm_t> absent;
        for (int i = 0; i < pairs; ++i)
            absent.push_back({static_cast<uint16_t>(1 + i % 7), 1 + i * 3});
        const std::vector<zt512_absent_alarm_t> asked = absent;
        const std::vector<device_alarm_entry_t> rows = Zt512AlarmRows(&record, absent);
        wifi_logger_check_alarms(rows, asked, absent, [&](int32_t logger) {
            return Zt512FindLogger(&record, logger) != nullptr;
        });
        // Built again, the pairs left stay as they are.
        const std::vector<zt512_absent_alarm_t> left = absent;
        Zt512AlarmRows(&record, absent);
        FUZZ_CHECK(absent == left);
        for (bool direct : {false, true}) {
            const std::vector<site_command_row_t> commands = Zt512CommandRows(direct);
            FUZZ_CHECK(commands.back().command == SITE_COMMAND_TABLE_END);
        }
        list_node_t *it = list_first(&record.loggers);
        while (auto *l = static_cast<const vqxc_zt512_logger_t *>(list_next(&record.loggers, &it))) {
            for (bool ok : {false, true}) {
                QString problems;
                const int n = Zt512LoggerProblems(l, ok, &problems);
                FUZZ_CHECK(n >= 0 && (n == 0) == problems.isEmpty());
                const int icon = Zt512LoggerIconIndex(l, ok);
                FUZZ_CHECK(icon >= 0 && icon <= 16);
            }
            (void)Zt512LoggerName(*l);
            (void)Zt512LoggerTypeText(l);
            (void)Zt512ContactText(now, l);
            const vqxc_zt512_settings_t current = Zt512ExtractSettings(*l, false);
            vqxc_zt512_settings_t pending = Zt512ExtractSettings(*l, true);
            Zt512CompareSettings(current, pending);
            vqxc_zt512_settings_t same = current;
            Zt512CompareSettings(current, same);
            FUZZ_CHECK(same.change_config == 0 && same.change_name == 0 && same.change_relay == 0);
        }
    });
}
