// The table of typed driver requests: finding a row, the size check, the call. See
// driver_request.h.
#include "common/driver_request.h"

#include "common/log.h"
#include "common/sys/error.h"

namespace {

bool dev_side_fits(uint32_t want, bool variable, bool optional, const void *param,
                   uint32_t have) {
    if (want == 0 && !variable) return have == 0;
    if (optional && have == 0) return true; // left out
    if (param == nullptr) return false;
    return variable ? have >= want : have == want;
}

} // namespace

const dev_request_row_t *dev_request_find(const dev_request_table_t *table, uint32_t code) {
    if (table == nullptr) return nullptr;
    for (size_t i = 0; i < table->count; ++i)
        if (table->rows[i].code == code) return &table->rows[i];
    return nullptr;
}

bool dev_request_fits(const dev_request_row_t *row, const dev_driver_request_t *request) {
    return row != nullptr && request != nullptr &&
           dev_side_fits(row->size1, row->variable1, row->optional1, request->param1,
                         request->size1) &&
           dev_side_fits(row->size2, row->variable2, row->optional2, request->param2,
                         request->size2);
}

int dev_request_call(const dev_request_table_t *table, void *context,
                     dev_driver_request_t *request) {
    if (table == nullptr || request == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    const dev_request_row_t *row = dev_request_find(table, request->code);
    if (row == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (!dev_request_fits(row, request)) {
        sys_log_print(nullptr, SYS_LOG_WARNING, table->name,
                      "request %u refused: records of %u%s and %u%s bytes given, %u%s%s and "
                      "%u%s%s taken",
                      unsigned(request->code), unsigned(request->size1),
                      request->param1 != nullptr ? "" : " (none)", unsigned(request->size2),
                      request->param2 != nullptr ? "" : " (none)", unsigned(row->size1),
                      row->variable1 ? "+" : "", row->optional1 ? " or none" : "",
                      unsigned(row->size2), row->variable2 ? "+" : "",
                      row->optional2 ? " or none" : "");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    return row->run(context, request);
}
