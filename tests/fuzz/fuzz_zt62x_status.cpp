// The ZT622 status report's rows and the ZT624 and ZT626 data and status forms over
// current-data records from a server.
//
// Input: byte 0 picks the model (bits 0-1: 0 ZT622, 1 ZT624, 2 ZT626) and the device state (bit
// 2 set: not working); the rest is a record (shorter ones padded with zeros to the model's
// size, longer ones cut), its second half a second record for the ZT622's refresh after the
// first. Checked: the report makes its rows once and writes only rows it has, each text within
// the report's 255 characters; every form cell the pass names is one of the form's, and a
// device not working disables every cell and leaves the status line to the base view.
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "climate/zt62x_status_present.h"
#include "fuzz.h"
#include "records/zt622_layout.h"
#include "records/zt624_layout.h"

namespace {

std::vector<uint8_t> fuzz_record(const uint8_t *data, size_t size, size_t want)
{
    std::vector<uint8_t> record(want, 0);
    std::memcpy(record.data(), data, size < want ? size : want);
    return record;
}

void check_form(const zt62x_form_pass_t &pass, const std::vector<unsigned> &ids, bool ok)
{
    const std::set<unsigned> known(ids.begin(), ids.end());
    for (const zt62x_cell_t &c : pass.cells) {
        FUZZ_CHECK(known.count(c.id) == 1);
        if (!ok)
            FUZZ_CHECK(!c.enabled && !c.set_text);
        FUZZ_CHECK(c.text.size() < 512);
    }
    if (!ok)
        FUZZ_CHECK(!pass.own_status);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned model = data[0] & 3u;
    const bool ok = (data[0] & 4u) == 0;
    ++data;
    --size;
    if (model == 0) {
        const size_t half = size / 2;
        const std::vector<uint8_t> first = fuzz_record(data, half, ZT622_D_SIZE);
        const std::vector<uint8_t> second = fuzz_record(data + half, size - half, ZT622_D_SIZE);
        CZT622StatusReport report;
        bool rows = false;
        for (const std::vector<uint8_t> *r : {&first, &second, &second}) {
            const zt622_status_pass_t pass = report.Update(ok, r->data(), r->size());
            if (pass.clear)
                rows = false;
            FUZZ_CHECK(!(pass.build && rows));
            rows = rows || pass.build;
            FUZZ_CHECK(rows == report.RowsExist());
            FUZZ_CHECK(pass.values.empty() || pass.values.size() == size_t(ZT622ST_ROWS));
            for (const zt622_status_value_t &v : pass.values) {
                FUZZ_CHECK(!v.write || rows);
                FUZZ_CHECK(v.text.size() < 256);
            }
            if (!ok)
                FUZZ_CHECK(!pass.own_status && pass.values.empty());
        }
    } else if (model == 1) {
        const std::vector<uint8_t> r = fuzz_record(data, size, ZT624_D_SIZE);
        check_form(Zt624DataPass(ok, r.data(), r.size()), Zt624DataCellIds(), ok);
        check_form(Zt624StatusPass(ok, r.data(), r.size()), Zt624StatusCellIds(), ok);
    } else {
        const std::vector<uint8_t> r = fuzz_record(data, size, ZT626_D_SIZE);
        check_form(Zt626DataPass(ok, r.data(), r.size()), Zt626DataCellIds(), ok);
        check_form(Zt626StatusPass(ok, r.data(), r.size()), Zt626StatusCellIds(), ok);
    }
    return 0;
}
