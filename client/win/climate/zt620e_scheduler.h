// CViewZT620EScheduler: the work cycle of a ZT620E chamber run from the client. A table view
// (controls/table_view.h) of steps, each a duration in minutes and the settings file (".set")
// the controller works with for that long; the list is edited with the step dialog
// (CDialogZT620ESchedulerItem), kept in cycle files (zt620e_cycle.h), and while a cycle runs a
// 1-second window timer writes each step's settings into the controller in turn
// (CDeviceZT620E::LoadSettingsFile) and shows the step's elapsed and total time in its row.
//
// A step whose settings cannot be sent (the file fails the ".set" checks or the write fails)
// is marked in its row and in the status line; the cycle goes on with the next step when its
// time is up. Loading replaces the rows only with a file read whole; saving replaces the file
// only once it is written whole.
//
// The cycle lives only in the view: nothing of it is kept in the controller or on the server,
// and closing the window (after the user's confirmation) ends it.
//
// Threads: user-interface thread. The settings write runs in the request's wait dialog, whose
// message loop lets further ticks arrive: they return at once while a step is handled.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "climate/zt620e_cycle.h"
#include "controls/table_view.h"
#include "ui/message.h"

class CDocDevice;
class QMdiArea;
namespace vqxw {
class doc_template_registry;
}

class CViewZT620EScheduler : public vqxw::window<CTableView> {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewZT620EScheduler";
    static constexpr unsigned kToolBar = 229;
    static constexpr uint32_t kReportStyle = 0xB1;
    static constexpr unsigned kCycleTimer = 1;
    static constexpr unsigned kCmdLoad = 32835, kCmdSave = 32863, kCmdAdd = 32772,
                              kCmdDelete = 32773, kCmdEdit = 32774, kCmdUp = 32964,
                              kCmdDown = 32965, kCmdStart = 32777, kCmdStop = 32936,
                              kCmdClose = 32779;
    static constexpr int kProgressWidth = 100, kDurationWidth = 100;
    // The step column takes the rest of the view, at least this much (a view not laid out yet
    // has no width to give).
    static constexpr int kStepMinWidth = 400;

    explicit CViewZT620EScheduler(CDocDevice &doc, QWidget *parent = nullptr);
    ~CViewZT620EScheduler() override;

    // The table's set-up, the tool bar and its commands, the title, the three columns.
    void OnInitialUpdate();

    // The commands.
    void OnLoad();
    void OnSave();
    void OnAdd();
    void OnDelete();
    void OnEdit();
    void OnUp();
    void OnDown();
    void OnStart();
    void OnStop();
    void OnClose();
    bool IsCommandEnabled(unsigned command) const;
    // The timer's step.
    void OnCycleTimer();
    // The close query: nonzero keeps the window.
    intptr_t QueryClose();

    // The steps in display order.
    std::vector<zt620e_cycle_step_t> Steps() const;
    void SetSteps(const std::vector<zt620e_cycle_step_t> &steps);
    bool Running() const { return running_; }
    bool Modified() const { return modified_; }
    int CurrentStep() const { return current_; }
    const QString &CycleFolder() const { return folder_; }
    QString Title() const { return title_; }

    // The monotonic seconds (tests give their own) and the write of a step's settings file
    // (default: the document device's LoadSettingsFile; tests give their own).
    std::function<uint64_t()> clock;
    std::function<bool(const QString &file)> sendStep;

protected:
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    void on_timer(unsigned id) override;

private:
    bool DiscardChanges();
    void SetTitle(const QString &file);
    int SelectedItem() const;
    uint32_t ItemMinutes(int item) const;
    void AppendRow(const zt620e_cycle_step_t &step);
    void ClearProgress();
    bool EditStep(uint32_t *minutes, QString *path);
    void ShowError(unsigned text);

    CDocDevice &doc_;
    bool running_ = false;
    bool modified_ = false;
    bool busy_ = false;
    std::vector<int> order_;
    int current_ = -1;
    uint64_t step_start_ = 0;
    uint64_t step_seconds_ = 0;
    std::set<int> failed_;
    QString folder_;
    QString title_;
};

// The scheduler's template gets its factories (the document, this view, a child frame in the
// application's MDI area, or area's when given).
void Zt620ERegisterScheduler(vqxw::doc_template_registry &templates,
                             std::function<QMdiArea *()> area = {});
// The tool bar 229 of the view.
void Zt620ERegisterSchedulerToolBar();
