// The DDE server's advise list: the items DDE clients keep advise loops on, one entry per
// variable and item (as the client spelled it, compared byte for byte) with the number of loops
// on it, and the notifier that asks the DDE server to post every advised item after each
// refresh of the variables table.
//
// One per process (module state), made by the DDE server's start (vqxs_dde_advise_init) and
// freed by its close (vqxs_dde_advise_destroy). Entries name their variable by its own name,
// which stays valid across the table's rebuilds. The snapshot is a copy of the entries' items in
// list order, rebuilt after every change of the list; the notifier posts from it.
//
// Threads and locks: the DDE window's thread starts and stops advises (with the variables
// table locked by its caller), the site's variables refresh runs the notifier. The advise mutex
// serialises them; the notifier holds it while it posts, and a post only marks and wakes the
// window, so a list change waits at most for the marks. The running flag's own mutex is taken
// before the advise mutex: clearing the flag waits for a notifier in progress, after which the
// DDE server may close its window.
#pragma once

#include "core/vars.h"

// Posts an advise of the topic and item to the DDE window: 0 or a system code.
typedef int (*vqxs_dde_advise_post_fn)(void *ctx, const char *topic, const char *item);

// Makes the list and its mutex: 0, or 0x30000003 when the mutex cannot be made.
int vqxs_dde_advise_init(vqxs_dde_advise_post_fn post, void *ctx);
// Set by the DDE server once its window runs, cleared before it closes the window (waits for a
// notifier in progress).
void vqxs_dde_advise_set_running(bool running);
// Frees the entries, the snapshot and the mutex (the window's thread has ended).
void vqxs_dde_advise_destroy(void);

// An advise loop starts on the variable's item: true when it is counted.
bool vqxs_dde_advise_start(const vqxs_var_t *var, const char *item);
// An advise loop on the variable's item ends: true when such an entry was found.
bool vqxs_dde_advise_stop(const vqxs_var_t *var, const char *item);
// Posts every advised item of topic "var" in list order: 0 (also while not running), or
// 0x30000003 with the system code of the first post that failed (the rest are not posted).
int vqxs_dde_advise_post_all(void);
// Frees the snapshot.
void vqxs_dde_advise_snapshot_free(void);
