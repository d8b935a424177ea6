// What the dialogs of alarm sets (database and device alarms) share: the generated name of a
// new alarm or copy, the copy of an alarm section, the comparison of the set's alarms with the
// first one, the list of the set's alarms (its image, name text and columns), a new alarm of a
// set, and the set-edit dialog's start, list, display of the agreed settings and OK.
//
// The user-interface thread.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

#include "common/cfg.h"

class CAlarmEventHelper;
class CReportCtrl;
class CSite;
class CSiteConfig;
class QCheckBox;
class QLabel;
class QWidget;
namespace vqxw {
class dialog;
class image_list;
} // namespace vqxw

// "alarm_name" = the name MakeAlarmName makes for the alarm, when it makes one (none: true,
// the alarm stays unnamed). false after the warning of a name of 512 characters or more or a
// refused write.
bool AlarmSetStoreGeneratedName(CSite *site, CSiteConfig *config, cfg_node_t *alarm);
// A new time-named child of "alarm/action" holding everything of section; null (nothing left
// behind) when the path or the copy fails.
cfg_node_t *AlarmSetCopySection(CSiteConfig *config, const cfg_node_t *section);
// Both lack key, or both have it with the same text (case-sensitive).
bool AlarmSetSameText(const cfg_node_t *tree, const cfg_node_t *a, const cfg_node_t *b, const char *key);
// Clears the flags of the settings in which alarm differs from first: states ("state_on",
// "state_off"), outputs (CAlarmEventHelper::SameOutputs), active (presence of "off").
void AlarmSetCompare(const cfg_node_t *tree, const CAlarmEventHelper &helper, const cfg_node_t *first,
                     const cfg_node_t *alarm, int *states, int *outputs, int *active);
// The boxes (null: left alone) take first's "state_on", "state_off" and the absence of "off".
void AlarmSetShowFirst(const cfg_node_t *tree, const cfg_node_t *first, QCheckBox *state_on,
                       QCheckBox *state_off, QCheckBox *active);
// The alarm's "alarm_name", or "<brak>" when it has none or an empty one.
QString AlarmSetNameText(const cfg_node_t *tree, const cfg_node_t *alarm);
// The image of the alarm's row: 0 valid and on, 2 valid and switched off, 1 not valid
// ("valid", default 1, other than 1).
int AlarmSetImage(const cfg_node_t *tree, const cfg_node_t *alarm);
// The list's columns: title string and width, in order.
struct alarm_set_column_t {
    unsigned title;
    int width;
};
void AlarmSetColumns(CReportCtrl *list, std::initializer_list<alarm_set_column_t> columns);
// The width left to a list's last column: the client width (at least the list's minimum) less
// used and the scroll bar, 70 at least.
int AlarmSetRestWidth(const QWidget *dialog, const CReportCtrl *list, int used);

// One new alarm of a set dialog: a new section with save's record, the generated name and the
// helper's shared settings; false (the section dropped again) when anything refuses.
bool AlarmSetAddOne(CAlarmEventHelper &helper, CSite *site, CSiteConfig *config,
                    const std::function<bool(cfg_node_t *alarm)> &save);

// Whether the alarms of a set-edit dialog agree in the settings every kind has (the helper's
// enable flags; the name never does).
struct alarm_set_agree_t {
    int states = 1;
    int outputs = 1;
    int active = 1;
    int name = 0;
};
// The images of a set-edit dialog's rows (AlarmSetImage): on, not valid, off.
void AlarmSetEditImages(vqxw::image_list &images);
// The start of a set-edit dialog: the note of differing settings hidden; then, with alarms,
// copy_caption (0: none) as the title, the helper wired for kind and pointed at the agreement
// flags, the note bold and the list's images set. false (nothing more to show) without alarms.
bool AlarmSetEditStart(vqxw::dialog &dialog, CAlarmEventHelper &helper, const char *kind, CSite *site,
                       CSiteConfig *config, const std::vector<cfg_node_t *> &alarms, unsigned copy_caption,
                       alarm_set_agree_t &agree, QLabel *note, CReportCtrl *list, vqxw::image_list *images);
// The alarms of kind in the list (column 0: name text and image; each fills the row's other
// columns and compares the kind's own settings), sorted by name; agree cleared where an alarm
// differs from the first. The first alarm of kind, null when there is none.
const cfg_node_t *AlarmSetEditFill(
    const cfg_node_t *tree, const std::vector<cfg_node_t *> &alarms, const char *kind, const CAlarmEventHelper &helper,
    alarm_set_agree_t &agree, CReportCtrl *list,
    const std::function<void(const cfg_node_t *first, const cfg_node_t *alarm, int row)> &each);
// The agreed settings of first (null: none) in the boxes and the outputs list, the note shown
// when a setting differs (more: one of the kind's own), the helper's controls enabled.
void AlarmSetEditShow(const cfg_node_t *tree, const cfg_node_t *first, CAlarmEventHelper &helper,
                      const alarm_set_agree_t &agree, bool more, QCheckBox *state_on, QCheckBox *state_off,
                      QCheckBox *active, QLabel *note);
// The OK of a set-edit dialog: each alarm of kind, or (copy) a new copy of it, gets change's
// settings, a copy its generated name, and the helper's shared settings. Alarms of another kind
// are left alone (saving the kind's record into one would turn it into this kind); a copy that
// fails is passed over. false at the first refusal, or without a configuration.
bool AlarmSetEditApply(CAlarmEventHelper &helper, CSite *site, CSiteConfig *config,
                       const std::vector<cfg_node_t *> &alarms, const char *kind, bool copy,
                       const std::function<bool(cfg_node_t *tree, cfg_node_t *alarm)> &change);
