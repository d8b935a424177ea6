// The ZT512 Wi-Fi logger driver: queries, answers, the service of one logger and the call
// switch.
#include "ztdp/zt512.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/comm/comm.h"
#include "common/comm/usb.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_zt512_debug;
// Exists for its initialiser, which registers the trace category at start-up. It must stay below
// g_zt512_debug, because objects in one source file are initialised in the order they are written.
[[maybe_unused]] const int g_zt512_category = sys_debug_trace_register(&g_zt512_debug, "zt512");

#define ZT512_TRACE(...) SYS_LOG_TRACE(g_zt512_debug.number, "zt512", __VA_ARGS__)

// Size of the stack buffer in zt512_receive. zt512_read_packet stops three bytes short of it, so
// its byte-by-byte writes stay inside.
constexpr uint32_t k_zt512_rx_max = 4096;
// A receive gives up after this long without a complete answer, ms.
constexpr uint64_t k_zt512_receive_limit_ms = 40000;
// The report that opens a service in the server modes, ms.
constexpr uint32_t k_zt512_report_wait_ms = 500;
constexpr uint32_t k_zt512_query_ms = 1500;
constexpr uint32_t k_zt512_clear_ms = 4000;
constexpr uint32_t k_zt512_version_ms = 5000;
constexpr uint32_t k_zt512_direct_mode_ms = 5000;
// Queries of one service in the server modes; more while memory pages are read.
constexpr uint16_t k_zt512_service_queries = 10;
// Counted per contact by zt512_query while memory_reading is set, because a page range can need a
// separate query for each missing page.
constexpr uint16_t k_zt512_memory_queries = 600;
// Bytes after the first of a direct-mode answer, ms.
constexpr uint32_t k_zt512_next_byte_ms = 250;

// True for the modes whose packets arrive through the link's queue. ZTLOG_MODE_INCOMING isn't one
// of them: it reads a byte stream as the direct mode does, although zt512_open gives it the server
// values for attempts and pause.
bool zt512_server_mode(const zt512_ctx_t *ctx) {
    return ctx->mode == ZTLOG_MODE_UDPS || ctx->mode == ZTLOG_MODE_PROXY;
}

zt512_client_t *zt512_of(ztlog_client_t *link) {
    return static_cast<zt512_client_t *>(link->data);
}

uint32_t zt512_now_sec() {
    return static_cast<uint32_t>(sys_tick_sec());
}

// The snapshot: the live data with the relay password replaced.
void zt512_snapshot(zt512_client_t *c) {
    // snapshot_lock is the inner lock: code that also needs c->lock takes that one first. Readers
    // such as zt512_poll take just snapshot_lock and so don't wait for a contact in progress.
    std::lock_guard<std::mutex> g(c->snapshot_lock);
    std::memcpy(&c->snapshot, &c->data, sizeof(c->snapshot));
    if (c->snapshot.address2[0] != '\0') {
        // The field is zeroed before the placeholder goes in, or the tail of a longer password
        // would stay behind the terminator. An empty password stays empty, so a reader can still
        // tell that none is set.
        std::memset(c->snapshot.address2, 0, sizeof(c->snapshot.address2));
        std::snprintf(c->snapshot.address2, sizeof(c->snapshot.address2), "%s",
                      ZT512_PASSWORD_PLACEHOLDER);
    }
    if (c->snapshot.pending_settings.address2[0] != '\0') {
        std::memset(c->snapshot.pending_settings.address2, 0,
                    sizeof(c->snapshot.pending_settings.address2));
        std::snprintf(c->snapshot.pending_settings.address2,
                      sizeof(c->snapshot.pending_settings.address2), "%s",
                      ZT512_PASSWORD_PLACEHOLDER);
    }
    // The model's hook runs with snapshot_lock held. It must not call zt512_snapshot or take that
    // lock again, since std::mutex is not recursive.
    if (c->model->snapshot) c->model->snapshot(c);
}

// A client's record after its logger changed: everything the old logger left is gone.
void zt512_reset_client(zt512_client_t *c, uint16_t serial) {
    c->records.clear();
    // Orders waiting in data, such as pending settings and clear flags, go as well, so they aren't
    // sent to a different logger. The serial is put back straight after the wipe.
    std::memset(&c->data, 0, sizeof(c->data));
    c->data.serial = serial;
    c->image.clear();
    c->record_count = 0;
    c->last_record_time = 0;
    c->position_valid = 0;
    c->last_page = 0;
    c->last_cycle = 0;
    std::memset(c->page_flags, 0, sizeof(c->page_flags));
}

// ---- hooks of the logger server ----

