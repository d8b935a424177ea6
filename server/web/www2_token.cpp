// Login tokens of the login form: "%llu" of the issue time (server time, seconds), "-" and the
// first 8 bytes of HMAC-SHA256(key, time text) as 16 lower-case hex digits. The key is drawn
// from the system's random source at every create, so a form of an earlier run is refused.
#include "web/www2_token.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "devices/time_source.h"

namespace {

// The 16 hex digits of the MAC of a time text into out (17 bytes).
bool token_mac(const uint8_t key[32], const char *time_text, size_t time_len, char out[17])
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_len = 0;
    if (HMAC(EVP_sha256(), key, 32, reinterpret_cast<const unsigned char *>(time_text),
             time_len, mac, &mac_len) == nullptr ||
        mac_len < 8)
        return false;
    for (int i = 0; i < 8; ++i) snprintf(out + 2 * i, 3, "%02x", mac[i]);
    return true;
}

} // namespace

void vqxs_www2_token_make(const uint8_t key[32], int64_t now, char *out, size_t out_size)
{
    if (out_size == 0) return;
    out[0] = '\0';
    char time_text[24];
    int n = snprintf(time_text, sizeof time_text, "%llu", static_cast<unsigned long long>(now));
    char mac[17];
    if (n <= 0 || !token_mac(key, time_text, static_cast<size_t>(n), mac)) return;
    snprintf(out, out_size, "%s-%s", time_text, mac);
}

bool vqxs_www2_token_check(const uint8_t key[32], const char *token, int64_t now)
{
    if (token == nullptr) return false;
    const char *dash = strchr(token, '-');
    if (dash == nullptr || dash == token || dash - token > 20) return false;
    unsigned long long issued = 0;
    for (const char *p = token; p < dash; ++p) {
        if (*p < '0' || *p > '9') return false;
        unsigned digit = static_cast<unsigned>(*p - '0');
        if (issued > (UINT64_MAX - digit) / 10) return false;
        issued = issued * 10 + digit;
    }
    // The time text must be the canonical "%llu" form (no leading zeros), as the MAC covers it.
    if (dash - token > 1 && token[0] == '0') return false;
    if (strlen(dash + 1) != 16) return false;
    char mac[17];
    if (!token_mac(key, token, static_cast<size_t>(dash - token), mac)) return false;
    if (CRYPTO_memcmp(mac, dash + 1, 16) != 0) return false;
    if (issued > static_cast<unsigned long long>(INT64_MAX)) return false;
    int64_t age = now - static_cast<int64_t>(issued);
    return age >= 0 && age <= VQXS_WWW2_TOKEN_LIFE;
}

void vqxs_www2_token(vqxs_www2_t *www, char *out, size_t out_size)
{
    vqxs_www2_token_make(www->token_key, static_cast<int64_t>(vqxs_time_now()), out, out_size);
}
