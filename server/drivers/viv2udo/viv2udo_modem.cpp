#include "viv2udo/viv2udo_modem.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/convert.h"

uint32_t viv2udo_frame_rest(const uint8_t header[VIV2UDO_HEADER_SIZE]) {
    uint32_t length = vqx::get_be16(header + 4);
    if (length < 2 || length > VIV2UDO_LENGTH_MAX) return 0;
    return length - 1;
}

size_t viv2udo_frame_answer(const uint8_t *request, uint8_t function, const uint8_t *data,
                            size_t length, uint8_t *out) {
    if (length > VIV2UDO_LENGTH_MAX - 2) length = VIV2UDO_LENGTH_MAX - 2;
    memmove(out, request, VIV2UDO_HEADER_SIZE);
    vqx::put_be16(out + 4, uint16_t(length + 2));
    out[7] = function;
    if (length > 0) memmove(out + 8, data, length);
    return 8 + length;
}

void viv2udo_serial_codes(const serial_settings_t *s, uint8_t codes[5]) {
    static const uint32_t rates[] = {110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                                     19200, 38400, 57600, 115200, 230400, 460800, 921600};
    uint8_t baud = 7;
    for (size_t i = 0; i < sizeof rates / sizeof rates[0]; ++i)
        if (rates[i] == s->baud) baud = uint8_t(i + 1);
    codes[0] = baud;
    codes[1] = s->data_bits == SERIAL_DATA_BITS_7 ? 7 : 8;
    codes[2] = s->stop_bits == SERIAL_STOP_TWO ? 2 : 1;
    codes[3] = s->parity == SERIAL_PARITY_EVEN ? 1 : s->parity == SERIAL_PARITY_ODD ? 0 : 4;
    codes[4] = s->flow == SERIAL_FLOW_RTSCTS ? 3 : 0;
}

void viv2udo_auth_digest(const uint8_t identity[VIV2UDO_IDENTITY_SIZE], const char *password,
                         const char *challenge, uint8_t digest[16]) {
    char name[VIV2UDO_NAME_SIZE + 1] = {};
    memcpy(name, identity, VIV2UDO_NAME_SIZE);
    char text[VIV2UDO_NAME_SIZE + 8 + VIV2UDO_PASSWORD_SIZE + VIV2UDO_CHALLENGE_SIZE + 8];
    int n = snprintf(text, sizeof text, "%s:%d:%.16s:%.32s", name,
                     int(vqx::get_be16(identity + VIV2UDO_NAME_SIZE)), password ? password : "",
                     challenge ? challenge : "");
    if (n < 0) n = 0;
    if (size_t(n) >= sizeof text) n = int(sizeof text) - 1;
    md5_digest(digest, text, size_t(n));
}