int zt512_hook_create(void *driver, ztlog_client_t *link) {
    zt512_ctx_t *ctx = static_cast<zt512_ctx_t *>(driver);
    auto *c = new (std::nothrow) zt512_client_t();
    if (!c) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    c->link = link;
    c->model = ctx->model;
    // Any failure of the model's own create hook is reported as lack of memory. At this point
    // link->data is not set yet, so the half-built client is simply deleted.
    if (c->model->create && c->model->create(c) != 0) {
        delete c;
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    sys_mutex_clear(&c->lock);
    sys_mutex_init(&c->lock);
    c->data.serial = static_cast<uint16_t>(link->serial);
    c->replace_char = '$';
    // The logger only echoes its session identifier; drawn from the system's random source.
    if (getrandom(c->session, sizeof(c->session), 0) != sizeof(c->session))
        std::memset(c->session, 0x5A, sizeof(c->session));
    // The first snapshot holds little more than the serial, which is enough for zt512_poll to list
    // the logger before its first contact. With serial 0 the poll skips it.
    zt512_snapshot(c);
    link->data = c;
    return 0;
}

void zt512_hook_destroy(void *, ztlog_client_t *link) {
    zt512_client_t *c = zt512_of(link);
    sys_mutex_destroy(&c->lock);
    delete c;
}

// Runs one contact with c->lock held from start to end, waits for the logger included. An order
// made through zt512_on_logger therefore blocks until the contact is over and takes effect at the
// next one. The contact is closed even when the service failed, and the last snapshot picks up
// what the closing answer changed.
void zt512_hook_serve(void *driver, ztlog_client_t *link) {
    zt512_ctx_t *ctx = static_cast<zt512_ctx_t *>(driver);
    zt512_client_t *c = zt512_of(link);
    sys_mutex_lock(&c->lock);
    if (ctx->model->service) ctx->model->service(ctx, c);
    else zt512_service(ctx, c);
    zt512_close_contact(ctx, c);
    zt512_snapshot(c);
    sys_mutex_unlock(&c->lock);
}

void zt512_hook_refused(void *, ztlog_client_t *link) {
    zt512_client_t *c = zt512_of(link);
    sys_mutex_lock(&c->lock);
    // With data_taken at 0, zt512_clear_flags leaves out ZT512_CLEAR_FIFO.
    c->data.data_taken = 0;
    zt512_snapshot(c);
    sys_mutex_unlock(&c->lock);
}

// One function serves both kinds of contact, because zt512_receive and zt512_query choose the
// transport from ctx->mode.
const ztlog_hooks_t zt512_hooks = {
    .create = zt512_hook_create,
    .destroy = zt512_hook_destroy,
    .serve = zt512_hook_serve,
    .serve_connection = zt512_hook_serve,
    .refused = zt512_hook_refused,
};

// ---- receiving ----

// One command on its way: what the answer must match.
struct zt512_command_record {
    uint8_t type = 0;
    uint8_t payload[128] = {};
    uint32_t length = 0;
    // Number of answers that complete the command; zt512_read_pages sets it to the page count.
    uint16_t expected = 1;
    // Filled in by zt512_query anew for each attempt, so a caller's value would be overwritten.
    uint16_t sequence = 0;
};

// Reads bytes of a direct or "incoming:" channel until a packet is complete.
int zt512_read_packet(zt512_ctx_t *ctx, zt512_client_t *c, uint8_t *buf, uint32_t *length,
                      uint32_t timeout_ms) {
    const bool incoming = ctx->mode == ZTLOG_MODE_INCOMING;
    comm_device_t *comm = incoming ? c->link->comm : ctx->comm;
    if (!comm) return ZT512_E_NO_CLIENT;
    uint32_t n = 0;
    for (;;) {
        uint32_t one = 1;
        // The caller's timeout covers the wait for the first byte. Once a packet has begun, a gap
        // of 250 ms ends it.
        uint32_t wait = n == 0 ? timeout_ms : k_zt512_next_byte_ms;
        // The incoming branch doesn't touch "one", which stays 1, so there the return code alone
        // tells whether a byte came.
        int rc = incoming ? ztlog_client_read(c->link, buf + n, wait)
                          : comm_device_read(comm, &one, buf + n, wait);
        if (rc != 0 || one == 0) {
            // A broken-off packet and silence get different codes, because zt512_query pauses
            // before its next attempt on a direct link after ZT512_E_DATA but not after a timeout.
            if (n > 0) {
                ZT512_TRACE("sn: %u, blad danych, len: %u", unsigned(c->data.serial), n);
                return ZT512_E_DATA;
            }
            return ZT512_E_TIMEOUT;
        }
        n++;
        // Four bytes must be in before the packet length is read from the buffer. A packet is
        // complete when the count equals that length and the check passes too; otherwise reading
        // goes on.
        if (n >= 4 && n == ztdp_packet_length(buf) && ztdp_check_packet(buf, n, nullptr, nullptr)) {
            *length = n;
            return 0;
        }
        // No packet was recognised in almost a full buffer. The rest of the input is flushed so
        // that the next attempt doesn't start in the middle of it.
        if (n >= k_zt512_rx_max - 3) {
            comm_device_flush(comm);
            return ZT512_E_DATA;
        }
    }
}

bool zt512_option_is(const uint8_t *packet, uint32_t length, uint8_t tag, const uint8_t *value,
                     uint32_t size) {
    // The size has to match as well as the bytes: an option that merely starts with the wanted
    // value is refused.
    const uint8_t *v = nullptr;
    uint32_t n = 0;
    return ztdp_find_option(packet, length, tag, &v, &n) && n == size &&
           std::memcmp(v, value, size) == 0;
}

// Receives the answers of a command (or, cmd NULL, the logger's report): 0 once complete,
// 1460 when nothing came in time, 13 for a negative or undecodable answer.
int zt512_receive(zt512_ctx_t *ctx, zt512_client_t *c, const zt512_command_record *cmd,
                  uint32_t timeout_ms) {
    // The start time is kept apart from timeout_ms, which begins afresh with each packet and so
    // can't limit the whole receive.
    const uint64_t started = sys_tick_ms();
    uint16_t answers = 0;
    uint8_t buf[k_zt512_rx_max];
    for (;;) {
        // A logger that keeps sending what is never the answer still ends the receive: a
        // command it never answered is not taken as done.
        if (sys_tick_ms() - started > k_zt512_receive_limit_ms) return ZT512_E_TIMEOUT;
        uint32_t length = 0;
        int rc;
        if (zt512_server_mode(ctx)) {
            rc = ztlog_client_receive(c->link, buf, &length, timeout_ms);
            if (rc != 0) return ZT512_E_TIMEOUT;
        } else {
            rc = zt512_read_packet(ctx, c, buf, &length, timeout_ms);
            if (rc != 0) return rc;
        }
        if (!ztdp_check_packet(buf, length, nullptr, nullptr)) continue;
        uint32_t mode = ztdp_packet_mode(buf);
        uint8_t type = ztdp_packet_type(buf);
        if (mode == ZTDP_MODE_NEGATIVE) return ZT512_E_DATA;
        if (mode == ZTDP_MODE_REQUEST) continue;
        if (mode == ZTDP_MODE_ANSWER) {
            if (!cmd || type != cmd->type) continue;
            // The sequence is compared high byte first: 0x0102 is looked for as 01 02. As each
            // attempt has its own number, a late answer to an earlier attempt is skipped and not
            // taken for the current one.
            const uint8_t seq[2] = {uint8_t(cmd->sequence >> 8), uint8_t(cmd->sequence)};
            if (!zt512_option_is(buf, length, ZTDP_OPT_SESSION, c->session, 4) ||
                !zt512_option_is(buf, length, ZTDP_OPT_SEQUENCE, seq, 2))
                continue;
            rc = zt512_decode_packet(ctx, c, buf, length, type, cmd->payload, cmd->length);
        } else { // a notification: the logger's report of its registers
            // While a command waits, a notification of another type is skipped. One that passes is
            // decoded with sent type 0, which zt512_decode_packet treats as registers.
            if (cmd && type != cmd->type) continue;
            rc = zt512_decode_packet(ctx, c, buf, length, 0, nullptr, 0);
        }
        if (rc != 0) return rc;
        answers++;
        // The report needs a single packet. A multi-page command ends after "expected" answers, or
        // sooner when the logger marks its last page; zt512_read_pages then asks again for pages
        // that didn't come.
        if (!cmd || answers >= cmd->expected || c->last_page_flag) return 0;
    }
}

// Sends a logger command and receives its answers, with attempts.
int zt512_query(zt512_ctx_t *ctx, zt512_client_t *c, zt512_command_record *cmd, uint32_t timeout_ms,
                uint32_t attempts) {
    // While the module is in command mode only the mode command reaches the logger.
    if (c->module_put_cmd && cmd->type != ZT512_TYPE_MODE) return ZT512_E_NO_CLIENT;
    // Drops packets still queued from earlier exchanges, so that the receive below starts with an
    // empty queue.
    if (zt512_server_mode(ctx)) object_fifo_flush(&c->link->queue);
    if (ctx->mode != ZTLOG_MODE_DIRECT) {
        // Counts queries, not attempts. In an ordinary contact ten go through and the eleventh
        // returns ZT512_E_NO_CLIENT without being sent. zt512_service_start sets the counter back
        // to 0.
        c->service_queries++;
        uint16_t limit = c->memory_reading ? k_zt512_memory_queries : k_zt512_service_queries;
        if (c->service_queries > limit) return ZT512_E_NO_CLIENT;
    }
    // Zero stands for the default of the open channel: 3 attempts on a direct link, 2 otherwise.
    if (attempts == 0) attempts = ctx->attempts;
    int rc = ZT512_E_TIMEOUT;
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        ZT512_TRACE("query: attempt #%u/%u", attempt + 1, attempts);
        if (attempt > 0) {
            c->data.repeat_count++;
            if (ctx->request) {
                // A repeat is reported as a negative percentage, apart from the positive values of
                // zt512_progress. With 3 attempts the second gives -33 and the third -67. A
                // nonzero result from the progress call ends the query with that code.
                int p = dev_driver_progress(ctx->request,
                                            -int((attempt * 1000 / attempts + 5) / 10));
                if (p != 0) return p;
            }
            if (rc == ZT512_E_DATA && ctx->mode == ZTLOG_MODE_DIRECT) sys_sleep(ctx->pause_ms);
        }
        c->data.query_count++;
        uint8_t packet[256];
        // The number is stored in the command for zt512_receive to compare and then advanced, so a
        // repeat goes out as a new packet with a new sequence.
        cmd->sequence = c->sequence;
        uint32_t n = zt512_build_command(packet, sizeof(packet), cmd->type, c->session,
                                         c->sequence, cmd->payload, cmd->length);
        c->sequence++;
        // A command that can't be built would fail the same way again, so it isn't retried.
        if (n == 0) return SYS_ERROR_INVALID_PARAMETER;
        ZT512_TRACE("sn: %u, dane ztdp, rozkaz: %u", unsigned(c->data.serial), cmd->type);
        int w;
        if (ctx->mode == ZTLOG_MODE_DIRECT) {
            if (!ctx->comm) return ZT512_E_NO_CLIENT;
            // Leftover bytes of an earlier answer would otherwise be read as the start of this
            // one.
            comm_device_flush(ctx->comm);
            uint32_t count = n;
            w = comm_device_write(ctx->comm, &count, packet, timeout_ms);
        } else {
            w = ztlog_client_write(&ctx->server, c->link, packet, n, timeout_ms);
        }
        // A failed write ends the query at once; just missing or bad answers are repeated.
        if (w != 0) return w;
        // Must be cleared before each receive: a flag left from an earlier page transfer would
        // make zt512_receive stop after the first answer.
        c->last_page_flag = 0;
        rc = zt512_receive(ctx, c, cmd, timeout_ms);
        if (rc == 0) return 0;
    }
    return rc;
}

int zt512_simple(zt512_ctx_t *ctx, zt512_client_t *c, uint8_t type,
                 std::initializer_list<uint8_t> payload, uint32_t timeout_ms,
                 uint32_t attempts = 0) {
    zt512_command_record cmd;
    cmd.type = type;
    // The list is copied without a length check, so it must fit the 128 bytes of cmd.payload; the
    // longest list passed in this file has 4. Attempts left at 0 means the channel's default.
    for (uint8_t b : payload) cmd.payload[cmd.length++] = b;
    return zt512_query(ctx, c, &cmd, timeout_ms, attempts);
}

int zt512_read_page(zt512_ctx_t *ctx, zt512_client_t *c, uint16_t page) {
    // The page number goes low byte first, the order in which zt512_decode_packet compares the
    // answer with what was sent.
    return zt512_simple(ctx, c, ZT512_TYPE_PAGE, {uint8_t(page), uint8_t(page >> 8)},
                        k_zt512_query_ms);
}

// The pages of the range: one multi-page request, then the missing pages one by one.
int zt512_read_pages(zt512_ctx_t *ctx, zt512_client_t *c, const std::vector<uint16_t> &pages) {
    // Old flags must go first, or a page received during an earlier reading would count as
    // received now. The numbers index page_flags directly, so they must lie within the memory.
    for (uint16_t p : pages) c->page_flags[p] = 0;
    if (pages.size() > 1) {
        zt512_command_record cmd;
        cmd.type = ZT512_TYPE_PAGES;
        uint16_t count = static_cast<uint16_t>(pages.size());
        // The request holds the first page and a count, not a list, so the pages must follow each
        // other in the ring. Three pages from page 7 are sent as 07 00 03 00, and three answers
        // are expected.
        cmd.payload[0] = uint8_t(pages.front());
        cmd.payload[1] = uint8_t(pages.front() >> 8);
        cmd.payload[2] = uint8_t(count);
        cmd.payload[3] = uint8_t(count >> 8);
        cmd.length = 4;
        cmd.expected = count;
        // The result is ignored on purpose: whatever arrived has its flag set, and the loop below
        // fetches the rest. One attempt is enough for the same reason.
        zt512_query(ctx, c, &cmd, k_zt512_query_ms, 1);
    }
    for (uint16_t p : pages) {
        if (c->page_flags[p]) continue;
        int rc = zt512_read_page(ctx, c, p);
        if (rc != 0) return rc;
    }
    return 0;
}

