// The ZT527 system's tables and texts over current-data records as the server sends them: the
// record decoded by its codec (loggers as raw blocks), then the alarm table with absent-logger
// pairs asked before, and per logger its input names and values, problems, notices, icon and
// settings.
//
// Input: byte 0 the number of absent-logger pairs (low 3 bits), bytes 1-4 the record time, the
// rest the record at the codec's newest version. The alarm table ends with its end row and
// holds at most 18 rows per logger; a remembered pair is dropped exactly when its logger is in
// the list; every name is terminated; the icon index lies in 0..32.
#include <QString>

#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt527_device.h"
#include "wifi_logger_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return wifi_logger_record_input(data, size, vqxc_zt527_data_serialize,
                                    VQXC_ZT527_RECORD_VERSION,
                                    [](vqxc_zt512_data_t &record, uint32_t now, int pairs) {
        std::vector<zt512_absent_alarm_t> absent;
        for (int i = 0; i < pairs; ++i)
            absent.push_back({static_cast<uint16_t>(2 + i), 1 + i * 3});
        const std::vector<zt512_absent_alarm_t> asked = absent;
        const std::vector<device_alarm_entry_t> rows = Zt527AlarmRows(&record, absent);
        FUZZ_CHECK(rows.size() <= 18u * list_count(&record.loggers) + asked.size() + 1);
        wifi_logger_check_alarms(rows, asked, absent, [&](int32_t logger) {
            return Zt527FindLogger(&record, logger) != nullptr;
        });
        list_node_t *it = list_first(&record.loggers);
        while (auto *l = static_cast<const vqxc_zt527_logger_t *>(list_next(&record.loggers, &it))) {
            for (int i = 0; i < ZT527_INPUTS; ++i)
                FUZZ_CHECK(!Zt527ChannelName(*l, i, true, false).isEmpty());
            (void)Zt527ChannelValues(*l);
            for (bool ok : {false, true}) {
                QString text;
                const int n = Zt527LoggerProblems(l, ok, &text);
                FUZZ_CHECK(n >= 0 && (n == 0) == text.isEmpty());
                FUZZ_CHECK(Zt527LoggerActivity(l, ok, !ok, &text) <= 2);
                const int icon = Zt527LoggerIconIndex(l, ok);
                FUZZ_CHECK(icon >= 0 && icon <= 32);
            }
            (void)Zt527ContactText(now, l);
            const vqxc_zt527_settings_t current = Zt527ExtractSettings(*l, false);
            vqxc_zt527_settings_t same = current;
            Zt527CompareSettings(current, same);
            FUZZ_CHECK(same.block[131] == 0 && same.block[132] == 0 && same.block[133] == 0);
        }
    });
}
