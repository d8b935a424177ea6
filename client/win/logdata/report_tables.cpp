#include <cstring>

#include "common/list.h"
#include "controls/client_config.h"
#include "controls/graph_series.h"
#include "db/vqxdb.h"
#include "db/tablelist.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/report_grid.h"

namespace {

constexpr unsigned kTextProcessing = vqxw::IDS_LOG_REPORT_PROCESSING;

uint32_t rtables_display_unit(const report_unit_choice &choice)
{
    const CClientConfig *cfg = GetClientConfig();
    int option = 0;
    if (cfg != nullptr && choice.option[0] != 0) {
        if (std::strcmp(choice.option, "temp-unit") == 0) option = cfg->GetTempUnit();
        else if (std::strcmp(choice.option, "press-unit") == 0) option = cfg->GetPressUnit();
        else if (std::strcmp(choice.option, "speed-unit") == 0) option = cfg->GetSpeedUnit();
        else if (std::strcmp(choice.option, "dist-unit") == 0) option = cfg->GetDistUnit();
    }
    return option != 0 ? static_cast<uint32_t>(option) : choice.unit;
}

bool rtables_cancelled(const report_grid_host *host, int percent)
{
    return host != nullptr && host->progress && host->progress(percent, kTextProcessing);
}

} // namespace

int32_t ReadReportTables(CSite *site, vqxdb_t *database, const std::vector<ReportSeries> &series,
                         int32_t from, int32_t to, std::vector<ReportSeriesCursor> &cursors,
                         bool &integrity_ok, const report_grid_host *host)
{
    integrity_ok = true;
    cursors.clear();
    if (rtables_cancelled(host, 0)) return REPORT_E_CANCELLED;
    std::vector<ReportSeriesCursor> out(series.size());
    const size_t n = series.size();
    for (size_t i = 0; i < n; ++i) {
        if (rtables_cancelled(host, static_cast<int>(i * 100 / n))) return REPORT_E_CANCELLED;
        ReportSeriesCursor &c = out[i];
        c.table_type = series[i].type;
        vqxdb_table_t *table = database != nullptr ? vqxdb_table_find(database, series[i].type, series[i].name.c_str()) : nullptr;
        if (table == nullptr) {
            c.Start();
            continue;
        }
        c.table_found = true;
        if (table->info == nullptr || vqxdb_info_parse(&c.info, table->info) != 0)
            std::memset(&c.info, 0, sizeof c.info);
        list_t records, days;
        list_init(&records, true);
        list_init(&days, true);
        const int rc = ReadLogDataTable(site, database, table, from, to, &records, &days);
        if (rc != 0) {
            list_destroy(&records);
            list_destroy(&days);
            return rc;
        }
        if (list_count(&days) != 0) integrity_ok = false;
        // Each record is copied with the bytes the record list holds for its type.
        const size_t size = series[i].type == 17 ? 0 : 4 + VQXDB_VALUE_SIZE;
        for (list_node_t *node = list_first(&records); node != nullptr;) {
            const auto *r = static_cast<const uint8_t *>(list_next(&records, &node));
            if (size != 0) {
                c.records.emplace_back(r, r + size);
            } else {
                // A text of at most 255 bytes, terminated here whatever the record held.
                const size_t len = strnlen(reinterpret_cast<const char *>(r + 4), 255);
                std::vector<uint8_t> copy(r, r + 4 + len);
                copy.push_back(0);
                c.records.push_back(std::move(copy));
            }
        }
        list_destroy(&records);
        list_destroy(&days);
        c.Start();
        const report_unit_choice choice = ReportUnitForQuantity(c.info.quantity);
        c.unit = choice.unit;
        c.display_unit = rtables_display_unit(choice);
        const std::string shown = host != nullptr && host->display_name ? host->display_name(series[i].name) : series[i].name;
        c.title = c.info.unit[0] != 0 ? shown + " [" + GetSeriesUnitName(c.display_unit, &c.info) + "]" : shown;
    }
    cursors = std::move(out);
    return 0;
}

namespace {

// The start both layouts share: the old cells freed, the series' tables read, and on success
// the time column first.
struct rtables_read {
    int32_t rc = 0;
    std::vector<ReportSeriesCursor> cursors;
    bool integrity_ok = true;
};

rtables_read rtables_start(CSite *site, vqxdb_t *database, report_cells_t &cells,
                           const std::vector<ReportSeries> &series, int32_t from, int32_t to,
                           const report_grid_host *host)
{
    FreeReportCells(cells);
    rtables_read read;
    read.rc = ReadReportTables(site, database, series, from, to, read.cursors, read.integrity_ok, host);
    if (read.rc == 0 && host != nullptr && host->add_column)
        host->add_column(vqxw::IDS_LOG_EVENT_COL_TIME, std::string(), 130);
    return read;
}

} // namespace

int32_t BuildReportGrid(CSite *site, vqxdb_t *database, report_cells_t &cells, ReportAlignOptions &opts,
                        const std::vector<ReportSeries> &series, int32_t from, int32_t to,
                        const report_grid_host *host, report_grid_result *result)
{
    rtables_read read = rtables_start(site, database, cells, series, from, to, host);
    if (read.rc != 0) return read.rc;
    if (host != nullptr && host->add_column) {
        for (const auto &c : read.cursors) host->add_column(0, c.title, REPORT_COLUMN_AUTO);
    }
    return BuildReportGridRows(read.cursors, cells, opts, from, to, read.integrity_ok, host, result);
}

int32_t BuildVerticalList(CSite *site, vqxdb_t *database, report_cells_t &cells,
                          const std::vector<ReportSeries> &series, int32_t from, int32_t to,
                          const report_grid_host *host, report_grid_result *result)
{
    rtables_read read = rtables_start(site, database, cells, series, from, to, host);
    if (read.rc != 0) return read.rc;
    if (host != nullptr && host->add_column) {
        host->add_column(vqxw::IDS_LOG_REPORT_COL_VARIABLE, std::string(), 300);
        host->add_column(vqxw::IDS_LOG_REPORT_COL_VALUE, std::string(), REPORT_COLUMN_REST);
    }
    return BuildVerticalListRows(read.cursors, cells, read.integrity_ok, host, result);
}
