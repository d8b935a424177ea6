// Login tokens of the login form: "%llu" of the issue time (server time, seconds), "-" and the
// first 8 bytes of HMAC-SHA256(key, time text "|" binding) as 16 lower-case hex digits. The key
// is drawn from the system's random source at every create, so a form of an earlier run is
// refused; the binding is the browser's login cookie, so a form is good only in the browser
// that fetched it.
#include "web/www2_token.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <string>
#include <civetweb.h>

#include "devices/time_source.h"

namespace {

// The 16 hex digits of the MAC of a time text and a binding into out (17 bytes).
bool token_mac(const uint8_t key[32], const char *time_text, size_t time_len, const char *binding,
               char out[17]) {
    std::string text(time_text, time_len);
    text += '|';
    text += binding;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_len = 0;
    if (HMAC(EVP_sha256(), key, 32, reinterpret_cast<const unsigned char *>(text.data()),
             text.size(), mac, &mac_len) == nullptr ||
        mac_len < 8)
        return false;
    for (int i = 0; i < 8; ++i)
        snprintf(out + 2 * i, 3, "%02x", mac[i]);
    return true;
}

} // namespace

void vqxs_www2_token_make(const uint8_t key[32], int64_t now, const char *binding, char *out,
                          size_t out_size) {
    if (out_size == 0) return;
    out[0] = '\0';
    if (binding == nullptr || binding[0] == '\0') return;
    char time_text[24];
    int n = snprintf(time_text, sizeof time_text, "%llu", static_cast<unsigned long long>(now));
    char mac[17];
    if (n <= 0 || !token_mac(key, time_text, static_cast<size_t>(n), binding, mac)) return;
    snprintf(out, out_size, "%s-%s", time_text, mac);
}

bool vqxs_www2_token_check(const uint8_t key[32], const char *token, const char *binding,
                           int64_t now) {
    if (token == nullptr || binding == nullptr || binding[0] == '\0') return false;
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
    if (!token_mac(key, token, static_cast<size_t>(dash - token), binding, mac)) return false;
    if (CRYPTO_memcmp(mac, dash + 1, 16) != 0) return false;
    if (issued > static_cast<unsigned long long>(INT64_MAX)) return false;
    int64_t age = now - static_cast<int64_t>(issued);
    return age >= 0 && age <= VQXS_WWW2_TOKEN_LIFE;
}

void vqxs_www2_token(vqxs_www2_t *www, const char *binding, char *out, size_t out_size) {
    vqxs_www2_token_make(www->token_key, static_cast<int64_t>(vqxs_time_now()), binding, out,
                         out_size);
}

bool vqxs_www2_login_binding(struct mg_connection *conn, char out[33]) {
    out[0] = '\0';
    const char *cookie = mg_get_header(conn, "Cookie");
    if (cookie != nullptr && mg_get_cookie(cookie, VQXS_WWW2_LOGIN_COOKIE, out, 33) == 32 &&
        strspn(out, "0123456789abcdef") == 32)
        return false;
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1) {
        out[0] = '\0';
        return false;
    }
    for (int i = 0; i < 16; ++i)
        snprintf(out + 2 * i, 3, "%02x", raw[i]);
    return true;
}
