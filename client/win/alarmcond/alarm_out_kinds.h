// The kinds of alarm outputs: the "type" keywords of the children of "alarm/out", in the order
// of the kind choice, with the dialog that defines an output of the kind, the device model
// whose devices it offers and the image of the output list. No Qt here.
#pragma once

#include <span>

struct alarm_out_kind_t {
    int index;           // the kind number of the output page and its kind choice
    const char *choice;  // the kind choice's text
    const char *type;    // the output's "type"
    unsigned dialog;     // the form id of its dialog
    int image;           // the image in the output list (alarm_out_icons order)
    const char *model;   // the "type" of the devices the dialog offers; null for none
};

// The sixteen kinds in choice order.
std::span<const alarm_out_kind_t> AlarmOutKinds();
// The kind of a "type" (byte-wise); null for a missing or unknown one.
const alarm_out_kind_t *FindAlarmOutKind(const char *type);
// The bitmap ids of the list's images 0 to 13.
std::span<const unsigned> AlarmOutImageBitmaps();

// The info text of an output's row: "default_recipient" of an e-mail output, the numbers of
// an SMS output's "default_action" (without a leading "sms:"); empty for the other kinds.
const char *AlarmOutInfoText(const char *type, const char *default_recipient,
                             const char *default_action);
