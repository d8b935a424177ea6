// Login tokens of the web login form (issued with the form, checked at "/authorize").
#pragma once

#include <cstddef>
#include <cstdint>

#include "web/www2.h"

// Seconds a token stays good after its issue.
#define VQXS_WWW2_TOKEN_LIFE 7200

// The token of time now under key: "<now>-<16 hex digits>" (at most 31 characters).
void vqxs_www2_token_make(const uint8_t key[32], int64_t now, char *out, size_t out_size);
// True when token was made under key and 0 <= now - its time <= VQXS_WWW2_TOKEN_LIFE.
bool vqxs_www2_token_check(const uint8_t key[32], const char *token, int64_t now);
