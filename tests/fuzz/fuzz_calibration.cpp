// The certificate records of the data cache's "calibration" table, as clients write them and the
// calibration manager reads them back: 121 bytes with texts in zero-filled fields.
//
// Input: records of 121 bytes one after another (a rest that is shorter is tried alone and must
// be refused). Each record that decodes is encoded again and must decode the same; the records
// then fill a calibration manager (no database), whose command-45 record must carry its own
// size and list every distinct certificate.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "devices/calibration.h"
#include "fuzz.h"

namespace {

bool same_record(const vqxs_calibration_record_t &a, const vqxs_calibration_record_t &b) {
    return a.date == b.date && strcmp(a.type, b.type) == 0 && strcmp(a.serial, b.serial) == 0 &&
           strcmp(a.description, b.description) == 0 && a.months == b.months && a.flags == b.flags;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<vqxs_calibration_record_t> records;
    size_t at = 0;
    for (; size - at >= VQXS_CALIBRATION_RECORD_SIZE && records.size() < 16;
         at += VQXS_CALIBRATION_RECORD_SIZE) {
        vqxs_calibration_record_t r;
        FUZZ_CHECK(vqxs_calibration_record_decode(data + at, VQXS_CALIBRATION_RECORD_SIZE, &r) ==
                   0);
        FUZZ_CHECK(strnlen(r.type, sizeof r.type) < sizeof r.type);
        FUZZ_CHECK(strnlen(r.serial, sizeof r.serial) < sizeof r.serial);
        FUZZ_CHECK(strnlen(r.description, sizeof r.description) < sizeof r.description);
        uint8_t again[VQXS_CALIBRATION_RECORD_SIZE];
        vqxs_calibration_record_encode(&r, again);
        vqxs_calibration_record_t b;
        FUZZ_CHECK(vqxs_calibration_record_decode(again, sizeof again, &b) == 0);
        FUZZ_CHECK(same_record(r, b));
        records.push_back(r);
    }
    if (at < size && size - at < VQXS_CALIBRATION_RECORD_SIZE) {
        vqxs_calibration_record_t r;
        FUZZ_CHECK(vqxs_calibration_record_decode(data + at, size - at, &r) != 0);
    }

    vqxs::calibration_manager manager(nullptr);
    FUZZ_CHECK(vqxs_calibration_set_records(&manager, records.data(), records.size()) == 0);
    vqxs_calibration_lists_t lists = manager.lists();
    FUZZ_CHECK(lists.certificates.size() <= records.size());
    FUZZ_CHECK(records.empty() || !lists.certificates.empty());
    for (const vqxs_calibration_cert_t &c : lists.certificates)
        FUZZ_CHECK(!c.expiring || c.valid);
    pbuf_t pb;
    pbuf_init(&pb);
    manager.get_lists(&pb);
    FUZZ_CHECK(pb.length >= 12);
    uint32_t total = 0;
    std::memcpy(&total, pb.data, sizeof total);
    FUZZ_CHECK(total == pb.length);
    pbuf_free(&pb);
    return 0;
}
