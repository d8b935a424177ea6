// The command dispatcher: the one road of every numbered command into the engine, from
// vqxs_call in the host's process and from every client connection. It checks the call
// record, takes the server lock in the command's mode, checks the caller's rights and runs
// the command's handler from one constant table (commands 3 to 73). The table in dispatch.cpp
// is the only place that names command numbers; each row gives the rights bit, the lock mode,
// the flags, the handler and a name. Handlers live in commands/, one file per command family
// (commands/cmd_<family>.cpp with its header), and see the call only through
// vqxs_dispatch_ctx_t.
//
// Rights: a command with a rights bit runs only for a caller holding it; a command that
// changes something but has no bit (setting variables, the password commands) still needs a
// logged-in caller, and setting or checking another user's password needs the administer bit. A
// connection that has not logged in has no rights, whatever its call record says. The host's
// own calls carry the rights the host gives; rights 0 there means nobody is logged in.
//
// Locks: the server lock (shared, tried; or exclusive, waited for), then whatever the handler
// takes. The lock is released on every path.
#pragma once

#include <cstdint>

#include "base/vqxs.h"

namespace vqxs {
class main;
}

#define VQXS_CMD_FIRST 3u
#define VQXS_CMD_LAST 73u

// Lock modes of a command.
enum {
    VQXS_CMD_LOCK_SHARED = 0,    // tried; busy at once when not free
    VQXS_CMD_LOCK_EXCLUSIVE = 1, // waited for
};

// Command flags.
#define VQXS_CMD_VALID 0x01u        // the number is a command
#define VQXS_CMD_NEEDS_LOGIN 0x02u  // a logged-in caller, even without a rights bit
#define VQXS_CMD_OWN_PASSWORD 0x04u // another user's login in the request needs bit 8
// Refused 0x30000015 before the rights when the device manager does not run.
#define VQXS_CMD_NEEDS_DEVICES 0x08u
// A client connection may send it before it has logged in (the access points refuse the
// others without asking the dispatcher).
#define VQXS_CMD_BEFORE_LOGIN 0x10u

// What a handler is given.
struct vqxs_dispatch_ctx_t {
    vqxs::main *server;
    const vqxs_host_sink_t *sink; // may be NULL
    vqxs_call_t *call;
    const vqxs_session_t *session; // the connection's, or the server's own
    bool relay;                    // the connection came through the relay proxy
    uint8_t rights;                // the rights the check used
};

// 0, a status, or a thrown vqxs::error.
typedef int (*vqxs_command_fn)(const vqxs_dispatch_ctx_t *ctx);

struct vqxs_command_t {
    uint8_t flags;           // VQXS_CMD_*
    uint8_t rights;          // the bit the caller needs, 0 for none
    uint8_t lock;            // VQXS_CMD_LOCK_*
    vqxs_command_fn handler; // NULL while the part of the engine that serves it is absent
    const char *name;
};

// The table row of a command number, or NULL for a number that is no command.
const vqxs_command_t *vqxs_command_get(uint32_t command);

// Returns when rights hold the needed bit; otherwise records 0x3000000e "access denied" and
// throws it.
void vqxs_check_rights(uint8_t rights, uint8_t needed);

// The rights a call may use: a connection's only when it is logged in.
uint8_t vqxs_call_rights(const vqxs_call_t *cp);

// The server object's call operation. Answers 0 or a status; throws vqxs::error for the
// failures recorded as the thread's last error (no record, invalid command, access denied).
int vqxs_dispatch(vqxs::main &server, const vqxs_host_sink_t *sink, vqxs_call_t *cp);
