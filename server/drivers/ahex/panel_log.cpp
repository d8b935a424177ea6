// The panels' logging memory: its settings, clearing, the page reads into the context's memory
// image (a sweep over several polls, or the three-page window) and the parser of the image's
// bit-packed records.
//
// Memory layout: pages of 256 bytes, the first byte of a page its marker (0 being written,
// 1 full, 0xFF erased), then records, the rest 0xFF. A header record (first byte 0x80-0xFE,
// 7 bytes) gives the channel flags, the time (panel seconds, big-endian) and the interval in
// minutes; each data record is a bit string from bit 6 of its first byte holding, in order,
// the channels the flags name (RH, P, T1, T2), each an invalid bit and a value.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ahex/panel.h"
#include "common/byteorder.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

constexpr size_t k_page = 256;
// Page numbers travel as two hex digits.
constexpr uint32_t k_pages_max = 256;
// Records stamped further ahead than this are a panel clock gone wrong: dropped.
constexpr uint32_t k_future_s = 1800;
constexpr uint32_t k_clear_timeout_ms = 10000;
constexpr int k_log_bad = SYS_ERROR_INVALID_DATA;

int panel_log_settings_get(panel_ctx_t *ctx, panel_log_settings_t *out) {
    ahex_answer_t a;
    int r = panel_query_checked(ctx, "0400", "", 27, &a);
    if (r == 0) r = panel_status_ok(&a, 8);
    if (r == 0) r = panel_status_ok(&a, 16);
    if (r != 0) return r;
    out->pages = uint16_t(ahex_hex(&a, 10, 4));
    out->interval = uint16_t(ahex_hex(&a, 18, 4));
    out->word3 = uint16_t(ahex_hex(&a, 23, 4));
    return 0;
}

int panel_log_word(panel_ctx_t *ctx, const char *code, uint16_t value) {
    char data[12];
    snprintf(data, sizeof data, "%04X", unsigned(value));
    ahex_answer_t a;
    int r = panel_query_checked(ctx, code, data, 13, &a);
    return r != 0 ? r : panel_status_ok(&a, 13);
}

int panel_log_settings_set(panel_ctx_t *ctx, const panel_log_settings_t *in) {
    dev_driver_request_t progress{};
    progress.callback = ctx->link.callback;
    progress.user = ctx->link.user;
    // The progress callback's answer does not stop the three writes: they belong together.
    dev_driver_progress(&progress, 0);
    int r = panel_log_word(ctx, "0401", in->interval);
    if (r != 0) return r;
    dev_driver_progress(&progress, 33);
    r = panel_log_word(ctx, "0402", in->word3);
    if (r != 0) return r;
    dev_driver_progress(&progress, 67);
    ahex_answer_t a;
    r = panel_query_checked(ctx, "0403", "", 8, &a);
    if (r == 0) r = panel_status_ok(&a, 8);
    if (r != 0) return r;
    dev_driver_progress(&progress, 100);
    return 0;
}

int panel_log_clear(panel_ctx_t *ctx) {
    ahex_answer_t a;
    int r = panel_query_checked(ctx, "0415", "", 8, &a, k_clear_timeout_ms);
    return r != 0 ? r : panel_status_ok(&a, 8);
}

// The page's marker byte (0xFF: erased).
int panel_page_state(panel_ctx_t *ctx, uint32_t page, uint8_t *state) {
    if (ctx->model->trace_style == ahex_trace_style::detailed) {
        SYS_LOG_TRACE(*ctx->model->trace, ctx->model->name, " get page info: %d", int(page));
    }
    char data[12];
    snprintf(data, sizeof data, "%02X00", unsigned(page));
    ahex_answer_t a;
    int r = panel_query_checked(ctx, "0410", data, 17, &a);
    if (r == 0) r = panel_status_ok(&a, 13);
    if (r != 0) return r;
    *state = uint8_t(ahex_hex(&a, 15, 2));
    return 0;
}

// One page: byte k is the pair at 13 + 3k (the pairs separated by ":").
int panel_page_read(panel_ctx_t *ctx, uint32_t page, uint8_t *bytes) {
    char data[12];
    snprintf(data, sizeof data, "%02X", unsigned(page));
    ahex_answer_t a;
    int r = panel_query_checked(ctx, "0411", data, 781, &a);
    if (r == 0) r = panel_status_ok(&a, 12);
    if (r != 0) return r;
    for (size_t k = 0; k < k_page; k++) bytes[k] = uint8_t(ahex_hex(&a, 13 + 3 * k, 2));
    return 0;
}

