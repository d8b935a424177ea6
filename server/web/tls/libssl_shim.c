/* The TLS shim: loaded by the engine (RTLD_GLOBAL) before civetweb starts its TLS. It carries
 * the soname "libssl.so", so civetweb's own load of "libssl.so" finds it, and it depends on
 * OpenSSL 3's libssl, whose functions civetweb then finds behind it. It adds the one OpenSSL
 * 1.1 name civetweb looks up that OpenSSL 3 keeps only as a macro. */
#include <openssl/ssl.h>

#undef SSL_get_peer_certificate

X509 *SSL_get_peer_certificate(const SSL *ssl);

X509 *SSL_get_peer_certificate(const SSL *ssl) {
    return SSL_get1_peer_certificate(ssl);
}
