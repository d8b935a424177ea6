// The engine's DDE server: the current value of every server variable for programs on this
// machine, over the DDE window of the common library (common/sys/dde.h). Service "vqx", topic
// "var" (case-sensitive), item = a variable's name as the variables table's outside lookup
// takes it (vqxs_var_find_external: also behind the site alias or the site name); the value is
// text in the variable's format with the decimal separator of the user's locale, or "---"
// while the variable has no valid value.
//
// One per process (module state). The open sequence starts it and the close sequence stops
// it; the site's variable refresh runs the advise notifier once a second, outside the table
// lock. The site hands in its variables table (vqxs_dde_set_vars) when it makes it and takes it
// back before it destroys it; without a table every request is refused.
//
// Advises: the advise list (core/dde_advise.h) counts the clients' advise loops per variable
// and item; the DDE server makes it at start, sets it running once the window runs and frees it
// at close, and its notifier posts to this window.
//
// Locks, in this order: the table holder (vqxs_dde_set_vars waits for a request in progress),
// the variables table, the advise list's mutex. The request callback runs on the window's thread
// and takes all three; the notifier takes only the advise list's locks (and the window's own
// lock inside them). vqxs_dde_set_vars must not be called under the table lock.
#pragma once

#include <cstddef>

#include "core/dde_advise.h"
#include "core/vars.h"

#define VQXS_DDE_SERVICE "vqx"
#define VQXS_DDE_TOPIC "var"
#define VQXS_DDE_NO_VALUE "---"

// Starts the DDE window with the service "vqx". 0 (also when another process serves the
// service already: this engine's server then stays idle, as a second server of a name would
// never be reached), 0x30000003 when the window cannot be started or the advise mutex not
// made.
int vqxs_dde_start(void);
// Stops the window and frees the advises. 0, or 0x30000003 when the window does not stop.
int vqxs_dde_close(void);
// The variables table the requests read; NULL takes it away.
void vqxs_dde_set_vars(vqxs_vars_t *vars);

// The window's request callback (kind 0 advise start, 1 advise stop, 2 value into text).
bool vqxs_dde_request(void *user, int kind, const char *topic, const char *item, char *text,
                      size_t size);
