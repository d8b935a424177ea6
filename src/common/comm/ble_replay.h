// The reader of the replay back end's recorded reports (ble_replay.cpp), apart from the file
// and the player thread. Only ble_replay.cpp and the fuzz target use it.
#pragma once

#include <cstdint>
#include <istream>
#include <utility>
#include <vector>

#include "common/comm/ble.h"

// A recorded report: its offset from the start of the scan in ms, and the report.
using sys_ble_replay_entry_t = std::pair<uint32_t, sys_ble_report_t>;

// Reads every line of a recorded-reports text (the format is in ble.h): '#' starts a comment,
// blank lines are skipped. 0 and the reports in the order of the text, or 13 with *bad_line
// the number (from 1) of the first line that is no report; out then holds the reports before
// it.
int sys_ble_replay_read(std::istream &in, std::vector<sys_ble_replay_entry_t> *out,
                        unsigned *bad_line);
