// The string ids of the alarmcond folder's texts. The rows are in alarmcond_strings.cpp, which the
// folder's registration adds to the lookup; how ids are numbered: ui/strings.h.
#pragma once

#include <span>

namespace vqxw {

// The alarm condition records.
constexpr unsigned IDS_ALARM_NO_COMMUNICATION = 2165;

// The folder's rows, for its registration (string_row: ui/strings.h; this header stays plain
// constants, without Qt).
struct string_row;
std::span<const string_row> alarmcond_strings();

} // namespace vqxw
