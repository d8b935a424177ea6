// The modal "wait" dialog behind every long operation of the client.
//
// CDialogProgress runs one operation on a worker thread (BeginWorkerThread) while the
// user-interface thread runs the dialog's modal loop. The operation reports through the
// progress callback record {function, context} of the client library (vqxs_host_sink_t):
// function(context, kind, value, length, data) with kind 1 a status or percentage, 2 a transfer
// percentage, 3 a question that blocks the worker until the user-interface thread answers. The
// answer is 0 to go on, 0x20000006 to cancel, or the answer to the question. When the operation
// ends, its result and the worker's last-error record are handed back to the caller's thread.
//
// CSiteProgress adds the site: the title names the site (and device), the numeric progress
// codes of the library and the server become Polish status lines, the server-certificate
// question goes to the user, and one small wrapper per client-library operation runs that
// operation this way: the life cycle's own (connect, disconnect, start) on the dialog, the
// others on the handle of their subsystem (Alarms(), Config(), LogData(), Files(), Reports(),
// Screens(), progress_<part>.h).
//
// Threads: the worker never touches a window. It stores the newest progress record under the
// record lock and posts WM_PROGRESS_UPDATE (1026); at its end it posts WM_PROGRESS_DONE (1025).
// A higher kind outranks a lower one: once a record of some kind is held, lower kinds are
// dropped. In the site dialog a question waits on the answer event (auto-reset) until the
// user-interface thread has written the answer into the record; the generic dialog asks
// nothing and refuses every question. The cancelled flag is written by the user-interface
// thread and read by the worker.
//
// Locks: the record lock only, for record copies; nothing is called under it.
//
// Until the application's main frame and the site object exist in this program, they are
// reached through two small links: SetProgressFrameLink (the main window, its progress-running
// flag and the thread locale) and CSiteProgressSite / CSiteProgressDevice (what the dialog needs of
// a site and of a device).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/vqxs.h"
#include "client/commands.h"
#include "client/site.h"
#include "client/site_data.h"
#include "common/log_reader.h"
#include "common/sys/sync.h"
#include "site/progress_record.h"
#include "site/progress_alarms.h"
#include "site/progress_config.h"
#include "site/progress_logdata.h"
#include "site/progress_files.h"
#include "site/progress_reports.h"
#include "site/progress_screens.h"
#include "ui/message.h"

class QLabel;
class QPushButton;
class CTextProgressCtrl;

// The cancel answer of a progress call.
#define PROGRESS_ANSWER_CANCEL 0x20000006

// Dialog ids: the generic compact dialog, the compact site dialog of a site that runs the
// server in this process, and the site dialog with a two-line title.
#define IDD_PROGRESS 662
#define IDD_SITE_PROGRESS_LOCAL 421
#define IDD_SITE_PROGRESS 381

// The operation run on the worker: its data and the progress callback record; its result goes
// back to the caller of Execute.
typedef int (*progress_operation_t)(void *data, const vqxs_host_sink_t *progress);

// Where the dialog finds the application's main window, tells it that a progress dialog runs
// (its data-changed handler then skips its own refresh) and gives its workers the
// application's thread locale. Set once by the application before the first dialog runs;
// without a main window Execute returns -1.
struct progress_frame_link {
    std::function<QWidget *()> main_window;
    std::function<void(bool)> set_progress_running;
    // Runs on each worker first: the application's thread locale (may be empty).
    std::function<void()> apply_thread_locale;
};
void SetProgressFrameLink(progress_frame_link link);
const progress_frame_link &ProgressFrameLink();
// Counts the links set so far: a kept worker applies the thread locale again only when it
// changed.
unsigned ProgressFrameGeneration();
// Whether a dialog can run (the main window is there).
bool ProgressFrameAvailable();
// The box of a dialog that could not be made (message 5049 with the system's code).
void ShowProgressNoDialog(int system_code);

class CDialogProgress : public vqxw::window<QDialog> {
    Q_OBJECT
  public:
    explicit CDialogProgress(QWidget *parent = nullptr); // dialog 662
    CDialogProgress(unsigned dialog_id, QWidget *parent);
    ~CDialogProgress() override;

    void SetTitle(const QString &text);
    void SetTitleId(unsigned string_id);
    // Once the window exists, the status line is written only when the text differs from the
    // last one shown (at most 255 characters kept).
    void SetStatusText(const QString &text);
    void SetStatusTextId(unsigned string_id);
    // Value -1 without a label hides the bar; otherwise the bar shows the value (0 for -1) with
    // the label (none: a null string).
    void SetProgress(int value, const QString &label = QString());

    // Runs the operation behind the modal dialog; its result, or -1 when the dialog cannot run.
    int Execute(progress_operation_t operation, void *data, intptr_t user_value, bool show_cancel);
    // Runs the modal loop for an operation that already runs on a worker of its own: attach
    // hands it this dialog (the operation then reports to OnProgress and posts
    // WM_PROGRESS_DONE when it ends) or answers false when it has ended already, and nothing
    // is shown. False when the dialog could not run (no main window, or message 5049).
    bool ExecuteAttached(const std::function<bool(CDialogProgress *)> &attach, bool show_cancel);

    virtual int RunOperation();
    virtual int OnProgress(intptr_t user_value, int kind, int value, uint32_t length,
                           const void *data);

    // Makes the window's contents ready without a modal loop (what the modal loop's start
    // does): for pictures of the dialog and for tests that drive its handlers.
    void InitWindow() { OnInitDialog(); }

    // What the window shows.
    QString TitleLine() const;
    QString StatusLine() const;
    CTextProgressCtrl *ProgressBar() const { return bar_; }
    bool BarShown() const;
    bool CancelShown() const;
    bool CancelEnabled() const;
    bool IsCancelled() const { return cancelled_.load(); }
    unsigned DialogId() const { return dialog_id_; }

