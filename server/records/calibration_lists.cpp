/*
 * Converts the two calibration lists to and from the packet buffer, with one path for sizing,
 * encoding and decoding so that the field order is the same in all three. The public function
 * checks its arguments and runs the certificates, then the devices in use. Each list is a count
 * followed by its items, which a field function passed to the shared template handles one by one.
 * The first nonzero code ends the run and is handed up.
 */
#include "common/sys/error.h"
#include "records/calibration_lists.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int calrec_bad_data = 13;
constexpr int calrec_no_memory = 8;

// Returns from the enclosing function, so it fits only functions that return an int code. The
// do-while makes it one statement, as the unbraced loop in calrec_list needs.
#define CALREC_TRY(x)                                                                              \
    do {                                                                                           \
        int calrec_rc_ = (x);                                                                      \
        if (calrec_rc_ != 0) return calrec_rc_;                                                    \
    } while (0)

// A text of a field of cap bytes: sized and encoded cut to cap - 1 characters; decoding refuses
// a longer one.
int calrec_text(pbuf_t *pb, int mode, std::string *s, uint32_t cap, uint32_t *size) {
    if (mode != PBUF_MODE_DECODE) {
        // The cut goes into a temporary, so the record's own string keeps its full length. A field
        // of 16 sends 15 characters, and fewer if the string holds an earlier zero.
        std::string cut(s->c_str(), strnlen(s->c_str(), cap - 1));
        return pbuf_field_string(pb, mode, cut.data(), &cap, size);
    }
    const char *p = nullptr;
    uint32_t len = 0;
    CALREC_TRY(pbuf_get_string_ref(pb, &p, &len));
    // Bounded by len, so a text without a terminating zero is not read past its end. With cap 32,
    // 31 characters pass and 32 are refused.
    size_t n = strnlen(p, len);
    if (n >= cap) return calrec_bad_data;
    s->assign(p, n);
    return 0;
}

// A list's count: sized and encoded from n; decoded and checked against the bytes that remain.
int calrec_count(pbuf_t *pb, int mode, size_t n, uint32_t least, uint32_t *count, uint32_t *size) {
    if (mode != PBUF_MODE_DECODE) {
        if (n > std::numeric_limits<int32_t>::max()) return calrec_bad_data;
        *count = static_cast<uint32_t>(n);
        return pbuf_field_u32(pb, mode, count, size);
    }
    CALREC_TRY(pbuf_get_u32(pb, count));
    // Dividing avoids an overflowing product: 100 bytes left at 30 per certificate allow a count
    // of 3. It also bounds the allocation that follows by the size of the message.
    if (*count > (pb->length - pb->cursor) / least) return calrec_bad_data;
    return 0;
}

// With empty texts this is 1 + 1 + 4 + 4 + 3 * 5 + 1 + 4 = 30 bytes. A field added here must also
// raise VQX_CALIBRATION_CERT_MIN_BYTES.
int calrec_cert(pbuf_t *pb, int mode, vqx_calibration_cert_t *c, uint32_t *size) {
    CALREC_TRY(pbuf_field_bool(pb, mode, &c->valid, size));
    CALREC_TRY(pbuf_field_bool(pb, mode, &c->expiring, size));
    CALREC_TRY(pbuf_field_i32(pb, mode, &c->date, size));
    CALREC_TRY(pbuf_field_i32(pb, mode, &c->expiry, size));
    CALREC_TRY(calrec_text(pb, mode, &c->type, VQX_CALIBRATION_TYPE_FIELD, size));
    CALREC_TRY(calrec_text(pb, mode, &c->serial, VQX_CALIBRATION_SERIAL_FIELD, size));
    CALREC_TRY(calrec_text(pb, mode, &c->description, VQX_CALIBRATION_DESCRIPTION_FIELD, size));
    CALREC_TRY(pbuf_field_u8b(pb, mode, &c->months, size));
    return pbuf_field_u32(pb, mode, &c->flags, size);
}

// Five 4-byte numbers and a flag give the 21 bytes that the count check uses.
int calrec_in_use(pbuf_t *pb, int mode, vqx_calibration_in_use_t *e, uint32_t *size) {
    CALREC_TRY(pbuf_field_u32(pb, mode, &e->device_id, size));
    CALREC_TRY(pbuf_field_u32(pb, mode, &e->device_type, size));
    CALREC_TRY(pbuf_field_u32(pb, mode, &e->serial, size));
    CALREC_TRY(pbuf_field_u32(pb, mode, &e->last_touch, size));
    CALREC_TRY(pbuf_field_i32(pb, mode, &e->expiry, size));
    return pbuf_field_bool(pb, mode, &e->expiring, size);
}

template <class T, class F>
int calrec_list(pbuf_t *pb, int mode, std::vector<T> *items, uint32_t least, F field,
                uint32_t *size) {
    uint32_t count = 0;
    CALREC_TRY(calrec_count(pb, mode, items->size(), least, &count, size));
    if (mode == PBUF_MODE_DECODE) {
        try {
            // Replaces the old items with default ones, so nothing from an earlier decode remains.
            items->assign(count, T{});
        } catch (const std::bad_alloc &) {
            return calrec_no_memory;
        }
    }
    for (T &item : *items)
        CALREC_TRY(field(pb, mode, &item, size));
    return 0;
}

int calrec_lists(pbuf_t *pb, int mode, vqx_calibration_lists_t *lists, uint32_t *size) {
    CALREC_TRY(calrec_list(pb, mode, &lists->certificates, VQX_CALIBRATION_CERT_MIN_BYTES,
                           calrec_cert, size));
    return calrec_list(pb, mode, &lists->in_use, VQX_CALIBRATION_IN_USE_MIN_BYTES, calrec_in_use,
                       size);
}

} // namespace

int vqx_calibration_lists_field(pbuf_t *pb, int mode, vqx_calibration_lists_t *lists,
                                uint32_t *size) {
    if (lists == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The helpers treat any mode but decode as writing, so an unknown one must be stopped here.
    if (mode != PBUF_MODE_SIZE && mode != PBUF_MODE_ENCODE && mode != PBUF_MODE_DECODE)
        return SYS_ERROR_INVALID_PARAMETER;
    int rc = calrec_lists(pb, mode, lists, size);
    // Both lists are emptied even if only one failed, so no half-read list or old devices remain.
    // A failed encode leaves them alone.
    if (rc != 0 && mode == PBUF_MODE_DECODE) {
        lists->certificates.clear();
        lists->in_use.clear();
    }
    return rc;
}
