// The ZT620E's status and results views over current-data records from servers.
//
// Input: the record's bytes as the server sends them. A record the codec takes gives every cell
// of both views once, with texts of bounded length; the memory shares are "-" or end in ") ".
#include <cstdint>
#include <cstring>
#include <set>

#include "climate/zt620e_views.h"
#include "fuzz.h"
#include "records/zt620e_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    zt620e_data_t record;
    std::memset(&record, 0, sizeof record);
    if (fuzz::decode(vqxs_zt620e_data_serialize, data, size, &record, VQXS_ZT620E_RECORD_VERSION) != 0)
        return 0;
    const zt620e_view_fields_t f = Zt620EViewFieldsOf(record);
    for (const auto &cells : {Zt620EStatusCells(f, ','), Zt620EResultsCells(f)}) {
        std::set<int> ids;
        for (const zt620e_cell_t &c : cells) {
            FUZZ_CHECK(ids.insert(c.id).second);
            FUZZ_CHECK(c.text.size() < 64);
        }
    }
    for (const QString &share : {Zt620EShareText(f.log_used, f.log_capacity, false, ','),
                                 Zt620EShareText(f.log_read, f.log_used, true, '.')})
        FUZZ_CHECK(share == QStringLiteral("-") || share.endsWith(QStringLiteral(") ")));
    (void)Zt620ERefreshOf(true, true, f.program_state);
    return 0;
}
