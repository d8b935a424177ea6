// The ZT620 controller bus (see zt620_comm.h).
#include "zt620/zt620_comm.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// Speaks the ZT620 controller's packet protocol and builds the clock, identification and firmware
// requests on it. A call enters through the driver table, takes the channel lock and is dispatched
// by the request table to a function that mostly goes through zt620_comm_query. A query makes
// repeated attempts, each sending a header, waiting for its acknowledge, passing on the data and
// checking the answer. Firmware programming uses the same headers but streams the image raw and is
// never retried as a whole. The shared state is the zt620_comm_t context, which dev_zt620_open
// must fill before the first call.
sys_debug_category_t g_zt620_debug;
const int g_zt620_category = sys_debug_trace_register(&g_zt620_debug, "zt620");

constexpr const char *k_name = "zt620";
// Stands in wherever a caller passes a timeout of 0.
constexpr uint32_t k_default_timeout_ms = 4000;
// Limits the wait for the acknowledge of a header. It applies on top of the answer timeout a
// caller chooses, so a 500 ms query can still wait a second here.
constexpr uint32_t k_ack_timeout_ms = 1000;
constexpr uint32_t k_ident_timeout_ms = 500;
constexpr uint32_t k_firmware_timeout_ms = 4000;
// Zeroing and erasing are each waited for this long, as the controller answers only when a step is
// over.
constexpr uint32_t k_flash_timeout_ms = 60000;
constexpr uint32_t k_bank_timeout_ms = 20000;

constexpr uint8_t k_cmd_229 = 229;
constexpr uint8_t k_cmd_boot = 230;
constexpr uint8_t k_ans_boot = 103;
constexpr uint8_t k_cmd_clock_get = 104;
constexpr uint8_t k_ans_clock_get = 105;
constexpr uint8_t k_cmd_clock_set = 106;
constexpr uint8_t k_ans_clock_set = 107;
constexpr uint8_t k_cmd_app_present = 249;
constexpr uint8_t k_ans_app_present = 122;
constexpr uint8_t k_cmd_app_ident = 191;
constexpr uint8_t k_ans_app_ident = '?';
// Answered by 'm' (109), as 110 below is by 'o' (111): the command plus one, like the clock pairs
// above.
constexpr uint8_t k_cmd_flash_start = 108;
constexpr uint8_t k_cmd_flash_data = 110;

#define ZT620_TRACE(...) SYS_LOG_TRACE(g_zt620_category, k_name, __VA_ARGS__)

void warn(const char *text) { sys_log_print(nullptr, SYS_LOG_WARNING, k_name, "%s", text); }

} // namespace

int zt620_trace_category() { return g_zt620_category; }

// ---- packets -------------------------------------------------------------------------------

uint8_t zt620_control(uint8_t address, uint8_t command, uint16_t size) {
    // Address, command, both size bytes and the control byte add up to 0 modulo 256. Address 0x12
    // with command 230 and size 0 sums to 248, so the control byte is 8. A sum that is already a
    // multiple of 256 gives 0x100, which the cast turns into 0.
    const unsigned sum = unsigned(address) + command + (size & 0xFF) + (size >> 8);
    return uint8_t(0x100 - (sum & 0xFF));
}

// The sum wraps modulo 256, and no data gives 0.
uint8_t zt620_sum(const uint8_t *data, uint32_t size) {
    unsigned sum = 0;
    for (uint32_t i = 0; i < size; i++) sum += data[i];
    return uint8_t(sum);
}

// The bus address is sent as two decimal digits, one per nibble: 12 becomes 0x12, not 0x0C.
// Hundreds are dropped, so 112 gives the same byte as 12.
uint8_t zt620_address_byte(unsigned address) {
    return uint8_t((address / 10 % 10) * 16 + address % 10);
}

