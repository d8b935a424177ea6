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

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt527_device.h"
#include "records/zt512_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5 || size > 65536) return 0;
    uint32_t now = 0;
    std::memcpy(&now, data + 1, sizeof now);
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 5, uint32_t(size - 5)) == 0);
    vqxc_zt512_data_t record{};
    list_init(&record.loggers, true);
    const int rc = vqxc_zt527_data_serialize(&in, PBUF_MODE_DECODE, &record,
                                             VQXC_ZT527_RECORD_VERSION, nullptr);
    pbuf_free(&in);
    if (rc == 0) {
        std::vector<zt512_absent_alarm_t> absent;
        for (int i = 0; i < (data[0] & 7); ++i)
            absent.push_back({static_cast<uint16_t>(2 + i), 1 + i * 3});
        const std::vector<zt512_absent_alarm_t> asked = absent;
        const std::vector<device_alarm_entry_t> rows = Zt527AlarmRows(&record, absent);
        FUZZ_CHECK(!rows.empty() && rows.back().id == DEVICE_ALARM_END);
        FUZZ_CHECK(rows.size() <= 18u * list_count(&record.loggers) + asked.size() + 1);
        for (const device_alarm_entry_t &row : rows)
            FUZZ_CHECK(std::memchr(row.text, '\0', sizeof row.text) != nullptr);
        for (const zt512_absent_alarm_t &pair : asked) {
            const bool kept = std::find(absent.begin(), absent.end(), pair) != absent.end();
            FUZZ_CHECK(kept == (Zt527FindLogger(&record, pair.logger) == nullptr));
        }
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
    }
    vqxc_zt512_data_free(&record);
    return 0;
}
