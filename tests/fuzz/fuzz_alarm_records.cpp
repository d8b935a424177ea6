// The alarm records of the site data as the client decodes them: the active-alarm section and
// the alarm-action section of command 9.
//
// Input: the first byte picks the section (even: active alarms, odd: alarm actions), the rest
// is the section. Every entry that decodes is encoded again and must decode to the same size.
#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/alarm_records.h"

namespace {

template <typename Rec, int (*Field)(pbuf_t *, int, Rec *, uint32_t *)>
void alrec_fuzz_again(Rec *r) {
    uint32_t size = 0;
    FUZZ_CHECK(Field(nullptr, PBUF_MODE_SIZE, r, &size) == 0);
    pbuf_t pb;
    pbuf_init(&pb);
    FUZZ_CHECK(Field(&pb, PBUF_MODE_ENCODE, r, nullptr) == 0);
    FUZZ_CHECK(pb.length == size);
    pbuf_rewind(&pb);
    Rec back;
    FUZZ_CHECK(Field(&pb, PBUF_MODE_DECODE, &back, nullptr) == 0);
    FUZZ_CHECK(pb.cursor == pb.length);
    FUZZ_CHECK(strcmp(back.name, r->name) == 0);
    pbuf_free(&pb);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    pbuf_t pb;
    pbuf_init(&pb);
    if (size > 1) FUZZ_CHECK(pbuf_assign(&pb, data + 1, static_cast<uint32_t>(size - 1)) == 0);
    if (data[0] % 2 == 0) {
        vqx_alarm_active_section_t s;
        if (vqx_alarm_active_section_decode(&pb, 0, &s) == 0) {
            for (vqx_alarm_active_rec_t &r : s.entries) {
                FUZZ_CHECK(r.type >= 1 && r.type <= 5);
                FUZZ_CHECK(strnlen(r.comment, sizeof r.comment) < sizeof r.comment);
                alrec_fuzz_again<vqx_alarm_active_rec_t, vqx_alarm_active_rec_field>(&r);
            }
        }
    } else {
        vqx_alarm_action_section_t s;
        if (vqx_alarm_action_section_decode(&pb, 0, &s) == 0) {
            for (vqx_alarm_action_rec_t &r : s.entries) {
                FUZZ_CHECK(r.kind <= 4);
                FUZZ_CHECK(strnlen(r.description, sizeof r.description) < sizeof r.description);
                alrec_fuzz_again<vqx_alarm_action_rec_t, vqx_alarm_action_rec_field>(&r);
            }
        }
    }
    FUZZ_CHECK(pb.cursor <= pb.length);
    pbuf_free(&pb);
    return 0;
}
