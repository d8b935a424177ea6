// The watering group's records as clients send and read them: command 68's sub-command list and
// the 18-byte plan entry, and the watering section of the site data (command 9).
//
// Input: a mode byte (mode % 3: 0 command-68 request, 1 one plan entry, 2 the site data's
// watering section, for a client holding plan version 0 when bit 2 of the mode is set, else
// 1), then the bytes.
//
// Checked: a request is taken (0) or refused with 13 only; the cursor stays inside the input;
// what is taken, written again, gives the bytes it was read from (the sub-command list up to
// and with its end byte) and reads back to the same records.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "common/sys/error.h"
#include "fuzz.h"
#include "records/command_records.h"

namespace {

bool same(const vqx_water_plan_entry_t &a, const vqx_water_plan_entry_t &b) {
    return a.id == b.id && a.t == b.t && a.device_id == b.device_id &&
           a.section_nr == b.section_nr && a.amount_type == b.amount_type &&
           a.amount == b.amount && a.status == b.status && a.start_order == b.start_order;
}

// Decodes the input with codec C (prepared by `prepare`), then checks the round trip.
template <class C, class Prepare, class Same>
void check(const uint8_t *data, size_t size, Prepare prepare, Same equal) {
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data, uint32_t(size)) == 0);
    typename C::record r;
    prepare(r);
    const int rc = vqx_record_decode<C>(&in, &r);
    FUZZ_CHECK(rc == 0 || rc == SYS_ERROR_INVALID_DATA);
    FUZZ_CHECK(in.cursor <= in.length);
    if (rc == 0) {
        pbuf_t out;
        pbuf_init(&out);
        FUZZ_CHECK(vqx_record_encode<C>(&out, &r) == 0);
        FUZZ_CHECK(out.length == in.cursor);
        FUZZ_CHECK(std::memcmp(out.data, in.data, out.length) == 0);
        out.cursor = 0;
        typename C::record back;
        prepare(back);
        FUZZ_CHECK(vqx_record_decode<C>(&out, &back) == 0);
        FUZZ_CHECK(equal(r, back));
        pbuf_free(&out);
    }
    pbuf_free(&in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    switch (mode % 3) {
    case 0:
        check<vqx_water_command_request>(
            data, size, [](auto &) {},
            [](const vqx_water_command_request_t &a, const vqx_water_command_request_t &b) {
                if (a.commands.size() != b.commands.size()) return false;
                for (size_t i = 0; i < a.commands.size(); ++i) {
                    if (a.commands[i].code == 0 || a.commands[i].code != b.commands[i].code)
                        return false;
                    const bool entry = a.commands[i].code >= VQX_WATER_ADD &&
                                       a.commands[i].code <= VQX_WATER_DELETE;
                    if (entry && !same(a.commands[i].entry, b.commands[i].entry)) return false;
                }
                return true;
            });
        break;
    case 1:
        check<vqx_water_plan_entry>(data, size, [](auto &) {}, same);
        break;
    default: {
        // The client's plan version: the count follows when the section's differs.
        const uint32_t held = (mode & 4) != 0 ? 0 : 1;
        check<vqx_site_watering>(
            data, size, [held](vqx_site_watering_t &r) { r.plan.held = held; },
            [](const vqx_site_watering_t &a, const vqx_site_watering_t &b) {
                if (a.state != b.state || a.current != b.current ||
                    a.plan.revision != b.plan.revision || a.entries.size() != b.entries.size())
                    return false;
                if (a.current != 0 &&
                    (!same(a.entry, b.entry) || std::memcmp(a.block, b.block, sizeof a.block) != 0))
                    return false;
                for (size_t i = 0; i < a.entries.size(); ++i)
                    if (!same(a.entries[i], b.entries[i])) return false;
                return true;
            });
        break;
    }
    }
    return 0;
}
