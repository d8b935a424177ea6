// What the alarm lists and the alarm dialogs share of an alarm's configuration: the texts that
// sum up an alarm's groups and outputs, whether an output reference carries parameters of its
// own, which output kinds take per-alarm parameters at all, and the checked write of one value.
//
// An alarm is a child of "alarm/action"; its output references are the children of its
// "out_cfg" subsection ("cfg_id" = the "id" of an "alarm/out" section, plus the per-alarm keys
// of that output's kind), its group memberships the children of its "group" subsection
// ("group_id" = the "id" of an "alarm/group" section).
//
// Qt-free; the boxes go through the configuration tree's box functions (controls/config_tree.h)
// and CSiteConfig::ShowConfigError. One tree, the user-interface thread.
#pragma once

#include <string>

#include "common/cfg.h"

class CSiteConfig;

// The names of the groups the alarm belongs to: for every child of the alarm's "group" with a
// nonzero "group_id", the "name" of each "alarm/group" child whose "id" equals it, joined by
// ", ". Empty when there is none or an argument is null.
std::string GetAlarmGroupsText(const CSiteConfig *config, const cfg_node_t *alarm);

// The names of the alarm's outputs, in the order of its references: a reference to an output
// that does not exist shows box 1249 and is left out; one with parameters of its own is
// followed by " " and "inne" (string 91). With two or more names the text starts with "%d szt:"
// (string 836, the count) and a blank. Empty when there are none or an argument is null.
std::string GetAlarmOutputsText(const CSiteConfig *config, const cfg_node_t *alarm);

// Whether an output reference (a child of an alarm's "out_cfg") carries parameters of its own:
// false when the low 16 bits of its "cfg_id" are 0 or no output has that id; otherwise by the
// output's kind, true when the reference holds one of the kind's per-alarm keys (present, any
// value): "sound" sound, repeat; "phone" number, sound, repeat; "email" email_recipient,
// email_subject, email_body, email_add_default_body, repeat; "GSM", "ZT424SMS", "ZT438SMS"
// action, text, add_default_text, repeat; "exec" cmd; no other kind.
bool HasOutputParams(const CSiteConfig *config, const cfg_node_t *reference);

// Whether outputs of that kind ("type" of an "alarm/out" section) take per-alarm parameters:
// false for null and for the device outputs "ZT681", "ZT420", "ZT821", "ASC105", "ZT416",
// "ZT432", "DWK", "ZT424DOUT", "ZT438DOUT"; true for every other kind.
bool AcceptsOutputParams(const char *kind);

// Sets key to value in node of tree: 0 on success; a key or value of 512 characters (bytes) or
// more is refused with 87 and, with warn, warning 4725 (the key) or 4728 (the value); any
// other refusal is the tree's code, the tree unchanged.
int SetNodeStringChecked(cfg_node_t *tree, cfg_node_t *node, const char *key, const char *value,
                         bool warn);
