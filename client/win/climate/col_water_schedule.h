// The watering schedule's lists without widgets: the planned list (running and planned entries,
// sections of one controller grouped into one row, rows reused by plan id across refreshes),
// the 24-hour grid, the finished list from table 30's rows, the group's state cell and the
// buttons' rules, and the entries a deletion sends.
//
// The lists are report models (controls/report_model.h); the view owns the controls and hands
// their models in. The site's watering state arrives as a snapshot copied under the site's
// watering lock. A run started by hand has plan id 0: it is matched only to the running row
// that showed it, never to a planned row (their empty section slots are 0 too).
//
// Threads: the user-interface thread; no locks of their own.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "climate/col_water_plan.h"
#include "records/command_records.h"

class CReportModel;

// The site's watering state as the view reads it.
struct col_water_snapshot {
    uint8_t state = 0;        // 0 ready, 1 working, 2 paused
    bool running = false;     // a watering runs: entry and block below
    vqx_water_plan_entry_t entry;
    uint8_t block[VQX_WATER_STATE_BYTES] = {};
    uint32_t revision = 0;    // of the planned entries
    std::vector<vqx_water_plan_entry_t> planned;
};

// The fields of the running watering's block the view shows.
struct col_water_run {
    uint32_t phase = 0;   // 0 none, 1 filling, 2 watering, 3 paused
    uint32_t mode = 0;    // nonzero: from the plan
    uint32_t progress = 0;
    uint32_t amount_type = 0;
    uint16_t total = 0, elapsed = 0, fill = 0;
};
col_water_run ColWaterRunOf(const uint8_t block[VQX_WATER_STATE_BYTES]);

// The text of an entry or finished-record state ("" for unknown states).
QString ColWaterStateText(unsigned state);

// Palette indices of the planned list and the grid.
inline constexpr int kColWaterRed = 0, kColWaterOrange = 2;

// The name of a device id; false when the site does not know it.
using col_water_name_fn = std::function<bool(uint32_t device_id, QString *name)>;

// One row of the planned list (its item data).
struct col_water_row {
    vqx_water_plan_entry_t entry;
    uint32_t ids[kColWaterSections] = {}; // plan id of each held section, 0 none
    bool running = false;
    bool stale = false;
};

// Column definitions of the planned list: start, sections, amount, duration, status, mode.
inline constexpr int kColWaterColumns = 6;

class CColWaterPlannedList {
public:
    explicit CColWaterPlannedList(CReportModel &list);
    ~CColWaterPlannedList();

    // One refresh from the snapshot; the planned rows are rebuilt only when the revision differs
    // from the one shown (or after Forget).
    void Refresh(const col_water_snapshot &s, bool group, const QString &filter,
                 const col_water_name_fn &name, QChar separator);
    void Forget() { shown_valid_ = false; }
    // The row record of an item (null without one).
    const col_water_row *RowOf(int item) const;
    // The records of the selected rows in row order.
    std::vector<const col_water_row *> Selected() const;
    void Clear();

private:
    int Place(const std::vector<vqx_water_plan_entry_t> &list, size_t *index, bool running,
              bool group, const QString &filter, const col_water_name_fn &name, int position,
              QChar separator);
    int FindRow(uint32_t id, bool running) const;
    void DeleteStale(bool running);

    CReportModel &list_;
    std::vector<std::unique_ptr<col_water_row>> rows_;
    bool shown_valid_ = false;
    uint32_t shown_revision_ = 0;
};

// The progress columns of a running row: texts of columns 2, 3, 4 and 5; false when the phase
// is 0 (only column 5 "OFF" then).
struct col_water_progress {
    QString amount, duration, status, mode;
    bool active = false;
};
col_water_progress ColWaterProgress(const col_water_run &run, QChar separator);

// The grid's cells: row (index into the devices), column 1..24, text and colour (-1 default).
struct col_water_grid_cell {
    int row = 0, column = 0;
    QString text;
    int color = -1;
};
// local_hour gives the local hour of a time.
std::vector<col_water_grid_cell>
ColWaterGrid(const std::vector<vqx_water_plan_entry_t> &planned,
             const std::vector<uint32_t> &device_ids, int64_t built, int built_hour,
             const std::function<int(int64_t)> &local_hour);

// The finished list's rows from table 30's records: start, end, text, amount, duration, status.
struct col_water_done_row {
    uint32_t start = 0, end = 0;
    QString text, amount, duration, status;
};
inline constexpr uint32_t kColWaterDoneStart = 0, kColWaterDoneEnd = 4, kColWaterDoneStatus = 96,
                          kColWaterDoneRecord = 100;
std::vector<col_water_done_row> ColWaterDoneRows(const std::vector<std::vector<uint8_t>> &records,
                                                 const QString &filter, QChar separator);

// The state cell: text, red text (paused) or the default; the pause and resume buttons.
struct col_water_state_look {
    QString text;
    bool red = false;
    bool pause = false, resume = false;
};
col_water_state_look ColWaterStateLook(uint8_t state);

// "Edytuj" and "Usuń" over the selected rows.
struct col_water_buttons {
    bool edit = false, remove = false;
};
col_water_buttons ColWaterButtons(const std::vector<const col_water_row *> &selected);

// The entries "Usuń" sends: one per held section of every selected row.
std::vector<vqx_water_plan_entry_t>
ColWaterDeleteEntries(const std::vector<const col_water_row *> &selected);

// What "Edytuj" opens the dialog with; items empty: nothing to edit.
struct col_water_edit {
    std::vector<water_section_item> items;
    vqx_water_plan_entry_t base;
};
col_water_edit ColWaterEditItems(const std::vector<const col_water_row *> &selected,
                                 const col_water_name_fn &name);