uint16_t zt512_oldest_page(const zt512_status_t *s) {
    // With r1[3] set, the page after the write pointer is taken as the oldest; otherwise the data
    // starts at the first page of the ring.
    return s->r1[3] ? zt512_next_page(s->memory_pointer) : ZT512_RING_FIRST;
}

int zt512_memory_reading(zt512_ctx_t *ctx, zt512_client_t *c) {
    const zt512_status_t &s = c->data.status;
    if (!s.valid) return ZT512_E_NO_CLIENT;
    // The reading covers times from "from" up to, but not including, "to". With no record yet it
    // starts at ZT512_EPOCH.
    uint32_t from = std::max(c->last_record_time + 1, ZT512_EPOCH);
    uint32_t to = s.clock;
    bool pointer_in_ring = s.memory_pointer >= ZT512_RING_FIRST && s.memory_pointer < ZT512_PAGES;
    if (s.newest_sample) {
        // The latest samples come with the registers and are added by zt512_recent_decode, so
        // pages are needed just up to the time before them. With recent_count 8 and g1 15 that is
        // 8 * 15 * 60 = 7200 seconds before newest_sample. The comparison below keeps the unsigned
        // subtraction from wrapping.
        uint32_t back = uint32_t(s.recent_count) * s.g1 * 60u;
        uint32_t limit = s.newest_sample > back ? s.newest_sample - back : 0;
        to = std::min(to, limit);
    } else {
        // Without a newest sample the write position decides. If page and cycle are those of the
        // last reading, "to" is set equal to "from" and no page is read.
        bool behind = !c->position_valid || c->last_page != s.memory_pointer ||
                      c->last_cycle != uint8_t(s.page_cycle);
        to = behind ? s.clock : from;
    }
    if (from < to) {
        // No pages are read in this case and the saved position restarts from zero. If the pointer
        // does lie in the ring, the end of the function stores it as the new position.
        if (s.r1[2] || !pointer_in_ring) {
            c->last_page = 0;
            c->last_cycle = 0;
            c->position_valid = 1;
        } else {
            // Raises the query limit from 10 to 600 while pages are read. It is dropped before the
            // result is checked, so a failed reading doesn't leave the higher limit on.
            c->memory_reading = 1;
            uint16_t oldest = zt512_oldest_page(&s);
            uint16_t first = oldest;
            // With a valid position the reading resumes at the last page itself, not the one after
            // it, so records added to that page since then are included.
            if (c->last_record_time && c->position_valid) {
                first = (c->last_page >= ZT512_RING_FIRST && c->last_page < ZT512_PAGES)
                            ? c->last_page
                            : ZT512_RING_FIRST;
            } else if (c->last_record_time) {
                // The position is not confirmed here, for example after zt512_restore, so the
                // oldest page is read to date the ring. If it is not later than the last known
                // record, the saved page can be used; otherwise the reading starts at the oldest
                // page.
                if (zt512_read_page(ctx, c, oldest) == 0 && !c->image.empty()) {
                    const uint8_t *page = c->image.data() + oldest * ZT512_PAGE_SIZE;
                    // Bytes 2 to 4 hold minutes since ZT512_EPOCH, low byte first: 10 0E 00 is
                    // 3600 minutes, or 216000 seconds.
                    uint32_t minutes = page[2] | (page[3] << 8) | (uint32_t(page[4]) << 16);
                    uint32_t t = ZT512_EPOCH + minutes * 60u;
                    if (t <= c->last_record_time && c->last_page >= ZT512_RING_FIRST &&
                        c->last_page < ZT512_PAGES)
                        first = c->last_page;
                }
            }
            int rc = zt512_read_pages(ctx, c, zt512_page_range(first, s.memory_pointer));
            c->memory_reading = 0;
            if (rc != 0) return rc;
            if (!c->image.empty()) {
                uint32_t previous = c->last_record_time, pages = 0;
                zt512_pages_decode(c->image.data(), oldest, &s, &previous, &c->records, &pages);
                c->record_count = static_cast<uint16_t>(c->record_count + pages);
            }
        }
    }
    // The recent samples follow the pages, so they continue from the newest record just decoded,
    // or from the last known time when the list is empty.
    uint32_t previous = c->records.empty() ? c->last_record_time : c->records.back().time;
    size_t before = c->records.size();
    zt512_recent_decode(&s, &previous, &c->records);
    // record_count works as a change mark: zt512_service compares it before and after, and
    // zt512_records_done uses it to recognise the list it was given. It wraps at 65536, so compare
    // it for equality and not for order.
    c->record_count = static_cast<uint16_t>(c->record_count + (c->records.size() - before));
    if (pointer_in_ring) {
        c->last_page = s.memory_pointer;
        c->last_cycle = uint8_t(s.page_cycle);
        c->position_valid = 1;
    }
    // Reached just when the reading succeeded. It allows zt512_close_contact to add
    // ZT512_CLEAR_FIFO; a failed reading returns earlier and leaves the logger's samples in place.
    c->data.data_taken = 1;
    if (!c->records.empty()) c->last_record_time = c->records.back().time;
    return 0;
}

int zt512_send_settings(zt512_ctx_t *ctx, zt512_client_t *c) {
    // Works on a copy, so that the real password put in below doesn't end up in pending_settings.
    zt512_settings_t st = c->data.pending_settings;
    // Clients see only the placeholder: a write that carries it keeps the logger's password.
    if (std::strncmp(st.address2, ZT512_PASSWORD_PLACEHOLDER, sizeof(st.address2)) == 0)
        std::memcpy(st.address2, c->data.address2, sizeof(st.address2));
    // A change of address sends the configuration block too, ahead of the address block.
    if (st.write_config || st.write_address) {
        zt512_command_record cmd;
        cmd.type = ZT512_TYPE_SETTINGS;
        cmd.payload[0] = ZT512_SETTINGS_CONFIG;
        cmd.payload[1] = ZT512_CONFIG_WORDS;
        zt512_config_encode(&st, &c->data.status, cmd.payload + 2);
        cmd.length = 2 + ZT512_CONFIG_WORDS;
        int rc = zt512_query(ctx, c, &cmd, k_zt512_query_ms, 0);
        if (rc != 0) return rc;
    }
    if (st.write_name) {
        // strnlen copes with a name that has no terminator. A name that leaves no room for the
        // closing zero is refused before it is sent.
        size_t n = strnlen(st.name, sizeof(st.name));
        if (n > ZT512_NAME_SIZE - 1) return ZT512_E_NO_CLIENT;
        zt512_command_record cmd;
        cmd.type = ZT512_TYPE_SETTINGS;
        cmd.payload[0] = ZT512_SETTINGS_NAME;
        // The length byte counts the closing zero. For "Abc" n is 3, the byte is 4 and the whole
        // payload is 6 bytes long.
        cmd.payload[1] = uint8_t(n + 1);
        std::memcpy(cmd.payload + 2, st.name, n);
        cmd.payload[2 + n] = 0;
        cmd.length = uint32_t(n + 3);
        int rc = zt512_query(ctx, c, &cmd, k_zt512_query_ms, 0);
        if (rc != 0) return rc;
    }
    if (st.write_address) {
        zt512_command_record cmd;
        cmd.type = ZT512_TYPE_SETTINGS;
        cmd.payload[0] = ZT512_SETTINGS_ADDRESS;
        cmd.payload[1] = 32;
        if (zt512_address_encode(st.address1, st.address2, cmd.payload + 2) != 0)
            return SYS_ERROR_INVALID_PARAMETER;
        cmd.length = 34;
        int rc = zt512_query(ctx, c, &cmd, k_zt512_query_ms, 0);
        if (rc != 0) return rc;
    }
    // Cleared after the last part was confirmed. If a part fails, the order stays pending and the
    // next contact sends the whole set again, including the parts that had succeeded.
    c->data.settings_pending = 0;
    // Overrides the flag set by the echoed address, so that the second zt512_read_identity_pages
    // in zt512_service reads page 0 back from the logger.
    c->data.address_known = 0;
    return 0;
}

int zt512_read_identity_pages(zt512_ctx_t *ctx, zt512_client_t *c) {
    // Page 1 holds the name and page 0 the address; zt512_decode_packet fills them in and sets the
    // known flags. Outside the direct mode the name usually comes with the report, which saves the
    // first query. An address that can't be decoded stays unknown and is asked for again.
    if (!c->data.name_known) {
        int rc = zt512_read_page(ctx, c, 1);
        if (rc != 0) return rc;
    }
    if (!c->data.address_known) {
        int rc = zt512_read_page(ctx, c, 0);
        if (rc != 0) return rc;
        c->data.address_h2 = c->data.status.h2;
    }
    return 0;
}

void zt512_drop_empty_clears(zt512_data_t *d) {
    // A clear order with nothing to clear is dropped before it is sent. The index sets must stay
    // the same as those the ZT512_TYPE_MODE answer sets to zero, or an order could be dropped
    // while a flag it covers is still set.
    const zt512_status_t &s = d->status;
    bool errors = false, alarms = false;
    for (int i = 5; i <= 9; ++i) errors = errors || s.r2[i];
    for (int i : {0, 1, 2, 3, 4, 6}) alarms = alarms || s.r1_high[i]; // R1.9..R1.12b, R1.14
    if (!errors) d->clear_errors = 0;
    if (!alarms) d->clear_alarms = 0;
    if (s.register23_low == 0 && s.register23_high == 0) d->clear_counters = 0;
}

