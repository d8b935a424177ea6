// E-mail message buffer: the record that carries a message body, built piece by piece, to the
// SMTP sender and brings back its result code and the server's last response; the process-wide
// e-mail lock that lets only one message be sent at a time; and the Base64 encoder.
//
// The record owns copies of its body pieces (in the order they were added). The sender itself
// lives above this library (the alarm outputs): email_message_send reaches it through the
// function installed with email_message_set_sender, so the common library needs no transfer
// library.
//
// Locks: a record is used by one thread at a time. The e-mail lock is one recursive mutex for the
// whole process, created and destroyed by the engine's open and close (email_lock_init/fini);
// the sender holds it for the whole of one send (email_lock/email_unlock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/list.h"

// Transport modes.
#define EMAIL_MODE_RESERVED 1 // not supported
#define EMAIL_MODE_SMTP 2

#define EMAIL_RESPONSE_SIZE 1024

typedef struct email_message_t {
    uint32_t mode;
    uint32_t result_code;               // of the last send, 0 success
    char response[EMAIL_RESPONSE_SIZE]; // the last response or error text of the send
    list_t pieces;                      // owning list of NUL-terminated copies, in order
    uint32_t body_length;               // sum of the pieces' lengths
} email_message_t;

// The SMTP sender that email_message_send runs for mode 2: it fills the record's result code and
// response, frees the body pieces and returns its status. params is the sender's own record.
typedef int (*email_sender_fn)(email_message_t *message, const void *params);
void email_message_set_sender(email_sender_fn sender);

// Clears the record, makes the owning piece list and stores the mode. 0.
int email_message_init(email_message_t *message, uint32_t mode);
// Appends a copy of text (NULL: nothing) and adds its length; 0, or 8 when memory runs out.
int email_message_add_text(email_message_t *message, const char *text);
// Frees all pieces; the body length becomes 0.
void email_message_reset_body(email_message_t *message);
// Sets the outputs (each may be NULL) to 0 and the empty text; 87 for a mode other than 2 (mode
// 1 is reserved, not supported) or when no sender is installed; otherwise runs the sender with
// params and returns its result, the outputs receiving the record's result code and a pointer to
// its response text.
int email_message_send(email_message_t *message, const void *params, uint32_t *result_code,
                       const char **response);
// Sets every field to empty without freeing anything (for a record never initialised).
void email_message_clear(email_message_t *message);
// Frees the pieces and clears the record.
void email_message_destroy(email_message_t *message);
// The body as one text (the pieces joined in order); empty for no pieces.
size_t email_message_body(const email_message_t *message, char *out, size_t size);

// The process-wide e-mail lock. init creates it (0, or the mutex's code); fini destroys it.
// Lock and unlock without init (or after fini) do nothing and return 0.
int email_lock_init(void);
void email_lock_fini(void);
int email_lock(void);
int email_unlock(void);

// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks) of length bytes into out,
// which must hold 4 * ceil(length / 3) + 1 characters; a length of 0 or less gives "". Returns
// the number of characters written (without the terminating zero).
size_t base64_encode(const void *bytes, long length, char *out);
// The size of base64_encode's output for length bytes, the terminating zero included.
size_t base64_encoded_size(long length);
