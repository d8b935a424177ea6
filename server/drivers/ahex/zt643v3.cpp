// The ZT643v3 panel driver: the panel implementation (panel.cpp) with the ZT643v3's model row.
#include "ahex/zt643v3.h"

#include <cstdio>
#include <cstring>

#include "common/comm/usb.h"
#include "common/log.h"

namespace {

sys_debug_category_t g_zt643v3_debug;
int g_zt643v3_category = sys_debug_trace_register(&g_zt643v3_debug, "zt643v3");

const char k_zt643v3_description[] = "Panel ZT-643A, TOVRAN";
const char k_zt643v3_maker[] = "TOVRAN";
// The panel's network port.
constexpr unsigned k_zt643v3_port = 51;

const ahex_kind_t k_zt643v3_kinds[] = {
    {"0101", false}, {"0111", true}, {"0200", false}, {"0208", false}, {"020A", false},
    {"0211", true},  {"0212", true}, {"0300", false}, {"0310", true},  {"0400", false},
    {"0401", true},  {"0402", true}, {"0403", false}, {"0410", true},  {"0411", true},
    {"0415", false},
};

// The operation of each request code, from 1.
const panel_op k_zt643v3_ops[] = {
    panel_op::info,          panel_op::clock_get,        panel_op::status1,
    panel_op::values1,       panel_op::log_read,         panel_op::clock_set,
    panel_op::log_settings_get, panel_op::log_settings_set, panel_op::log_word3_set,
    panel_op::log_interval_set, panel_op::log_clear,     panel_op::log_free,
};

// The requests by code.
constexpr dev_request_row_t k_zt643v3_rows[] = {
    panel_rows::row<zt643v3_info_request, panel_row_info>(),
    panel_rows::row<zt643v3_clock_get_request, panel_row_clock_get>(),
    panel_rows::row<zt643v3_status_request, panel_row_status1>(),
    panel_rows::row<zt643v3_values_request, panel_row_values1>(),
    panel_rows::row<zt643v3_log_read_request, panel_row_zt643v3_log_read>(),
    panel_rows::row<zt643v3_clock_set_request, panel_row_clock_set>(),
    panel_rows::row<zt643v3_log_settings_get_request, panel_row_log_settings_get>(),
    panel_rows::row<zt643v3_log_settings_set_request, panel_row_log_settings_set>(),
    panel_rows::row<zt643v3_log_word3_set_request, panel_row_log_word3_set>(),
    panel_rows::row<zt643v3_log_interval_set_request, panel_row_log_interval_set>(),
    panel_rows::row<zt643v3_log_clear_request, panel_row_log_clear>(),
    panel_rows::row<zt643v3_log_free_request, panel_row_zt643v3_log_free>(),
};
constexpr dev_request_table_t k_zt643v3_requests = dev_request_table("zt643v3", k_zt643v3_rows);

} // namespace

std::string zt643v3_path(const char *configured) {
    if (configured == nullptr) return "";
    if (strncmp(configured, "usb:", 4) == 0) {
        const char *number = configured + 4;
        const size_t n = strlen(number);
        std::string serial = number;
        if (n > 0 && n <= 18 && strspn(number, "0123456789") == n) {
            serial = std::to_string(strtoull(number, nullptr, 10));
        }
        std::string path = "usb:ftd2xx/";
        path.append(k_zt643v3_description).append("/").append(serial).append(":9600/8/N/1/N");
        return path;
    }
    if (strncmp(configured, "inet:", 5) == 0) {
        const char *rest = configured + 5;
        if (strncmp(rest, "tcp/", 4) == 0 || strncmp(rest, "udp/", 4) == 0) return configured;
        if (strpbrk(rest, "/:") != nullptr) return std::string("inet:tcp/") + rest;
        return std::string("inet:tcp/") + rest + "/" + std::to_string(k_zt643v3_port);
    }
    return configured;
}

bool zt643v3_usb_match_record(const char *manufacturer, const char *product) {
    auto empty_or = [](const char *text, const char *value) {
        return text == nullptr || text[0] == '\0' || strcmp(text, value) == 0;
    };
    return empty_or(manufacturer, k_zt643v3_maker) && empty_or(product, k_zt643v3_description);
}

const panel_model_t zt643v3_model = {
    .name = "zt643v3",
    .model_code = "0643",
    .kinds = k_zt643v3_kinds,
    .kind_count = sizeof k_zt643v3_kinds / sizeof k_zt643v3_kinds[0],
    .requests = &k_zt643v3_requests,
    .ops = k_zt643v3_ops,
    .op_count = sizeof k_zt643v3_ops / sizeof k_zt643v3_ops[0],
    .two_attempts_until_identified = true,
    .zt647 = false,
    .log = panel_log_variant::zt643v3,
    .short_texts = 0,
    .rewrite_path = zt643v3_path,
    .hook_usb = true,
    .hook_inet = true,
    .trace = &g_zt643v3_category,
    .trace_style = ahex_trace_style::detailed,
};

namespace {

int zt643v3_open(void *context, const dev_driver_open_t *open) {
    return panel_open(static_cast<panel_ctx_t *>(context), &zt643v3_model, open);
}

bool zt643v3_usb_match(const void *device) {
    const auto *d = static_cast<const sys_usb_device_t *>(device);
    return d != nullptr && zt643v3_usb_match_record(d->manufacturer, d->product);
}

} // namespace

const dev_driver_t dev_zt643v3_driver = {
    VQX_CONTEXT(panel_ctx_t),
    .open = zt643v3_open,
    .close = panel_driver_close,
    .call = panel_driver_call,
    .usb_match = zt643v3_usb_match,
};