// Fills the header and, if asked, provides a data buffer. The packet must own nothing beforehand:
// an old heap pointer is neither freed nor reset, and with inline data it would still be there for
// zt620_packet_free. Clear or free the packet first.
int zt620_packet_create(zt620_comm_t *, zt620_packet_t *p, uint8_t address, uint8_t command,
                        uint16_t size, const void *data, int allocate) {
    p->start = ZT620_START;
    p->address = address;
    p->command = command;
    p->size = size;
    p->control = zt620_control(address, command, size);
    p->footer = ZT620_FOOTER;
    // Header-only packets keep whatever data pointer they had, so the senders clear the packet
    // before coming here.
    if (allocate == 0) return 0;
    if (size <= ZT620_INLINE_DATA) {
        // data now points into the packet itself, so a plain copy of the struct would still refer
        // to the original's buffer. Packets are passed by pointer for that reason.
        p->data = p->inline_data;
    } else {
        p->heap = static_cast<uint8_t *>(malloc(size));
        if (p->heap == nullptr) {
            sys_log_print(nullptr, SYS_LOG_WARNING, k_name,
                          "warning: zt620_packet_create(address = 0x%02x, cmd = 0x%02x, size = %lu): "
                          "not enough memory",
                          unsigned(address), unsigned(command), static_cast<unsigned long>(size));
            p->data = nullptr;
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        p->data = p->heap;
    }
    // Without source data the buffer stays uninitialised; the receive functions fill it
    // afterwards.
    if (data != nullptr && size > 0) memcpy(p->data, data, size);
    return 0;
}

// Can be repeated, since the heap pointer is reset and free accepts null. Command and size
// survive, and callers rely on it: query_attempt and ident look at them after the data is gone.
void zt620_packet_free(zt620_packet_t *p) {
    free(p->heap);
    p->heap = nullptr;
    p->data = nullptr;
}

// Forgets a buffer without freeing it, so it is meant for new packets and for those already freed;
// on a packet that owns heap data it would leak.
void zt620_packet_clear(zt620_packet_t *p) {
    p->size = 0;
    p->heap = nullptr;
    p->data = nullptr;
}

void zt620_packet_header(zt620_packet_t *p, const uint8_t *h) {
    p->start = h[0];
    p->address = h[1];
    p->command = h[2];
    // The size is little-endian in the header: bytes 0x01 0x02 mean 0x0201 = 513.
    p->size = uint16_t(h[3] | h[4] << 8);
    p->control = h[5];
    p->footer = h[6];
}

// ---- channel -------------------------------------------------------------------------------

int zt620_comm_tx_byte(zt620_comm_t *c, uint8_t byte) {
    ZT620_TRACE("zt620_comm_tx_byte(0x%02x)", unsigned(byte));
    uint32_t n = 1;
    return comm_device_write(c->comm, &n, &byte, COMM_TIMEOUT_INFINITE);
}

int zt620_comm_tx_bytes(zt620_comm_t *c, const void *bytes, uint32_t count) {
    ZT620_TRACE("zt620_comm_tx_bytes: count=0x%04x", unsigned(count));
    // Lets a request without data pass a null pointer, as the clock query does.
    if (count == 0) return 0;
    uint32_t n = count;
    return comm_device_write(c->comm, &n, bytes, COMM_TIMEOUT_INFINITE);
}

int zt620_comm_rx_bytes(zt620_comm_t *c, void *buffer, uint32_t count, uint32_t timeout_ms) {
    ZT620_TRACE("zt620_comm_rx_bytes(): cnt %u", unsigned(count));
    uint32_t n = count;
    const int r = comm_device_read(c->comm, &n, buffer, timeout_ms);
    // The device can succeed with fewer bytes than asked for. Callers need all of them, so a short
    // read becomes a timeout, which the query then retries.
    if (r == 0 && n != count) return SYS_ERROR_TIMEOUT;
    return r;
}

// Receives one whole packet. On success the caller owns it and must free it; on failure nothing is
// left to free, though the size may still be that of the broken packet.
int zt620_comm_rx(zt620_comm_t *c, zt620_packet_t *p, uint32_t timeout_ms) {
    if (timeout_ms == 0) timeout_ms = k_default_timeout_ms;
    ZT620_TRACE("zt620_comm_rx(timeout = %lu ms)", static_cast<unsigned long>(timeout_ms));
    // Has to come before the first read: if no header arrives, the packet then reports size 0 and
    // owns nothing. An earlier buffer must already have been freed.
    zt620_packet_clear(p);
    uint8_t h[ZT620_HEADER_SIZE];
    int r = zt620_comm_rx_bytes(c, h, sizeof h, timeout_ms);
    if (r != 0) return r;
    zt620_packet_header(p, h);
    ZT620_TRACE("zt620_comm_rx(): address %u command %u size %u", unsigned(p->address),
                unsigned(p->command), unsigned(p->size));
    // The checks go from framing to content. Answers carry address 0, which is verified before the
    // sum, so the sum can leave the address out. A 5-byte answer with command 105 needs control
    // byte 146, as 5 + 0 + 105 + 146 = 256.
    bool ok = true;
    if (p->start != ZT620_START) {
        sys_log_print(nullptr, SYS_LOG_WARNING, k_name, "warning: received invalid packet header (0x%02x)",
                      unsigned(p->start));
        ok = false;
    } else if (p->footer != ZT620_FOOTER) {
        sys_log_print(nullptr, SYS_LOG_WARNING, k_name, "warning: received invalid packet footer (0x%02x)",
                      unsigned(p->footer));
        ok = false;
    } else if (p->address != 0) {
        sys_log_print(nullptr, SYS_LOG_WARNING, k_name, "warning: received invalid packet address (0x%02x)",
                      unsigned(p->address));
        ok = false;
    } else if (uint8_t(h[3] + h[4] + p->control + p->command) != 0) {
        warn("warning: received packet with invalid control sum");
        ok = false;
    }
    if (!ok) {
        warn("warning: received invalid packet");
        // Data that may follow a bad header is not read here. zt620_comm_query flushes the channel
        // before its next attempt, so those bytes are not taken for a header.
        return SYS_ERROR_INVALID_DATA;
    }
    r = zt620_packet_create(c, p, p->address, p->command, p->size, nullptr, 1);
    if (r != 0) return r;
    if (p->size > 0) {
        // The data gets the full timeout again, so a packet may take up to twice timeout_ms.
        r = zt620_comm_rx_bytes(c, p->data, p->size, timeout_ms);
        if (r != 0) zt620_packet_free(p);
    }
    return r;
}

// Sends a header with a handshake: six bytes go out, the controller acknowledges, and only then
// the seventh byte, the footer, releases the packet. The callers in this file pass 0 for with_data
// and send their data themselves after a return of 0.
int zt620_comm_tx(zt620_comm_t *c, zt620_packet_t *p, int with_data) {
    ZT620_TRACE("zt620_comm_tx()");
    const uint8_t head[6] = {p->start,         p->address, p->command, uint8_t(p->size & 0xFF),
                             uint8_t(p->size >> 8), p->control};
    int r = zt620_comm_tx_bytes(c, head, sizeof head);
    if (r != 0) return r;
    zt620_packet_t ack;
    r = zt620_comm_rx(c, &ack, k_ack_timeout_ms);
    // An acknowledge is a packet of its own with no data. The verdict is taken before r is reused
    // for the sends below.
    const bool positive = r == 0 && ack.command == ZT620_CMD_ACK && ack.size == 0;
    if (r == 0) zt620_packet_free(&ack);
    if (positive) {
        ZT620_TRACE("zt620_comm_tx(): positive acknowledge received");
        r = zt620_comm_tx_byte(c, ZT620_FOOTER);
        if (r == 0 && with_data != 0 && p->data != nullptr && p->size > 0) {
            r = zt620_comm_tx_bytes(c, p->data, p->size);
        }
        return r;
    }
    if (r == SYS_ERROR_INVALID_DATA) {
        warn("warning: invalid acknowledge received");
    } else if (r == 0) {
        warn("warning: negative acknowledge received");
        // A well-formed packet that is not an acknowledge counts as invalid data, so that the
        // query retries it. Timeouts and device errors keep their own code.
        r = SYS_ERROR_INVALID_DATA;
    }
    // Any failed acknowledge, a timeout included, closes the header with the refusing footer
    // instead of leaving the controller waiting for a seventh byte. A write error here outranks
    // the earlier result.
    const int w = zt620_comm_tx_byte(c, ZT620_FOOTER_REFUSED);
    return w != 0 ? w : r;
}

// ---- query ---------------------------------------------------------------------------------

int zt620_progress(zt620_comm_t *, int position, int low, int high, int percent_low, int percent_high) {
    // An empty range also ends here, which keeps the division below from dividing by zero.
    if (high - low <= 0 || percent_high < percent_low || position >= high) return 100;
    if (position <= low) return 0;
    // 64-bit intermediate: position * 1000 overflows 32 bits only for absurd sizes, but a
    // multi-packet total is at most 65535 anyway.
    const int64_t tenths = (int64_t(position) * 1000 / (high - low) + 5) / 10;
    // The first step rounds to whole percent, the second scales that into the caller's range. For
    // 256 of 512 bytes, 500 + 5 over 10 gives 50; in a range of 20 to 60 this adds (50 * 40 + 50)
    // / 100 = 20 and yields 40.
    return percent_low + int((tenths * (percent_high - percent_low) + 50) / 100);
}

// Reports to the current request's callback, if there is one. The calls in this file ignore the
// returned value, so a callback cannot stop a transfer through it.
int zt620_notify(zt620_comm_t *c, int value, int size, uint32_t word) {
    if (c->callback == nullptr) return 0;
    return c->callback(c->user, DEV_PROGRESS_KIND, value, size, int(word));
}

namespace {

// What ends an attempt, beside its result code.
enum class attempt_end { retry_pause, retry_no_pause, query_end };

// A multi-packet answer whose announcement is in `reply` (mode undone, size 2).
int multi_packet(zt620_comm_t *c, zt620_packet_t *reply, uint32_t timeout_ms, attempt_end *end) {
    // Big-endian, unlike the size in a packet header. The total counts data bytes only, without
    // the sum byte of each chunk.
    const unsigned total = unsigned(reply->data[0]) << 8 | reply->data[1];
    zt620_packet_free(reply);
    zt620_packet_clear(reply);
    // One buffer for the whole answer replaces the announcement, which had to be freed first. The
    // caller later sees a packet with the multi-packet command and the full size.
    int r = zt620_packet_create(c, reply, 0, ZT620_CMD_MULTI, uint16_t(total), nullptr, 1);
    if (r != 0) {
        *end = attempt_end::query_end;
        return r;
    }
    unsigned received = 0;
    unsigned bad_in_row = 0;
    for (;;) {
        zt620_packet_t chunk;
        r = zt620_comm_rx(c, &chunk, timeout_ms);
        if (r != 0) {
            // Once all bytes are in, a failed receive only means that no closing packet came, and
            // the answer is complete. Before that the partial buffer is dropped and the error goes
            // back for a retry of the whole query.
            if (received == total) {
                *end = attempt_end::query_end;
                return 0;
            }
            zt620_packet_free(reply);
            return r;
        }
        unsigned n = chunk.size;
        if (n > 0) {
            // The last byte of a chunk is the sum of those before it. Empty chunks have no sum
            // byte and skip this check.
            if (zt620_sum(chunk.data, n - 1) != chunk.data[n - 1]) {
                warn("warning: received multi-packet data with control sum error");
                zt620_packet_free(&chunk);
                // Only bad chunks in a row count; a good one resets the counter. A skipped chunk
                // adds nothing to the answer.
                if (++bad_in_row > ZT620_BAD_CHUNKS_SKIPPED) {
                    zt620_packet_free(reply);
                    return SYS_ERROR_INVALID_DATA;
                }
                continue;
            }
            n--;
        }
        bad_in_row = 0;
        // This check keeps received at or below total, so the subtraction cannot wrap and the copy
        // below stays inside the buffer.
        if (n > total - received) {
            warn("warning: received multi-packet data is too large");
            zt620_packet_free(&chunk);
            if (received == total) {
                *end = attempt_end::query_end;
                return 0;
            }
            zt620_packet_free(reply);
            return SYS_ERROR_INVALID_DATA;
        }
        if (n > 0) memcpy(reply->data + received, chunk.data, n);
        zt620_packet_free(&chunk);
        // A total of 600 ends with a chunk of 88 and returns at once. A total of 512 is reached by
        // a chunk of 256, so the loop goes round once more for the closing packet.
        received += n;
        zt620_notify(c, zt620_progress(c, int(received), 0, int(total), 0, 100), 0, 0);
        // A transfer that ends on a full 256-byte chunk is closed by one more packet (or by a
        // receive error, which then counts as the end).
        if (received == total && n != 256) {
            *end = attempt_end::query_end;
            return 0;
        }
    }
}

// One attempt: request, answer, mode undone. *end says whether the query is over.
int query_attempt(zt620_comm_t *c, uint8_t command, uint32_t size, const void *data,
                  uint8_t reply_command, int32_t reply_size, zt620_packet_t *reply,
                  uint32_t timeout_ms, int mode, attempt_end *end) {
    *end = attempt_end::retry_pause;
    // Used for headers only and never given a buffer, so no path below has to free it.
    zt620_packet_t out;
    zt620_packet_clear(&out);
    int r;
    if (mode == ZT620_MODE_SUM && size > 0) {
        // Announced request: a header-only packet, the controller's go-ahead, then the data
        // under the reply command with its sum byte.
        zt620_packet_create(c, &out, c->address, command, 0, nullptr, 0);
        if ((r = zt620_comm_tx(c, &out, 0)) != 0) return r;
        zt620_packet_t go;
        if ((r = zt620_comm_rx(c, &go, timeout_ms)) != 0) return r;
        // Only the buffer goes; command and size are still valid for the comparison that follows.
        zt620_packet_free(&go);
        if (go.command != reply_command || go.size != 0) {
            sys_log_print(nullptr, SYS_LOG_WARNING, k_name,
                          "warning: unexpected packet received (0x%02x/0x%04x instead of 0x%02x/0x%04x)",
                          unsigned(go.command), unsigned(go.size), unsigned(reply_command), 0u);
            return SYS_ERROR_INVALID_DATA;
        }
        // The second header carries the reply command, and its size includes the sum byte.
        zt620_packet_create(c, &out, c->address, reply_command, uint16_t(size + 1), nullptr, 0);
        if ((r = zt620_comm_tx(c, &out, 0)) != 0) return r;
        if (size > 255) {
            *end = attempt_end::query_end;
            return SYS_ERROR_INVALID_PARAMETER;
        }
        // Holds at most 255 data bytes plus their sum.
        uint8_t buffer[256];
        memcpy(buffer, data, size);
        buffer[size] = zt620_sum(buffer, size);
        if ((r = zt620_comm_tx_bytes(c, buffer, size + 1)) != 0) return r;
    } else {
        // Used for the other modes and for requests without data in sum mode. The data follows the
        // header directly, with no sum byte.
        zt620_packet_create(c, &out, c->address, command, uint16_t(size), nullptr, 0);
        if ((r = zt620_comm_tx(c, &out, 0)) != 0) return r;
        if ((r = zt620_comm_tx_bytes(c, data, size)) != 0) return r;
    }

    // Attempts that fail free their answer before returning, so clearing loses no buffer.
    zt620_packet_clear(reply);
    if ((r = zt620_comm_rx(c, reply, timeout_ms)) != 0) return r;
    // The size on the wire depends on the mode: 3 bytes sent twice are 6, 10 bytes with a sum are
    // 11, and an empty answer has no sum byte. A negative reply_size accepts any length.
    uint32_t expected = 0;
    if (reply_size >= 0) {
        expected = mode == ZT620_MODE_TWICE ? uint32_t(reply_size) * 2
                   : mode == ZT620_MODE_SUM && reply_size > 0 ? uint32_t(reply_size) + 1
                                                              : uint32_t(reply_size);
    }
    // An announcement may replace the expected answer, so it is exempt from the command and size
    // checks and is judged further down.
    const bool multi = reply->command == ZT620_CMD_MULTI;
    if (!multi && (reply->command != reply_command || (reply_size >= 0 && reply->size != expected))) {
        sys_log_print(nullptr, SYS_LOG_WARNING, k_name,
                      "warning: unexpected packet received (0x%02x/0x%04x instead of 0x%02x/0x%04x)",
                      unsigned(reply->command), unsigned(reply->size), unsigned(reply_command),
                      unsigned(reply_size) & 0xFFFFu);
        zt620_packet_free(reply);
        return SYS_ERROR_INVALID_DATA;
    }
    if (reply->size > 0) {
        if (mode == ZT620_MODE_TWICE) {
            // Callers see one copy: 26 bytes on the wire become 13. The size stays halved even
            // when the copies differ, and ident looks at it after such a failure.
            reply->size = uint16_t(reply->size / 2);
            if (memcmp(reply->data, reply->data + reply->size, reply->size) != 0) {
                warn("warning: received data error (data mode = twice)");
                zt620_packet_free(reply);
                *end = attempt_end::retry_no_pause;
                // The packet was framed correctly and only its content is damaged, so the next
                // attempt starts without the pause that other invalid data gets.
                return SYS_ERROR_INVALID_DATA;
            }
        } else if (mode == ZT620_MODE_SUM) {
            const uint32_t n = reply->size - 1u;
            if (zt620_sum(reply->data, n) != reply->data[n]) {
                warn("received data with control sum error (data mode = sum)");
                zt620_packet_free(reply);
                *end = attempt_end::retry_no_pause;
                return SYS_ERROR_INVALID_DATA;
            }
            // Drops the sum byte from the visible size. This is also why an announcement of three
            // bytes on the wire is tested for size 2 below.
            reply->size = uint16_t(n);
        }
    }
    if (!multi) {
        *end = attempt_end::query_end;
        return 0;
    }
    if (mode != ZT620_MODE_SUM) {
        warn("warning: unexpected multi-packet announcement (data mode != sum)");
        zt620_packet_free(reply);
        return SYS_ERROR_INVALID_DATA;
    }
    if (reply->size != 2) {
        warn("warning: received multi-packet announcement with invalid size");
        zt620_packet_free(reply);
        return SYS_ERROR_INVALID_DATA;
    }
    return multi_packet(c, reply, timeout_ms, end);
}

} // namespace

// Runs one request with up to c->attempts tries. On result 0 the caller owns reply and must free
// it; on failure there is nothing to free. A null reply is allowed when only the outcome matters.
// It takes no lock itself: the channel must already be locked.
int zt620_comm_query(zt620_comm_t *c, uint8_t command, uint32_t size, const void *data,
                     uint8_t reply_command, int32_t reply_size, zt620_packet_t *reply,
                     uint32_t timeout_ms, int mode) {
    ZT620_TRACE("zt620_comm_query()");
    if (timeout_ms == 0) timeout_ms = k_default_timeout_ms;
    zt620_packet_t own;
    zt620_packet_clear(&own);
    zt620_packet_t *answer = reply != nullptr ? reply : &own;
    int result = 0;
    int last = 0;
    attempt_end end = attempt_end::retry_pause;
    // Each pass first deals with the previous failure and then counts the next attempt. With 5
    // attempts a sixth pass logs and flushes after the last failure before the loop ends. The
    // attempt count must be at least 1, as 0 would end with result 0 and nothing sent.
    for (uint32_t attempt = 0;;) {
        if (last != 0) {
            if (last == SYS_ERROR_TIMEOUT) {
                sys_log_print(nullptr, SYS_LOG_INFO, k_name, "warning: timeout on attempt #%u/%u",
                              unsigned(attempt), unsigned(c->attempts));
            } else if (last == SYS_ERROR_INVALID_DATA) {
                sys_log_print(nullptr, SYS_LOG_WARNING, k_name, "warning: data error on attempt #%u/%u",
                              unsigned(attempt), unsigned(c->attempts));
                // Timeouts skip this pause because the wait itself has already passed.
                if (end == attempt_end::retry_pause) sys_sleep(c->pause);
            } else if (last == SYS_E_CLOSING) {
                // The device is being closed, so neither a retry nor an error message is wanted.
                result = last;
                break;
            } else {
                sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, last, k_name,
                                   "error: device communication failed");
                result = last;
                break;
            }
            // Discards leftovers of the failed exchange. Without it the next attempt could read
            // the tail of an old answer as its acknowledge.
            const int f = comm_device_flush(c->comm);
            if (f != 0) {
                result = f;
                break;
            }
        }
        if (++attempt > c->attempts) {
            result = last;
            break;
        }
        ZT620_TRACE("zt620_comm_query: attempt #%u/%u", unsigned(attempt), unsigned(c->attempts));
        last = query_attempt(c, command, size, data, reply_command, reply_size, answer, timeout_ms,
                             mode, &end);
        if (end == attempt_end::query_end) {
            result = last;
            break;
        }
    }
    // Only a successful attempt leaves a buffer behind, and with no reply packet from the caller
    // it belongs to this function.
    if (answer == &own && result == 0) zt620_packet_free(&own);
    c->last_ok = result == 0 ? 1 : 0;
    ZT620_TRACE("zt620_comm_query(): status %u", unsigned(result));
    return result;
}

