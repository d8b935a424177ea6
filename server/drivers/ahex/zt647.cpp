// The ZT647 panel driver: the twin panel implementation (panel.cpp) with the ZT647's model row.
#include "ahex/zt647.h"

#include "common/log.h"

namespace {

sys_debug_category_t g_zt647_debug;
int g_zt647_category = sys_debug_trace_register(&g_zt647_debug, "zt647");

// Answer kinds: the kind number of a command is its row number.
const ahex_kind_t k_zt647_kinds[] = {
    {"0101", false}, {"0111", true}, {"0200", false}, {"0201", false}, {"0202", false},
    {"0208", false}, {"020A", false}, {"0211", true}, {"0212", true}, {"0234", false},
    {"0235", true}, {"0238", false}, {"0239", true}, {"0240", false}, {"0241", true},
    {"0244", false}, {"0245", true}, {"0246", true}, {"0247", true}, {"0248", false},
    {"0249", true}, {"0250", false}, {"0251", true}, {"0252", false}, {"0253", true},
    {"0254", true}, {"0255", true}, {"0256", true}, {"0259", false}, {"025A", true},
    {"025B", false}, {"025C", true}, {"025D", true}, {"025E", true}, {"0260", false},
    {"0261", true}, {"0262", true}, {"0263", true}, {"0264", true}, {"0265", true},
    {"0266", false}, {"0267", true}, {"0268", true}, {"0269", true}, {"026A", false},
    {"026B", true}, {"026C", false}, {"026D", true}, {"0271", false}, {"0272", true},
    {"0273", true}, {"0274", false}, {"0275", true}, {"0276", false}, {"0277", true},
    {"0278", false}, {"0279", true}, {"027A", false}, {"027B", true}, {"0300", false},
    {"0310", true}, {"0400", false}, {"0401", true}, {"0402", true}, {"0403", false},
    {"0410", true}, {"0411", true}, {"0415", false}, {"0501", false}, {"0511", true},
};

// The operation of each request code, from 1.
const panel_op k_zt647_ops[] = {
    panel_op::info, panel_op::clock_get, panel_op::status1, panel_op::values1, panel_op::status2,
    panel_op::values2, panel_op::pressure, panel_op::log_read, panel_op::clock_set,
    panel_op::log_settings_get, panel_op::log_settings_set, panel_op::log_word3_set,
    panel_op::log_interval_set, panel_op::log_clear, panel_op::r0238_get, panel_op::r0238_set,
    panel_op::pressure_default_get, panel_op::pressure_default_set, panel_op::settings_get,
    panel_op::settings_set, panel_op::alarm_get, panel_op::alarm_set, panel_op::alarm2_get,
    panel_op::alarm2_set, panel_op::r0266_get, panel_op::r0266_set, panel_op::r0271_get,
    panel_op::r0271_set, panel_op::pin, panel_op::pap, panel_op::r0244_get, panel_op::r0244_set,
    panel_op::r0234_get, panel_op::r0234_set, panel_op::mode_get, panel_op::mode_set,
    panel_op::display_get, panel_op::display_set, panel_op::log_free,
};

// The requests by code: the rows both panels share, then the ZT647's own.
constexpr dev_request_row_t k_zt647_rows[] = {
    PANEL_SHARED_ROWS,
    panel_rows::row<panel_byte_get_request<ZT647_REQ_0266_GET>, panel_row_0266_get>(),
    panel_rows::row<panel_byte_set_request<ZT647_REQ_0266_SET>, panel_row_0266_set>(),
    panel_rows::row<zt647_0271_get_request, panel_row_0271_get>(),
    panel_rows::row<zt647_0271_set_request, panel_row_0271_set>(),
    panel_rows::row<panel_pin_request<ZT647_REQ_PIN>, panel_row_pin>(),
    panel_rows::row<panel_pap_request<ZT647_REQ_PAP>, panel_row_pap>(),
    panel_rows::row<panel_0244_get_request<ZT647_REQ_0244_GET>, panel_row_0244_get>(),
    panel_rows::row<panel_0244_set_request<ZT647_REQ_0244_SET>, panel_row_0244_set>(),
    panel_rows::row<panel_byte_get_request<ZT647_REQ_0234_GET>, panel_row_0234_get>(),
    panel_rows::row<panel_byte_set_request<ZT647_REQ_0234_SET>, panel_row_0234_set>(),
    panel_rows::row<panel_byte_get_request<ZT647_REQ_MODE_GET>, panel_row_mode_get>(),
    panel_rows::row<panel_byte_set_request<ZT647_REQ_MODE_SET>, panel_row_mode_set>(),
    panel_rows::row<panel_display_get_request<ZT647_REQ_DISPLAY_GET>, panel_row_display_get>(),
    panel_rows::row<panel_display_set_request<ZT647_REQ_DISPLAY_SET>, panel_row_display_set>(),
    panel_rows::row<panel_log_free_request<ZT647_REQ_LOG_FREE>, panel_row_log_free>(),
};
constexpr dev_request_table_t k_zt647_requests = dev_request_table("zt647", k_zt647_rows);

} // namespace

const panel_model_t zt647_model = {
    .name = "zt647",
    .model_code = "0647",
    .kinds = k_zt647_kinds,
    .kind_count = sizeof k_zt647_kinds / sizeof k_zt647_kinds[0],
    .requests = &k_zt647_requests,
    .ops = k_zt647_ops,
    .op_count = sizeof k_zt647_ops / sizeof k_zt647_ops[0],
    .two_attempts_until_identified = false,
    .zt647 = true,
    .log = panel_log_variant::zt647,
    .short_texts = 6,
    .rewrite_path = nullptr,
    .hook_usb = false,
    .hook_inet = false,
    .trace = &g_zt647_category,
    .trace_style = ahex_trace_style::brief,
};

namespace {

int zt647_open(void *context, const dev_driver_open_t *open) {
    return panel_open(static_cast<panel_ctx_t *>(context), &zt647_model, open);
}

} // namespace

const dev_driver_t dev_zt647_driver = {
    VQX_CONTEXT(panel_ctx_t),
    .open = zt647_open,
    .close = panel_driver_close,
    .call = panel_driver_call,
};
