// The log reading the storage and shipment loggers share: packet, query, receive, the records of
// a time window, "set close".
#include "ztdp/ztlog_reading.h"

#include <sys/random.h>

#include <cstring>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "ztdp/ztdp_packet.h"

namespace {

bool ztlog_option_is(const uint8_t *packet, uint32_t length, uint8_t tag, const uint8_t *value,
                     uint32_t size) {
    const uint8_t *v = nullptr;
    uint32_t n = 0;
    return ztdp_find_option(packet, length, tag, &v, &n) && n == size &&
           std::memcmp(v, value, size) == 0;
}

bool ztlog_tracing(const ztlog_query_t *q) {
    return q->trace_name && q->trace_number && sys_debug_trace_on(*q->trace_number);
}

} // namespace

void ztlog_session_draw(ztlog_session_t *session) {
    // The logger only echoes it, but a guessable one would let a stranger answer for it.
    if (getrandom(session->id, sizeof(session->id), 0) != sizeof(session->id))
        std::memset(session->id, 0x5A, sizeof(session->id));
}

uint32_t ztlog_build(uint8_t *b, uint32_t cap, uint32_t mode, uint8_t type,
                     const uint8_t session[4], uint16_t sequence, const uint8_t *payload,
                     uint32_t length) {
    static const uint8_t check[2] = {0, 1};
    static const uint8_t server_type[5] = {ZTDP_ID_TYPE, 'v', 'q', 'x', 's'};
    const uint8_t seq[2] = {uint8_t(sequence >> 8), uint8_t(sequence)};
    if (ztdp_packet_init(b, cap, mode, type) != 0 ||
        ztdp_add_option(b, cap, ZTDP_OPT_SESSION, session, 4) != 0 ||
        ztdp_add_option(b, cap, ZTDP_OPT_SEQUENCE, seq, 2) != 0 ||
        ztdp_add_option(b, cap, ZTDP_OPT_CHECK, check, 2) != 0 ||
        ztdp_add_option(b, cap, ZTDP_OPT_VALUE, server_type, 5) != 0 ||
        (length && ztdp_add_data(b, cap, payload, length) != 0) || ztdp_add_checksum(b, cap) != 0)
        return 0;
    return ztdp_packet_length(b);
}

int ztlog_receive(const ztlog_query_t *q, uint8_t sent_type, uint16_t sent_sequence,
                  uint32_t timeout_ms) {
    const uint64_t started = sys_tick_ms();
    uint8_t buffer[ZTDP_PACKET_MAX];
    const uint8_t seq[2] = {uint8_t(sent_sequence >> 8), uint8_t(sent_sequence)};
    // Every datagram taken from the queue counts against the limit, so a logger that keeps
    // sending what is never the answer still ends the receive.
    while (sys_tick_ms() - started <= ZTLOG_RECEIVE_LIMIT_MS) {
        uint32_t length = sizeof(buffer);
        int rc = q->io->receive(q->io->user, buffer, &length, timeout_ms);
        if (rc != 0) return rc;
        if (length > sizeof(buffer) || !ztdp_check_packet(buffer, length, nullptr, nullptr))
            continue;
        const uint32_t mode = ztdp_packet_mode(buffer);
        const uint8_t type = ztdp_packet_type(buffer);
        bool taken = false;
        switch (mode) {
        case ZTDP_MODE_ANSWER:
            taken = sent_type != 0 && type == sent_type &&
                    ztlog_option_is(buffer, length, ZTDP_OPT_SESSION, q->session->id, 4) &&
                    ztlog_option_is(buffer, length, ZTDP_OPT_SEQUENCE, seq, 2);
            break;
        case ZTDP_MODE_NOTIFY:
            taken = sent_type == 0 || type == sent_type;
            break;
        case ZTDP_MODE_REQUEST:
            taken = q->takes_request && q->takes_request(type);
            break;
        default:
            break;
        }
        if (mode != ZTDP_MODE_NEGATIVE && !taken) continue;
        if (ztlog_tracing(q))
            sys_log_debug(nullptr, q->trace_name, "sn: %u, len: %u rx: type %u mode %u",
                          unsigned(q->serial), unsigned(length), unsigned(type), unsigned(mode));
        if (mode == ZTDP_MODE_NEGATIVE) return ZTLOG_E_DATA;
        return q->take ? q->take(q->user, buffer, length) : 0;
    }
    return ZTLOG_E_DATA;
}

int ztlog_command(const ztlog_query_t *q, uint32_t mode, uint8_t type, const uint8_t *payload,
                  uint32_t length, uint32_t timeout_ms, uint32_t attempts, bool no_answer) {
    if (attempts == 0) attempts = q->attempts ? q->attempts : 2;
    int rc = ZTLOG_E_TIMEOUT;
    for (uint32_t k = 1; k <= attempts; ++k) {
        if (ztlog_tracing(q))
            sys_log_debug(nullptr, q->trace_name, "sn: %u, query: attempt #%u/%u",
                          unsigned(q->serial), unsigned(k), unsigned(attempts));
        if (q->io->flush) q->io->flush(q->io->user);
        if (k > 1) {
            int p = dev_driver_progress(q->request, -int(((k - 1) * 1000 / attempts + 5) / 10));
            if (p != 0) return p;
            q->session->repeat_count++;
        }
        q->session->query_count++;
        // An answer to the logger's own request echoes its sequence number.
        const uint16_t sequence =
            mode == ZTDP_MODE_ANSWER ? q->session->logger_sequence : q->session->sequence;
        uint8_t packet[1300];
        uint32_t n = ztlog_build(packet, sizeof(packet), mode, type, q->session->id, sequence,
                                 payload, length);
        q->session->sequence++;
        if (n == 0) return SYS_ERROR_INVALID_PARAMETER;
        if (ztlog_tracing(q))
            sys_log_debug(nullptr, q->trace_name, "sn: %u, dane ztdp, rozkaz: %u",
                          unsigned(q->serial), unsigned(type));
        rc = q->io->send(q->io->user, packet, n, timeout_ms);
        if (rc != 0) return rc;
        if (no_answer) return 0;
        rc = ztlog_receive(q, type, sequence, timeout_ms);
        if (rc == 0) return 0;
    }
    return rc;
}

int ztlog_set_close(const ztlog_query_t *q, uint8_t type) {
    int rc = ztlog_command(q, ZTDP_MODE_REQUEST, type, nullptr, 0, ZTLOG_CLOSE_MS, 1, true);
    q->session->contact_open = 0;
    return rc;
}

int ztlog_read_window(uint32_t from, ztlog_fetch_t fetch, ztlog_take_records_t take,
                      void *user) {
    std::vector<uint8_t> answer;
    for (;;) {
        answer.clear();
        int rc = fetch(user, from, &answer);
        if (rc != 0) return rc;
        uint32_t announced = 0, taken = 0, newest = 0;
        rc = take(user, answer.data(), uint32_t(answer.size()), &announced, &taken, &newest);
        if (rc != 0) return rc;
        if (taken >= announced) return 0;
        if (taken == 0 || newest < from || newest == UINT32_MAX) return ZTLOG_E_DATA;
        from = newest + 1;
    }
}
