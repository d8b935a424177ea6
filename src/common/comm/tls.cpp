// TLS sessions over the socket layer's non-blocking data socket: every WANT_READ/WANT_WRITE
// becomes a wait of the socket layer, so time-outs and aborts behave as on a plain socket.

#include "common/comm/tls.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <openssl/err.h>
#include <poll.h>

#include "common/log.h"

namespace {

const char *k_tls_name = "TLS";

// Logs OpenSSL's queued errors (library, reason, file names; never key contents) and empties
// the queue. Returns the last error code.
unsigned long log_tls_errors(const char *what) {
    unsigned long last = 0;
    unsigned long e;
    int lines = 0;
    while ((e = ERR_get_error()) != 0) {
        last = e;
        if (lines++ < 8) {
            char text[256];
            ERR_error_string_n(e, text, sizeof text);
            sys_log_print(NULL, SYS_LOG_ERROR, k_tls_name, "%s: %s", what, text);
        }
    }
    if (lines == 0) sys_log_print(NULL, SYS_LOG_ERROR, k_tls_name, "%s", what);
    return last;
}

int accept_any_certificate(int, X509_STORE_CTX *) {
    return 1;
}

// Result of a failed SSL_read_ex/SSL_write_ex/SSL_do_handshake that is not a wish to wait.
int session_failure(SSL *session, int ssl_err, const char *what, unsigned long *last_error) {
    if (ssl_err == SSL_ERROR_ZERO_RETURN) return SYS_ERROR_GRACEFUL_DISCONNECT;
    if (ssl_err == SSL_ERROR_SYSCALL) {
        int err = errno;
        unsigned long e = ERR_peek_last_error();
        if (e == 0) {
            ERR_clear_error();
            return err ? sock_error_code(err) : SYS_ERROR_GRACEFUL_DISCONNECT;
        }
    }
    if (ssl_err == SSL_ERROR_SSL &&
        ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        ERR_clear_error();
        return SYS_ERROR_GRACEFUL_DISCONNECT;
    }
    (void)session;
    unsigned long e = log_tls_errors(what);
    if (last_error) *last_error = e;
    return TLS_E_FAILURE;
}

// Waits as the session asks; 1 when the caller should retry, else *rc holds the result.
bool wait_as_asked(sock_t *s, SSL *session, int ret, uint32_t timeout_ms, const char *what,
                   unsigned long *last_error, int *rc) {
    int ssl_err = SSL_get_error(session, ret);
    if (ssl_err == SSL_ERROR_WANT_READ) {
        *rc = sock_wait(s, s->fd, POLLIN, timeout_ms);
        return *rc == 0;
    }
    if (ssl_err == SSL_ERROR_WANT_WRITE) {
        *rc = sock_wait(s, s->fd, POLLOUT, timeout_ms);
        return *rc == 0;
    }
    *rc = session_failure(session, ssl_err, what, last_error);
    return false;
}

} // namespace

int tls_context_new(tls_context_record_t *rec) {
    if (!rec) return SYS_ERROR_INVALID_PARAMETER;
    rec->context = nullptr;
    ERR_clear_error();
    SSL_CTX *ctx = SSL_CTX_new(TLS_method());
    if (!ctx) {
        log_tls_errors("cannot make TLS context");
        return TLS_E_FAILURE;
    }
    // Whole writes only (a write returns when all bytes are taken); records that carry no
    // application data are processed inside reads.
    SSL_CTX_clear_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE);
    SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
    bool ok = SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1;
    if (ok && rec->cert_file) ok = SSL_CTX_use_certificate_chain_file(ctx, rec->cert_file) == 1;
    if (ok && rec->key_file)
        ok = SSL_CTX_use_PrivateKey_file(ctx, rec->key_file, SSL_FILETYPE_PEM) == 1;
    if (ok && rec->cert_file && rec->key_file) ok = SSL_CTX_check_private_key(ctx) == 1;
    if (ok && rec->trusted_file)
        ok = SSL_CTX_load_verify_locations(ctx, rec->trusted_file, nullptr) == 1;
    if (!ok) {
        log_tls_errors("cannot set up TLS context");
        SSL_CTX_free(ctx);
        return TLS_E_FAILURE;
    }
    rec->context = ctx;
    return 0;
}

void tls_context_free(SSL_CTX *ctx) {
    if (ctx) SSL_CTX_free(ctx);
}

