// The program output kind ("exec"): at each notification it runs the command line of the
// alarm's own "cmd", else the output's "cmd", without a shell and with a bounded wait.
//
// The command line is split into arguments at blanks (space, tab, line ends); double quotes
// group blanks into an argument and are removed ("" gives an empty argument); nothing else is
// special, so ";", "|", "$" or "*" reach the program as they are. The program (the first
// argument) is looked up through PATH unless it holds a "/".
#pragma once

#include <string>
#include <vector>

// The longest command line run; a longer one is refused, never cut.
#define VQXS_ALARM_EXEC_COMMAND_MAX 259

// Splits cmd into *args. 0; 87 for NULL arguments or a line of blanks only;
// SYS_ERROR_FILENAME_EXCED_RANGE (206) for a line longer than VQXS_ALARM_EXEC_COMMAND_MAX bytes;
// 13 for a quote left open. *args is empty on every failure.
int vqxs_alarm_exec_split(const char *cmd, std::vector<std::string> *args);
