// SMTP sender of the alarm outputs over libcurl.
//
// vqxs_email_send takes the process-wide e-mail lock (common/email_message.h) for the whole send,
// sends the record's body pieces after the headers it builds, and leaves the outcome in the
// record. Header texts are cleaned: CR and LF from the configuration or alarm texts never reach
// a header; the subject and the sender's name are encoded (RFC 2047, UTF-8) when they hold more
// than printable ASCII. TLS peers are verified (CA file from the parameters or the system's
// store); a password given for a plain connection is used but warned about in the log (never
// the password itself). libcurl runs without signals and with connect and transfer time-outs.
//
// No state of its own besides libcurl's global init (made once, thread-safe).
#pragma once

#include <cstdint>

#include "common/email_message.h"

// Security modes.
#define VQXS_EMAIL_SECURITY_PLAIN 0    // "smtp", no TLS
#define VQXS_EMAIL_SECURITY_SMTPS 1    // "smtps": TLS from the start
#define VQXS_EMAIL_SECURITY_STARTTLS 2 // "smtp" with STARTTLS required

// Record codes left in email_message_t::result_code.
#define VQXS_EMAIL_OK 0
#define VQXS_EMAIL_TRANSFER_FAILED 2 // response: the transfer library's text
#define VQXS_EMAIL_NO_RECIPIENTS 7   // response: "Recipients list is missing"
#define VQXS_EMAIL_PAYLOAD_FAILED 8  // response: "Error during set payload text"

typedef struct vqxs_email_params_t {
    const char *host;       // SMTP server host name or address
    const char *user;       // may be NULL or empty: no login
    const char *password;   // may be NULL
    uint16_t port;          // 0: the scheme's default
    int security;           // VQXS_EMAIL_SECURITY_*; any other value is plain
    const char *from_email; // sender address
    const char *from_name;  // may be NULL or empty
    const char *recipients; // addresses separated by blanks, commas or semicolons
    const char *subject;    // may be NULL
    const char *ca_file;    // may be NULL: the system's store
    uint32_t timeout_sec;   // connect and transfer time-out; 0: 60 s
    int32_t date;           // wall seconds for the Date header; 0: now
    // NULL: a one-part text message of the record's body pieces. Else the message's whole MIME
    // entity, from its Content-Type header line on (a multipart/mixed body with attachments,
    // CRLF lines within the SMTP limit, as vqxs_report_mime makes it): it follows the
    // headers as it is and the body pieces are not used.
    const char *mime_entity;
} vqxs_email_params_t;

// Sends the message. The record's result code and response tell the outcome: 0 and ""; 2 and
// libcurl's text; 7 "Recipients list is missing"; 8 "Error during set payload text". The body
// pieces are freed afterwards. Returns 0 when delivered, 87 without recipients or a body, 2 when
// the transfer failed (the record's code), 0x30000003 when the e-mail lock fails.
int vqxs_email_send(email_message_t *message, const vqxs_email_params_t *params);

// The sender for email_message_send (params: a vqxs_email_params_t).
int vqxs_email_sender(email_message_t *message, const void *params);

// For tests: the headers and body the send would transfer (CRLF lines), or "" for missing
// recipients or sender, in *out (malloc'd; the caller frees it). message is not changed.
int vqxs_email_compose(const email_message_t *message, const vqxs_email_params_t *params,
                       char **out);