int tls_start(sock_t *s, tls_start_record_t *rec, unsigned long *last_error) {
    if (!s || !rec) return SYS_ERROR_INVALID_PARAMETER;
    rec->session = nullptr;
    if (!rec->context || s->fd == SOCK_INVALID) return TLS_E_FAILURE;
    ERR_clear_error();
    SSL *session = SSL_new(rec->context);
    if (!session) {
        unsigned long e = log_tls_errors("cannot make TLS session");
        if (last_error) *last_error = e;
        return TLS_E_FAILURE;
    }
    int flags = fcntl(s->fd, F_GETFL);
    if (flags < 0 || fcntl(s->fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        SSL_set_fd(session, s->fd) != 1) {
        unsigned long e = log_tls_errors("cannot attach TLS session");
        if (last_error) *last_error = e;
        SSL_free(session);
        return TLS_E_FAILURE;
    }
    if (rec->client) {
        if (rec->verify) {
            SSL_set_verify(session, SSL_VERIFY_PEER, rec->verify);
        } else {
            SSL_set_verify(session, SSL_VERIFY_NONE, accept_any_certificate);
            SSL_set_verify_depth(session, 1);
        }
        SSL_set_connect_state(session);
    } else {
        SSL_set_verify(session, SSL_VERIFY_NONE, nullptr);
        SSL_set_accept_state(session);
    }
    for (;;) {
        int ret = SSL_do_handshake(session);
        if (ret == 1) break;
        int rc = 0;
        if (!wait_as_asked(s, session, ret, rec->handshake_timeout_ms, "TLS handshake error",
                           last_error, &rc)) {
            // A peer that hangs up during the handshake is a handshake failure.
            if (rc == SYS_ERROR_GRACEFUL_DISCONNECT && !s->aborted) rc = TLS_E_FAILURE;
            SSL_free(session);
            return rc;
        }
    }
    rec->session = session;
    return 0;
}

int tls_read(sock_t *s, SSL *session, void *buf, uint32_t *length, uint32_t timeout_ms,
             unsigned long *last_error) {
    if (!s || !session || !length) return SYS_ERROR_INVALID_PARAMETER;
    return tls_read_some(s, session, buf, *length, length, timeout_ms, last_error);
}

int tls_read_some(sock_t *s, SSL *session, void *buf, uint32_t least, uint32_t *length,
                  uint32_t timeout_ms, unsigned long *last_error) {
    if (!s || !session || !length || least > *length) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t want = *length;
    uint32_t got = 0;
    uint8_t scratch[256];
    int rc = 0;
    ERR_clear_error();
    while (got < least) {
        if (s->aborted) {
            rc = SYS_ERROR_GRACEFUL_DISCONNECT;
            break;
        }
        uint8_t *dst = buf ? static_cast<uint8_t *>(buf) + got : scratch;
        size_t n = want - got;
        if (!buf && n > sizeof scratch) n = sizeof scratch;
        size_t r = 0;
        int ret = SSL_read_ex(session, dst, n, &r);
        if (ret == 1) {
            got += static_cast<uint32_t>(r);
            continue;
        }
        if (!wait_as_asked(s, session, ret, timeout_ms, "TLS read error", last_error, &rc)) break;
    }
    *length = got;
    return rc;
}

int tls_write(sock_t *s, SSL *session, const void *buf, uint32_t *length, uint32_t timeout_ms,
              unsigned long *last_error) {
    if (!s || !session || !length || (!buf && *length)) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t want = *length;
    uint32_t sent = 0;
    int rc = 0;
    ERR_clear_error();
    while (sent < want) {
        if (s->aborted) {
            rc = SYS_ERROR_GRACEFUL_DISCONNECT;
            break;
        }
        size_t r = 0;
        int ret = SSL_write_ex(session, static_cast<const uint8_t *>(buf) + sent, want - sent, &r);
        s->send_count++;
        if (ret == 1) {
            sent += static_cast<uint32_t>(r);
            continue;
        }
        if (!wait_as_asked(s, session, ret, timeout_ms, "TLS write error", last_error, &rc)) break;
    }
    *length = sent;
    return rc;
}

void tls_drain(sock_t *s, SSL *session) {
    if (!s || !session) return;
    uint8_t scratch[256];
    ERR_clear_error();
    for (;;) {
        // Records already decrypted first; then whatever the socket holds now.
        if (SSL_pending(session) == 0 && sock_wait(s, s->fd, POLLIN, 0) != 0) break;
        size_t r = 0;
        if (SSL_read_ex(session, scratch, sizeof scratch, &r) != 1) break;
    }
    ERR_clear_error();
}

void tls_session_free(SSL **session) {
    if (!session || !*session) return;
    SSL_free(*session);
    *session = nullptr;
}
