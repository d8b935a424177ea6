// The dialogs that add and edit alarms, which the alarm lists open: the dialog of one alarm of
// a kind, the dialog that adds a set of alarms of a kind at once, and the one that changes (or
// copies) a set of alarms. They are built with the alarm event dialogs, whose registration sets
// these slots; while a slot is empty the list buttons that open it are disabled. Tests set
// scripted ones.
//
// Each answers IDOK when it changed the configuration copy, IDCANCEL otherwise. A new alarm is
// a new child of "alarm/action" named by the current time in seconds, lowered until free.
#pragma once

#include <QString>
#include <vector>

#include "common/cfg.h"
#include "ui/slot.h"

class CSite;
class CSiteConfig;
class QWidget;

struct alarm_event_request_t {
    // The alarm kind: "db", "device", "general", "log", "periodical_report", "var".
    const char *kind = nullptr;
    CSite *site = nullptr;
    CSiteConfig *config = nullptr;
    // One alarm: the section to edit, null to add one; for a new "db", "log" or "var" alarm
    // the source it starts from (database variable, logger variable, variable), may be empty.
    cfg_node_t *alarm = nullptr;
    QString preset;
    // A set being changed or copied: the alarms' sections (the caller's), in list order, and
    // whether every alarm is first copied into a new section and the copies changed.
    std::vector<cfg_node_t *> alarms;
    bool copy = false;
};

extern vqxw::slot<int(QWidget *parent, alarm_event_request_t &request)> alarm_event_dialog;
extern vqxw::slot<int(QWidget *parent, alarm_event_request_t &request)> alarm_event_set_dialog;
extern vqxw::slot<int(QWidget *parent, alarm_event_request_t &request)> alarm_event_set_edit_dialog;
