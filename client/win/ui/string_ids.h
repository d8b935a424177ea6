// The string ids of the ui folder's texts. The rows are in ui_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// Dialog data exchange and documents.
constexpr unsigned IDS_DDX_NO_VALUE = 1175;
constexpr unsigned IDS_DDX_OUT_OF_RANGE = 5134;
// The layer's own texts (no id of the client's resources uses this range).
constexpr unsigned IDS_DDX_NOT_INTEGER = 61700;
constexpr unsigned IDS_DDX_NOT_NUMBER = 61701;
constexpr unsigned IDS_DDX_TOO_LONG = 61702;
constexpr unsigned IDS_DOC_NO_VIEW = 61703;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
std::span<const string_row> ui_strings();

} // namespace vqxw
