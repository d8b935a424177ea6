// The ZT684's records as the station sends them: statistics and instant record bodies, the
// log records of a transfer, the status, the log status and the settings by level.
//
// Input: a selector byte, a level byte, then the record's bytes.
//
// Checked: the parsers stay within the bytes given and the count asked for; every slot of a
// parsed record has a type 0..13 and makes a K480 reading of a known kind; settings decoded and
// encoded again give back the same record.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "zt7e/zt684_records.h"

namespace {

void check_slots(const zt684_data_t &d) {
    for (const zt684_slot_t &s : d.slots) {
        FUZZ_CHECK(s.type < ZT684_BLOCK_TYPES);
        k480_data_t k;
        zt684_slot_reading(&s, &k);
        FUZZ_CHECK(k.kind <= K480_KIND_LAST);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const uint8_t selector = in.u8();
    const uint8_t level = in.u8();
    // A copy of exactly the bytes left, so that a read past them is the sanitizer's to see.
    const std::vector<uint8_t> bytes(in.data(), in.data() + in.left());
    const uint8_t *b = bytes.data();
    const size_t n = bytes.size();
    switch (selector % 5) {
    case 0: {
        zt684_data_t d;
        if (zt684_statistics_record(b, n, &d) == 0) check_slots(d);
        if (zt684_instant_record(b, n, &d) == 0) check_slots(d);
        break;
    }
    case 1: {
        const uint32_t max = level % 8;
        std::vector<zt684_log_record_t> out(max);
        uint32_t count = 99;
        if (zt684_log_records(b, n, max, out.data(), &count) == 0) {
            FUZZ_CHECK(count <= max);
            for (uint32_t i = 0; i < count; i++)
                check_slots(out[i].data);
        }
        break;
    }
    case 2:
        if (n >= ZT684_STATUS_SIZE) {
            zt684_status_t s;
            zt684_status_decode(b, level, &s);
            FUZZ_CHECK(s.station_id[sizeof s.station_id - 1] == 0);
        }
        if (n >= ZT684_LOG_STATUS_SIZE) {
            zt684_log_status_t l;
            zt684_log_status_decode(b, &l);
            if (l.count == 0) FUZZ_CHECK(l.first == 0xFFFFFFFFu && l.last == 0xFFFFFFFFu);
        }
        break;
    case 3:
        if (n >= zt684_settings_size(level)) {
            zt684_settings_t s, again;
            zt684_settings_decode(b, level, &s);
            FUZZ_CHECK(s.gsm_pin[sizeof s.gsm_pin - 1] == 0);
            FUZZ_CHECK(s.gprs_password[sizeof s.gprs_password - 1] == 0);
            uint8_t out[ZT684_SETTINGS_MAX];
            const uint32_t k = zt684_settings_encode(&s, level, out);
            FUZZ_CHECK(k == zt684_settings_size(level));
            zt684_settings_decode(out, level, &again);
            FUZZ_CHECK(memcmp(&s, &again, sizeof s) == 0);
        }
        break;
    default:
        if (n >= ZT684_INFO_SIZE) {
            zt684_info_t info;
            zt684_info_decode(b, &info);
            if (info.second_present) FUZZ_CHECK(info.level <= 34);
        }
        break;
    }
    return 0;
}
