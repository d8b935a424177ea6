// Secret values of configuration texts: passwords, PINs and keys are shown to a user without the
// administer bit only as a placeholder, and every copy of a configuration that leaves the
// installation (a diagnostic package) carries the placeholder instead of the value. The engine
// restores the stored values behind a placeholder of a configuration written back
// (base/config_secrets.h).
//
// Which keys hold secrets is decided by one table in cfg_secrets.cpp (whole key names, parts
// of key names and '_'-separated words of key names). A channel path of the relay proxy
// ("proxy:host/port/password/...") is not a secret as a whole: only its password field is
// replaced, whatever key holds the path.
//
// No locks: the caller owns the trees it passes (the main tree under the configuration mutex,
// or a private copy).
#pragma once

#include <string>

#include "common/cfg.h"

// What a secret value is replaced with.
#define VQXS_CONFIG_SECRET_PLACEHOLDER "********"

// True for a key whose value is a secret as a whole.
bool vqxs_config_secret_key(const char *key);

// The value as a user without the administer bit may see it: the placeholder for a secret key
// (an empty one too: whether a password is set is not shown either), a proxy path with its
// password field replaced, any other value as it is. Returns true when *out differs from value.
bool vqxs_config_mask_value(const char *key, const char *value, std::string *out);

// Replaces every secret value of the tree in place (every section, the root's values too).
// 0, or the cfg layer's code when a value cannot be set (the tree is then partly masked: the
// caller must not send it).
int vqxs_config_mask_secrets(cfg_node_t *tree);

// Masks a configuration file's text (the text form of a tree): it is parsed, masked and written
// again in the text form (comments and layout are not kept). 0, or the parser's code; *out is
// emptied on failure, so an unparsable text is never passed on in clear.
int vqxs_config_mask_secrets_text(const char *text, std::string *out);
