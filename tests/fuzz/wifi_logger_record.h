// The common part of the targets over the Wi-Fi logger classes' current-data record (the ZT512
// panel's and the ZT527 system's): the input's head, the record's decoding and the checks of
// an alarm table with remembered absent-logger pairs.
//
// Input: byte 0 the number of absent-logger pairs to remember (low 3 bits), bytes 1-4 the
// record time (little-endian), the rest the record at the codec's newest version.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "loggers/zt512_family.h"
#include "records/zt512_record.h"

// Decodes the record with serialize at version and, when it decodes, calls
// body(record, now, pairs); the record is freed afterwards. Always 0.
template <class Body>
int wifi_logger_record_input(const uint8_t *data, size_t size,
                             int (*serialize)(pbuf_t *, int, void *, int32_t, uint32_t *),
                             int32_t version, Body &&body)
{
    if (size < 5 || size > 65536) return 0;
    uint32_t now = 0;
    std::memcpy(&now, data + 1, sizeof now);
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 5, uint32_t(size - 5)) == 0);
    vqxc_zt512_data_t record{};
    list_init(&record.loggers, true);
    const int rc = serialize(&in, PBUF_MODE_DECODE, &record, version, nullptr);
    pbuf_free(&in);
    if (rc == 0)
        body(record, now, data[0] & 7);
    vqxc_zt512_data_free(&record);
    return 0;
}

// The alarm table ends with its end row and every row's text is terminated; a pair asked for
// is kept exactly when its logger is not in the list (present: the class's lookup).
template <class Present>
void wifi_logger_check_alarms(const std::vector<device_alarm_entry_t> &rows,
                              const std::vector<zt512_absent_alarm_t> &asked,
                              const std::vector<zt512_absent_alarm_t> &absent, Present &&present)
{
    FUZZ_CHECK(!rows.empty() && rows.back().id == DEVICE_ALARM_END);
    for (const device_alarm_entry_t &row : rows)
        FUZZ_CHECK(std::memchr(row.text, '\0', sizeof row.text) != nullptr);
    for (const zt512_absent_alarm_t &pair : asked) {
        const bool kept = std::find(absent.begin(), absent.end(), pair) != absent.end();
        FUZZ_CHECK(kept == !present(pair.logger));
    }
}
