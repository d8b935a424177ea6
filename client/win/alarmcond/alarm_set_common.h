// What the dialogs of alarm sets (database and device alarms) share: the generated name of a
// new alarm or copy, the copy of an alarm section, the comparison of the set's alarms with the
// first one, and the list of the set's alarms (its image, name text and columns).
//
// The user-interface thread.
#pragma once

#include <QString>

#include <initializer_list>

#include "common/cfg.h"

class CAlarmEventHelper;
class CReportCtrl;
class CSite;
class CSiteConfig;
class QCheckBox;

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