void panel_log_free(panel_log_list_t *list) {
    free(list->records);
    list->records = nullptr;
    list->count = 0;
}

// What a read hands out: the records (malloc'ed, time order) and, when records were parsed, the
// page to start the next window at.
struct panel_log_result {
    uint32_t count = 0;
    panel_log_record_t *records = nullptr;
    bool next_known = false;
    uint16_t next_page = 0;
};

int panel_log_read(panel_ctx_t *ctx, const panel_log_read_t *in, panel_log_result *result) {
    const uint32_t pages = ctx->page_count;
    if (pages == 0) return SYS_ERROR_INVALID_PARAMETER;
    const size_t size = size_t(pages) * k_page;
    if (ctx->image.size() != size) {
        try {
            ctx->image.assign(size, 0xFF);
        } catch (const std::bad_alloc &) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    dev_driver_request_t progress{};
    progress.callback = ctx->link.callback;
    progress.user = ctx->link.user;
    const bool sweep = in->sweep != 0;
    uint32_t n = 3;
    if (sweep) {
        n = in->page_count != 0 ? in->page_count : pages;
    } else {
        dev_driver_progress(&progress, 0);
    }
    n = std::min(n, k_pages_max);
    if (in->reset != 0 || in->start_page == 0) std::fill(ctx->image.begin(), ctx->image.end(), 0xFF);
    bool complete = false;
    for (uint32_t i = 0; i < n; i++) {
        uint32_t page = uint32_t(in->start_page) + i;
        if (page >= pages) {
            if (sweep) continue;
            page %= pages;
        }
        dev_driver_progress(&progress, int(sweep ? page * 100 / pages : i * 100 / n));
        uint8_t *bytes = ctx->image.data() + size_t(page) * k_page;
        if (!sweep || bytes[0] == 0xFF) {
            uint8_t state = 0;
            int r = panel_page_state(ctx, page, &state);
            if (r != 0) return r;
            if (state != 0xFF) {
                r = panel_page_read(ctx, page, bytes);
                if (r != 0) return r;
            }
        }
        if (sweep && page == pages - 1) complete = true;
    }
    if (sweep && !complete) return 0;
    const bool traced = ctx->model->trace_style == ahex_trace_style::detailed;
    if (traced) SYS_LOG_TRACE(*ctx->model->trace, ctx->model->name, " parse memory start");
    const uint32_t now = sys_time_now();
    const bool local = ctx->local_time != 0;
    const panel_log_variant variant = ctx->model->log;
    const uint32_t count =
        panel_log_parse(ctx->image.data(), size, variant, local, now, nullptr, nullptr);
    if (count != 0) {
        auto *records =
            static_cast<panel_log_record_t *>(calloc(count, sizeof(panel_log_record_t)));
        if (records == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        result->next_page = uint16_t((uint32_t(in->start_page) + n) % pages);
        result->next_known = true;
        result->count = panel_log_parse(ctx->image.data(), size, variant, local, now, records,
                                        &result->next_page);
        if (result->count == 0) {
            free(records);
        } else {
            result->records = records;
        }
    }
    if (traced) SYS_LOG_TRACE(*ctx->model->trace, ctx->model->name, " parse memory end");
    return 0;
}

// The ZT643v3's records: T1 as value 1, RH as value 2.
int panel_log_to_zt643v3(const panel_log_result &result, zt643v3_log_t *list) {
    list->count = 0;
    list->records = nullptr;
    if (result.count == 0) return 0;
    auto *out = static_cast<zt643v3_log_record_t *>(calloc(result.count, sizeof *list->records));
    if (out == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    for (uint32_t i = 0; i < result.count; i++) {
        const panel_log_record_t &r = result.records[i];
        out[i].time = r.time;
        out[i].v1_present = r.t1_logged;
        out[i].v1_error = r.t1_invalid;
        out[i].v1 = r.t1;
        out[i].v1_high_resolution = r.fine;
        out[i].v2_present = r.rh_logged;
        out[i].v2_error = r.rh_invalid;
        out[i].v2 = int16_t(r.rh);
    }
    list->count = result.count;
    list->records = out;
    return 0;
}

int panel_log_read_into(panel_ctx_t *ctx, panel_log_read_t *in, void *out) {
    panel_log_result result;
    int r = panel_log_read(ctx, in, &result);
    if (r == 0 && ctx->model->log == panel_log_variant::zt643v3) {
        r = panel_log_to_zt643v3(result, static_cast<zt643v3_log_t *>(out));
        free(result.records);
        result.records = nullptr;
    } else if (r == 0) {
        auto *list = static_cast<panel_log_list_t *>(out);
        list->count = result.count;
        list->records = result.records;
        result.records = nullptr;
        // The ZT645 hands the next page out in the list, the others in the read record.
        if (ctx->model->log == panel_log_variant::zt645) {
            list->next_page = result.next_known ? result.next_page : in->start_page;
        }
    }
    free(result.records);
    if (r == 0 && result.next_known && ctx->model->log != panel_log_variant::zt645) {
        in->start_page = result.next_page;
    }
    return r;
}

// Bits of one logged temperature (without its invalid bit) for the header's encodings.
unsigned panel_temperature_bits(bool wide, bool fine) {
    if (wide && fine) return 17;
    if (wide || fine) return 14;
    return 11;
}

int32_t panel_temperature_value(uint32_t raw, bool wide, bool fine) {
    if (wide && fine) return conv_sign_extend(raw, 17);
    if (wide) return conv_sign_extend(raw, 14) * 10;
    if (fine) return int32_t(raw) - 4000;
    return conv_sign_extend(raw, 11) * 10;
}

struct panel_log_flags {
    bool t1 = false, t2 = false, p = false, rh = false, wide = false, fine = false;
};

panel_log_flags panel_header_flags(uint8_t b) {
    panel_log_flags f;
    f.t2 = (b & 0x20) != 0;
    f.p = (b & 0x10) == 0;
    f.rh = (b & 0x08) == 0;
    f.t1 = (b & 0x04) == 0;
    f.wide = ((b >> 1) & 3) == 1;
    f.fine = (b & 0x04) == 0 && (b & 0x01) != 0;
    return f;
}

// Bits of a data record: the header bit 7 (always 0) and the named channels.
unsigned panel_record_bits(const panel_log_flags &f) {
    const unsigned t = 1 + panel_temperature_bits(f.wide, f.fine);
    return 1 + (f.rh ? 11 : 0) + (f.p ? 15 : 0) + (f.t1 ? t : 0) + (f.t2 ? t : 0);
}

// Decodes the record at `bytes` (its page's remaining `room` bytes hold it whole).
void panel_record_decode(const uint8_t *bytes, size_t room, const panel_log_flags &f,
                         panel_log_record_t *out) {
    unsigned bit = 1;
    auto take = [&](unsigned count) {
        const uint32_t v = conv_get_bits(bytes, room, bit, count);
        bit += count;
        return v;
    };
    const unsigned tbits = panel_temperature_bits(f.wide, f.fine);
    memset(out, 0, sizeof *out);
    if (f.rh) {
        out->rh_logged = 1;
        out->rh_invalid = uint8_t(take(1));
        out->rh = uint16_t(take(10));
    }
    if (f.p) {
        out->p_logged = 1;
        out->p_invalid = uint8_t(take(1));
        out->p = int32_t(take(14));
    }
    if (f.t1) {
        out->t1_logged = 1;
        out->t1_invalid = uint8_t(take(1));
        out->t1 = panel_temperature_value(take(tbits), f.wide, f.fine);
    }
    if (f.t2) {
        out->t2_logged = 1;
        out->t2_invalid = uint8_t(take(1));
        out->t2 = panel_temperature_value(take(tbits), f.wide, f.fine);
    }
    out->fine = f.fine ? 1 : 0;
}

} // namespace

uint32_t panel_log_parse(const uint8_t *image, size_t size, panel_log_variant variant,
                         bool local_time, uint32_t now, panel_log_record_t *out,
                         uint16_t *next_page) {
    const bool zt647 = variant == panel_log_variant::zt647;
    size_t pos = 0;
    uint32_t count = 0;
    panel_log_flags flags;
    uint32_t time = 0, interval = 0, last_header = 0;
    bool have_header = false;
    auto page_end = [](size_t p) { return (p / k_page + 1) * k_page; };
    // Leaves the rest of the page: on to the next page that holds records, past its marker.
    auto next_page_start = [&](size_t p) {
        p = page_end(p);
        while (p < size && (image[p] == 0xFF || (!zt647 && image[p] > 1))) p += k_page;
        return p < size ? p + 1 : size;
    };
    auto data_record = [&](size_t p) {
        const size_t end = std::min(page_end(p), size);
        const unsigned bits = panel_record_bits(flags);
        const size_t bytes = (bits + 7) / 8;
        if (p + bytes > end) return end; // a record never runs past its page
        count++;
        if (out != nullptr) {
            panel_log_record_t *entry = &out[count - 1];
            panel_record_decode(image + p, end - p, flags, entry);
            entry->time = time;
            const size_t after = p + bytes;
            const size_t start = after / k_page * k_page;
            if (next_page != nullptr && start < size && image[start] == 0) {
                *next_page = uint16_t(start / k_page);
            }
            if (time > now && time - now > k_future_s) count--; // reused by the next record
        }
        return p + bytes;
    };
    while (pos < size) {
        const uint8_t b = image[pos];
        const bool page_start = pos % k_page == 0;
        if (b == 0xFF || (!zt647 && page_start && b > 1)) {
            pos = next_page_start(pos);
            continue;
        }
        if (page_start && (b <= 1 || pos == 0)) { // the page's marker
            pos++;
            continue;
        }
        if (b >= 0x80) {
            const size_t end = std::min(page_end(pos), size);
            if (pos + 7 > end) {
                pos = next_page_start(pos);
                continue;
            }
            flags = panel_header_flags(b);
            if (variant == panel_log_variant::zt643v3) flags.p = flags.t2 = false;
            const uint32_t seconds = vqx::get_be32(image + pos + 1);
            if (have_header && seconds == last_header) {
                time += interval * 60;
            } else {
                uint32_t t = 0;
                if (panel_time_to_server(seconds, local_time, &t) != 0) {
                    // A time the calendar rejects: nothing of this page can be stamped.
                    have_header = false;
                    pos = next_page_start(pos);
                    continue;
                }
                have_header = true;
                last_header = seconds;
                time = t;
                interval = vqx::get_be16(image + pos + 5);
            }
            pos += 7;
            if (pos < end && image[pos] < 0x80) pos = data_record(pos);
            continue;
        }
        time += interval * 60;
        pos = data_record(pos);
    }
    if (out != nullptr) {
        std::stable_sort(out, out + count, [](const panel_log_record_t &x,
                                              const panel_log_record_t &y) {
            return x.time < y.time;
        });
    }
    return count;
}

int panel_row_log_settings_get(panel_ctx_t *ctx, panel_log_settings_t &out) {
    return panel_log_settings_get(ctx, &out);
}
int panel_row_log_settings_set(panel_ctx_t *ctx, const panel_log_settings_t &in) {
    return panel_log_settings_set(ctx, &in);
}
int panel_row_log_word3_set(panel_ctx_t *ctx, const uint16_t &word) {
    return panel_log_word(ctx, "0402", word);
}
int panel_row_log_interval_set(panel_ctx_t *ctx, const uint16_t &minutes) {
    return panel_log_word(ctx, "0401", minutes);
}
int panel_row_log_clear(panel_ctx_t *ctx) { return panel_log_clear(ctx); }

// The model's log variant picks the answer's form; its table the record of that form.
int panel_row_log_read(panel_ctx_t *ctx, panel_log_read_t &in, panel_log_list_t &out) {
    return panel_log_read_into(ctx, &in, &out);
}
int panel_row_zt643v3_log_read(panel_ctx_t *ctx, panel_log_read_t &in, zt643v3_log_t &out) {
    return panel_log_read_into(ctx, &in, &out);
}

int panel_row_log_free(panel_ctx_t *, panel_log_list_t *list) {
    if (list != nullptr) panel_log_free(list);
    return 0;
}
int panel_row_zt643v3_log_free(panel_ctx_t *, zt643v3_log_t *list) {
    if (list == nullptr) return 0;
    free(list->records);
    list->records = nullptr;
    list->count = 0;
    return 0;
}

uint16_t panel_page_count_capped(uint16_t pages, const char *name) {
    if (pages <= k_pages_max) return pages;
    sys_log_print(nullptr, 4, name, "logging memory of %u pages: only the first %u are read",
                  unsigned(pages), unsigned(k_pages_max));
    return uint16_t(k_pages_max);
}
