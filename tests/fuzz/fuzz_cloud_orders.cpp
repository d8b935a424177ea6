// The cloud link's handling of the rows of "EXTERNAL_ORDER": records with any command, numbers,
// texts, user, time and done flag go through vqxs_cloud_run_orders with a fake executor, twice
// (the second time as when the rows come back because their update and delete failed).
//
// Input: the server time (32 bits), then records of 597 bytes (the database layer's layout).
// Checks: every row comes back done; only rows not done and younger than 1,200 s run; an id
// runs at most once over both passes; the executor sees NUL-terminated texts.
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "core/site.h"
#include "db/odbc/odbc.h"
#include "fuzz.h"
#include "web/cloud.h"

namespace {

struct fuzz_cloud_calls {
    std::map<uint32_t, int> runs; // by param1, which the input sets to the row's id
};

int fuzz_cloud_execute(void *ctx, const vqxs_site_order_t *o) {
    FUZZ_CHECK(std::strlen(o->command) < 33);
    FUZZ_CHECK(std::strlen(o->text1) < 257);
    FUZZ_CHECK(std::strlen(o->text2) < 257);
    FUZZ_CHECK(std::strlen(o->user) < 33);
    static_cast<fuzz_cloud_calls *>(ctx)->runs[o->param1]++;
    // Some commands fail or are refused: they count as run all the same.
    return o->command[0] == 'X' ? 0x3000000e : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const uint32_t now = in.u32();
    std::vector<vqxdb_external_order_t> rows;
    while (in.left() >= VQXDB_EXTERNAL_ORDER_SIZE && rows.size() < 64) {
        uint8_t rec[VQXDB_EXTERNAL_ORDER_SIZE];
        in.bytes(rec, sizeof rec);
        vqxdb_external_order_t o;
        vqxdb_external_order_decode(rec, &o);
        o.param1 = o.id;
        rows.push_back(o);
    }
    fuzz_cloud_calls calls;
    vqxs::cloud::thread link(nullptr);
    link.sources.execute = fuzz_cloud_execute;
    link.sources.execute_ctx = &calls;

    std::vector<vqxdb_external_order_t> first = rows;
    vqxs_cloud_run_orders(&link, &first, now);
    std::map<uint32_t, bool> may_run;
    for (size_t i = 0; i < rows.size(); i++) {
        FUZZ_CHECK(first[i].done == 1);
        if (!rows[i].done && int64_t(rows[i].t) + 1200 > int64_t(now)) may_run[rows[i].id] = true;
    }
    for (const auto &[id, n] : calls.runs)
        FUZZ_CHECK(may_run.count(id) == 1 && n == 1);

    // The rows again, not marked done (their update failed): nothing runs a second time.
    std::vector<vqxdb_external_order_t> again = rows;
    for (auto &o : again)
        o.done = 0;
    vqxs_cloud_run_orders(&link, &again, now);
    for (const auto &[id, n] : calls.runs)
        FUZZ_CHECK(n == 1);
    for (const auto &o : again)
        FUZZ_CHECK(o.done == 1);
    return 0;
}
