#include "common/email_message.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/sys/error.h"
#include "common/sys/sync.h"

namespace {

std::atomic<email_sender_fn> email_message_sender{nullptr};

// The process-wide e-mail lock; ready tells whether it exists.
sys_mutex_t email_lock_mutex;
std::atomic<bool> email_lock_ready{false};

const char kEmailBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

void email_message_set_sender(email_sender_fn sender) {
    email_message_sender.store(sender);
}

void email_message_clear(email_message_t *message) {
    if (!message) return;
    message->mode = 0;
    message->result_code = 0;
    message->response[0] = '\0';
    list_zero(&message->pieces);
    message->body_length = 0;
}

int email_message_init(email_message_t *message, uint32_t mode) {
    if (!message) return SYS_ERROR_INVALID_PARAMETER;
    email_message_clear(message);
    list_init(&message->pieces, true);
    message->mode = mode;
    return 0;
}

int email_message_add_text(email_message_t *message, const char *text) {
    if (!message) return SYS_ERROR_INVALID_PARAMETER;
    if (!text) return 0;
    size_t length = strlen(text);
    if (length > UINT32_MAX - message->body_length) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    char *copy = static_cast<char *>(malloc(length + 1));
    if (!copy) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    memcpy(copy, text, length + 1);
    if (!list_append(&message->pieces, copy)) {
        free(copy);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    message->body_length += static_cast<uint32_t>(length);
    return 0;
}

void email_message_reset_body(email_message_t *message) {
    if (!message) return;
    list_clear(&message->pieces);
    message->body_length = 0;
}

int email_message_send(email_message_t *message, const void *params, uint32_t *result_code,
                       const char **response) {
    if (result_code) *result_code = 0;
    if (response) *response = "";
    if (!message || message->mode != EMAIL_MODE_SMTP) return SYS_ERROR_INVALID_PARAMETER;
    email_sender_fn sender = email_message_sender.load();
    if (!sender) return SYS_ERROR_INVALID_PARAMETER;
    int rc = sender(message, params);
    if (result_code) *result_code = message->result_code;
    if (response) *response = message->response;
    return rc;
}

void email_message_destroy(email_message_t *message) {
    if (!message) return;
    list_destroy(&message->pieces);
    email_message_clear(message);
}

size_t email_message_body(const email_message_t *message, char *out, size_t size) {
    if (!out || size == 0) return 0;
    size_t used = 0;
    out[0] = '\0';
    if (!message) return 0;
    list_node_t *node = list_first(&message->pieces);
    while (node) {
        const char *piece = static_cast<const char *>(list_next(&message->pieces, &node));
        size_t length = strlen(piece);
        if (length > size - 1 - used) length = size - 1 - used;
        memcpy(out + used, piece, length);
        used += length;
    }
    out[used] = '\0';
    return used;
}

int email_lock_init(void) {
    if (email_lock_ready.load()) return 0;
    sys_mutex_clear(&email_lock_mutex);
    int rc = sys_mutex_init(&email_lock_mutex);
    if (rc != 0) return rc;
    email_lock_ready.store(true);
    return 0;
}

void email_lock_fini(void) {
    if (!email_lock_ready.exchange(false)) return;
    sys_mutex_destroy(&email_lock_mutex);
}

int email_lock(void) {
    return email_lock_ready.load() ? sys_mutex_lock(&email_lock_mutex) : 0;
}

int email_unlock(void) {
    return email_lock_ready.load() ? sys_mutex_unlock(&email_lock_mutex) : 0;
}

size_t base64_encoded_size(long length) {
    if (length <= 0) return 1;
    return 4 * ((static_cast<size_t>(length) + 2) / 3) + 1;
}

size_t base64_encode(const void *bytes, long length, char *out) {
    if (!out) return 0;
    size_t n = 0;
    if (length > 0 && bytes) {
        const auto *in = static_cast<const uint8_t *>(bytes);
        size_t total = static_cast<size_t>(length);
        size_t i = 0;
        for (; i + 3 <= total; i += 3) {
            uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
            out[n++] = kEmailBase64Alphabet[(v >> 18) & 63];
            out[n++] = kEmailBase64Alphabet[(v >> 12) & 63];
            out[n++] = kEmailBase64Alphabet[(v >> 6) & 63];
            out[n++] = kEmailBase64Alphabet[v & 63];
        }
        size_t rest = total - i;
        if (rest > 0) {
            uint32_t v = uint32_t(in[i]) << 16;
            if (rest == 2) v |= uint32_t(in[i + 1]) << 8;
            out[n++] = kEmailBase64Alphabet[(v >> 18) & 63];
            out[n++] = kEmailBase64Alphabet[(v >> 12) & 63];
            out[n++] = rest == 2 ? kEmailBase64Alphabet[(v >> 6) & 63] : '=';
            out[n++] = '=';
        }
    }
    out[n] = '\0';
    return n;
}