int viv2udo_challenge(char challenge[VIV2UDO_CHALLENGE_SIZE + 1]) {
    size_t filled = 0;
    for (int round = 0; round < 64 && filled < VIV2UDO_CHALLENGE_SIZE; ++round) {
        uint8_t bytes[64];
        ssize_t got = getrandom(bytes, sizeof bytes, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // 222 = 3 * 74: the bytes above it would favour the first characters.
        for (ssize_t i = 0; i < got && filled < VIV2UDO_CHALLENGE_SIZE; ++i)
            if (bytes[i] < 222) challenge[filled++] = char('0' + bytes[i] % 74);
    }
    challenge[filled] = '\0';
    return filled == VIV2UDO_CHALLENGE_SIZE ? 0 : EIO;
}

namespace {

int viv2udo_session_auth(viv2udo_session_t *s, const uint8_t *data, size_t length, uint8_t *answer,
                         size_t *answer_length, const char **error) {
    if (length < 1 || data[0] != 1) {
        *error = "viv2udo: invalid protocol";
        return VIV2UDO_SESSION_END;
    }
    int last = 0;
    size_t at = 1;
    while (at < length) {
        uint8_t type = data[at++];
        if (s->modem == nullptr && type != VIV2UDO_AUTH_CN) {
            *error = "viv2udo: expected auth_cn data";
            return VIV2UDO_SESSION_END;
        }
        if (type == 0 || type > VIV2UDO_AUTH_AH) {
            *error = "viv2udo: invalid auth query type";
            return VIV2UDO_SESSION_END;
        }
        size_t need = type == VIV2UDO_AUTH_AS ? 32 : 16;
        if (length - at < need) {
            *error = type == VIV2UDO_AUTH_CN   ? "viv2udo: invalid size of auth_cn"
                     : type == VIV2UDO_AUTH_AS ? "viv2udo: invalid size of auth_as"
                                               : "viv2udo: invalid size of auth_ah";
            return VIV2UDO_SESSION_END;
        }
        const uint8_t *item = data + at;
        at += need;
        if (type == VIV2UDO_AUTH_CN) {
            bool removing = false;
            viv2udo_modem_t *modem =
                s->ops.find != nullptr ? s->ops.find(s->ops.user, item, &removing) : nullptr;
            if (modem == nullptr) {
                *error = "viv2udo: authorization id error";
                return VIV2UDO_SESSION_END;
            }
            if (removing) {
                *error = "viv2udo: modem removal requested";
                return VIV2UDO_SESSION_END;
            }
            // A second identity starts the proof again.
            if (s->modem != nullptr && s->modem != modem) s->authenticated = false;
            s->modem = modem;
            memcpy(s->identity, item, VIV2UDO_IDENTITY_SIZE);
            s->challenged = false;
            if (s->ops.accepted != nullptr) s->ops.accepted(s->ops.user, modem);
            last = VIV2UDO_AUTH_CN;
        } else if (type == VIV2UDO_AUTH_AH) {
            uint8_t digest[16];
            if (!s->challenged) {
                *error = "viv2udo: invalid challenge authentication";
                return VIV2UDO_SESSION_END;
            }
            viv2udo_auth_digest(s->identity, s->modem->password, s->challenge, digest);
            // A challenge answers one proof only.
            s->challenged = false;
            if (memcmp(digest, item, 16) != 0) {
                *error = "viv2udo: invalid challenge authentication";
                return VIV2UDO_SESSION_END;
            }
            s->authenticated = true;
            {
                std::lock_guard<std::mutex> g(s->modem->mutex);
                s->modem->authenticated = 1;
            }
            last = VIV2UDO_AUTH_AH;
        } else {
            last = VIV2UDO_AUTH_AS;
        }
    }
    if (last == VIV2UDO_AUTH_CN) {
        int rc = s->ops.challenge != nullptr ? s->ops.challenge(s->ops.user, s->challenge)
                                             : viv2udo_challenge(s->challenge);
        if (rc != 0) {
            *error = "viv2udo: no random source for the challenge";
            return VIV2UDO_SESSION_END;
        }
        s->challenged = true;
        answer[0] = 1;
        answer[1] = 2;
        memcpy(answer + 2, s->challenge, VIV2UDO_CHALLENGE_SIZE);
        *answer_length = 2 + VIV2UDO_CHALLENGE_SIZE;
        return VIV2UDO_SESSION_ANSWER;
    }
    if (last == VIV2UDO_AUTH_AH) {
        answer[0] = 1;
        answer[1] = 4;
        *answer_length = 2;
        return VIV2UDO_SESSION_ANSWER;
    }
    // No item, or an auth_as last: nothing to prove or to challenge.
    *error = "viv2udo: auth query without auth_cn or auth_ah";
    return VIV2UDO_SESSION_END;
}

// The data functions need a modem that answered its challenge.
bool viv2udo_session_ready(viv2udo_session_t *s, const char **error) {
    if (s->modem == nullptr) {
        *error = "viv2udo: viv2udo_modem == NULL";
        return false;
    }
    if (!s->authenticated) {
        *error = "viv2udo: modem not authenticated";
        return false;
    }
    return true;
}

} // namespace

int viv2udo_session_handle(viv2udo_session_t *s, const uint8_t *frame, size_t size, uint8_t *out,
                           size_t *out_size, const char **error) {
    *error = nullptr;
    *out_size = 0;
    if (size < VIV2UDO_HEADER_SIZE + 1) {
        *error = "viv2udo: short frame";
        return VIV2UDO_SESSION_END;
    }
    uint8_t function = frame[7];
    const uint8_t *data = frame + 8;
    size_t length = size - 8;
    uint8_t answer[64];
    size_t answer_length = 0;
    int outcome = VIV2UDO_SESSION_ANSWER;
    switch (function) {
    case VIV2UDO_FC_AUTH:
        outcome = viv2udo_session_auth(s, data, length, answer, &answer_length, error);
        if (outcome != VIV2UDO_SESSION_ANSWER) return outcome;
        break;
    case VIV2UDO_FC_SET_SERIAL: {
        if (length < 1 || data[0] != 1) {
            *error = "viv2udo: invalid fc_setserial query type";
            return VIV2UDO_SESSION_END;
        }
        if (!viv2udo_session_ready(s, error)) return VIV2UDO_SESSION_END;
        answer[0] = 1;
        std::lock_guard<std::mutex> g(s->modem->mutex);
        if (!s->modem->serial_present) {
            answer[1] = 0;
            answer_length = 2;
        } else {
            answer[1] = 1;
            viv2udo_serial_codes(&s->modem->serial, answer + 2);
            answer_length = 7;
        }
        break;
    }
    case VIV2UDO_FC_INTRO: {
        if (length < 1 || data[0] != 1) {
            *error = "viv2udo: invalid fc_intro query type";
            return VIV2UDO_SESSION_END;
        }
        if (length < 35) {
            *error = "viv2udo: invalid size of fc_intro";
            return VIV2UDO_SESSION_END;
        }
        if (!viv2udo_session_ready(s, error)) return VIV2UDO_SESSION_END;
        std::lock_guard<std::mutex> g(s->modem->mutex);
        memcpy(s->modem->intro_id, data + 1, 16);
        memcpy(s->modem->intro_version, data + 17, 16);
        s->modem->intro_number = vqx::get_be16(data + 33);
        s->modem->intro_received = 1;
        answer[0] = 1;
        answer[1] = 1;
        answer_length = 2;
        break;
    }
    case VIV2UDO_FC_START:
        if (!viv2udo_session_ready(s, error)) return VIV2UDO_SESSION_END;
        answer[0] = 1;
        answer[1] = 1;
        answer[2] = 0;
        answer[3] = 0x78;
        answer_length = 4;
        outcome = VIV2UDO_SESSION_START;
        break;
    default:
        *error = "viv2udo: illegal modbus function";
        answer[0] = 1;
        answer_length = 1;
        function = uint8_t(function + 0x80);
        break;
    }
    *out_size = viv2udo_frame_answer(frame, function, answer, answer_length, out);
    return outcome;
}
