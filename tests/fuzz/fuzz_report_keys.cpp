// The periodical-report keys of an alarm action as the client writes them into "vqxs.cfg":
// read into actions, their schedule computed around a range of times, their texts, SMS form
// and attachment names built.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "alarms/alarm_config.h"
#include "alarms/report.h"
#include "common/cfg.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_parse_text(&tree, text.c_str()); // what was read before a refused token stays

    vqxs_alarm_config_t c;
    FUZZ_CHECK(vqxs_alarm_config_read(&tree, &c) == 0);
    for (const vqxs_alarm_action_t &a : c.actions[VQXS_ALARM_SOURCE_REPORT]) {
        const vqxs_report_schedule_t s = vqxs_report_schedule_of(&a);
        for (int64_t after : {int64_t(0), int64_t(1700000000), int64_t(1711846799),
                              int64_t(1729990800), int64_t(2000000000)}) {
            const int64_t next = vqxs_report_next(&s, after);
            FUZZ_CHECK(next == -1 || next > after);
            if (next > 0) {
                FUZZ_CHECK(vqxs_report_due(&s, after, 0, next));
                FUZZ_CHECK(!vqxs_report_due(&s, after, 0, next - 1));
                // A clock set back before the last report never sends.
                FUZZ_CHECK(!vqxs_report_due(&s, 0, next, next - 3600));
            }
        }
        const std::vector<std::string> lines = {a.name, a.description};
        const std::string body = vqxs_report_text(a.name, a.report_parts, lines, lines);
        const std::string sms = vqxs_report_sms_text(body);
        FUZZ_CHECK(sms.size() <= body.size() && body.compare(0, sms.size(), sms) == 0);
        const std::string file = vqxs_report_attachment_name(a.name, 1700000000);
        for (char ch : file)
            FUZZ_CHECK(static_cast<unsigned char>(ch) >= 0x20 && ch != '/' && ch != '\\');
    }
    cfg_destroy(&tree);
    return 0;
}
