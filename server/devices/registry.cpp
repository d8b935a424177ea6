// The class registry and the device-type table.
#include "devices/registry.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "base/status.h"
#include "common/log.h"
#include "devices/bacnet.h"
#include "devices/cal_aero.h"
#include "devices/cargo_logger.h"
#include "devices/cpower50.h"
#include "devices/cumulative.h"
#include "devices/depot_logger.h"
#include "devices/display_class.h"
#include "devices/dov2idi.h"
#include "devices/flow_transmitter.h"
#include "devices/gsm.h"
#include "devices/instrument_class.h"
#include "devices/k480.h"
#include "devices/meter_class.h"
#include "devices/modbus_universal.h"
#include "devices/viv2udo.h"
#include "devices/vqa.h"
#include "devices/zt512.h"
#include "devices/zt514.h"
#include "devices/zt516.h"
#include "devices/zt522.h"
#include "devices/zt529.h"
#include "devices/zt505.h"
#include "devices/zt622.h"
#include "devices/zt624.h"
#include "devices/zt62x_controller.h"
#include "devices/zt418.h"
#include "devices/zt426.h"
#include "devices/zt428.h"
#include "devices/zt684.h"
#include "devices/zt643.h"
#include "devices/zt645.h"
#include "devices/zt647gprs.h"
#include "devices/zt681.h"
#include "devices/zt821.h"
#include "devices/zt432.h"
#include "devices/zt434.h"
#include "devices/zt436.h"
#include "devices/zt826.h"
#include "devices/zt230.h"
#include "devices/zt416.h"
#include "devices/zt420.h"
#include "devices/zt310.h"
#include "devices/zt667.h"
#include "devices/zt672.h"
#include "devices/zt820.h"
#include "devices/zt952.h"
#include "devices/ztdm9.h"

// Rows in the order the device manager searches them. A class in this build names its query
// function; the others carry their keyword only and are refused when a device is created.
const vqxs_device_class_t vqxs_device_classes[] = {
    {"DOV2IDI", dov2idi_device_query},
    {"GSM", gsm_device_query},
    {"K480", k480_device_query}, // the sensor family: matches every keyword of its family
    {"VQA", vqa_device_query},
    {"ZT140", zt140_device_query},
    {"ZT145", zt145_device_query},
    {"ZT230", zt230_device_query},
    {"ZT236", zt236_device_query},
    {"ZT310", zt310_device_query},
    {"ZT416", zt416_device_query},
    {"ZT418", zt418_device_query},
    {"ZT420", zt420_device_query},
    {"ZT424", zt424_device_query},
    {"ZT426", zt426_device_query},
    {"ZT428", zt428_device_query},
    {"ZT432", zt432_device_query},
    {"ZT434", zt434_device_query},
    {"ZT436", zt436_device_query},
    {"ZT438", zt438_device_query},
    {"ZT505", zt505_device_query},
    {"ZT512", zt512_device_query},
    {"ZT514", zt514_device_query},
    {"ZT516", zt516_device_query},
    {"ZT529", zt529_device_query},
    {"ZT522", zt522_device_query},
    {"ZT527", zt527_device_query},
    {"ZT548SER", zt548ser_device_query},
    {"ZT643", zt643_device_query},
    {"ZT643v3", zt643v3_device_query},
    {"ZT645", zt645_device_query},
    {"ZT647", zt647_device_query},
    {"ZT647GPRS", zt647gprs_device_query},
    {"ZT667", zt667_device_query},
    {"ZT672", zt672_device_query},
    {"ZT674", zt674_device_query},
    {"ZT681", zt681_device_query},
    {"ZT684", zt684_device_query},
    {"ZT691", zt691_device_query},
    {"ZT620A", zt620a_device_query},
    {"ZT620B", zt620b_device_query},
    {"ZT620C", zt620c_device_query},
    {"ZT620D", zt620d_device_query},
    {"ZT620E", zt620e_device_query},
    {"ZT624", zt624_device_query},
    {"ZT626", zt626_device_query},
    {"ZT702SER", zt702ser_device_query},
    {"ZT704SER", zt704ser_device_query},
    {"ZT820", zt820_device_query},
    {"ZT821", zt821_device_query},
    {"ZT824", zt824_device_query},
    {"ZT826", zt826_device_query},
    {"ZT827", zt827_device_query},
    {"ZT952", zt952_device_query},
    {"I7188E", i7188e_device_query},
    {"MEMMERT", memmert_device_query},
    {"MODBUS_UNIVERSAL", modbus_universal_device_query},
    {"PLANET_ICA102", planet_ica102_device_query},
    {"ADAM4017", adam4017_device_query},
    {"MPP04", mpp04_device_query},
    {"SEMLDA", semlda_device_query},
    {"PCC50", pcc50_device_query},
    {"GPS", gps_device_query},
    {"ASC105", asc105_device_query},
    {"CAL_AERO", cal_aero_device_query},
    {"CUMULATIVE", cumulative_device_query},
    {"VIV2UDO", viv2udo_device_query},
    {"SR50A", sr50a_device_query},
    {"DWK", dwk_device_query},
    {"CS450", cs450_device_query},
    {"ODE2", ode2_device_query},
    {"WXT520", wxt520_device_query},
    {"CO2A", co2a_device_query},
    {"MA500", ma500_device_query},
    {"MML16R", mml16r_device_query},
    {"DEPOT-LOGGER", depot_logger_device_query},
    {"VOYAGE-LOGGER-B", vgb_device_query},
    {"CARGO-LOGGER", cargo_logger_device_query},
    {"CAMERA", camera_device_query},
    {"HERACELL240", heracell240_device_query},
    {"WSH", wsh_device_query},
    {"FLOW", flow_device_query},
    {"BACNET", bacnet_device_query},
    {"CPOWER50", cpower50_device_query},
    {"ZT622", zt622_device_query}, // and "ZT622S"
    {nullptr, nullptr},
};