    // The cancel button, Escape and the window's close: the operation learns of it through the
    // answer of its next progress call; the dialog stays until the operation ends.
    void OnCancel();

  protected:
    virtual void OnInitDialog();
    void OnOK() {} // Enter never closes the dialog
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    virtual void OnProgressUpdate();

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void closeEvent(QCloseEvent *event) override;

    // Copies the held record under the lock.
    progress_record_t held_record();
    // Applies one display step.
    void apply_step(const progress_show_t &step, const progress_record_t &record);

    std::mutex record_lock_;
    progress_record_t record_;
    sys_event_t answer_event_{};
    bool question_open_ = false; // a question waits for its answer (under the record lock)
    std::atomic<bool> cancelled_{false};

  private:
    static unsigned worker_thread(void *dialog);
    static int progress_function(void *context, int kind, int value, uint32_t length,
                                 const void *data);
    void build();

    unsigned dialog_id_;
    QString title_, status_, status_shown_;
    QLabel *icon_ = nullptr;
    QLabel *title_line_ = nullptr;
    QLabel *status_line_ = nullptr;
    CTextProgressCtrl *bar_ = nullptr;
    QPushButton *cancel_ = nullptr;

    progress_operation_t operation_ = nullptr;
    void *operation_data_ = nullptr;
    intptr_t user_value_ = 0;
    bool show_cancel_ = false;
    bool initialised_ = false;

    int start_error_ = 0; // why the worker could not start
    int result_ = 0;
    int error_code_ = 0, error_system_code_ = 0;
    std::string error_text_;
};

// What the dialog needs of a site; the site object of the client implements it.
class CSiteProgressSite {
  public:
    virtual ~CSiteProgressSite() = default;
    virtual QString GetDisplayName() const = 0;
    // The readable text of the site's own path.
    virtual QString GetAddressText() const = 0;
    // The site runs the server in this process (the compact dialog).
    virtual bool RunsServerInProcess() const = 0;
    // The client library's site (its channel carries the wrappers' commands).
    virtual vqxc::site *LibrarySite() = 0;
    // The server-certificate question in its asking form, with the certificate details the
    // connection stored in the site; IDOK (1) when the user accepts the certificate.
    virtual int AskServerCertificate(QWidget *parent) = 0;
};

// What the dialog needs of a device for a device request.
class CSiteProgressDevice {
  public:
    virtual ~CSiteProgressDevice() = default;
    virtual CSiteProgressSite *GetSite() = 0;
    virtual QString GetName() const = 0;
    // Stores the progress callback record in the request's progress fields and runs the
    // request on the calling (worker) thread; true on success.
    virtual bool RunRequest(void *request, const vqxs_host_sink_t *progress) = 0;
};

class CSiteProgress : public CDialogProgress {
    Q_OBJECT
  public:
    CSiteProgress(CSiteProgressSite *site, QWidget *parent);
    explicit CSiteProgress(QWidget *parent);

    int Run(progress_operation_t operation, void *data, intptr_t user_value, bool show_cancel);
    // 1 when the request succeeded, 0 otherwise.
    int RunDeviceRequest(CSiteProgressDevice *device, void *request, unsigned title_id,
                         bool show_cancel);
    // Takes the device's site and titles the dialog for a request of the device, with the
    // title string as the status line (what RunDeviceRequest does before it runs).
    void PrepareDeviceRequest(CSiteProgressDevice *device, unsigned title_id);

    int OnProgress(intptr_t user_value, int kind, int value, uint32_t length,
                   const void *data) override;

    // The life cycle's own operations on the dialog's site.
    int ConnectLocal(const vqxs_open_params_t *params);
    int ConnectRemote(const char *login, const char *password);
    int Disconnect();
    // Starts the site's poll again (after a configuration write with restart that failed).
    int Start();

    // Command 68 of the watering group: each entry sent with the operation byte (1 add,
    // 2 change, 3 delete) before it. 0 or the error code.
    int ColWaterCommand(uint8_t operation, const std::vector<vqx_water_plan_entry_t> &entries);

    // The operations by subsystem, each a handle on this dialog.
    CSiteProgressAlarms Alarms() { return CSiteProgressAlarms(*this); }
    CSiteProgressConfig Config() { return CSiteProgressConfig(*this); }
    CSiteProgressLogData LogData() { return CSiteProgressLogData(*this); }
    CSiteProgressFiles Files() { return CSiteProgressFiles(*this); }
    CSiteProgressReports Reports() { return CSiteProgressReports(*this); }
    CSiteProgressScreens Screens() { return CSiteProgressScreens(*this); }

  protected:
    void OnProgressUpdate() override;

  private:
    friend class CSiteProgressAlarms;
    friend class CSiteProgressConfig;
    friend class CSiteProgressLogData;
    friend class CSiteProgressFiles;
    friend class CSiteProgressReports;
    friend class CSiteProgressScreens;

    void set_site_title();
    // Runs call(site, progress) on the worker through Run with user value 0.
    int run_call(bool show_cancel,
                 const std::function<int(vqxc::site *, const vqxs_host_sink_t *)> &call);
    void answer_question(const progress_record_t &r);

    CSiteProgressSite *site_ = nullptr;
    CSiteProgressDevice *device_ = nullptr;
};

// Opens a site progress dialog (not modal, no operation) showing a title, a status line and a
// percentage; the caller deletes it. For pictures of the client's windows.
CDialogProgress *OpenProgressPreview(QWidget *parent, const QString &title, const QString &status,
                                     int percentage);
