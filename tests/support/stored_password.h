// The password of a test account in the form the engine stores once a login has replaced the
// client's digest: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" (PBKDF2-HMAC-SHA256 of the
// digest text), made here with one round and a fixed salt. A login checks it as it checks any
// stored password; the engine's own work factor (100000 rounds, most of a second each time
// under the sanitizers) is spent only where a test makes the engine hash, as a password change
// or the first login of an account stored as a bare digest does (server/core/tests/test_users.cpp
// covers that replacement).
#pragma once

#include <string>

namespace vqx_test {

// The stored form for the client's digest of a password (32 lowercase hexadecimal digits).
std::string stored_password(const std::string &digest);

} // namespace vqx_test
