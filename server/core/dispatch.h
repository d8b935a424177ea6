// The command dispatcher: the one road of every numbered command into the engine, from
// vqxs_call in the host's process and from every client connection. It checks the call
// record, takes the server lock in the command's mode, checks the caller's rights and runs
// the command's handler from one constant table (commands 3 to 73). Each row of the table in
// dispatch.cpp names the command's record (records/command_records.h: its number, rights bit
// and name, and the codecs of its request and answer, which the handler and the client's
// sender both use), the lock mode, the flags and the handler. Handlers live in commands/, one
// file per command family (commands/cmd_<family>.cpp with its header), and see the call only
// through vqxs_dispatch_ctx_t.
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
#include "records/command_records.h"

namespace vqxs {
class config;
class main;
class site;
} // namespace vqxs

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

// 0 or a status, reported where the failure was found (vqxs_error_set and its kin); a handler
// never throws on its own. The dispatcher turns the status into the caller's answer.
typedef int (*vqxs_command_fn)(const vqxs_dispatch_ctx_t *ctx);

struct vqxs_command_t {
    uint8_t flags;           // VQXS_CMD_*
    uint8_t rights;          // the bit the caller needs, 0 for none
    uint8_t lock;            // VQXS_CMD_LOCK_*
    vqxs_command_fn handler; // NULL while the part of the engine that serves it is absent
    const char *name;
    const vqx_command_record_t *record; // number, rights, name and codecs
};

// ---- what handlers share: each failure reported once, with one text ----

// What a handler needs of the site.
enum {
    VQXS_CMD_SITE_PRESENT = 0, // the site object
    VQXS_CMD_SITE_RUNNING = 1, // a running site
    VQXS_CMD_SITE_DEVICES = 2, // a running site with its device manager
};
// 0 and *site, or 0x30000015 "the site is not running" (reported at the info level).
int vqxs_cmd_site(const vqxs_dispatch_ctx_t *ctx, int need, vqxs::site **site);
// 0 and *cfg, or status "no configuration" reported at level.
int vqxs_cmd_config(const vqxs_dispatch_ctx_t *ctx, int level, int status, vqxs::config **cfg);
// A request that does not decode: "<command name>: invalid request" reported with the decoder's
// code as the system code; returns status.
int vqxs_cmd_bad_request(const vqxs_dispatch_ctx_t *ctx, int level, int status, int system_code);
// An answer that cannot be written: 0 for rc 0, else 0x30000003 "<command name>: cannot write
// the answer" with rc as the system code.
int vqxs_cmd_put(const vqxs_dispatch_ctx_t *ctx, int rc);

// The call's request read with the command's codec C (records/command_records.h); a call
// without a request answers missing.
template <class C>
int vqxs_cmd_request(const vqxs_dispatch_ctx_t *ctx, typename C::record *r, int missing) {
    return ctx->call->request != nullptr ? vqx_record_decode<C>(ctx->call->request, r) : missing;
}

// The table row of a command number, or NULL for a number that is no command.
const vqxs_command_t *vqxs_command_get(uint32_t command);

// Returns when rights hold the needed bit; otherwise records 0x3000000e "access denied" and
// throws it.
void vqxs_check_rights(uint8_t rights, uint8_t needed);

// The rights a call may use: a connection's only when it is logged in.
uint8_t vqxs_call_rights(const vqxs_call_t *cp);

// The server object's call operation, and the one place where a failure becomes the caller's
// answer. Answers 0, the end of session (0x3000000d) or its own busy and retry statuses, which
// are not recorded; every failure (no record, invalid command, access denied, a handler's
// status or what its callees threw) leaves as vqxs::error, recorded as the thread's last error
// where it was found.
int vqxs_dispatch(vqxs::main &server, const vqxs_host_sink_t *sink, vqxs_call_t *cp);
