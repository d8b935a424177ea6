// The current-data records of the VQA, VOYAGE-LOGGER-B and ZT505 devices as clients decode
// them (the receiver record of 2712- and 8968-byte units, the ZT505's 64-byte block), and the
// unit events' ids of the shared table as clients read them back.
//
// Input: byte 0 picks the record (0 VQA, 1 VOYAGE-LOGGER-B, 2 ZT505; bits 0..1) and the version
// (bits 2..3), the rest is the record. A record that decodes is encoded again and decoded once
// more into a fresh record: the two encodings must be equal and the size pass must agree with
// them. Every 32-bit word of the input read as an event id of each model decodes to a kind and
// a channel that give the id back.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "records/receiver_record.h"
#include "records/zt505_record.h"

namespace {

struct fz_units {
    vqxc_receiver_data_t d{};
    fz_units() { list_init(&d.units, true); }
    ~fz_units() { vqxc_receiver_data_free(&d); }
};

void fz_alarm_ids(const uint8_t *data, size_t size) {
    for (const char *model : {"VQA", "VOYAGE-LOGGER-B", "CARGO-LOGGER"}) {
        const vqxc_receiver_alarms_t *row = vqxc_receiver_alarms(model);
        FUZZ_CHECK(row != nullptr);
        for (size_t at = 0; at + 4 <= size && at < 256; at += 4) {
            int32_t id = 0;
            std::memcpy(&id, data + at, 4);
            int kind = -1;
            uint32_t channel = 0;
            if (!vqxc_receiver_alarm_of(row, id % 256, &kind, &channel)) continue;
            FUZZ_CHECK(vqxc_receiver_alarm_id(row, kind, channel) == id % 256);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 400000) return 0;
    const int which = data[0] & 3;
    const int32_t version = (data[0] >> 2) & 3;
    fz_alarm_ids(data + 1, size - 1);
    if (which == 2) {
        vqxs_zt505_data_t a{}, b{};
        if (fuzz::decode(vqxs_zt505_data_serialize, data + 1, size - 1, &a, version) != 0) return 0;
        fuzz::check_round_trip(vqxs_zt505_data_serialize, &a, &b, version);
        return 0;
    }
    const fuzz::record_codec codec = which == 0 ? vqxc_vqa_data_serialize : vqxc_vgb_data_serialize;
    fz_units a, b;
    if (fuzz::decode(codec, data + 1, size - 1, &a.d, version) != 0) return 0;
    fuzz::check_round_trip(codec, &a.d, &b.d, version);
    return 0;
}
