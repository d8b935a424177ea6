// The telephone line: a telephony line opened by name that dials one number at a time and
// plays a message once the callee answers, the wave output that belongs to a line, and the
// list of lines that can place voice calls.
//
// This system has no telephony service on Linux: no line exists, the list of lines is empty
// and every operation that would need a line answers SYS_E_TAPI (0x20000005) with the text
// SYS_TAPI_UNAVAILABLE_TEXT in the thread's last-error record; the first such answer of the
// process writes one warning line (name "TAPI") to the default logs. The records keep the
// fields a line needs so that their users stay the same where a line exists.
//
// A line record belongs to one thread at a time (the alarm output's thread). No lock of ours
// is taken besides the once-only flag of the warning line.
#pragma once

#include <cstddef>
#include <cstdint>

#define SYS_TAPI_UNAVAILABLE_TEXT "telephone lines are not available on this system"

typedef struct sys_tapi_line_t {
    uintptr_t application; // the telephony application handle, 0 when closed
    uint32_t version;      // the negotiated interface version
    int32_t device;        // the line device index, -1 when none
    uintptr_t line;        // the open line handle
    uintptr_t call;        // the current call handle
    int32_t last_result;   // the telephony code that made the last operation fail, 0 when none
    uint8_t *capabilities; // growable buffer for variable-size answers (malloc'ed)
    size_t capabilities_size;
} sys_tapi_line_t;

// Called when the callee has answered: plays the message; its result becomes the call's.
typedef int (*sys_tapi_connected_fn)(void *argument);

void sys_tapi_line_init(sys_tapi_line_t *line);
// On a record made by sys_tapi_line_init; closes it first. SYS_E_TAPI (no telephony service); the
// line stays closed.
int sys_tapi_line_open(sys_tapi_line_t *line, const char *name);
// Releases what the record holds and clears it; a closed record is left as it is.
void sys_tapi_line_close(sys_tapi_line_t *line);

// 87 for a NULL record or number; otherwise SYS_E_TAPI: no call can be placed, `connected` is
// not called.
int sys_tapi_call(sys_tapi_line_t *line, const char *number, sys_tapi_connected_fn connected,
                  void *argument);

// The name of the line's wave output (malloc'ed) or NULL. 87 for NULL arguments; otherwise
// NULL and SYS_E_TAPI.
int sys_tapi_wave_out_name(sys_tapi_line_t *line, char **name);

// True when the named line has a wave output of its own; false here.
bool sys_tapi_line_has_wave_out(const char *name);

// The lines that can place voice calls, each name followed by "\n" in a malloc'ed text: none
// here, so 0 lines and NULL; 87 for NULL arguments.
int sys_tapi_list_lines(uint32_t *count, char **text);
