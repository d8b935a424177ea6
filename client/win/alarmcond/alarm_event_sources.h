// What the database, device, logged-value, global and periodical report alarm dialogs offer to
// choose from, taken from the site once when a dialog opens: the variables that have a history
// table on the server, the site's devices with the events each reports, and the report sheets
// and devices a periodical report may attach as a PDF. The dialogs hold these lists as plain
// values, so they run without a site as well (tests give them their lists).
//
// Also here: the filling of the variable choice the database and logged-value dialogs share,
// the checked list those dialogs place where their form holds a placeholder, the new alarm
// section and the texts of the global events; and the filter edit, the check clicks and the
// save of one alarm the alarm dialogs share.
//
// The user-interface thread; the device walk takes the site's menu lock.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/cfg.h"

class CAlarmEventHelper;
class CReportCtrl;
class CSite;
class CSiteConfig;
class QComboBox;
class QLineEdit;
class QObject;
class QWidget;
namespace vqxw {
class dialog;
}

// A variable with a history table: its name ("db_name", "log_name") and display text.
struct alarm_event_var_t {
    QString name;
    QString display;
};
// One event a device reports: its alarm-table id (-1: loss of communication), parameter, text.
struct alarm_event_entry_t {
    int16_t id = -1;
    uint32_t param = 0;
    QString text;
};
// A device of the site: its number ("dev_id"), name, events (loss of communication first),
// and whether it has recent data the user may read (only asked for the report's PDF list).
struct alarm_event_device_t {
    int id = 0;
    QString name;
    std::vector<alarm_event_entry_t> events;
    bool recent_data = false;
};

// The variables of the site's history tables (table type 2 named "<site>/<variable>"), in the
// catalogue's order. Empty without a site.
std::vector<alarm_event_var_t> AlarmEventHistoryVariables(CSite *site);
// The display text of a variable (its alias or description, else the name); the name itself
// without a site.
QString AlarmEventVarDisplayName(CSite *site, const QString &name);
// The site's device objects that are backed by a client-library device, in the device list's
// order, each with its events; recent_data only when with_recent_data.
std::vector<alarm_event_device_t> AlarmEventSiteDevices(CSite *site, bool with_recent_data);

// Fills the variable choice: every offered variable that is current, or all with an empty
// filter, or whose upper-cased display text contains filter (upper case already); entries show
// the display text, carry the name as item data and are sorted by text. current is selected,
// and added (with display) when it is not offered.
void AlarmEventFillVariableCombo(QComboBox *combo, const std::vector<alarm_event_var_t> &offered,
                                 const QString &current, const QString &filter,
                                 const std::function<QString(const QString &)> &display);
// The name behind the combo's selection; empty when nothing is selected.
QString AlarmEventSelectedName(const QComboBox *combo);
// The OK's check of the variable choice: its name into *name; false after the error box of no
// choice or of a choice without a name.
bool AlarmEventChosenVariable(QWidget *dialog, const QComboBox *combo, QString *name);
// Fills the variable choice of an alarm's dialog (AlarmEventFillVariableCombo with the site's
// display names): the selection stays, or else the alarm's key (alarm null: none), or else
// initial is selected.
void AlarmEventRefillVariables(QComboBox *combo, CSite *site, CSiteConfig *config, const cfg_node_t *alarm,
                               const char *key, const QString &initial, const std::vector<alarm_event_var_t> &offered,
                               const QString &filter);

// A report list put where place is in its layout (place hidden), named by id, with the row
// height of its default plus 2 and an empty empty-view text.
CReportCtrl *AlarmEventListInPlace(QWidget *dialog, QWidget *place, unsigned id, uint32_t style);
// Two columns: title (stretching to the client width less the second column and the scroll
// bar) and a check-box column check_title, 70 wide.
void AlarmEventCheckColumns(CReportCtrl *list, unsigned title, unsigned check_title);

// A new child of "alarm/action" (made when missing), named by the current time in seconds,
// lowered until free; null when the tree refuses.
cfg_node_t *AlarmEventNewSection(CSiteConfig *config);
// Deletes the section made by AlarmEventNewSection for an OK that failed (null: nothing).
void AlarmEventDropSection(CSiteConfig *config, cfg_node_t *&section);

// The global events, in their table's order: the kind and its text's string id.
struct alarm_general_event_t {
    int kind;
    unsigned text;
};
const std::vector<alarm_general_event_t> &AlarmGeneralEvents();
// The text of a general event kind ("Alarm globalny" for a kind without a row).
QString AlarmGeneralEventText(int kind);

// Points the helper at the dialog's shared controls found by their ids (those the form lacks
// stay null): the outputs placeholder 2685, the signalling label 2981 and boxes 2973, 2974, the
// active box 2065 and the buttons 3361-3363; sets kind, site and configuration; checks the
// boxes and the active box; makes the group captions 2047, 2021 and 2803 bold.
void AlarmEventWire(vqxw::dialog &dialog, CAlarmEventHelper &helper, const char *kind, CSite *site,
                    CSiteConfig *config);
// The text of an edit or a combo box of the dialog, trimmed.
QString AlarmEventText(const vqxw::dialog &dialog, unsigned id);
// The leading decimal number of text (after blanks, with a sign); false when it has none.
bool AlarmEventLeadingNumber(const QString &text, long *value);
// An error box with the text of string id.
void AlarmEventError(QWidget *parent, unsigned id);

// The filter edit of a dialog: its text, trimmed and upper-cased, goes to *filter and refill
// runs whenever that changes (the connection lives as long as context).
void AlarmEventWatchFilter(QLineEdit *edit, QObject *context, QString *filter, std::function<void()> refill);
// A click on the check box of column 1 of the list's row goes to toggle with the row's item.
// The owner clears the list's parent (SetParent({})) in its destructor.
void AlarmEventWatchChecks(CReportCtrl *list, std::function<void(int item)> toggle);
// The OK of a dialog of one alarm: alarm (null: a new section) gets save's record, the name
// and the helper's shared settings, then check (empty: none) looks at the written alarm. false
// when anything refuses; a new section is then dropped again.
bool AlarmEventSaveOne(CAlarmEventHelper &helper, CSiteConfig *config, cfg_node_t *alarm, const QString &name,
                       const std::function<bool(cfg_node_t *alarm)> &save,
                       const std::function<bool(cfg_node_t *alarm)> &check = {});
