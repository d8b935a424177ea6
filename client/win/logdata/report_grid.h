// The rows of the variable report: the grid (one row per instant, a time column and one column
// per series, with the optional alignment that moves values to nearby instants, lays the
// instants on an equal interval and fills empty cells) and the vertical list (one row per
// record: time, series, value), built from one reading cursor per series.
//
// The builders use no window: whatever they tell the report (progress, message boxes, the
// built row count) goes through report_grid_host, which the report view fills with queued
// calls; a null host builds silently (the info pack report).
//
// Threads: the progress dialog's worker; the caller holds the database read lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/sys/error.h"
#include "db/infostr.h"

// One output cell: a C-heap text, the time it shows and whether the value comes from another
// instant (moved, filled or interpolated).
struct ReportCell {
    char *text;
    uint32_t time;
    uint8_t moved;
};

// The caller's cell array, index row * columns + column; a null slot is an absent cell.
using report_cells_t = std::vector<ReportCell *>;

void FreeReportCells(report_cells_t &cells);
// Stores a new cell {text, time, moved} at index, first growing the array to index * 3 / 2 + 1
// slots when index is past its end (a cell already there is freed).
void SetReportCell(report_cells_t &cells, size_t index, const char *text, uint32_t time,
                   uint8_t moved);
// Grows the array to at least size slots, the new ones empty.
void GrowReportCells(report_cells_t &cells, size_t size);

struct ReportAlignOptions {
    int32_t align_enable = 0;
    int32_t move = 0; // minutes
    int32_t equal_enable = 0;
    int32_t equal = 0; // minutes
    int32_t fill_enable = 0;
    int32_t fill_average = 0;
};

constexpr uint32_t REPORT_NO_TIME = 0xFFFFFFFFu;
// The user cancelled the progress dialog.
constexpr int32_t REPORT_E_CANCELLED = SYS_E_CANCELLED;
constexpr uint32_t REPORT_MAX_ROWS = 2000000;

// The reading state of one series. The records are the table's records, ascending: the time
// (u32, little-endian) followed by the 5-byte value cell (measurements, type 2) or by a
// zero-terminated text (type 17). Without a table: no records, finished.
struct ReportSeriesCursor {
    int32_t table_type = 2;
    bool table_found = false;
    vqxdb_info_t info{};
    std::vector<std::vector<uint8_t>> records;
    size_t iterator = 0;
    const uint8_t *current = nullptr;
    const uint8_t *previous = nullptr;
    const uint8_t *next = nullptr;
    uint32_t current_time = REPORT_NO_TIME;
    uint32_t previous_time = REPORT_NO_TIME;
    uint32_t next_time = REPORT_NO_TIME;
    bool advance = false;
    bool finished = true;
    uint32_t unit = 0;
    uint32_t display_unit = 0;
    std::string title;
    int32_t count = 0;

    // Puts the cursor at its start after the records were set.
    void Start();
};

// What a builder tells the report it works for.
struct report_grid_host {
    // Progress in percent with the status text id; true when the user cancelled.
    std::function<bool(int percent, unsigned text_id)> progress;
    // A message box of that string id (error icon when error is set).
    std::function<void(unsigned text_id, bool error)> box;
    // The instant's text (unset: the viewer's date and time form).
    std::function<std::string(uint32_t time)> format_time;
    // The display name of a table name for the column titles (unset: the name itself); the
    // report view gives the site's full variable display name.
    std::function<std::string(const std::string &name)> display_name;
    // A column of the report: its title (a string id, or 0 for the text title) and its width
    // in pixels (REPORT_COLUMN_AUTO: automatic; REPORT_COLUMN_REST: the client area's width
    // minus the vertical scroll bar's minus 435).
    std::function<void(unsigned text_id, const std::string &title, int width)> add_column;
    char decimal_separator = '.';
};

constexpr int REPORT_COLUMN_AUTO = -1;
constexpr int REPORT_COLUMN_REST = -2;

// What a build leaves beside the cells.
struct report_grid_result {
    uint32_t rows = 0;
    bool moved = false;        // some cell was moved: the footer asks for its note
    bool has_comments = false; // a text series gave a cell
    bool too_many = false;     // the estimate passed the limit: no rows
    bool integrity_ok = true;  // false: the altered data warning was shown (and replaces the footer)
};

// The unit code of a quantity and the display-unit option that goes with it ("" for none).
struct report_unit_choice {
    uint32_t unit;
    const char *option;
};
report_unit_choice ReportUnitForQuantity(int32_t quantity);

// The grid over the cursors (they are used up): columns cursors + 1. opts is normalised in
// place (the move lowered to half the equal interval). integrity_ok false adds the altered
// data warning. Answers 0 or REPORT_E_CANCELLED (no rows then).
int32_t BuildReportGridRows(std::vector<ReportSeriesCursor> &cursors, report_cells_t &cells,
                            ReportAlignOptions &opts, int32_t from, int32_t to,
                            bool integrity_ok, const report_grid_host *host,
                            report_grid_result *result);
// The vertical list over the cursors: columns 3 (time, series title, value).
int32_t BuildVerticalListRows(std::vector<ReportSeriesCursor> &cursors, report_cells_t &cells,
                              bool integrity_ok, const report_grid_host *host,
                              report_grid_result *result);

class CSite;
struct vqxdb_t;

// One chosen series: the table's name and type (2 measurements, 17 texts) and its place.
struct ReportSeries {
    std::string name;
    int32_t type = 2;
    int32_t position = 0;
};

// One cursor per series with the records of [from, to] of its table (a missing table: an
// empty, finished cursor), its unit and column title. integrity_ok is cleared when a read
// reports altered days. Answers 0, REPORT_E_CANCELLED or the table read's error (no cursors).
int32_t ReadReportTables(CSite *site, vqxdb_t *database, const std::vector<ReportSeries> &series,
                         int32_t from, int32_t to, std::vector<ReportSeriesCursor> &cursors,
                         bool &integrity_ok, const report_grid_host *host);

// The whole builds of the report: the reads, the columns (with a host) and the rows; a read's
// error or REPORT_E_CANCELLED is answered unchanged. The caller holds the database read lock.
int32_t BuildReportGrid(CSite *site, vqxdb_t *database, report_cells_t &cells, ReportAlignOptions &opts,
                        const std::vector<ReportSeries> &series, int32_t from, int32_t to,
                        const report_grid_host *host, report_grid_result *result);
int32_t BuildVerticalList(CSite *site, vqxdb_t *database, report_cells_t &cells,
                          const std::vector<ReportSeries> &series, int32_t from, int32_t to,
                          const report_grid_host *host, report_grid_result *result);