namespace {

// The channel lock around one whole request; an unlock error replaces the request's result.
template <typename F> int with_channel_locked(zt620_comm_t *c, F body) {
    int r = comm_device_lock(c->comm);
    // Without the lock the body does not run and there is nothing to unlock.
    if (r != 0) return r;
    r = body();
    const int u = comm_device_unlock(c->comm);
    return u != 0 ? u : r;
}

} // namespace

// For callers that do not hold the channel yet, and for sum mode only. The requests in this file
// run under the lock of dev_zt62x_call and use zt620_comm_query directly.
int zt620_comm_query_locked(zt620_comm_t *c, uint8_t command, uint32_t size, const void *data,
                            uint8_t reply_command, int32_t reply_size, zt620_packet_t *reply,
                            uint32_t timeout_ms) {
    return with_channel_locked(c, [&] {
        return zt620_comm_query(c, command, size, data, reply_command, reply_size, reply, timeout_ms,
                                ZT620_MODE_SUM);
    });
}

// ---- common requests -----------------------------------------------------------------------

namespace {

// The version and date reported for a boot ROM that answers with a text instead of version bytes.
struct boot_banner {
    const char *text;
    uint8_t major, minor, day, month;
    uint16_t year;
};

const boot_banner k_banners[] = {
    {"ZT620 BOOT ROM V1.0.0 15.11.1996", 1, 0, 15, 11, 1996},
    {"ZT620 BOOT ROM (C) TOVRAN (QRD) $", 2, 1, 2, 2, 1997},
    {"ZT620 BOOT ROM (C) TOVRAN (QRD) 1996$", 2, 2, 14, 2, 1997},
};

// Runs fn with the context's attempts lowered to n, restoring them after.
template <typename F> int with_attempts(zt620_comm_t *c, uint32_t n, F fn) {
    // The count lives in the shared context, so it must be put back on failure too; fn therefore
    // returns its code rather than leaving early.
    const uint32_t saved = c->attempts;
    c->attempts = n;
    const int r = fn();
    c->attempts = saved;
    return r;
}

int boot_ident(zt620_comm_t *c, zt62x_ident_t *id) {
    zt620_packet_t p;
    zt620_packet_clear(&p);
    // Any length is accepted because the boot ROM answers in one of two forms: ten binary bytes or
    // a text.
    const int r = zt620_comm_query(c, k_cmd_boot, 0, nullptr, k_ans_boot, -1, &p, k_ident_timeout_ms,
                                   ZT620_MODE_PLAIN);
    if (r != 0) return r;
    int result = 0;
    if (p.size == 10) {
        // The query ran in plain mode, as the text form is not doubled, so the two copies of five
        // bytes have to be compared here.
        if (memcmp(p.data, p.data + 5, 5) != 0) {
            result = SYS_ERROR_INVALID_DATA;
        } else {
            // Major and minor share one byte: 0x51 is version 5.1. The year below is BCD with its
            // low byte first, so 0x97 0x19 reads as 1997.
            id->rom_major = uint8_t(p.data[0] >> 4);
            id->rom_minor = uint8_t(p.data[0] & 0x0F);
            id->rom_day = uint8_t(conv_bcd8_to_int(p.data[1]));
            id->rom_month = uint8_t(conv_bcd8_to_int(p.data[2]));
            id->rom_year = uint16_t(conv_bcd16_to_int(uint16_t(p.data[3] | p.data[4] << 8)));
        }
    } else {
        // An answer stays invalid unless one of the texts matches its beginning; bytes after the
        // text are ignored. In that case id is left unchanged.
        result = SYS_ERROR_INVALID_DATA;
        for (const auto &b : k_banners) {
            const size_t n = strlen(b.text);
            if (p.size >= n && memcmp(p.data, b.text, n) == 0) {
                id->rom_major = b.major;
                id->rom_minor = b.minor;
                id->rom_day = b.day;
                id->rom_month = b.month;
                id->rom_year = b.year;
                result = 0;
                break;
            }
        }
    }
    zt620_packet_free(&p);
    return result;
}

// Both nibbles must be decimal digits: 0x59 passes, 0x5A does not.
bool bcd_valid(uint8_t b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }

int clock_get(zt620_comm_t *c, uint32_t *out) {
    zt620_packet_t p;
    zt620_packet_clear(&p);
    int r = zt620_comm_query(c, k_cmd_clock_get, 0, nullptr, k_ans_clock_get, 5, &p, c->timeout,
                             ZT620_MODE_PLAIN);
    if (r != 0) return r;
    uint8_t f[5];
    // The copy allows the packet to be freed before the checks, which can return early.
    memcpy(f, p.data, sizeof f);
    zt620_packet_free(&p);
    for (uint8_t b : f) {
        if (!bcd_valid(b)) return SYS_ERROR_INVALID_DATA;
    }
    // The controller sends month, day, hour, minute and second but no year, so the year has to be
    // derived from the month.
    const unsigned month = conv_bcd8_to_int(f[0]);
    // A month the calendar rejects has no year either; the date check below refuses it.
    const unsigned year = month >= 1 && month <= 12 ? conv_year_for_month(month) : 1970;
    const uint32_t t = conv_date_to_time(year, month, conv_bcd8_to_int(f[1]), conv_bcd8_to_int(f[2]),
                                         conv_bcd8_to_int(f[3]), conv_bcd8_to_int(f[4]));
    // A clock the calendar rejects is an invalid answer, never the time -1 as a success.
    if (t == conv_invalid_time) return SYS_ERROR_INVALID_DATA;
    *out = t;
    return 0;
}

int clock_set(zt620_comm_t *c, uint32_t when) {
    struct tm tm {};
    const int r = sys_gmtime(&tm, &when);
    if (r != 0) return r;
    // Same order as clock_get reads, one BCD byte each; tm_mon counts from 0, hence the 1.
    // December 31, 23:59:58 goes out as 0x12 0x31 0x23 0x59 0x58, and the year is not sent.
    const uint8_t f[5] = {conv_int_to_bcd8(unsigned(tm.tm_mon + 1)), conv_int_to_bcd8(unsigned(tm.tm_mday)),
                          conv_int_to_bcd8(unsigned(tm.tm_hour)), conv_int_to_bcd8(unsigned(tm.tm_min)),
                          conv_int_to_bcd8(unsigned(tm.tm_sec))};
    return zt620_comm_query(c, k_cmd_clock_set, sizeof f, f, k_ans_clock_set, 0, nullptr, c->timeout,
                            ZT620_MODE_PLAIN);
}

// Identifies the boot ROM first and then the application in flash. A boot ROM that does not answer
// fails the request, while an application that does not answer properly is only recorded in
// app_state: 0 for identified, 2 for an unusable answer, 1 for none.
int ident(zt620_comm_t *c, zt62x_ident_t *id) {
    int r = with_attempts(c, 2, [&] { return boot_ident(c, id); });
    if (r != 0) return r;
    // These defaults are the final result when the controller says that it holds no application.
    id->app_state = 1;
    id->model = 0;
    id->flash_major = id->flash_minor = id->flash_day = id->flash_month = 0;
    id->flash_year = 0;
    id->layout = 0;
    bool application = true;
    // Only boot ROMs from version 5 on are asked whether an application is present; for older ones
    // it is assumed and simply queried.
    if (id->rom_major >= 5) {
        zt620_packet_t p;
        zt620_packet_clear(&p);
        r = zt620_comm_query(c, k_cmd_app_present, 0, nullptr, k_ans_app_present, 3, &p,
                             k_ident_timeout_ms, ZT620_MODE_TWICE);
        if (r != 0) return r;
        application = p.data[0] != 0;
        zt620_packet_free(&p);
    }
    if (application) {
        zt620_packet_t p;
        zt620_packet_clear(&p);
        r = with_attempts(c, 2, [&] {
            return zt620_comm_query(c, k_cmd_app_ident, 0, nullptr, k_ans_app_ident, -1, &p,
                                    k_ident_timeout_ms, ZT620_MODE_TWICE);
        });
        // The size the last receive left decides, whatever the query returned.
        if (p.size != 13 && p.size != 14) {
            // After a failed query the data is already freed and only the size is left.
            if (r == 0) zt620_packet_free(&p);
            id->app_state = 2;
            return 0;
        }
        if (r != 0) {
            if (r == SYS_ERROR_TIMEOUT) {
                id->app_state = 1;
                return 0;
            }
            if (r == SYS_ERROR_INVALID_DATA) {
                id->app_state = 2;
                return 0;
            }
            return r;
        }
        const uint8_t *d = p.data;
        // The application's answer replaces the boot ROM's own figures. Here major and minor are
        // separate BCD bytes, not two nibbles of one.
        id->rom_major = uint8_t(conv_bcd8_to_int(d[0]));
        id->rom_minor = uint8_t(conv_bcd8_to_int(d[1]));
        id->rom_day = uint8_t(conv_bcd8_to_int(d[2]));
        id->rom_month = uint8_t(conv_bcd8_to_int(d[3]));
        id->rom_year = uint16_t(conv_bcd16_to_int(uint16_t(d[4] | d[5] << 8)));
        id->model = d[6];
        id->flash_major = uint8_t(conv_bcd8_to_int(d[7]));
        id->flash_minor = uint8_t(conv_bcd8_to_int(d[8]));
        id->flash_day = uint8_t(conv_bcd8_to_int(d[9]));
        id->flash_month = uint8_t(conv_bcd8_to_int(d[10]));
        id->flash_year = uint16_t(conv_bcd16_to_int(uint16_t(d[11] | d[12] << 8)));
        // The 13-byte form ends before the layout byte, so layout 0 stands for a controller that
        // did not name one.
        id->layout = p.size == 14 ? d[13] : 0;
        id->app_state = 0;
        zt620_packet_free(&p);
    }
    c->layout = id->layout;
    // Major in the high byte and minor in the low one make versions comparable as numbers: 2.13 is
    // 2 * 256 + 13 = 525.
    c->flash_version = id->app_state == 0 ? uint16_t(id->flash_major * 256 + id->flash_minor) : 0;
    return 0;
}

// ---- firmware programming ------------------------------------------------------------------

// One firmware programming run; the image is exactly 65536 bytes.
struct flasher {
    zt620_comm_t *c;
    // Borrowed from the caller for the run. The length is checked in firmware() before a flasher
    // exists, and the indexing below depends on it.
    const uint8_t *image;
    zt62x_flash_error_t *result;
    bool done = false; // the request ends with 0 after the event reported

