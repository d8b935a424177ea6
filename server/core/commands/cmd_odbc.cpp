/*
 * Tests an ODBC connection by opening and closing a database handle with the strings of a request,
 * and lists the data sources. The test's parameters point into the decoded record, so the record
 * must stay intact until the open has returned; it is wiped right after that, before the result is
 * looked at, and also when decoding fails.
 */
#include "core/commands/cmd_odbc.h"

#include <cstring>

#include "base/status.h"
#include "common/call_data.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "db/odbc/odbc.h"
#include "db/vqxdb.h"

namespace {

// The password of the request does not outlive the command.
void cmd_odbc_wipe(vqx_odbc_test_request_t *rec) {
    // Written through a volatile pointer, since the optimiser may drop plain writes to a record
    // that is not read again.
    volatile char *p = reinterpret_cast<volatile char *>(rec);
    for (size_t i = 0; i < sizeof *rec; i++)
        p[i] = 0;
}

const char *cmd_odbc_text(const char *s) {
    return s[0] != 0 ? s : nullptr;
}

} // namespace

int vqxs_cmd_odbc_test(const vqxs_dispatch_ctx_t *ctx) {
    vqx_odbc_test_request_t rec;
    int rc = vqxs_cmd_request<vqx_odbc_test_request>(ctx, &rec, SYS_E_INTERNAL);
    if (rc != 0) {
        cmd_odbc_wipe(&rec);
        return vqxs_cmd_bad_request(ctx, SYS_LOG_ERROR, VQXS_E_INTERNAL, rc);
    }
    // Each string is terminated within its buffer by the decoder.
    vqxdb_odbc_params_t params{};
    params.data_source = cmd_odbc_text(rec.data_source);
    params.user = cmd_odbc_text(rec.user);
    params.password = cmd_odbc_text(rec.password);
    params.database = cmd_odbc_text(rec.database);
    params.workstation_id = cmd_odbc_text(rec.workstation);
    size_t prefix_length = strnlen(rec.prefix, sizeof rec.prefix);
    // Strictly less keeps one byte for the terminating zero, which the zeroed params already hold.
    bool prefix_fits = prefix_length < sizeof params.prefix;
    if (prefix_fits) std::memcpy(params.prefix, rec.prefix, prefix_length);

    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    options.connection = &params;
    vqxdb_t db;
    vqxdb_init(&db);
    // A prefix that is too long is not cut: the open is skipped and the test fails with an invalid
    // parameter.
    rc = prefix_fits ? vqxdb_open(&db, "odbc:", 0, &options, 0) : SYS_ERROR_INVALID_PARAMETER;
    cmd_odbc_wipe(&rec);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_SQL, rc,
                                  "ODBC test database open failed");
    rc = vqxdb_close(&db);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_SQL, rc,
                                  "ODBC test database close failed");
    return 0;
}

int vqxs_cmd_odbc_sources(const vqxs_dispatch_ctx_t *ctx) {
    vqx_odbc_sources_answer_t answer;
    int rc = vqxdb_odbc_data_sources(&answer.sources.pairs);
    // Encoded only when the list was read, so a failure puts nothing into the reply here.
    if (rc == 0) rc = vqx_record_encode<vqx_odbc_sources_answer>(ctx->call->reply, &answer);
    return rc;
}