static_assert(sizeof vqxs_device_classes / sizeof vqxs_device_classes[0] ==
                  VQXS_DEVICE_CLASS_COUNT + 1,
              "the registry has one row per class and a closing row");

namespace {

std::mutex g_registry_test_mutex;
std::vector<const vqxs_device_class_t *> g_registry_test_rows;

bool registry_row_serves(const vqxs_device_class_t *row, const char *keyword) {
    if (row->query != nullptr) {
        vqxs_device_match_t match{keyword};
        return row->query(nullptr, VQXS_QUERY_MATCH, &match) != 0;
    }
    return row->keyword != nullptr && std::strcmp(row->keyword, keyword) == 0;
}

// Type number → keyword, made by the compiler from the rows of the type table; NULL for the
// numbers without a row.
constexpr auto g_device_types = [] {
    std::array<const char *, VQXS_DEVICE_TYPE_MAX + 1> keywords{};
    for (const vqx_device_type_row_t &row : vqx_device_types)
        keywords[row.number] = row.keyword;
    return keywords;
}();

} // namespace

const vqxs_device_class_t *vqxs_device_class_find(const char *keyword) {
    if (keyword == nullptr) return nullptr;
    for (const vqxs_device_class_t *row = vqxs_device_classes; row->keyword != nullptr; ++row)
        if (registry_row_serves(row, keyword)) return row;
    std::lock_guard<std::mutex> guard(g_registry_test_mutex);
    for (const vqxs_device_class_t *row : g_registry_test_rows)
        if (registry_row_serves(row, keyword)) return row;
    return nullptr;
}

int vqxs_device_class_resolve(const char *keyword, vqxs_device_query_t *query) {
    if (keyword == nullptr || query == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device class lookup without type");
    *query = nullptr;
    const vqxs_device_class_t *row = vqxs_device_class_find(keyword);
    if (row == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, "unknown device type <%s>",
                              keyword);
    if (row->query == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INVALID_DEVICE,
                              VQXS_DEVICE_CLASS_UNAVAILABLE_TEXT " <%s>", keyword);
    *query = row->query;
    return 0;
}

const vqxs_device_class_t *vqxs_device_class_at(size_t index) {
    if (index >= VQXS_DEVICE_CLASS_COUNT) return nullptr;
    return &vqxs_device_classes[index];
}

int vqxs_device_class_register_test(const vqxs_device_class_t *row) {
    if (row == nullptr || row->keyword == nullptr || row->query == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "invalid device class row");
    std::lock_guard<std::mutex> guard(g_registry_test_mutex);
    if (std::find(g_registry_test_rows.begin(), g_registry_test_rows.end(), row) !=
        g_registry_test_rows.end())
        return 0;
    try {
        g_registry_test_rows.push_back(row);
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    return 0;
}

void vqxs_device_class_unregister_test(const vqxs_device_class_t *row) {
    std::lock_guard<std::mutex> guard(g_registry_test_mutex);
    g_registry_test_rows.erase(
        std::remove(g_registry_test_rows.begin(), g_registry_test_rows.end(), row),
        g_registry_test_rows.end());
}

void vqxs_device_class_each(bool (*visit)(const vqxs_device_class_t *row, void *ctx), void *ctx) {
    for (const vqxs_device_class_t *row = vqxs_device_classes; row->keyword != nullptr; ++row)
        if (!visit(row, ctx)) return;
    std::vector<const vqxs_device_class_t *> tests;
    {
        std::lock_guard<std::mutex> guard(g_registry_test_mutex);
        tests = g_registry_test_rows;
    }
    for (const vqxs_device_class_t *row : tests)
        if (!visit(row, ctx)) return;
}

const char *vqxs_device_type_keyword(uint32_t type) {
    if (type == 0 || type > VQXS_DEVICE_TYPE_MAX) return nullptr;
    return g_device_types[type];
}

uint32_t vqxs_device_type_by_keyword(const char *keyword) {
    return vqx_device_type_find(keyword);
}

int vqxs_device_type_name(uint32_t type, char *buffer, size_t size) {
    if (buffer == nullptr) return VQXS_E_INTERNAL;
    std::memset(buffer, 0, size);
    if (size < 3) return VQXS_E_INTERNAL;
    const char *keyword = vqxs_device_type_keyword(type);
    if (keyword == nullptr)
        std::snprintf(buffer, size, "???");
    else if (keyword[0] == 'Z' && keyword[1] == 'T' && keyword[2] >= '0' && keyword[2] <= '9')
        std::snprintf(buffer, size, "ZT-%s", keyword + 2);
    else
        std::snprintf(buffer, size, "%s", keyword);
    return 0;
}