    void event(int code) { zt620_notify(c, code, 0, 0); }
    void progress(unsigned percent) { zt620_notify(c, ZT62X_EV_PROGRESS, 4, percent); }
    void result_event(int code) {
        // Packs three bytes into one word, the value in the lower 16 bits and the byte above it:
        // 0x1234 and 0xAB give 0xAB1234.
        zt620_notify(c, code, 3, uint32_t(result->value) | uint32_t(result->byte) << 16);
    }

    // Announces size bytes that the caller then streams without packet framing. A return of 0
    // means the controller acknowledged the header.
    int header(uint8_t address, uint8_t command, uint16_t size) {
        zt620_packet_t p;
        zt620_packet_clear(&p);
        zt620_packet_create(c, &p, address, command, size, nullptr, 0);
        return zt620_comm_tx(c, &p, 0);
    }

    // Receives one answer: its command and up to 3 data bytes.
    int receive(uint32_t timeout_ms, uint8_t *command, uint16_t *size, uint8_t *d) {
        zt620_packet_t p;
        const int r = zt620_comm_rx(c, &p, timeout_ms);
        if (r != 0) return r;
        *command = p.command;
        *size = p.size;
        // Missing bytes read as 0, so callers must test the size as well to tell them from real
        // zeros. The buffer d must hold three bytes.
        memset(d, 0, 3);
        if (p.size > 0) memcpy(d, p.data, p.size < 3 ? p.size : 3);
        zt620_packet_free(&p);
        return 0;
    }

