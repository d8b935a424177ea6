// CViewColWateringSchedule: the central watering schedule of a site (form
// col_water_schedule_view.ui, dialog 4627), opened by the site's pseudo device. Three report
// lists show what the watering group plans, what it waters now (at the top of the planned list)
// and what it finished in the last 48 hours; a grid of the next 24 hours shows the planned
// sections of every ZT622M controller; buttons add, change and delete planned waterings and
// pause or resume the group, a cell shows the group's state.
//
// The data comes through CColWaterSource: the site's watering state copied under its lock,
// table 30 of the site's cache, command 68 in the site's progress dialog and the entry dialog
// (col_water_dialog.h). The view polls nothing: it refreshes on every data change. The
// finished list is read again when the table's markers change, and also when a running
// watering ends (that is when the server writes a finished record) or the filter or grouping
// changes.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "climate/col_water_schedule.h"
#include "device/view_device_data.h"

namespace Ui {
class CViewColWateringScheduleForm;
}

class CReportCtrl;
class CStaticTextDisplay;
class QCheckBox;
class QLineEdit;
class QPushButton;

// What the schedule reads and does, over a site of the program or a test's model.
class CColWaterSource {
public:
    virtual ~CColWaterSource() = default;
    // The site's watering state, copied under its lock; false without watering tables. A lock
    // failure throws std::system_error.
    virtual bool Snapshot(col_water_snapshot *out) = 0;
    // The name of a site device; false when the site has no such device.
    virtual bool DeviceName(uint32_t device_id, QString *name) = 0;
    // The site's ZT622M controllers with a device record, in the site's order.
    virtual std::vector<std::pair<uint32_t, QString>> Controllers() = 0;
    // The markers of table 30 in the site's cache; false when the table is not there.
    virtual bool DoneMarkers(int32_t *update_id, uint32_t *newest) = 0;
    // Table 30's records of [from, to] (after bringing the cache up to date): 0 or the error.
    virtual int ReadDone(int32_t from, int32_t to, std::vector<std::vector<uint8_t>> *rows) = 0;
    // Command 68: 0 or the error.
    virtual int Send(QWidget *parent, uint8_t operation,
                     const std::vector<vqx_water_plan_entry_t> &entries) = 0;
    // The entry dialog (new or change mode).
    virtual int AddSet(QWidget *parent, bool change, const std::vector<water_section_item> &items,
                       int64_t start, uint8_t kind, uint16_t amount) = 0;
    // Seconds since 1970.
    virtual int64_t Now() = 0;
};
std::unique_ptr<CColWaterSource> ColWaterSiteSource(CSite &site);

class CViewColWateringSchedule : public CViewDeviceData {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewColWateringSchedule";
    static constexpr unsigned IDD = 4627;
    static constexpr unsigned IDC_PLANNED = 3843, IDC_GRID = 3844, IDC_DONE = 3845,
                              IDC_DONE_TITLE = 3863, IDC_FILTER_LABEL = 3722, IDC_FILTER = 3020,
                              IDC_ADD = 1702, IDC_EDIT = 1703, IDC_DELETE = 1769,
                              IDC_PAUSE = 1872, IDC_RESUME = 2098, IDC_GROUP = 2691,
                              IDC_STATE = 3896;
    // The command of the pseudo device that opens the view.
    static constexpr int kCommand = 110;

    // Without a source the view reads its document's site.
    explicit CViewColWateringSchedule(CDocDevice &document,
                                      std::unique_ptr<CColWaterSource> source = {},
                                      QWidget *parent = nullptr);
    ~CViewColWateringSchedule() override;

    // The lists and cells (built by Setup).
    CReportCtrl *Planned() const { return planned_; }
    CReportCtrl *Grid() const { return grid_; }
    CReportCtrl *Done() const { return done_; }
    CStaticTextDisplay *StateCell() const { return state_; }
    QPushButton *Button(unsigned id) const;
    QLineEdit *Filter() const;
    QCheckBox *GroupBox() const;
    const CColWaterPlannedList &PlannedRows() const { return *rows_; }

    // The set-up without a frame (InitView runs it): the lists, the title, the first refresh.
    void Setup();
    // One refresh: planned list, grid, finished list, state cell.
    void Refresh();

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnPause();
    void OnResume();
    void OnGroup();
    void OnFilterChanged();
    void UpdateButtons();

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    QSize sizeHint() const override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CReportCtrl *MakeList(unsigned place, uint32_t style, bool palette);
    void RefreshPlanned(const col_water_snapshot &s);
    void RefreshGrid(const col_water_snapshot &s);
    void RefreshDone(bool force);
    void RefreshState(const col_water_snapshot &s);
    // The planned list's chosen rows; none (the buttons brought up to date) when nothing is
    // chosen or the view has no list or source yet.
    std::vector<const col_water_row *> ChosenRows();
    // The lists built anew after a change of their grouping or filter.
    void Rebuild();
    void Layout();
    col_water_name_fn NameFn();

    std::unique_ptr<Ui::CViewColWateringScheduleForm> form_;
    std::unique_ptr<CColWaterSource> source_;
    CReportCtrl *planned_ = nullptr, *grid_ = nullptr, *done_ = nullptr;
    CStaticTextDisplay *state_ = nullptr;
    std::unique_ptr<CColWaterPlannedList> rows_;
    QString filter_;
    bool group_ = true;
    bool set_up_ = false;
    bool fitted_ = false;
    int64_t grid_built_ = 0;
    int grid_hour_ = 0;
    bool grid_valid_ = false;
    uint32_t grid_revision_ = 0;
    std::vector<uint32_t> grid_devices_;
    bool done_valid_ = false;
    bool done_read_ = false;
    int32_t done_update_ = 0;
    uint32_t done_newest_ = 0;
    bool was_running_ = false;
    uint32_t running_id_ = 0;
};
