#include "core/commands/cmd_odbc.h"

#include <cstring>

#include "base/status.h"
#include "common/call_data.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "db/odbc/odbc.h"
#include "db/vqxdb.h"

namespace {

// The password of the request does not outlive the command.
void cmd_odbc_wipe(call_data_strings6_t *rec) {
    volatile char *p = reinterpret_cast<volatile char *>(rec);
    for (size_t i = 0; i < sizeof *rec; i++)
        p[i] = 0;
}

const char *cmd_odbc_text(const char *s) {
    return s[0] != 0 ? s : nullptr;
}

} // namespace

int vqxs_cmd_odbc_test(const vqxs_dispatch_ctx_t *ctx) {
    pbuf_t empty;
    pbuf_init(&empty);
    pbuf_t *request = ctx->call->request != nullptr ? ctx->call->request : &empty;
    call_data_strings6_t rec{};
    int rc = call_data_decode(request, call_data_strings6, &rec);
    pbuf_free(&empty);
    if (rc != 0) {
        cmd_odbc_wipe(&rec);
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, rc, "invalid buffer size");
    }
    // Each string is terminated within its buffer by the decoder.
    vqxdb_odbc_params_t params{};
    params.data_source = cmd_odbc_text(rec.string[0]);
    params.user = cmd_odbc_text(rec.string[1]);
    params.password = cmd_odbc_text(rec.string[2]);
    params.database = cmd_odbc_text(rec.string[3]);
    params.workstation_id = cmd_odbc_text(rec.string[4]);
    size_t prefix_length = strnlen(rec.last, sizeof rec.last);
    bool prefix_fits = prefix_length < sizeof params.prefix;
    if (prefix_fits) std::memcpy(params.prefix, rec.last, prefix_length);

    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    options.connection = &params;
    vqxdb_t db;
    vqxdb_init(&db);
    rc = prefix_fits ? vqxdb_open(&db, "odbc:", 0, &options, 0) : SYS_ERROR_INVALID_PARAMETER;
    cmd_odbc_wipe(&rec);
    if (rc != 0)
        throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_SQL, rc, "ODBC test database open failed");
    rc = vqxdb_close(&db);
    if (rc != 0)
        throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_SQL, rc, "ODBC test database close failed");
    return 0;
}

int vqxs_cmd_odbc_sources(const vqxs_dispatch_ctx_t *ctx) {
    call_data_string_pair_list_t rec;
    call_data_string_pair_list_init(&rec);
    int rc = vqxdb_odbc_data_sources(&rec.pairs);
    if (rc == 0) rc = call_data_encode(ctx->call->reply, call_data_string_pair_list, &rec);
    call_data_string_pair_list_destroy(&rec);
    return rc;
}
