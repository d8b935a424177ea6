// Login tokens of the web login form (issued with the form, checked at "/authorize").
#pragma once

#include <cstddef>
#include <cstdint>

#include "web/www2.h"

// Seconds a token stays good after its issue.
#define VQXS_WWW2_TOKEN_LIFE 7200

// The browser's login cookie, whose value a token is bound to (32 lower-case hex digits).
#define VQXS_WWW2_LOGIN_COOKIE "login_key"

// The token of time now under key for a browser's binding: "<now>-<16 hex digits>" (at most 31
// characters); "" without a binding.
void vqxs_www2_token_make(const uint8_t key[32], int64_t now, const char *binding, char *out,
                          size_t out_size);
// True when token was made under key for this binding (not empty) and 0 <= now - its time <=
// VQXS_WWW2_TOKEN_LIFE.
bool vqxs_www2_token_check(const uint8_t key[32], const char *token, const char *binding,
                           int64_t now);
// The request's login cookie into out (false), or, when it has none of the right form, a fresh
// random one to set (true; out is "" when the random source fails).
bool vqxs_www2_login_binding(struct mg_connection *conn, char out[33]);
