// TLS over a connected socket of the socket layer, with OpenSSL.
//
// A TLS context (SSL_CTX) is made once per access point and shared by all its connections; it
// is owned by whoever made it (tls_context_new / tls_context_free), and must outlive its
// sessions. A session (SSL) belongs to one connection: it is made by tls_start on the
// connection's data socket and freed by tls_session_free when the connection closes. The
// functions take no lock: a session is used by one thread at a time (the channel's user), and
// OpenSSL's own locks protect the shared context.
//
// Protocol: TLS 1.2 at least, TLS 1.3 preferred. Key material is never logged.
#pragma once

#include <cstdint>
#include <openssl/ssl.h>

#include "common/comm/socket.h"

// Result of a context, session or handshake failure.
#define TLS_E_FAILURE 0x2000000D

// The peer-certificate check of a client session: OpenSSL's verify callback.
typedef int (*tls_verify_cb_t)(int preverify_ok, X509_STORE_CTX *store);

// Record of control 211: files are paths or NULL; context is the result.
typedef struct tls_context_record_t {
    const char *cert_file;    // PEM certificate (chain)
    const char *key_file;     // PEM private key
    const char *trusted_file; // PEM trusted certificates for peer verification
    SSL_CTX *context;         // out
} tls_context_record_t;

// Record of control 213.
typedef struct tls_start_record_t {
    SSL_CTX *context;
    uint32_t client;               // non-zero: connecting role; 0: accepting role
    uint32_t handshake_timeout_ms; // per wait; 0xFFFFFFFF = no limit
    tls_verify_cb_t verify;        // client only; NULL accepts any server certificate
    SSL *session;                  // out
} tls_start_record_t;

// Makes a context from the record; TLS_E_FAILURE (nothing kept) when any step fails.
int tls_context_new(tls_context_record_t *rec);
void tls_context_free(SSL_CTX *ctx);

// Starts TLS on the data socket of s (made non-blocking). *last_error receives OpenSSL's error
// code of a failed handshake. 0, 1460 (a handshake wait timed out), 1226 (aborted) or
// TLS_E_FAILURE; on failure no session is kept.
int tls_start(sock_t *s, tls_start_record_t *rec, unsigned long *last_error);

// Exact-count read and whole write through the session, with the socket layer's waits; the
// time-out applies to each wait. *length receives the count transferred, also on failure.
int tls_read(sock_t *s, SSL *session, void *buf, uint32_t *length, uint32_t timeout_ms,
             unsigned long *last_error);
int tls_write(sock_t *s, SSL *session, const void *buf, uint32_t *length, uint32_t timeout_ms,
              unsigned long *last_error);
// Reads at least `least` and at most *length bytes: each read takes what the session has.
int tls_read_some(sock_t *s, SSL *session, void *buf, uint32_t least, uint32_t *length,
                  uint32_t timeout_ms, unsigned long *last_error);
// Discards received application data already waiting (without waiting for more).
void tls_drain(sock_t *s, SSL *session);

// Frees the session (no close_notify exchange: the socket is about to close) and sets it NULL.
void tls_session_free(SSL **session);
