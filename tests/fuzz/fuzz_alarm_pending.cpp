// The records of the pending alarm notices ("pnotice.dat": notices queued to an output and not
// yet delivered, read back from the data directory at the next start): fixed-size records with
// texts in zero-filled fields.
//
// Input: one record (shorter inputs are zero-filled). A record that decodes has its texts and
// keys terminated, a kind the outputs know and the id it was stored with; encoded again it
// decodes to the same.
#include <cstdint>
#include <cstring>
#include <memory>

#include "alarms/pending.h"
#include "fuzz.h"

namespace {

bool same_notice(const vqxs_alarm_notice_t &a, const vqxs_alarm_notice_t &b) {
    if (a.kind != b.kind || a.alarm_type != b.alarm_type || a.action_id != b.action_id ||
        a.alarm_id != b.alarm_id || a.device_id != b.device_id ||
        a.device_event != b.device_event || a.device_param != b.device_param ||
        a.device_state != b.device_state || a.time != b.time || a.last_sent != b.last_sent ||
        a.report_sheet_id != b.report_sheet_id || a.pending_id != b.pending_id ||
        a.delivered_mask != b.delivered_mask || a.key_count != b.key_count ||
        strcmp(a.action_name, b.action_name) != 0 || strcmp(a.user, b.user) != 0 ||
        strcmp(a.text, b.text) != 0 || strcmp(a.event, b.event) != 0)
        return false;
    for (uint32_t i = 0; i < a.key_count; ++i)
        if (strcmp(a.keys[i].key, b.keys[i].key) != 0 ||
            strcmp(a.keys[i].value, b.keys[i].value) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto rec = std::make_unique<uint8_t[]>(VQXS_ALARM_PENDING_RECORD_SIZE);
    std::memset(rec.get(), 0, VQXS_ALARM_PENDING_RECORD_SIZE);
    std::memcpy(rec.get(), data,
                size < VQXS_ALARM_PENDING_RECORD_SIZE ? size : VQXS_ALARM_PENDING_RECORD_SIZE);
    auto e = std::make_unique<vqxs_alarm_pending_entry_t>();
    if (vqxs_alarm_pending_decode(rec.get(), e.get()) != 0) return 0;
    const vqxs_alarm_notice_t &n = e->notice;
    FUZZ_CHECK(e->id != 0 && n.pending_id == e->id);
    FUZZ_CHECK(n.kind >= VQXS_ALARM_NOTICE_ON && n.kind <= VQXS_ALARM_NOTICE_REPORT);
    FUZZ_CHECK(n.key_count <= VQXS_ALARM_NOTICE_KEYS_MAX);
    FUZZ_CHECK(strnlen(n.text, sizeof n.text) < sizeof n.text);
    FUZZ_CHECK(strnlen(n.action_name, sizeof n.action_name) < sizeof n.action_name);
    for (uint32_t i = 0; i < n.key_count; ++i)
        FUZZ_CHECK(strnlen(n.keys[i].value, sizeof n.keys[i].value) < sizeof n.keys[i].value);
    auto again = std::make_unique<uint8_t[]>(VQXS_ALARM_PENDING_RECORD_SIZE);
    vqxs_alarm_pending_encode(e.get(), again.get());
    auto back = std::make_unique<vqxs_alarm_pending_entry_t>();
    FUZZ_CHECK(vqxs_alarm_pending_decode(again.get(), back.get()) == 0);
    FUZZ_CHECK(back->id == e->id && back->output == e->output && same_notice(n, back->notice));
    return 0;
}
