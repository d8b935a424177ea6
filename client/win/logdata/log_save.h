// What moves logged data out of a document's database: the save of a time range of every table
// into a new data file, the append to a data file, the server's delete of a range and the daily
// weather inputs of the SWAT hydrological model (five text files). The document's members are
// declared in log_document.h; here are the parts the tests and the windows reach beside them:
// the SWAT day lines and files, the data-file chooser of the save and the append, and the
// document commands a logged-data window's frame runs.
//
// A save over an existing file never touches it before the copy is complete: the copy goes into
// a new file in the target's folder, which is renamed over the target after it was closed
// without error; a failure removes only that file, and the new files of saves whose process
// died before the rename are removed by the next save to that target. A failed cache fill
// asks whether to save what the cache holds. A cache the site serves holds no records: its
// tables are read from the server. The weather export leaves invalid readings out, weights a
// day's first reading from the local midnight and removes a file it could not write completely.
//
// Threads: the user-interface thread; the copy runs on the wait dialog's worker.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CDocLogData;
class QWidget;
namespace vqxw {
class command_map;
}

constexpr int kSwatKinds = 5;
// The file of a kind (1 "swat.tmp", 2 "swat.hmd", 3 "swat.wnd", 4 "swat.slr", 5 "swat.pcp");
// null for another.
const char *SwatFileName(int kind);
// The four header lines of a kind's file, each ended by CR LF.
std::string SwatHeader(int kind);
// Appends the day line of a kind (ended by CR LF); 1, or 0 for a kind outside 1-5.
int WriteSwatLine(std::string &out, int kind, unsigned year, unsigned day, double minimum,
                  double maximum, double sum, unsigned count, double integral);

// One valid reading of a history table.
struct swat_sample_t {
    int32_t time = 0;
    double value = 0;
};
// The day lines of the readings (ascending time) of a kind: one line per local calendar day
// with its minimum, maximum, sum, count and integral; every reading from the second one on
// adds value x the seconds since the reading before it, the first reading of a day the
// seconds since that day's local midnight.
std::string SwatDayLines(int kind, const std::vector<swat_sample_t> &samples);

// The file dialog of the save and the append: title (empty for the dialog's own), whether an
// existing file is asked about before it is replaced; the chosen path, empty when cancelled.
// Tests give their own; null restores the file dialog.
using log_file_chooser_t =
    std::function<QString(QWidget *parent, const QString &title, bool overwrite_prompt)>;
void LogDataSetFileChooser(log_file_chooser_t chooser);
QString LogDataChooseDataFile(QWidget *parent, const QString &title, bool overwrite_prompt);
// The file dialog's form of a filter of the string table ("text|pattern|...||").
QString LogDataDialogFilter(const QString &filter);

// The document's commands on a logged-data window's command map: "Zapisz", "Dopisz" and
// the main menu's "Eksport" -> "SWAT".
void LogDataAddDocumentCommands(vqxw::command_map &map, CDocLogData &doc, QWidget *parent);