uint8_t zt512_clear_flags(const zt512_data_t *d, bool with_fifo) {
    // ZT512_CLEAR_FIFO needs both the caller's consent and data_taken. The start of a service
    // passes false because nothing has been read yet; closing the contact passes true.
    return static_cast<uint8_t>((with_fifo && d->data_taken ? ZT512_CLEAR_FIFO : 0) |
                                (d->clear_alarms ? ZT512_CLEAR_ALARMS : 0) |
                                (d->clear_errors ? ZT512_CLEAR_ERRORS : 0) |
                                (d->clear_counters ? ZT512_CLEAR_COUNTERS : 0));
}


} // namespace

int zt512_module_mode(zt512_ctx_t *ctx, zt512_client_t *c, uint8_t mode, uint8_t clear) {
    uint32_t timeout = ctx->mode == ZTLOG_MODE_DIRECT ? k_zt512_direct_mode_ms : k_zt512_query_ms;
    // Mode 5 gets a longer wait than the other modes.
    if (mode == 5) timeout = 15000;
    int rc = zt512_simple(ctx, c, ZT512_TYPE_MODE, {mode, clear}, timeout);
    if (rc == 0 && mode == 1) c->module_answered_cmd = c->module_put_cmd = 0;
    // From here zt512_query refuses everything but mode commands, until a confirmed mode 1 resets
    // module_put_cmd. A caller that enters mode 2 must therefore send mode 1 later, or the logger
    // can't be reached.
    if (rc == 0 && mode == 2) {
        c->module_put_cmd = 1;
        sys_sleep(1000);
    }
    if (rc == 0 && mode == 6) sys_sleep(500);
    return rc;
}

int zt512_single_client(zt512_ctx_t *ctx, zt512_client_t **out) {
    sys_mutex_lock(&ctx->server.clients_lock);
    ztlog_client_t *first =
        ctx->server.clients.empty() ? nullptr : ctx->server.clients.front().get();
    sys_mutex_unlock(&ctx->server.clients_lock);
    // With no client yet, one is made with serial 0. zt512_decode_packet replaces the serial when
    // the first packet of a direct link names the logger.
    if (!first && ztlog_client_get(&ctx->server, 0, &first) != 0) return ZT512_E_NO_CLIENT;
    *out = zt512_of(first);
    return 0;
}

int zt512_progress(zt512_ctx_t *ctx, uint32_t step, uint32_t count) {
    // Rounds to whole percent: step 1 of 62 gives 2, step 31 gives 50. A count of 0 is reported as
    // 100, which also avoids the division.
    int value = count == 0 ? 100 : step == 0 ? 0 : int((step * 1000 / count + 5) / 10);
    return dev_driver_progress(ctx->request, value);
}

namespace {

// ---- requests ----

zt512_client_t *zt512_find(zt512_ctx_t *ctx, uint16_t serial) {
    ztlog_client_t *link = ztlog_client_find(&ctx->server, serial);
    return link ? zt512_of(link) : nullptr;
}

int zt512_single(zt512_ctx_t *ctx, zt512_client_t **out) {
    return zt512_single_client(ctx, out);
}

// A user event of a request ("%s" the model, "%u" the serial). The change record's text list
// belongs to the database layer, which drivers do not reach: the text goes to the debug trace.
void zt512_event(const zt512_ctx_t *ctx, const char *fmt, uint16_t serial) {
    // The text is used as the format itself, so it must take the model's string first and the
    // unsigned serial second.
    ZT512_TRACE(fmt, ctx->model->member->model, unsigned(serial));
}

// An order for a logger's next contact: change sets it in the logger's data under its lock and
// the snapshot is renewed; 13 for a logger the driver does not know.
template <class F> int zt512_on_logger(zt512_ctx_t *ctx, uint16_t serial, F change) {
    zt512_client_t *c = zt512_find(ctx, serial);
    if (!c) return SYS_ERROR_INVALID_DATA;
    sys_mutex_lock(&c->lock);
    change(c->data);
    zt512_snapshot(c);
    sys_mutex_unlock(&c->lock);
    return 0;
}

int zt512_set_flag(zt512_ctx_t *ctx, uint16_t serial, uint8_t zt512_data_t::*flag,
                   const char *event) {
    // The flag is a pointer to a member, so one function covers the orders that are a single byte
    // in the logger's data. A later contact carries the order out; the event is traced when the
    // order is accepted, not when it is done.
    int rc = zt512_on_logger(ctx, serial, [flag](zt512_data_t &d) { d.*flag = 1; });
    if (rc == 0 && event) zt512_event(ctx, event, serial);
    return rc;
}

int zt512_poll(zt512_ctx_t *ctx, zt512_data_set_t *set) {
    int status = ctx->server.channel_status;
    if (status != 0) return status;
    int result = 0;
    // A direct link has no server hooks at work, so the poll itself runs the service. In the other
    // modes it just collects what the contacts have left in the snapshots.
    if (ctx->mode == ZTLOG_MODE_DIRECT) {
        zt512_client_t *c = nullptr;
        if (zt512_single(ctx, &c) != 0) return ZT512_E_NO_CLIENT;
        sys_mutex_lock(&c->lock);
        // A failure is kept and returned at the end, after the set has been updated, so the caller
        // still sees what was read before the error.
        result = ctx->model->service ? ctx->model->service(ctx, c) : zt512_service(ctx, c);
        zt512_snapshot(c);
        sys_mutex_unlock(&c->lock);
    }
    // The list is copied so that clients_lock is free again before the snapshots are compared.
    std::vector<zt512_client_t *> clients;
    sys_mutex_lock(&ctx->server.clients_lock);
    for (auto &l : ctx->server.clients) clients.push_back(zt512_of(l.get()));
    sys_mutex_unlock(&ctx->server.clients_lock);
    for (zt512_client_t *c : clients) {
        std::lock_guard<std::mutex> g(c->snapshot_lock);
        if (c->snapshot.serial == 0) continue;
        auto it = std::find_if(set->loggers.begin(), set->loggers.end(), [&](auto &d) {
            return d.serial == c->snapshot.serial;
        });
        if (it == set->loggers.end()) {
            // A direct link has one logger at a time, so an unknown serial replaces the whole set.
            if (ctx->mode == ZTLOG_MODE_DIRECT) set->loggers.clear();
            zt512_data_t fresh;
            std::memset(&fresh, 0, sizeof(fresh));
            fresh.serial = c->snapshot.serial;
            // Inserted before the first higher serial, which keeps the set in ascending order.
            auto at = std::find_if(set->loggers.begin(), set->loggers.end(),
                                   [&](auto &d) { return d.serial > fresh.serial; });
            it = set->loggers.insert(at, fresh);
            set->membership_changes++;
            set->content_changes++;
        } else {
            // The block kept by the set's owner is copied into the snapshot before the comparison.
            // Without this its contents would count as a change and then be overwritten by the
            // logger's data.
            std::memcpy(c->snapshot.model_block, it->model_block, ZT512_MODEL_BLOCK);
        }
        if (std::memcmp(&*it, &c->snapshot, sizeof(zt512_data_t)) != 0) {
            // A change of "removed" also counts as a membership change, although the entry stays
            // in the set.
            if (it->removed != c->snapshot.removed) set->membership_changes++;
            std::memcpy(&*it, &c->snapshot, sizeof(zt512_data_t));
            set->content_changes++;
        }
    }
    return result;
}

int zt512_records(zt512_ctx_t *ctx, std::vector<zt512_taken_t> *out) {
    sys_mutex_lock(&ctx->server.clients_lock);
    for (auto &l : ctx->server.clients) {
        zt512_client_t *c = zt512_of(l.get());
        std::lock_guard<std::mutex> g(c->snapshot_lock);
        if (c->taken.records.empty()) continue;
        // Hands out a copy and leaves "taken" as it is, so the same records are given again until
        // zt512_records_done confirms them.
        out->push_back(c->taken);
    }
    sys_mutex_unlock(&ctx->server.clients_lock);
    return 0;
}

int zt512_records_done(zt512_ctx_t *ctx, const std::vector<zt512_taken_t> *done) {
    for (const zt512_taken_t &e : *done) {
        zt512_client_t *c = zt512_find(ctx, e.serial);
        if (!c) continue;
        sys_mutex_lock(&c->lock);
        // If the logger delivered more after the list was handed out, the counts differ and
        // nothing is dropped; the next zt512_records then returns the longer list.
        if (e.record_count == c->record_count) {
            c->records.clear();
            if (!c->image.empty()) std::fill(c->image.begin(), c->image.end(), 0);
            // The count moves on, so confirming the same list a second time no longer matches and
            // can't drop newer records.
            c->record_count++;
            std::lock_guard<std::mutex> g(c->snapshot_lock);
            c->taken = zt512_taken_t();
        }
        sys_mutex_unlock(&c->lock);
    }
    return 0;
}

int zt512_restore(zt512_ctx_t *ctx, const std::vector<zt512_data_t> *saved) {
    for (const zt512_data_t &d : *saved) {
        // Serial 0 stands for a logger not identified yet, so such an entry has nothing to
        // restore.
        if (d.serial == 0) continue;
        ztlog_client_t *link = nullptr;
        int rc = ztlog_client_get(&ctx->server, d.serial, &link);
        if (rc != 0) return rc;
        zt512_client_t *c = zt512_of(link);
        sys_mutex_lock(&c->lock);
        uint32_t last_time = 0;
        uint16_t last_page = 0;
        // Layout of the block: bytes 0 to 3 the last record time, 4 and 5 the last page, 6 the
        // page cycle, 7 the removed flag. position_valid isn't set here, so the next memory
        // reading checks the oldest page's time before it relies on the saved page.
        std::memcpy(&last_time, d.model_block, 4);
        std::memcpy(&last_page, d.model_block + 4, 2);
        c->last_record_time = last_time;
        c->last_page = last_page;
        c->last_cycle = d.model_block[6];
        std::memcpy(&c->data, &d, sizeof(c->data));
        // The saved record carries the placeholder, never the password: the logger's own
        // address is read again at its next contact.
        c->data.address_known = 0;
        // Must follow the copy of the whole record, which would overwrite it.
        c->data.removed = d.model_block[7];
        zt512_snapshot(c);
        sys_mutex_unlock(&c->lock);
    }
    return 0;
}

int zt512_settings(zt512_ctx_t *ctx, const zt512_settings_t *st, uint16_t serial) {
    zt512_client_t *c = zt512_find(ctx, serial);
    if (!c) return SYS_ERROR_INVALID_DATA;
    sys_mutex_lock(&c->lock);
    // One set of settings can wait per logger: a second order before the next contact replaces the
    // first one completely.
    c->data.pending_settings = *st;
    c->data.pending_serial = serial;
    c->data.settings_pending = 1;
    zt512_snapshot(c);
    sys_mutex_unlock(&c->lock);
    return 0;
}

int zt512_settings_many(zt512_ctx_t *ctx, const zt512_group_settings_t *g) {
    for (uint16_t serial : g->serials) {
        // The logger the settings were made for gets them unchanged, and an error there stops the
        // loop. Other loggers that are unknown are passed over.
        if (serial == g->serial) {
            int rc = zt512_settings(ctx, &g->settings, serial);
            if (rc != 0) return rc;
            continue;
        }
        zt512_client_t *c = zt512_find(ctx, serial);
        if (!c) continue;
        zt512_status_t now;
        {
            // Reads the snapshot and not the live data, so the call doesn't have to wait here for
            // a contact that holds c->lock.
            std::lock_guard<std::mutex> lock(c->snapshot_lock);
            now = c->snapshot.status;
        }
        if (!now.valid) continue; // its current values are not known
        zt512_settings_t st = g->settings;
        // The configuration is written as one block, so the parts not chosen are filled with the
        // logger's present values. With apply[0] alone set, g and h come from the order, while e,
        // f, k and a to d stay as they are. Names are left out because the name in the order
        // belongs to another logger.
        st.write_config = 1;
        st.write_name = 0;
        if (!g->apply[0]) {
            st.g1 = now.g1, st.g2 = now.g2, st.h1 = now.h1;
            st.h3 = now.h3, st.h4 = now.h4, st.h5 = now.h5;
        }
        if (!g->apply[1]) {
            st.e1 = now.e1, st.e2 = now.e2, st.e3 = now.e3, st.e4 = now.e4, st.e5 = now.e5;
            st.f1 = now.f1, st.f2 = now.f2;
            st.k1 = now.k1, st.k2 = now.k2, st.k3 = now.k3, st.k4 = now.k4;
        }
        if (!g->apply[2]) st.a = now.a, st.b = now.b, st.c = now.c, st.d = now.d;
        int rc = zt512_settings(ctx, &st, serial);
        if (rc != 0) return rc;
    }
    return 0;
}

// ---- descriptor operations ----

int zt512_init(void *context) {
    return zt512_driver_init(static_cast<zt512_ctx_t *>(context), &zt512_model);
}

} // namespace