    int expect(uint8_t want, uint32_t timeout_ms = k_firmware_timeout_ms) {
        uint8_t cmd, d[3];
        uint16_t size;
        const int r = receive(timeout_ms, &cmd, &size, d);
        if (r != 0) return r;
        // A wrong answer ends the run; nothing in the flash sequence is repeated.
        return cmd == want && size == 0 ? 0 : SYS_ERROR_INVALID_DATA;
    }

    // The answers that may end the transfer: 'v' (failed at an address; the image byte there,
    // taken at base + address), 'w' (failed). 1 when it was one of them (done set), 0 when not.
    int transfer_failure(uint8_t cmd, uint16_t size, const uint8_t *d, unsigned base) {
        if (cmd == 'v' && size == 2) {
            result->value = uint16_t(d[0] | d[1] << 8);
            // The mask wraps the sum into the 65536-byte image: base 0x8000 with address 0x8010
            // gives 0x10010, which looks up byte 0x0010.
            result->byte = image[(base + result->value) & 0xFFFF];
            result_event(ZT62X_EV_PROGRAM_FAILED_AT);
            done = true;
            return 1;
        }
        if (cmd == 'w' && size == 0) {
            event(ZT62X_EV_PROGRAM_FAILED);
            done = true;
            return 1;
        }
        return 0;
    }

