// CViewLogDataAlarmEvent: the alarm events of one alarm table (type 8) of a logged-data
// document (form 4610): the time range (a preset, the start and end pickers, "Zaktualizuj"),
// the five filters above the list (alarm source, alarm name, group, id, description: editable
// lists, an entry chosen is an exact value, a text typed a search text) and the list of the
// events (time, name, status, source, description, user, id). Its frame's tool bar 238 copies
// every row to the clipboard, exports every row or the selected ones to a CSV or TXT file and
// prints. The rules are CAlarmEventList's (alarm_events.h); what the pane needs of the site (the
// user's event rights, the alarm groups of the server configuration, his name) comes through
// logdata_host.h.
//
// The document's opener (CDocLogData::OpenAlarmEvents) gives the table name before the
// initial update, which reads the events of the preset range.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "logdata/alarm_events.h"
#include "logdata/log_document.h"
#include "ui/message.h"

class CReportCtrl;
class CViewFrame;
class QComboBox;
class QDateTimeEdit;
class QPagedPaintDevice;
class QPushButton;
class QToolBar;
namespace Ui {
class CViewLogDataAlarmEvent;
}
namespace vqxw {
class doc_template_registry;
}

class CViewLogDataAlarmEvent : public vqxw::window<QWidget>, public CLogDataView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewLogDataAlarmEvent";
    static constexpr unsigned IDD = 4610;
    static constexpr unsigned kToolBar = 238;
    static constexpr unsigned kToolBarStyle = 0x1800;
    static constexpr unsigned kBarStyle = 0x8234;
    static constexpr int kListId = 2990;
    static constexpr int kDefaultPreset = 8;
    // The controls by id.
    enum : unsigned {
        IDC_PRESET = 3744, IDC_FROM_DATE = 3745, IDC_FROM_TIME = 3746, IDC_TO_DATE = 3747,
        IDC_TO_TIME = 3748, IDC_UPDATE = 3479, IDC_SOURCE = 3817, IDC_NAME = 1705,
        IDC_GROUP = 1866, IDC_ID = 3818, IDC_DESCRIPTION = 1867, IDC_LIST_FRAME = 3729,
    };
    // The commands of the frame.
    static constexpr unsigned kCmdCopy = 32862;
    static constexpr unsigned kCmdExport = 32885;
    static constexpr unsigned kCmdExportSelected = 33082;
    static constexpr unsigned kCmdPrint = 57607;
    static constexpr unsigned kCmdPrintDirect = 57608;
    static constexpr unsigned kCmdPreview = 57609;

    explicit CViewLogDataAlarmEvent(CDocLogData &doc, QWidget *parent = nullptr);
    ~CViewLogDataAlarmEvent() override;

    void SetTableName(const std::string &table) { table_ = table; }
    const std::string &TableName() const { return table_; }

    // The frame's tool bar and commands (a frame whose bar cannot be made ends it here), the
    // default preset of the document's data, the title, the columns, the groups, and the events
    // of the preset range.
    void OnInitialUpdate();
    // Enables the pickers for the preset, takes the range the preset gives and loads the events.
    void ApplyTimeRange();
    // Reads the table's events of the range again: 0 or the read's code (its box shown); box
    // 4688 when the read reported altered records, which are listed still.
    int LoadEvents();
    // The events read: the user's rights asked, the list and the filter lists filled.
    void ShowEvents(std::vector<log_alarm_event_t> events);
    // The list from the events and the filters (the filter lists stay as they are).
    void FillEvents();
    // The filter lists from the events read.
    void FillFilterLists();
    // The frame's tool bar after the selection or the rows changed.
    void UpdateCommands();

    // Choosing an entry of a filter's list / typing into its box (what the boxes' signals do).
    void ChooseFilter(CAlarmEventList::filter_t f, int index);
    void TypeFilter(CAlarmEventList::filter_t f, const QString &text);
    void SetPreset(int preset);

    // The commands: 0 or the message id shown.
    int OnEditCopy();
    int OnFileExport();
    int OnExportSelected();
    int ExportTo(const std::string &path, bool selected);
    void PrintTo(QPagedPaintDevice &device);
    void OnFilePrint();
    void OnFilePrintPreview();

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    const char *LogViewClass() const override { return kViewClass; }
    bool GetInfoPackKey(log_info_pack_key_t *) const override { return false; }

    CDocLogData &Document() const { return doc_; }
    CReportCtrl &List() const { return *list_; }
    const CAlarmEventList &Events() const { return events_; }
    QComboBox *FilterBox(CAlarmEventList::filter_t f) const;
    QComboBox *PresetBox() const;
    QDateTimeEdit *Picker(unsigned id) const;
    QPushButton *UpdateButton() const;
    QToolBar *ToolBar() const { return tool_bar_; }
    int Preset() const { return preset_; }
    int32_t Start() const { return start_; }
    int32_t End() const { return end_; }
    int LoadCount() const { return loads_; }
    bool IsInitialised() const { return initialised_; }

    // The path the exports ask for (tests give their own instead of the save dialog).
    std::function<QString()> exportPath;
    // The clock of the presets (tests give their own).
    std::function<int64_t()> clock;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateColumns();
    // The description column's width: the list's width less the scroll bar and the other
    // columns' 720 pixels, at least 100.
    int DescriptionWidth() const;
    void LoadGroups();
    void LayoutList();
    void ReadPickers();
    // The oldest and newest times of all tables of the document's database (0 and now when
    // they cannot be had).
    void DataSpan(int32_t *oldest, int32_t *newest) const;
    void ShowRange();
    int64_t Now() const;
    QString AskExportPath();

    CDocLogData &doc_;
    std::unique_ptr<Ui::CViewLogDataAlarmEvent> form_;
    CReportCtrl *list_ = nullptr;
    CViewFrame *frame_ = nullptr;
    QToolBar *tool_bar_ = nullptr;
    std::string table_;
    int32_t start_ = 0;
    int32_t end_ = 0;
    int preset_ = kDefaultPreset;
    int loads_ = 0;
    bool initialised_ = false;
    bool showing_ = false; // the pickers are being written by the view
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    CAlarmEventList events_;
};

// The alarm events template's factories (the document of the template's class, this view, a
// child frame in the application's MDI area) and the document's opener of the pane.
void LogDataSetAlarmEventTemplate(vqxw::doc_template_registry &templates);