int zt512_driver_init(zt512_ctx_t *ctx, const zt512_model_t *model) {
    ctx->model = model;
    ctx->auto_memory = 1;
    // The account strings are copied into the context and "accounts" points into those copies.
    // Whoever changes one of the strings must set "accounts" again, as zt512_open does, because an
    // assignment may move the text.
    ctx->update_server = wifly_default_accounts.update_server;
    ctx->ftp_user = wifly_default_accounts.ftp_user;
    ctx->ftp_password = wifly_default_accounts.ftp_password;
    ctx->accounts = {ctx->update_server.c_str(), ctx->ftp_user.c_str(),
                     ctx->ftp_password.c_str()};
    return ztlog_server_init(&ctx->server, model->member, &zt512_hooks, ctx);
}

namespace {

int zt512_fini(void *context) {
    zt512_ctx_t *ctx = static_cast<zt512_ctx_t *>(context);
    ztlog_server_fini(&ctx->server);
    return 0;
}

// Called when the channel is opened with the path from the caller, which is turned into the real
// one here. If that fails, the device isn't opened and the error goes back.
int zt512_channel_open(comm_device_t *comm, const char *path, void *user) {
    char real[ZT512_PATH_MAX + 1];
    int rc = zt512_real_path(static_cast<zt512_ctx_t *>(user), path, real, sizeof real);
    return rc != 0 ? rc : comm_device_open(comm, real, 0);
}

int zt512_open(void *context, const dev_driver_open_t *open) {
    zt512_ctx_t *ctx = static_cast<zt512_ctx_t *>(context);
    ctx->comm = open->comm;
    ctx->server.comm = open->comm;
    ctx->mode = ztlog_mode_of_path(open->path);
    ctx->server.mode = ctx->mode;
    ctx->server.channel_status = 0;
    // Here "server" means every mode but the direct one, so it is wider than zt512_server_mode and
    // includes ZTLOG_MODE_INCOMING.
    bool server = ctx->mode != ZTLOG_MODE_DIRECT;
    ctx->attempts = server ? 2 : 3;
    ctx->pause_ms = server ? 100 : 500;
    if (open->param) {
        const auto *p = static_cast<const zt512_open_param_t *>(open->param);
        ctx->proxy = *p;
        // The pointers belong to the caller and may not outlive the call, so the kept copy drops
        // them. The strings are copied into the context below, and the networks go straight to
        // ztlog_server_set_limits.
        ctx->proxy.networks = nullptr;
        ctx->proxy.update_server = ctx->proxy.ftp_user = ctx->proxy.ftp_password = nullptr;
        if (p->update_server) ctx->update_server = p->update_server;
        if (p->ftp_user) ctx->ftp_user = p->ftp_user;
        if (p->ftp_password) ctx->ftp_password = p->ftp_password;
        int rc = ztlog_server_set_limits(&ctx->server, p->max_clients, p->networks);
        if (rc != 0) return rc;
    }
    ctx->accounts = {ctx->update_server.c_str(), ctx->ftp_user.c_str(),
                     ctx->ftp_password.c_str()};
    if (!open->comm || !open->path) return 0;
    const char *path = open->path;
    if (server || std::strncmp(path, "usb:", 4) == 0)
        comm_device_set_open_handler(open->comm, zt512_channel_open, ctx);
    if (server) ztlog_server_attach(&ctx->server, open->comm, path);
    // These defaults are meant for a plain serial port, so server modes and paths starting with
    // "usb:" or "inet:" are left out.
    if (!server && std::strncmp(path, "usb:", 4) != 0 && std::strncmp(path, "inet:", 5) != 0) {
        uint32_t serial[5] = {115200, 3, 0, 0, 1};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof(serial), serial);
    }
    return 0;
}

int zt512_close(void *context) {
    zt512_ctx_t *ctx = static_cast<zt512_ctx_t *>(context);
    // A direct link ends its contact here, and the result of the closing command doesn't affect
    // the return value. In the other modes zt512_hook_serve closes each contact, so just the
    // server has to be stopped.
    if (ctx->mode == ZTLOG_MODE_DIRECT) {
        zt512_client_t *c = nullptr;
        if (zt512_single(ctx, &c) != 0) return ZT512_E_NO_CLIENT;
        sys_mutex_lock(&c->lock);
        zt512_close_contact(ctx, c);
        sys_mutex_unlock(&c->lock);
        return 0;
    }
    ztlog_server_stop(&ctx->server);
    return 0;
}

// ---- the requests, one handler each ----

int zt512_req_poll(zt512_ctx_t *ctx, zt512_data_set_t &set) {
    return zt512_poll(ctx, &set);
}

int zt512_req_settings(zt512_ctx_t *ctx, const zt512_settings_order_t &in) {
    return zt512_settings(ctx, &in.settings, in.serial);
}

int zt512_req_settings_many(zt512_ctx_t *ctx, const zt512_group_settings_t &in) {
    return zt512_settings_many(ctx, &in);
}

int zt512_req_clock(zt512_ctx_t *ctx, const zt512_clock_order_t &in) {
    // The serial is the low 16 bits of the word: 0x00010005 addresses logger 5. The whole word is
    // stored, and the offset is added when zt512_service sends the clock.
    return zt512_on_logger(ctx, uint16_t(in.word), [&](zt512_data_t &d) {
        d.clock_word = in.word;
        d.clock_offset = in.offset;
        d.clock_pending = 1;
    });
}

