// CDialogDBOpen: the dialog that merges the logged data of a time range from every measurement
// database file (".fdb") of a folder into one new file, which the caller then opens like a
// single data file.
//
// The user picks a range (a choice of six, with the "Od:" and "Do:" moments where the choice
// lets him) and the folder; OK lists the folder's files whose creation or last write is not
// more than a day before the range's start, makes the new file in a folder of its own inside
// the client's private folder (mode 0700), and merges behind the wait dialog with a
// cancel button: each file is opened, compared with what the new file holds for the range and
// copied when it holds more. A file that cannot be opened, compared or copied is passed over,
// and one message after the merge names all such files; the merged file still opens. Cancel
// deletes the new file and leaves the dialog open. The done flag, not the dialog's result,
// tells the caller that the merge finished.
//
// The choices, the file listing and the merge are functions of their own (tested without a
// window); the merge is the worker body of the wait dialog.
//
// Threads: the dialog on the user-interface thread, the merge on the wait dialog's worker.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/vqxs.h"
#include "db/vqxdb.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogDBOpen;
}

// The choices of the time range, in the order of the combo box.
enum {
    DBOPEN_RANGE_ALL = 0,
    DBOPEN_RANGE_FROM_TO = 1,
    DBOPEN_RANGE_UNTIL = 2,
    DBOPEN_RANGE_SINCE = 3,
    DBOPEN_RANGE_4_WEEKS = 4,
    DBOPEN_RANGE_LAST_MONTH = 5,
    DBOPEN_RANGE_COUNT = 6
};

// A choice applied: its moments (seconds since 1970) and which pickers the user may change.
struct dbopen_range_t {
    int64_t start = 0;
    int64_t end = 0;
    bool start_enabled = false;
    bool end_enabled = false;
};
// 00:00 local time of 1 January 2004.
int64_t dbopen_fixed_start();
// The choice at now, with the dialog's opening time and the last chosen moments.
dbopen_range_t dbopen_apply_choice(int index, int64_t now, int64_t opened, int64_t last_start,
                                   int64_t last_end);

// The ".fdb" files of the folder (not folders) in name order, without those whose creation
// time and last write time both lie more than a day before start (start above 0; a file whose
// times cannot be read stays). *any_file tells whether the folder held an ".fdb" file at all.
std::vector<std::string> dbopen_list_files(const std::string &folder, int32_t start,
                                           bool *any_file);

// The merge handed to the wait dialog's worker: the open destination, the files and the range.
struct dbopen_merge_t {
    vqxdb_t *destination = nullptr;
    std::vector<std::string> files;
    int32_t start = 0;
    int32_t end = 0;
    // Filled by the run.
    bool cancelled = false;
    std::vector<std::string> failed; // files passed over (not opened, compared or copied)
};
// The worker body: data is a dbopen_merge_t; 0, or 0x20000006 when cancelled.
int DBOpenMerge(void *data, const vqxs_host_sink_t *progress);
// The path of a new merged file: "vqx.<seconds>.fdb" in a folder of its own (mode 0700) made
// inside the client's private folder, so that no other merge, of this client or another of
// the user, can take the same file; empty on failure (errno set). DBOpenRemoveOutput deletes
// such a file and its folder.
QString DBOpenNewOutput();
void DBOpenRemoveOutput(const QString &path);
// How the dialog runs the merge: the wait dialog with its cancel button (null); tests give
// their own. Answers what Execute answers (-1: no wait dialog could run).
using dbopen_merge_runner_t = std::function<int(QWidget *parent, dbopen_merge_t &merge)>;
void DBOpenSetMergeRunner(dbopen_merge_runner_t runner);

class CDialogDBOpen : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 416;
    static constexpr unsigned IDC_RANGE = 2773;
    static constexpr unsigned IDC_START_DATE = 2769;
    static constexpr unsigned IDC_START_TIME = 2770;
    static constexpr unsigned IDC_END_DATE = 2771;
    static constexpr unsigned IDC_END_TIME = 2772;
    static constexpr unsigned IDC_FOLDER = 2774;
    static constexpr unsigned IDC_BROWSE = 1698;

    explicit CDialogDBOpen(QWidget *parent = nullptr);
    ~CDialogDBOpen() override;

    // Set by the caller before the run.
    QString m_folder;
    // After the run: set when the merge finished; m_output names the merged file.
    int m_done = 0;
    QString m_output;

    // What the dialog shows (for its tests).
    int Choice() const { return choice_; }
    dbopen_range_t Range() const;

  protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void OnChoice(int index);
    void OnBrowse();
    void ShowMoments();
    bool Merge(const std::vector<std::string> &files, int32_t start, int32_t end);

    std::unique_ptr<Ui::CDialogDBOpen> form_;
    int choice_ = DBOPEN_RANGE_LAST_MONTH;
    int64_t opened_ = 0;
    int64_t start_ = 0, end_ = 0;
    int64_t last_start_ = 0, last_end_ = 0;
    bool loading_ = false;
};