    // Steps shared by both procedures: start, FLASH zeroing and erasing.
    int prepare() {
        event(ZT62X_EV_START);
        int r = header(c->address, k_cmd_flash_start, 0);
        if (r != 0) return r;
        if ((r = expect('m')) != 0) return r;
        event(ZT62X_EV_ZERO_START);
        uint8_t cmd, d[3];
        uint16_t size;
        if ((r = receive(k_flash_timeout_ms, &cmd, &size, d)) != 0) return r;
        if (cmd == 's' && size == 0) {
            event(ZT62X_EV_ZEROED);
        } else if (cmd == 'r' && size == 3) {
            result->value = uint16_t(d[0] | d[1] << 8);
            result->byte = d[2];
            // A zeroing failure is reported but does not end the run, and erasing follows. Only an
            // erase failure sets done.
            result_event(ZT62X_EV_ZERO_FAILED);
        } else {
            return SYS_ERROR_INVALID_DATA;
        }
        event(ZT62X_EV_ERASE_START);
        if ((r = receive(k_flash_timeout_ms, &cmd, &size, d)) != 0) return r;
        if (cmd == 'q' && size == 2) {
            // The reported value is 1001 minus the answered number: 998 gives 3.
            result->value = uint16_t(1001 - (d[0] | d[1] << 8));
            result_event(ZT62X_EV_ERASED);
        } else if (cmd == 'p' && size == 2) {
            result->value = uint16_t(d[0] | d[1] << 8);
            result_event(ZT62X_EV_ERASE_FAILED);
            // The failure has been delivered as an event, so the request itself ends with 0.
            // Callers must test done besides the return code, or they would go on to program.
            done = true;
        } else {
            return SYS_ERROR_INVALID_DATA;
        }
        return 0;
    }

