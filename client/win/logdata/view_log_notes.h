// CViewLogDataNote: the notes of one notes table (type 27) of a logged-data document (form
// 3210) for a chosen time range: the range choice with its pickers and "Zaktualizuj", the
// device filter, the upper list of the notes (one row per note, one column per note field)
// and the lower details list of the selected note's fields. Its frame's tool bar 237 opens the
// note editor for a new note or the selected one, exports the selected notes to CSV or TXT
// and to PDF, and prints the selected note.
//
// The note type (its fields and their order) is the server configuration's section below
// "note" named as the table without its site's prefix (log_notes.h). The opener
// (CDocLogData::OpenNote) gives the table name before the initial update.
//
// A watcher thread waits on an event that the database's change callback sets (from whatever
// thread changes the database); when the notes table's newest time has grown it waits a
// moment for the rest of the writer's records and posts the reload to the view's thread. The
// watcher never touches the view's lists.
//
// Threads: the user-interface thread; the watcher as said.
#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/sys/sync.h"
#include "logdata/log_document.h"
#include "logdata/log_notes.h"
#include "ui/message.h"

class CReportCtrl;
class CViewFrame;
class CWorkerThread;
class QComboBox;
class QDateTimeEdit;
class QPagedPaintDevice;
class QPainter;
class QPushButton;
class QToolBar;
namespace Ui {
class CViewLogDataNote;
}
namespace vqxw {
class doc_template_registry;
}

class CViewLogDataNote : public vqxw::window<QWidget>, public CLogDataView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewLogDataNote";
    static constexpr unsigned IDD = 3210;
    static constexpr unsigned kToolBar = 237;
    static constexpr unsigned kToolBarStyle = 0x1800;
    static constexpr unsigned kBarStyle = 0x8234;
    static constexpr int kListId = 2990;
    static constexpr int kDetailsId = 3742;
    static constexpr int kDefaultRange = 8;
    enum : unsigned {
        IDC_RANGE = 3744, IDC_FROM_DATE = 3745, IDC_FROM_TIME = 3746, IDC_TO_DATE = 3747,
        IDC_TO_TIME = 3748, IDC_UPDATE = 3479, IDC_DEVICE = 2804, IDC_LIST_FRAME = 3729,
        IDC_DETAILS_FRAME = 3740,
    };
    static constexpr unsigned kCmdAdd = 33073;
    static constexpr unsigned kCmdEdit = 33074;
    static constexpr unsigned kCmdExport = 33075;
    static constexpr unsigned kCmdExportPdf = 33076;
    static constexpr unsigned kCmdPrint = 57607;
    static constexpr unsigned kCmdPrintDirect = 57608;
    static constexpr unsigned kCmdPreview = 57609;
    // The command message the watcher posts (wparam: the command id) and the database change.
    static constexpr unsigned kMsgCommand = 0x0111;
    static constexpr unsigned kMsgDatabaseChanged = 1026;
    // The fixed columns of the notes list; the field columns follow.
    static constexpr int kFieldColumn = 5;

    explicit CViewLogDataNote(CDocLogData &doc, QWidget *parent = nullptr);
    ~CViewLogDataNote() override;

    void SetTableName(const std::string &table);
    const std::string &TableName() const { return table_; }
    // The note type's name: the table without its site's prefix.
    std::string TypeName() const;

    void OnInitialUpdate();
    void Reload();
    void FillList();
    void FillDetails();
    void SetRange(int choice);
    void SetDeviceFilter(const QString &device);
    void RestoreState(const CProfileView::ProfileWnd &record);

    // The commands: 0 or the message id shown.
    int OnAddNote();
    int OnEditNote();
    int OnExportSelected();
    int ExportTo(const std::string &path);
    int OnExportPdf();
    int ExportPdfTo(const std::string &path);
    // Prints the selected note on the device (nothing without one): the number of pages.
    int PrintTo(QPagedPaintDevice &device);
    void OnFilePrint();
    void OnFilePrintPreview();

    void StartWatcher();
    void StopWatcher();
    bool IsWatching() const { return thread_ != nullptr; }
    // True when the notes table's newest time in the database is later than the one seen at
    // the last fill (the watcher's question; any thread).
    bool HasTableChanged();

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    const char *LogViewClass() const override { return kViewClass; }
    bool GetInfoPackKey(log_info_pack_key_t *) const override { return false; }

    CDocLogData &Document() const { return doc_; }
    CReportCtrl &List() const { return *list_; }
    CReportCtrl &Details() const { return *details_; }
    QComboBox *RangeBox() const;
    QComboBox *DeviceBox() const;
    QDateTimeEdit *Picker(unsigned id) const;
    QToolBar *ToolBar() const { return tool_bar_; }
    int Range() const { return range_; }
    int32_t From() const { return from_; }
    int32_t To() const { return to_; }
    int FillCount() const { return fills_; }
    bool IsInitialised() const { return initialised_; }
    const std::vector<vqxdb_note_t> &Notes() const { return notes_; }
    // The selected note, or null.
    const vqxdb_note_t *SelectedNote() const;

    // Tests give their own: the save path of the exports, the clock, the note type (else the
    // site's server configuration), the opening of a written PDF, the watcher's delay before
    // the reload, the document path the editor is opened with.
    std::function<QString(bool pdf)> exportPath;
    std::function<int64_t()> clock;
    std::function<log_note_type_t()> noteType;
    std::function<void(const QString &path)> openFile;
    std::atomic<unsigned> watchDelayMs{2000};
    std::function<bool(const QString &path)> openEditor;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct print_state_t;
    static unsigned WatchThread(void *view);
    static void DatabaseChangeCallback(void *view);
    void CreateLists();
    void AddRecordColumns();
    void FillDeviceList();
    void UpdateTitle();
    void UpdateCommands();
    void Layout();
    void ReadPickers();
    void ShowRange();
    void DataSpan(int32_t *oldest, int32_t *newest) const;
    void RememberTableTime();
    bool TableTime(int32_t *newest);
    int64_t Now() const;
    log_note_type_t LoadNoteType() const;
    int FindFieldColumn(const std::string &key) const;
    std::vector<int> SelectedRows() const;
    QString AskPath(bool pdf);
    void PrintPage(QPainter &painter, const print_state_t &state, int page) const;
    bool OpenEditorPath(const QString &path);

    CDocLogData &doc_;
    std::unique_ptr<Ui::CViewLogDataNote> form_;
    CReportCtrl *list_ = nullptr;
    CReportCtrl *details_ = nullptr;
    CViewFrame *frame_ = nullptr;
    QToolBar *tool_bar_ = nullptr;
    std::string table_;
    // The watcher reads the table's name under this lock; the view's thread writes it so.
    mutable std::mutex table_lock_;
    int32_t from_ = 0;
    int32_t to_ = 0;
    int range_ = kDefaultRange;
    QString device_filter_;
    log_note_type_t type_;
    std::vector<vqxdb_note_t> notes_;
    std::vector<vqxdb_note_entity_t> fields_;
    std::atomic<int32_t> newest_{0};
    sys_event_t event_{};
    bool event_made_ = false;
    std::atomic<bool> stop_{false};
    CWorkerThread *thread_ = nullptr;
    bool listening_ = false;
    bool initialised_ = false;
    bool showing_ = false;
    int fills_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The factories of the notes view's template and its opener.
void LogDataSetNoteTemplate(vqxw::doc_template_registry &templates);
