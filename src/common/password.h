// The stored form of a password, shared by the engine (its user accounts) and the client (the
// login into a local server's configuration file when the server does not run).
//
// A password travels and is kept as the MD5 digest of its text, 32 lowercase hexadecimal
// digits. A configuration stores a salted slow hash of that digest text,
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" (PBKDF2-HMAC-SHA256); an older entry holds
// the digest itself. Every comparison runs in constant time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Iterations of a newly stored password.
#define PASSWORD_HASH_ITERATIONS 100000u

// Lowercase hexadecimal digits of n bytes (the digest text and the stored form's fields).
std::string password_hex(const uint8_t *p, size_t n);
// The salted stored form of a digest text with a fresh salt and iterations rounds; false when
// no salt or hash could be made.
bool password_hash_make(const char *digest, unsigned iterations, std::string *stored);
// Whether a digest text matches a stored password: the salted form, or a plain one compared
// exactly (an empty stored text is no password and matches only the empty digest). *plain (may
// be NULL) tells that a plain, non-empty stored text matched. A salted form whose iteration
// count is 0 or above 1,000,000, or that is malformed, is compared as a plain text.
bool password_hash_matches(const char *stored, const char *digest, bool *plain);