    // Current procedure: one half in 256-byte blocks, an answer after each.
    int blocks(unsigned base, unsigned *sent) {
        // The controller confirms each block with 'x' before the next one is sent, so the stream
        // never runs ahead of it.
        for (unsigned off = 0; off < ZT62X_FIRMWARE_HALF; off += 256) {
            int r = zt620_comm_tx_bytes(c, image + base + off, 256);
            if (r != 0) return r;
            *sent += 256;
            uint8_t cmd, d[3];
            uint16_t size;
            if ((r = receive(k_firmware_timeout_ms, &cmd, &size, d)) != 0) return r;
            if (cmd == 'x' && size == 0) {
                // Counts over both halves, which is why sent belongs to the caller. After 32768
                // bytes, 32768005 / 65536 = 500 and the event reports 50.
                progress(((*sent * 1000 + 5) / ZT62X_FIRMWARE_SIZE) / 10);
                continue;
            }
            if (transfer_failure(cmd, size, d, base) != 0) return 0;
            return SYS_ERROR_INVALID_DATA;
        }
        return 0;
    }

    int current() {
        int r = prepare();
        if (r != 0 || done) return r;
        // One more than the half, because a single 0xFF byte goes ahead of the first block. The
        // second half is announced without it.
        if ((r = header(c->address, k_cmd_flash_data, ZT62X_FIRMWARE_HALF + 1)) != 0) return r;
        if ((r = expect('o')) != 0) return r;
        event(ZT62X_EV_PROGRAM_START);
        progress(0);
        if ((r = zt620_comm_tx_byte(c, 0xFF)) != 0) return r;
        sys_sleep(100);
        unsigned sent = 0;
        if ((r = blocks(0, &sent)) != 0 || done) return r;
        // This 'o' closes the first half and must be read before the next header goes out;
        // otherwise it would be taken for that header's acknowledge.
        if ((r = expect('o')) != 0) return r;
        if ((r = header(c->address, k_cmd_flash_data, ZT62X_FIRMWARE_HALF)) != 0) return r;
        if ((r = expect('o')) != 0) return r;
        if ((r = blocks(ZT62X_FIRMWARE_HALF, &sent)) != 0 || done) return r;
        progress(100);
        event(ZT62X_EV_VERIFY_START);
        uint8_t cmd, d[3];
        uint16_t size;
        if ((r = receive(k_firmware_timeout_ms, &cmd, &size, d)) != 0) return r;
        if (cmd == 'u' && size == 2 && d[0] == 0 && d[1] == 0) {
            event(ZT62X_EV_PROGRAMMED);
            for (int i = 0; i < 15; i++) {
                // Fills the restart time with one event a second. The channel stays locked for
                // these 15 seconds, so no other request reaches the restarting controller through
                // it.
                event(ZT62X_EV_RESTARTING);
                sys_sleep(1000);
            }
            return 0;
        }
        if (cmd == 't' && size == 0) {
            event(ZT62X_EV_VERIFY_FAILED);
            return 0;
        }
        // Addresses reported at this stage are looked up relative to the upper half, the last one
        // sent.
        if (transfer_failure(cmd, size, d, ZT62X_FIRMWARE_HALF) != 0) return 0;
        return SYS_ERROR_INVALID_DATA;
    }

    // Old procedure: one half byte by byte, an answer after every 256th byte. `base` is where
    // the half starts in the image, `fail_base` where a reported address is looked up.
    int bytes(unsigned base, unsigned fail_base, unsigned *sent) {
        for (unsigned off = 0; off < ZT62X_FIRMWARE_HALF; off++) {
            int r = zt620_comm_tx_byte(c, image[base + off]);
            if (r != 0) return r;
            ++*sent;
            // An answer is due only after bytes 256, 512 and so on; reading earlier would wait for
            // a packet that is not coming.
            if ((off + 1) % 256 != 0) continue;
            uint8_t cmd, d[3];
            uint16_t size;
            if ((r = receive(k_firmware_timeout_ms, &cmd, &size, d)) != 0) return r;
            if (cmd == 'x' && size == 0) {
                // The same percentage as in the block procedure with both divisions joined: 655360
                // is ten times the image size.
                progress((1000 * *sent + 5) / 655360);
                continue;
            }
            if (transfer_failure(cmd, size, d, fail_base) != 0) return 0;
            return SYS_ERROR_INVALID_DATA;
        }
        return 0;
    }

    // The answer after a half: 'u' with the given data bytes goes on; 't', 'v', 'w' end.
    int half_answer(uint8_t d0, uint8_t d1, uint32_t timeout_ms, bool *go_on) {
        *go_on = false;
        uint8_t cmd, d[3];
        uint16_t size;
        const int r = receive(timeout_ms, &cmd, &size, d);
        if (r != 0) return r;
        // The two bytes tell the halves apart, 0x00 0x00 after the first and 0x00 0x80 after the
        // second. Anything else must not let the run continue.
        if (cmd == 'u' && size == 2 && d[0] == d0 && d[1] == d1) {
            *go_on = true;
            return 0;
        }
        if (cmd == 't' && size == 0) {
            event(ZT62X_EV_VERIFY_FAILED);
            done = true;
            return 0;
        }
        if (transfer_failure(cmd, size, d, ZT62X_FIRMWARE_HALF) != 0) return 0;
        return SYS_ERROR_INVALID_DATA;
    }

