// Secret values of configuration texts on the engine's side: the masking itself is the common
// library's (common/cfg_secrets.h); a configuration a client writes back with placeholders
// keeps the values stored before.
//
// No locks: the caller owns the trees it passes (the main tree under the configuration mutex,
// or a private copy).
#pragma once

#include <string>

#include "common/cfg.h"
#include "common/cfg_secrets.h"

// For a configuration a client wrote back: every value of new_tree that equals the masked form
// of the value under the same section path and key of old_tree gets the old value back.
// A placeholder with nothing stored under it stays as it was sent (logged as a warning).
// *restored (may be NULL) receives the count of values put back. 0, or the cfg layer's code.
int vqxs_config_restore_secrets(cfg_node_t *new_tree, const cfg_node_t *old_tree,
                                unsigned *restored = nullptr);
