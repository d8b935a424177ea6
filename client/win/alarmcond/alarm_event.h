// The condition records of the server's alarms: one alarm is a child section of
// "alarm/action" in the server configuration, and its condition part is read (Load) and
// written (Save) by the record of its kind: "db" (no database writes for too long), "device"
// (an alarm a device reports), "general" (the global alarm of server events), "periodical_report",
// "var" (threshold on a live variable) and "log" (threshold on a logger's values). The keys
// every kind shares ("alarm_name", "off", "valid", "out_cfg", "group") belong to the event
// dialogs, not to these records.
//
// Load is true when the section is of the record's kind and every required key is there and
// not empty; it shows nothing. Save writes the keys in the record's order and stops at the
// first refused one; only the over-long key or value warnings are shown (SetNodeString).
//
// Also here: the text of a device alarm of the site's devices (CAlarmEventDevice::GetAlarmText)
// and of a general event (FormatAlarmEventText).
//
// Plain values; no locks (the caller holds the configuration's lock while a tree is read or
// written).
#pragma once

#include <QString>

#include <cstdint>

#include "common/cfg.h"

class CSite;

// Sets key to value in node. 87 when the key or the value has 512 characters or more (with
// show: a warning box naming it); otherwise the tree's answer (0 success).
int SetNodeString(cfg_node_t *tree, cfg_node_t *node, const char *key, const QString &value,
                  bool show);

// Flags from a list "n:n:...:" of decimal numbers below `count` (see the parse rules in the
// source); the flags are cleared first.
void ParseAlarmFlagList(const char *text, bool *flags, int count);
QString FormatAlarmFlagList(const bool *flags, int count);

// The event part of a global alarm's active entry: the device and the event's two numbers.
struct alarm_general_detail_t {
    uint16_t device = 0;
    uint32_t first = 0;
    uint32_t second = 0;
};

// The text of a global alarm's event: the kind's text (50 for kinds without one), then the
// device's name, the event's number, address, input, type, alarm name or time difference by
// kind, and for the battery and name-collision kinds the advice; detail and site may be null
// (no parts beyond the kind's text, no device look-ups).
QString FormatAlarmEventText(int kind, const alarm_general_detail_t *detail, CSite *site);

struct CAlarmEventDB {
    QString db_name;
    QString db_interval;
    int state_on = 1, state_off = 1;
    bool Load(const cfg_node_t *tree, const cfg_node_t *node);
    bool Save(cfg_node_t *tree, cfg_node_t *node) const;
};

struct CAlarmEventDevice {
    int dev_id = -1;
    int16_t dev_alarm_id = -1; // -1: loss of communication
    uint32_t dev_alarm_id_param = 0;
    int state_on = 1, state_off = 1;
    int delay = 0;
    bool Load(const cfg_node_t *tree, const cfg_node_t *node);
    bool Save(cfg_node_t *tree, cfg_node_t *node) const;
    // The alarm's text by the device's alarm table; "?" when the device or entry is unknown.
    QString GetAlarmText(CSite &site) const;
};

constexpr int ALARM_GENERAL_KINDS = 44;

struct CAlarmEventGeneral {
    bool exceptions[ALARM_GENERAL_KINDS] = {};
    int state_on = 1, state_off = 1;
    bool Load(const cfg_node_t *tree, const cfg_node_t *node);
    bool Save(cfg_node_t *tree, cfg_node_t *node) const;
};

struct CAlarmEventPeriodicalReport {
    bool parts[2] = {};
    uint8_t interval = 0;
    uint8_t time_hour = 9;
    uint8_t time_min = 0;
    uint8_t time_mode = 0;
    int sheet_id = 0;
    bool Load(const cfg_node_t *tree, const cfg_node_t *node);
    bool Save(cfg_node_t *tree, cfg_node_t *node) const;
};

struct CAlarmEventVar {
    QString var_name, var_cond, var_value, var_hysteresis;
    int delay = 0;
    bool state_on = true, state_off = true, var_write_db = false, var_cond_desc_enable = false;
    QString var_cond_desc;
    bool Load(const cfg_node_t *tree, const cfg_node_t *node);
    bool Save(cfg_node_t *tree, cfg_node_t *node) const;
};

struct CAlarmEventLog {
    QString log_name, log_cond, log_value;
    int state_on = 1;
    bool Load(const cfg_node_t *tree, const cfg_node_t *node);
    bool Save(cfg_node_t *tree, cfg_node_t *node) const;
};