    int old() {
        int r = prepare();
        if (r != 0 || done) return r;
        // Exactly one half: this procedure has no leading 0xFF byte.
        if ((r = header(c->address, k_cmd_flash_data, ZT62X_FIRMWARE_HALF)) != 0) return r;
        if ((r = expect('o')) != 0) return r;
        event(ZT62X_EV_PROGRAM_START);
        progress(0);
        unsigned sent = 0;
        // Upper half first; a failure reported during it is looked up at the address itself.
        if ((r = bytes(ZT62X_FIRMWARE_HALF, 0, &sent)) != 0 || done) return r;
        bool go_on = false;
        if ((r = half_answer(0x00, 0x00, k_firmware_timeout_ms, &go_on)) != 0 || !go_on) return r;
        // The controller names the bank the lower half goes to.
        uint8_t cmd, d[3];
        uint16_t size;
        if ((r = receive(k_bank_timeout_ms, &cmd, &size, d)) != 0) return r;
        if (cmd != 0 || size != 1) return SYS_ERROR_INVALID_DATA;
        // The bank byte takes the place of the bus address in this header, and the command is 0.
        if ((r = header(d[0], 0, ZT62X_FIRMWARE_HALF)) != 0) return r;
        if ((r = expect('o')) != 0) return r;
        // The lower half is sent from offset 0, but failures are looked up with the upper half as
        // base: a reported 0x8010 wraps round to image byte 0x0010.
        if ((r = bytes(0, ZT62X_FIRMWARE_HALF, &sent)) != 0 || done) return r;
        progress(100);
        event(ZT62X_EV_VERIFY_START);
        // A go_on of false with result 0 means the failure has already been reported as an event,
        // so the run ends without an error code.
        if ((r = half_answer(0x00, 0x80, k_firmware_timeout_ms, &go_on)) != 0 || !go_on) return r;
        event(ZT62X_EV_PROGRAMMED);
        event(ZT62X_EV_RESTARTING);
        sys_sleep(10000);
        return 0;
    }
};

int firmware(zt620_comm_t *c, const zt62x_firmware_t *fw, zt62x_flash_error_t *result) {
    // The image and its length are checked before the first packet.
    if (fw == nullptr || fw->image == nullptr || fw->length != ZT62X_FIRMWARE_SIZE || result == nullptr) {
        return SYS_ERROR_INVALID_PARAMETER;
    }
    // Only the major version is used, to choose the procedure; the caller gets no identification
    // from this request.
    zt62x_ident_t scratch{};
    int r = boot_ident(c, &scratch);
    if (r != 0) return r;
    flasher f{c, fw->image, result, false};
    // Boot ROMs up to version 3 take the image byte by byte, upper half first; later ones take
    // 256-byte blocks, lower half first.
    return scratch.rom_major <= 3 ? f.old() : f.current();
}

// ---- the common requests' rows ------------------------------------------------------------

int common_cmd229_row(zt620_comm_t *c) {
    zt620_packet_t p;
    zt620_packet_clear(&p);
    zt620_packet_create(c, &p, c->address, k_cmd_229, 0, nullptr, 0);
    // Complete once the header is acknowledged: no answer is read, and a failure is not retried.
    return zt620_comm_tx(c, &p, 0);
}
// These one-line functions turn the references that the request rows hand over into the pointers
// the functions above take.
int common_boot_ident_row(zt620_comm_t *c, zt62x_ident_t &id) { return boot_ident(c, &id); }
int common_clock_get_row(zt620_comm_t *c, uint32_t &time) { return clock_get(c, &time); }
int common_clock_set_row(zt620_comm_t *c, const uint32_t &time) { return clock_set(c, time); }
int common_firmware_row(zt620_comm_t *c, const zt62x_firmware_t &fw, zt62x_flash_error_t &result) {
    return firmware(c, &fw, &result);
}
int common_ident_row(zt620_comm_t *c, zt62x_ident_t &id) { return ident(c, &id); }

using zt62x_rows = dev_requests<zt620_comm_t>;
// Ties each request type to the function that serves it. A new common request needs its row here
// to be reachable through dev_zt62x_call.
constexpr dev_request_row_t zt62x_request_rows[] = {
    zt62x_rows::row<zt62x_cmd229_request, common_cmd229_row>(),
    zt62x_rows::row<zt62x_boot_ident_request, common_boot_ident_row>(),
    zt62x_rows::row<zt62x_clock_get_request, common_clock_get_row>(),
    zt62x_rows::row<zt62x_clock_set_request, common_clock_set_row>(),
    zt62x_rows::row<zt62x_firmware_request, common_firmware_row>(),
    zt62x_rows::row<zt62x_ident_request, common_ident_row>(),
};

} // namespace

// ---- descriptor operations -----------------------------------------------------------------

const dev_request_table_t zt62x_requests = dev_request_table("zt620", zt62x_request_rows);

int dev_zt620_init(void *context) {
    if (context == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // Creates only the context's own mutex. Requests in this file are kept apart by the channel
    // lock instead, because the channel is what they share.
    return sys_mutex_init(&static_cast<zt620_comm_t *>(context)->lock);
}

int dev_zt620_fini(void *context) {
    if (context != nullptr) sys_mutex_destroy(&static_cast<zt620_comm_t *>(context)->lock);
    return 0;
}

int dev_zt620_open(void *context, const dev_driver_open_t *open) {
    auto *c = static_cast<zt620_comm_t *>(context);
    if (c == nullptr || open == nullptr || open->comm == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The parameter is read as a 32-bit decimal address, and without one the address is 0.
    const unsigned address = open->param != nullptr ? *static_cast<const uint32_t *>(open->param) : 0;
    // The channel is borrowed: dev_zt620_close leaves it open for its owner.
    c->comm = open->comm;
    c->callback = nullptr;
    c->user = nullptr;
    c->layout = 0;
    c->flash_version = 0;
    c->last_ok = 0;
    // Defaults for each query: five tries, 4 seconds for an answer, half a second of pause after
    // invalid data. The identification queries lower the tries for their own duration.
    c->attempts = 5;
    c->timeout = 4000;
    c->pause = 500;
    c->address = zt620_address_byte(address);
    // 9600 baud 8N1 unless the path sets its own line; the result does not matter.
    serial_settings_t line{9600, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
    comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    return 0;
}

int dev_zt620_close(void *) { return 0; }

int dev_zt62x_call(void *context, dev_driver_request_t *request) {
    auto *c = static_cast<zt620_comm_t *>(context);
    // A null channel means that the context was never opened.
    if (c == nullptr || request == nullptr || c->comm == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // Callback and user belong to one request and replace those of the previous call, so a request
    // without a callback runs silently.
    c->callback = request->callback;
    c->user = request->user;
    // One lock spans the whole request, so the several queries of an identification or a firmware
    // run cannot be interleaved with others on the channel.
    return with_channel_locked(c, [&] { return dev_request_call(&zt62x_requests, c, request); });
}

// The operations cast their context pointer to zt620_comm_t, so the context type named here must
// stay the same as in those casts.
const dev_driver_t dev_zt62x_driver = {
    VQX_CONTEXT(zt620_comm_t),
    .init = dev_zt620_init,
    .fini = dev_zt620_fini,
    .open = dev_zt620_open,
    .close = dev_zt620_close,
    .call = dev_zt62x_call,
};