int zt512_req_clear_memory(zt512_ctx_t *ctx, const uint16_t &serial) {
    return zt512_set_flag(ctx, serial, &zt512_data_t::clear_memory,
                          "Kasowanie pamięci rejestracji dla %s nr %u");
}
int zt512_req_clear_alarms(zt512_ctx_t *ctx, const uint16_t &serial) {
    return zt512_set_flag(ctx, serial, &zt512_data_t::clear_alarms,
                          "Kasowanie alarmów dla %s nr %u");
}
int zt512_req_clear_errors(zt512_ctx_t *ctx, const uint16_t &serial) {
    return zt512_set_flag(ctx, serial, &zt512_data_t::clear_errors,
                          "Kasowanie błędów dla %s nr %u");
}
int zt512_req_remove(zt512_ctx_t *ctx, const uint16_t &serial) {
    return zt512_set_flag(ctx, serial, &zt512_data_t::removed, "Usuwanie urządzenia %s nr %u");
}
int zt512_req_version(zt512_ctx_t *ctx, const uint16_t &serial) {
    return zt512_set_flag(ctx, serial, &zt512_data_t::read_version, nullptr);
}
int zt512_req_clear_counters(zt512_ctx_t *ctx, const uint16_t &serial) {
    return zt512_set_flag(ctx, serial, &zt512_data_t::clear_counters,
                          "Kasowanie liczników dla %s nr %u");
}

int zt512_req_records(zt512_ctx_t *ctx, std::vector<zt512_taken_t> &out) {
    return zt512_records(ctx, &out);
}
int zt512_req_records_done(zt512_ctx_t *ctx, const std::vector<zt512_taken_t> &done) {
    return zt512_records_done(ctx, &done);
}
int zt512_req_restore(zt512_ctx_t *ctx, const std::vector<zt512_data_t> &saved) {
    return zt512_restore(ctx, &saved);
}

int zt512_req_auto_memory(zt512_ctx_t *ctx, const uint8_t &on) {
    ctx->auto_memory = on;
    return 0;
}

int zt512_req_cancel(zt512_ctx_t *ctx, const uint16_t &serial) {
    // Waits for a running contact to end, so it withdraws orders that have not been carried out by
    // then. Pending clock and wakeup orders and the removed flag are not touched.
    return zt512_on_logger(ctx, serial, [](zt512_data_t &d) {
        d.settings_pending = d.clear_memory = d.clear_alarms = d.clear_errors = 0;
        d.clear_counters = d.read_version = 0;
    });
}

int zt512_req_wakeup(zt512_ctx_t *ctx, const zt512_wakeup_order_t &in) {
    return zt512_on_logger(ctx, in.serial, [&](zt512_data_t &d) {
        d.wakeup_serial = in.serial;
        d.wakeup_value = in.value;
        d.wakeup_pending = 1;
    });
}

// A request on the Wi-Fi module of the single client of a direct link, under its lock.
template <class F> int zt512_on_module(zt512_ctx_t *ctx, F run) {
    zt512_client_t *c = nullptr;
    if (zt512_single(ctx, &c) != 0) return ZT512_E_NO_CLIENT;
    // The lock is held for the whole operation, and the snapshot is renewed whatever the result,
    // so data changed before an error becomes visible.
    sys_mutex_lock(&c->lock);
    int rc = run(c);
    zt512_snapshot(c);
    sys_mutex_unlock(&c->lock);
    return rc;
}

int zt512_req_wifi_read(zt512_ctx_t *ctx, wifly_config_t &out) {
    return zt512_on_module(
        ctx, [&](zt512_client_t *c) { return zt512_read_wifi_config(ctx, c, &out, true); });
}

int zt512_req_wifi_write(zt512_ctx_t *ctx, const wifly_config_t &in) {
    return zt512_on_module(ctx, [&](zt512_client_t *c) {
        uint32_t step = 0;
        int rc = zt512_write_wifi_config(ctx, c, &in, &step, 62);
        if (rc == 0) zt512_event(ctx, "Zapis konfiguracji wifi dla %s nr %u", c->data.serial);
        return rc;
    });
}

int zt512_req_firmware(zt512_ctx_t *ctx, zt512_fw_update_t &out) {
    return zt512_on_module(ctx, [&](zt512_client_t *c) {
        int rc = zt512_update_firmware(ctx, c, &out);
        // Traced whatever the update returned, unlike the Wi-Fi write, which traces its event on
        // success.
        zt512_event(ctx, "Aktualizacja firmware dla %s nr %u", c->data.serial);
        return rc;
    });
}

int zt512_req_net_test(zt512_ctx_t *ctx, zt512_net_test_t &out) {
    return zt512_on_module(ctx,
                           [&](zt512_client_t *c) { return zt512_network_test(ctx, c, &out); });
}

int zt512_req_module_restart(zt512_ctx_t *ctx) {
    return zt512_on_module(ctx, [&](zt512_client_t *c) {
        // Mode 1 is sent even if mode 2 failed, because a module left in command mode would block
        // the other queries. The first error is the one returned.
        int rc = zt512_module_mode(ctx, c, 2, 0);
        int back = zt512_module_mode(ctx, c, 1, 0);
        return rc == 0 ? back : rc;
    });
}

int zt512_req_module_mode5(zt512_ctx_t *ctx) {
    if (ctx->mode != ZTLOG_MODE_DIRECT) return SYS_ERROR_INVALID_STATE;
    return zt512_on_module(ctx, [&](zt512_client_t *c) { return zt512_module_mode(ctx, c, 5, 0); });
}

using zt512_rows = dev_requests<zt512_ctx_t>;

// The requests both models take (a model's own table first).
constexpr dev_request_row_t zt512_shared_rows[] = {
    zt512_rows::row<zt512_wifi_read_request, zt512_req_wifi_read>(),
    zt512_rows::row<zt512_wifi_write_request, zt512_req_wifi_write>(),
    zt512_rows::row<zt512_firmware_request, zt512_req_firmware>(),
    zt512_rows::row<zt512_clock_request, zt512_req_clock>(),
    zt512_rows::row<zt512_clear_memory_request, zt512_req_clear_memory>(),
    zt512_rows::row<zt512_clear_alarms_request, zt512_req_clear_alarms>(),
    zt512_rows::row<zt512_clear_errors_request, zt512_req_clear_errors>(),
    zt512_rows::row<zt512_remove_request, zt512_req_remove>(),
    zt512_rows::row<zt512_auto_memory_request, zt512_req_auto_memory>(),
    zt512_rows::row<zt512_wakeup_request, zt512_req_wakeup>(),
    zt512_rows::row<zt512_version_request, zt512_req_version>(),
    zt512_rows::row<zt512_clear_counters_request, zt512_req_clear_counters>(),
    zt512_rows::row<zt512_net_test_request, zt512_req_net_test>(),
    zt512_rows::row<zt512_module_restart_request, zt512_req_module_restart>(),
};
constexpr dev_request_table_t zt512_shared_requests = dev_request_table("zt512", zt512_shared_rows);

// The ZT512's own.
constexpr dev_request_row_t zt512_own_rows[] = {
    zt512_rows::row<zt512_poll_request, zt512_req_poll>(),
    zt512_rows::row<zt512_settings_request, zt512_req_settings>(),
    zt512_rows::row<zt512_records_request, zt512_req_records>(),
    zt512_rows::row<zt512_records_done_request, zt512_req_records_done>(),
    zt512_rows::row<zt512_restore_request, zt512_req_restore>(),
    zt512_rows::row<zt512_cancel_request, zt512_req_cancel>(),
    zt512_rows::row<zt512_settings_many_request, zt512_req_settings_many>(),
    zt512_rows::row<zt512_module_mode5_request, zt512_req_module_mode5>(),
};
constexpr dev_request_table_t zt512_own_requests = dev_request_table("zt512", zt512_own_rows);

int zt512_call(void *context, dev_driver_request_t *r) {
    zt512_ctx_t *ctx = static_cast<zt512_ctx_t *>(context);
    if (r == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    const dev_request_table_t *table = ctx->model->requests;
    // The model's own table has priority. A code it doesn't know goes to the shared table, as does
    // every code when the model has no table.
    if (table == nullptr || dev_request_find(table, r->code) == nullptr)
        table = &zt512_shared_requests;
    // Set for the length of the call, so that zt512_query and zt512_progress can report progress
    // on it. Afterwards it is nullptr, which zt512_query tests before reporting.
    ctx->request = r;
    const int rc = dev_request_call(table, ctx, r);
    ctx->request = nullptr;
    return rc;
}

bool zt512_usb_match(const void *device) {
    return zt512_driver_usb_match(&zt512_model, device);
}

} // namespace

int zt512_real_path(const zt512_ctx_t *ctx, const char *path, char *out, size_t size) {
    return ztlog_real_path(ctx->mode, path, ctx->model->usb_product,
                           ctx->model->usb_serial_prefix, ctx->proxy.proxy_numbers,
                           ctx->proxy.proxy_texts, out, size);
}

const ztlog_member_t zt512_member = {
    .model = "ZT-512",
    .serial_width = 2,
    .datagram_max = 256,
    .queue_item = 256,
    .thread_name = "zt512_comm_udp_client_thread",
    .greeting = "ZT512#",
    .trace_name = "zt512",
    .trace_number = &g_zt512_debug.number,
};

