// The string ids of the sitedlg folder's texts. The rows are in sitedlg_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

struct string_row;

// The actions on active alarms and their dialogs.
constexpr unsigned IDS_ALARM_ACTIVE_REMOVE_FINISHED = 129;
constexpr unsigned IDS_ALARM_ACTIVE_COMMENT_TOO_LONG = 4794;
constexpr unsigned IDS_ALARM_ACTIVE_ALL = 4795;
constexpr unsigned IDS_ALARM_ACTIVE_BEGIN = 4796;

// The note definitions and their items.
constexpr unsigned IDS_NOTE_DEF_NAME_EMPTY = 4594;
constexpr unsigned IDS_NOTE_ITEM_NAME_EMPTY = 4608;
constexpr unsigned IDS_NOTE_ITEM_NAME_TAKEN = 4609;
constexpr unsigned IDS_NOTE_ITEM_TYPE_NONE = 4610;
constexpr unsigned IDS_NOTE_ITEM_TYPE_TEXT = 4611;
constexpr unsigned IDS_NOTE_ITEM_TYPE_NUMBER = 4612;
constexpr unsigned IDS_NOTE_DEF_COLUMN_TYPE = 4613;
constexpr unsigned IDS_NOTE_DEF_NAME_CHARACTERS = 4618;
constexpr unsigned IDS_NOTE_DEF_NAME_TOO_LONG = 4629;
constexpr unsigned IDS_NOTE_ITEM_NAME_TOO_LONG = 4630;
constexpr unsigned IDS_NOTE_ITEM_DELETE_ASK = 4631;
constexpr unsigned IDS_NOTE_ITEM_IN_USE = 4632;
constexpr unsigned IDS_NOTE_DEF_NAME_TAKEN = 4633;
// Also the logged-data documents' lists of variables.
constexpr unsigned IDS_LOG_VARS_COLUMN = 5069;
constexpr unsigned IDS_LOG_VARS_NONE_CHOSEN = 5078;

std::span<const string_row> sitedlg_strings();

} // namespace vqxw