int zt512_decode_packet(zt512_ctx_t *ctx, zt512_client_t *c, const uint8_t *packet,
                        uint32_t length, uint8_t sent_type, const uint8_t *sent, uint32_t sent_length) {
    const uint8_t *payload = nullptr, *v = nullptr;
    uint32_t payload_length = 0, n = 0;
    if (!ztdp_check_packet(packet, length, &payload, &payload_length)) return ZT512_E_DATA;
    // On a direct link any logger may be plugged in, so until the contact is open the packet must
    // name this model and a serial other than 0. A different serial means another logger: the
    // client's record is emptied and the link is moved to the new number before anything is
    // decoded.
    if (!c->contact_open && ctx->mode == ZTLOG_MODE_DIRECT) {
        const char *model = ctx->model->member->model;
        if (!ztdp_find_id(packet, length, 0, ZTDP_ID_TYPE, &v, &n) || n != std::strlen(model) ||
            std::memcmp(v, model, n) != 0)
            return 0;
        uint32_t serial = 0;
        if (!ztdp_find_id(packet, length, 0, ZTDP_ID_SERIAL, &v, &n) || n != 2 ||
            !ztdp_get_uint(v, 2, &serial) || serial == 0)
            return 0;
        if (serial != c->data.serial) {
            zt512_reset_client(c, uint16_t(serial));
            ztlog_client_set_serial(&ctx->server, c->link, serial);
        }
    }
    if (!c->contact_open) {
        // The session identifier comes from the logger while the contact isn't open; zt512_receive
        // then demands the same four bytes in later answers.
        if (!ztdp_find_option(packet, length, ZTDP_OPT_SESSION, &v, &n) || n != 4)
            return ZT512_E_DATA;
        std::memcpy(c->session, v, 4);
        if (ztdp_find_id(packet, length, 0, ZTDP_ID_FIRMWARE, &v, &n) && n == ZTDP_VERSION_SIZE)
            ztdp_version_parse(&c->data.firmware, v);
        uint32_t level = 0;
        if (!ztdp_find_id(packet, length, 0, ZTDP_ID_FEATURE_LEVEL, &v, &n) || n != 2 ||
            !ztdp_get_uint(v, 2, &level)) {
            c->data.feature_known = 0;
            return ZT512_E_DATA;
        }
        c->data.feature_level = uint16_t(level);
        c->data.feature_known = 1;
        // With another feature level the payload isn't decoded. The level itself is stored, and
        // zt512_service_start uses it to end the service early without an error.
        if (level != ctx->model->full_level) return 0;
        if (ctx->mode != ZTLOG_MODE_DIRECT) {
            if (!ztdp_find_id(packet, length, 0, ZTDP_ID_RELAY_TEXT2, &v, &n)) return ZT512_E_DATA;
            uint8_t name[32] = {};
            // At most 31 bytes are copied into the zeroed 32, so the name is terminated however
            // long the option is.
            std::memcpy(name, v, std::min<uint32_t>(n, 31));
            zt512_name_decode(name, c->data.name);
            c->data.name_known = 1;
        }
    }
    uint8_t type = sent_type ? sent_type : ZT512_TYPE_REGISTERS;
    // A model with its own decoder takes over after the identification above, which is common to
    // both ways.
    if (ctx->model->decode)
        return ctx->model->decode(ctx, c, type, payload, payload_length, sent, sent_length);
    switch (type) {
    case ZT512_TYPE_REGISTERS: {
        uint64_t received = 0;
        if (zt512_registers_decode(payload, payload_length, c->registers, &received) != 0)
            return ZT512_E_DATA;
        // Registers outside the answer keep their last values; the recent words count only when
        // they came now.
        zt512_status_from_registers(c->registers, received | ((uint64_t(1) << 26) - 1),
                                    &c->data.status);
        ZT512_TRACE("sn: %u, czasy do routera: %u, pierwsza ramka: %u, cala obsluga: %u",
                    unsigned(c->data.serial), c->registers[20] * 10u, c->registers[21] * 10u,
                    c->registers[22] * 10u);
        return 0;
    }
    case ZT512_TYPE_CLOCK: {
        // The logger confirms by echoing the four bytes, and the stored clock changes after that
        // check. The seconds count from ZT512_EPOCH, low byte first.
        if (payload_length != 4 || sent_length != 4 || std::memcmp(payload, sent, 4) != 0)
            return ZT512_E_DATA;
        uint32_t s = payload[0] | (payload[1] << 8) | (payload[2] << 16) | (uint32_t(payload[3]) << 24);
        c->data.status.clock = ZT512_EPOCH + s;
        return 0;
    }
    case ZT512_TYPE_CLEAR: {
        if (payload_length != 3 || payload[0] != sent[0]) return ZT512_E_DATA;
        zt512_status_t &s = c->data.status;
        // Bit i becomes r1[i]: 0x09 sets r1[0] and r1[3]. This refreshes the state after the clear
        // without reading the registers again.
        for (int i = 0; i < 8; ++i) s.r1[i] = (payload[1] >> i) & 1;
        s.alarm_t = s.t_present ? payload[2] & 1 : 0;
        s.alarm_second = s.second_channel ? payload[2] & 1 : 0;
        // Bits 1 to 7: R1.9, R1.10, R1.11, R1.12 (kept twice), R1.13, R1.14, R1.15.
        s.r1_high[0] = (payload[2] >> 1) & 1;
        // With payload[2] equal to 0x14, bits 2 and 4 are set, which gives r1_high[1] and both
        // r1_high[3] and r1_high[4].
        s.r1_high[1] = (payload[2] >> 2) & 1;
        s.r1_high[2] = (payload[2] >> 3) & 1;
        s.r1_high[3] = s.r1_high[4] = (payload[2] >> 4) & 1;
        s.r1_high[5] = (payload[2] >> 5) & 1;
        s.r1_high[6] = (payload[2] >> 6) & 1;
        s.r1_high[7] = (payload[2] >> 7) & 1;
        return 0;
    }
    case ZT512_TYPE_MODE: {
        if (payload_length != 2 || sent_length != 2 || std::memcmp(payload, sent, 2) != 0)
            return ZT512_E_DATA;
        // The echoed flags tell which clears were confirmed. Those orders are dropped and the
        // matching stored values set to zero; an order whose command got no answer stays for the
        // next contact.
        uint8_t f = payload[1];
        zt512_data_t &d = c->data;
        if (f & ZT512_CLEAR_FIFO) d.data_taken = 0;
        if (f & ZT512_CLEAR_ALARMS) {
            d.clear_alarms = 0;
            for (int i : {0, 1, 2, 3, 4, 6}) d.status.r1_high[i] = 0;
        }
        if (f & ZT512_CLEAR_ERRORS) {
            d.clear_errors = 0;
            for (int i = 5; i <= 9; ++i) d.status.r2[i] = 0;
        }
        if (f & ZT512_CLEAR_COUNTERS) {
            d.clear_counters = 0;
            d.status.register23_low = d.status.register23_high = 0;
        }
        return 0;
    }
    case ZT512_TYPE_SETTINGS: {
        // The answer must repeat the command byte for byte. What was sent is then decoded into the
        // stored status, so the new values show without another read. The minimum of 2 protects
        // the reads behind the two header bytes.
        if (payload_length != sent_length || std::memcmp(payload, sent, sent_length) != 0 ||
            payload_length < 2)
            return ZT512_E_DATA;
        if (payload[0] == ZT512_SETTINGS_CONFIG && payload_length == 2 + ZT512_CONFIG_WORDS) {
            zt512_config_decode(payload + 2, &c->data.status);
        } else if (payload[0] == ZT512_SETTINGS_ADDRESS && payload_length == 34) {
            if (zt512_address_decode(payload + 2, c->data.address1, c->data.address2) != 0)
                return ZT512_E_DATA;
            c->data.address_known = 1;
        } else if (payload[0] == ZT512_SETTINGS_NAME) {
            uint8_t name[32] = {};
            std::memcpy(name, payload + 2, std::min<uint32_t>(payload_length - 2, 32));
            zt512_name_decode(name, c->data.name);
            c->data.name_known = 1;
        }
        return 0;
    }
    case ZT512_TYPE_WAKEUP:
        if (payload_length != 2) return ZT512_E_DATA;
        c->data.wakeup_answer = uint16_t(payload[0] | (payload[1] << 8));
        return 0;
    case ZT512_TYPE_PAGE:
    case ZT512_TYPE_PAGES: {
        // A single page is preceded by its number; a page of a multi-page answer also has a
        // two-byte count, which is used below to find the last one.
        uint32_t header = type == ZT512_TYPE_PAGE ? 2 : 4;
        if (payload_length != header + ZT512_PAGE_SIZE) return ZT512_E_DATA;
        uint16_t page = uint16_t(payload[0] | (payload[1] << 8));
        // A page is stored at the number it carries: it must be one of the memory's, and the
        // one asked for when one page was asked for.
        if (page >= ZT512_PAGES) return ZT512_E_DATA;
        if (type == ZT512_TYPE_PAGE && (sent_length < 2 || page != (sent[0] | (sent[1] << 8))))
            return ZT512_E_DATA;
        // The image is allocated with the first page that arrives. Pages not read yet are zero,
        // and an empty image tells zt512_memory_reading that there is nothing to decode.
        if (c->image.empty()) c->image.assign(ZT512_IMAGE_SIZE, 0);
        const uint8_t *bytes = payload + header;
        std::memcpy(c->image.data() + page * ZT512_PAGE_SIZE, bytes, ZT512_PAGE_SIZE);
        if (type == ZT512_TYPE_PAGES) {
            c->page_flags[page] = 1;
            // A count of 0 or 1 marks the last page. The high byte is tested too, because 256 has
            // a low byte of 0 as well.
            if (payload[2] < 2 && payload[3] == 0) c->last_page_flag = 1;
        }
        // Pages 0 and 1 also carry the address, from byte 64, and the name, so reading them for
        // any reason refreshes both.
        if (page == 0) {
            if (zt512_address_decode(bytes + 64, c->data.address1, c->data.address2) == 0)
                c->data.address_known = 1;
        } else if (page == 1) {
            zt512_name_decode(bytes, c->data.name);
            c->data.name_known = 1;
        }
        return 0;
    }
    case ZT512_TYPE_VERSION:
        if (zt512_version_decode(payload, payload_length, &c->data.firmware_number) != 0)
            return ZT512_E_DATA;
        c->data.version_clock = c->data.status.clock;
        return 0;
    default:
        return ZT512_E_DATA;
    }
}

int zt512_close_contact(zt512_ctx_t *ctx, zt512_client_t *c) {
    if (!c->contact_open) return 0;
    uint32_t timeout = ctx->mode == ZTLOG_MODE_DIRECT ? k_zt512_direct_mode_ms : k_zt512_query_ms;
    // A single attempt, and the contact counts as closed whatever comes back. The command also
    // carries the pending clears; if it isn't confirmed, their flags stay set for the next
    // contact.
    int rc = zt512_simple(ctx, c, ZT512_TYPE_MODE, {1, zt512_clear_flags(&c->data, true)},
                          timeout, 1);
    c->contact_open = 0;
    return rc;
}

int zt512_service_start(zt512_ctx_t *ctx, zt512_client_t *c, bool *done) {
    zt512_data_t &d = c->data;
    *done = false;
    if (ctx->mode == ZTLOG_MODE_DIRECT) {
        int rc = 0;
        if (c->module_answered_cmd) zt512_module_mode(ctx, c, 1, 0);
        // Clears go out before the registers are read, so the registers show the state after them.
        // The result may be ignored, because an unconfirmed clear keeps its flag.
        uint8_t clears = zt512_clear_flags(&d, false);
        if (clears) zt512_module_mode(ctx, c, 0, clears);
        rc = zt512_simple(ctx, c, ZT512_TYPE_REGISTERS, {0, ZT512_REGISTERS}, k_zt512_query_ms);
        if (rc != 0) return rc;
    } else {
        // contact_open must be 0 while the report is received: that makes zt512_decode_packet take
        // the session, firmware version, feature level and name from it. It is set to 1 after the
        // report was accepted.
        c->contact_open = 0;
        c->service_queries = 0;
        int rc = zt512_receive(ctx, c, nullptr, k_zt512_report_wait_ms);
        if (rc != 0) return rc;
        c->contact_open = 1;
    }
    c->services++;
    c->service_queries = 0;
    c->memory_reading = 0;
    // Starts from 0 so that data taken in an earlier contact can't cause a FIFO clear in this one.
    d.data_taken = 0;
    // A logger that makes contact again is no longer treated as removed.
    d.removed = 0;
    d.wakeup_answer = 0;
    d.previous_service_start = d.service_start;
    d.service_start = zt512_now_sec();
    d.service_end = d.service_start;
    if (d.feature_level != ctx->model->full_level) {
        zt512_snapshot(c);
        *done = true;
    }
    return 0;
}

int zt512_service(zt512_ctx_t *ctx, zt512_client_t *c) {
    zt512_data_t &d = c->data;
    bool done = false;
    // The order of the steps matters: memory is read before it may be cleared, settings go out
    // before the identity pages are read back, and each order's flag is dropped after the logger
    // confirmed it. An error ends the service, and the remaining orders wait for the next contact.
    int rc = zt512_service_start(ctx, c, &done);
    if (rc != 0 || done) return rc;
    zt512_drop_empty_clears(&d);
    rc = zt512_read_identity_pages(ctx, c);
    // Renewed before the result is checked, so the registers are visible even when an identity
    // page couldn't be read.
    zt512_snapshot(c);
    if (rc != 0) return rc;
    // On a direct link the first service skips the memory, as zt512_service_start has already
    // raised the counter to 1, so the first poll returns sooner. In the other modes r1[0] decides.
    bool read_memory = ctx->auto_memory &&
                       (ctx->mode == ZTLOG_MODE_DIRECT ? c->services > 1 : d.status.r1[0] == 0);
    if (read_memory) {
        uint16_t before = c->record_count;
        rc = zt512_memory_reading(ctx, c);
        if (c->record_count != before) {
            std::lock_guard<std::mutex> g(c->snapshot_lock);
            c->taken.serial = d.serial;
            // The whole list collected since the last confirmation is copied, not just the new
            // part, so it can replace an earlier "taken" without losing records.
            c->taken.records = c->records;
            c->taken.record_count = c->record_count;
            c->taken.last_record_time = c->last_record_time;
            c->taken.last_page = c->last_page;
            c->taken.page_cycle = c->last_cycle;
        }
        if (rc != 0) return rc;
    }
    if (d.clear_memory && d.status.valid) {
        rc = zt512_simple(ctx, c, ZT512_TYPE_CLEAR, {2}, k_zt512_clear_ms);
        if (rc != 0) return rc;
        d.clear_memory = 0;
    }
    if (d.settings_pending) {
        rc = zt512_send_settings(ctx, c);
        if (rc != 0) return rc;
    }
    rc = zt512_read_identity_pages(ctx, c);
    if (rc != 0) return rc;
    if (d.clock_pending) {
        // Signed 64-bit arithmetic lets a negative offset work before the result is cut back to 32
        // bits. The bytes go low first: 0x01020304 is sent as 04 03 02 01.
        uint32_t now = uint32_t(int64_t(zt512_now_sec()) + d.clock_offset) - ZT512_EPOCH;
        rc = zt512_simple(ctx, c, ZT512_TYPE_CLOCK,
                          {uint8_t(now), uint8_t(now >> 8), uint8_t(now >> 16), uint8_t(now >> 24)},
                          k_zt512_query_ms);
        if (rc != 0) return rc;
        d.clock_pending = 0;
    }
    if (d.wakeup_pending) {
        rc = zt512_simple(ctx, c, ZT512_TYPE_WAKEUP,
                          {uint8_t(d.wakeup_value), uint8_t(d.wakeup_value >> 8)},
                          k_zt512_query_ms);
        if (rc != 0) return rc;
        d.wakeup_pending = 0;
    }
    // Published before the version query, which can wait up to 5 seconds per attempt.
    zt512_snapshot(c);
    if (d.read_version) {
        rc = zt512_simple(ctx, c, ZT512_TYPE_VERSION, {1}, k_zt512_version_ms);
        if (rc != 0) return rc;
        d.read_version = 0;
    }
    d.service_end = zt512_now_sec();
    zt512_snapshot(c);
    return 0;
}

// These wrappers give the functions of the unnamed namespace external linkage, so that a driver
// for another model can use them in its own descriptor.
int zt512_driver_fini(void *context) { return zt512_fini(context); }
int zt512_driver_open(void *context, const dev_driver_open_t *open) {
    return zt512_open(context, open);
}
int zt512_driver_close(void *context) { return zt512_close(context); }
int zt512_driver_call(void *context, dev_driver_request_t *request) {
    return zt512_call(context, request);
}

bool zt512_driver_usb_match(const zt512_model_t *model, const void *device) {
    const auto *d = static_cast<const sys_usb_device_t *>(device);
    if (!d) return false;
    size_t prefix = std::strlen(model->usb_serial_prefix);
    // An empty manufacturer or product text is accepted, but the serial number must start with the
    // model's prefix: "ZT-512-0012" fits "ZT-512-".
    return (d->manufacturer[0] == '\0' || std::strcmp(d->manufacturer, "TOVRAN") == 0) &&
           (d->product[0] == '\0' || std::strcmp(d->product, model->usb_product) == 0) &&
           std::strncmp(d->serial_number, model->usb_serial_prefix, prefix) == 0;
}

zt512_client_t *zt512_find_client(zt512_ctx_t *ctx, uint16_t serial) {
    return zt512_find(ctx, serial);
}

// Locks just the snapshot. The caller must hold the client's own lock, since the live data is read
// here.
void zt512_renew_snapshot(zt512_client_t *client) { zt512_snapshot(client); }

int zt512_command(zt512_ctx_t *ctx, zt512_client_t *client, uint8_t type, const uint8_t *payload,
                  uint32_t length, uint32_t timeout_ms, uint32_t attempts, uint16_t expected) {
    zt512_command_record cmd;
    // The check comes before the copy into the fixed 128-byte payload; a longer command is refused
    // without being sent.
    if (length > sizeof(cmd.payload)) return 87;
    cmd.type = type;
    std::memcpy(cmd.payload, payload, length);
    cmd.length = length;
    cmd.expected = expected;
    return zt512_query(ctx, client, &cmd, timeout_ms, attempts);
}

// The null hooks choose the behaviour in this file: zt512_service for a contact and the switch in
// zt512_decode_packet for answers. A model that sets "service" or "decode" replaces that part
// completely, while "create" and "snapshot" add to the common steps.
const zt512_model_t zt512_model = {
    .member = &zt512_member,
    .usb_product = "TOVRAN ZT-512",
    .usb_serial_prefix = "ZT-512-",
    .full_level = 2,
    .argument_max = WIFLY_ARGUMENT_MAX,
    .create = nullptr,
    .decode = nullptr,
    .service = nullptr,
    .requests = &zt512_own_requests,
    .snapshot = nullptr,
};

const dev_driver_t dev_zt512_driver = {
    .name = "",
    VQX_CONTEXT(zt512_ctx_t),
    .init = zt512_init,
    .fini = zt512_fini,
    .open = zt512_open,
    .close = zt512_close,
    .call = zt512_call,
    .usb_match = zt512_usb_match,
};
