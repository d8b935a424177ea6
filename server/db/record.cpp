/*
 * Reads and writes the fields of a packed record in place, finding each through the row that
 * vqxdb_type_row gives for the record's type. vqxdb_record_encode and vqxdb_alarm_event_decode
 * look columns up by name and hand them to the single-field functions, while vqxdb_record_times
 * and vqxdb_record_check go by offset and kind. The functions share no mutable state, so calls
 * need no order. Only the two that take a size check the buffer's length; the others rely on the
 * caller for enough bytes.
 */
#include "db/record.h"

#include <climits>
#include <cstring>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "db/infostr.h"
#include "db/vqxdb.h"

namespace {

const uint8_t *at(const void *record, size_t offset) {
    return static_cast<const uint8_t *>(record) + offset;
}

uint8_t *at(void *record, size_t offset) {
    return static_cast<uint8_t *>(record) + offset;
}

// The row's field at a record offset, NULL when there is none.
const vqxdb_field_t *field_at(const vqxdb_type_row_t *row, int offset) {
    for (const vqxdb_field_t &f : row->fields)
        if (f.offset == offset) return &f;
    return nullptr;
}

} // namespace

int32_t vqxdb_record_time(const void *record) {
    return static_cast<int32_t>(vqx::get_le32(at(record, 0)));
}

void vqxdb_record_set_time(void *record, int32_t t) {
    vqx::put_le32(at(record, 0), static_cast<uint32_t>(t));
}

void vqxdb_record_times(int type, const void *record, int32_t *first, int32_t *last) {
    *first = *last = 0;
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    // An unknown type is read as a point record with its time at offset 0, so the record needs
    // four readable bytes even then.
    int offset = row != nullptr ? row->time_first : 0;
    if (offset < 0) return;
    *first = static_cast<int32_t>(vqx::get_le32(at(record, static_cast<size_t>(offset))));
    *last = *first;
    if (row == nullptr) return;
    if (row->flags & VQXDB_TYPE_F_DAY) {
        // The day of 2038-01-19 ends with the last 32-bit time.
        *last = *first > INT32_MAX - 86399 ? INT32_MAX : *first + 86399;
    } else if (row->time_last >= 0) {
        *last =
            static_cast<int32_t>(vqx::get_le32(at(record, static_cast<size_t>(row->time_last))));
        // The field's kind decides what a 0 means: an 'e' end turns it into 2147483647, while
        // another kind gives the stored 0 back.
        const vqxdb_field_t *end = field_at(row, row->time_last);
        if (end != nullptr && end->kind == VQXDB_FIELD_TIME_END && *last == 0) *last = INT32_MAX;
    }
}

int vqxdb_record_check(int type, const void *record, const char *info) {
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    if (row == nullptr || record == nullptr) return 0;
    for (const vqxdb_field_t &f : row->fields) {
        switch (f.kind) {
        case VQXDB_FIELD_TIME:
        case VQXDB_FIELD_TIME_END:
        case VQXDB_FIELD_TIME_NULL: {
            // Sign extension makes the range test work: stored bytes of 2^31 or more come back
            // negative, and 0xFFFFFFFF comes back as -1.
            int64_t t = vqxdb_field_get(&f, record);
            // The t_sent of an SMS may hold -1, but the 'n' times of the watering tables are NOT
            // NULL columns, so -1 is refused there.
            bool null_allowed =
                f.kind == VQXDB_FIELD_TIME_NULL && (f.column_flags & VQXDB_COLUMN_NOT_NULL) == 0;
            if (t < 0 && !(t == -1 && null_allowed)) return SYS_ERROR_INVALID_PARAMETER;
            break;
        }
        case VQXDB_FIELD_VALUE: {
            // Scratch space: only whether the conversion succeeds counts here, and the record
            // stays as it is.
            uint8_t stored[VQXDB_VALUE_SIZE];
            if ((row->flags & VQXDB_TYPE_F_INFO) &&
                !vqxdb_value_stored_form(info, at(record, f.offset), stored))
                return SYS_ERROR_INVALID_PARAMETER;
            break;
        }
        default:
            break;
        }
    }
    return 0;
}

int64_t vqxdb_field_get(const vqxdb_field_t *field, const void *record) {
    const uint8_t *p = at(record, field->offset);
    switch (field->kind) {
    case VQXDB_FIELD_U8:
        return p[0];
    case VQXDB_FIELD_U16:
        return vqx::get_le16(p);
    case VQXDB_FIELD_U32:
        return vqx::get_le32(p);
    default:
        return static_cast<int32_t>(vqx::get_le32(p));
    }
}

void vqxdb_field_put(const vqxdb_field_t *field, void *record, int64_t v) {
    uint8_t *p = at(record, field->offset);
    switch (field->kind) {
    case VQXDB_FIELD_U8:
        // 300 is stored as 44, its low eight bits.
        p[0] = static_cast<uint8_t>(v);
        return;
    case VQXDB_FIELD_U16:
        vqx::put_le16(p, static_cast<uint16_t>(v));
        return;
    // Signed and unsigned fields share this branch because their bits are the same: -1 and
    // 4294967295 both store 0xFFFFFFFF.
    default:
        vqx::put_le32(p, static_cast<uint32_t>(v));
        return;
    }
}

void vqxdb_field_put_text(const vqxdb_field_t *field, void *record, const char *text) {
    char *p = reinterpret_cast<char *>(at(record, field->offset));
    // Clearing the whole width supplies the terminator and leaves no old bytes behind a shorter
    // text. The width test below keeps width - 1u from wrapping to a huge length when the width is
    // 0.
    std::memset(p, 0, field->width);
    if (text != nullptr && field->width > 0) std::memcpy(p, text, strnlen(text, field->width - 1u));
}

int vqxdb_record_encode(int type, void *out, size_t size,
                        std::initializer_list<vqxdb_field_value_t> values) {
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    if (row == nullptr || out == nullptr || size < static_cast<size_t>(row->record_size))
        return VQXDB_E_ARGUMENT;
    std::memset(out, 0, static_cast<size_t>(row->record_size));
    // Values are applied in list order, so a column named twice keeps the last one, and an error
    // part-way leaves the earlier ones in out.
    for (const vqxdb_field_value_t &v : values) {
        const vqxdb_field_t *f = vqxdb_type_field(row, v.column);
        if (f == nullptr || f->kind == VQXDB_FIELD_VALUE) return VQXDB_E_ARGUMENT;
        if (v.is_text != (f->kind == VQXDB_FIELD_TEXT)) return VQXDB_E_ARGUMENT;
        if (v.is_text)
            vqxdb_field_put_text(f, out, v.text);
        else
            vqxdb_field_put(f, out, v.number);
    }
    return 0;
}

std::string vqxdb_field_get_text(const vqxdb_field_t *field, const void *record) {
    const char *p = reinterpret_cast<const char *>(at(record, field->offset));
    return std::string(p, strnlen(p, field->width));
}

// out is reset before the arguments are checked, so it must not be null, and a failed call leaves
// it with default values.
int vqxdb_alarm_event_decode(const void *record, size_t size, vqxdb_alarm_event_record_t *out) {
    *out = vqxdb_alarm_event_record_t{};
    const vqxdb_type_row_t *row = vqxdb_type_row(VQXDB_TYPE_ALARM);
    if (row == nullptr || record == nullptr || size < static_cast<size_t>(row->record_size))
        return VQXDB_E_ARGUMENT;
    // A column the layout does not have reads as 0, or as an empty text below, instead of failing
    // the decode.
    const auto number = [&](const char *column) -> int64_t {
        const vqxdb_field_t *f = vqxdb_type_field(row, column);
        return f != nullptr ? vqxdb_field_get(f, record) : 0;
    };
    const auto text = [&](const char *column) -> std::string {
        const vqxdb_field_t *f = vqxdb_type_field(row, column);
        return f != nullptr ? vqxdb_field_get_text(f, record) : std::string();
    };
    out->time = static_cast<int32_t>(number("t"));
    out->status = static_cast<uint8_t>(number("status"));
    out->name = text("name");
    out->source = text("source");
    out->description = text("description");
    out->user = text("username");
    out->id_text = text("id");
    out->active_id = static_cast<uint32_t>(number("alarm_active_id"));
    // Digits only, at most 32 bits.
    uint64_t id = 0;
    // Ten characters are enough for 4294967295; a longer text gives 0 even if the extra digits are
    // leading zeros.
    bool digits = !out->id_text.empty() && out->id_text.size() <= 10;
    for (char c : out->id_text) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        // The sum cannot overflow: the field is 17 bytes wide, and 17 digits fit in 64 bits.
        id = id * 10 + static_cast<uint64_t>(c - '0');
    }
    // "4294967295" is kept, while "4294967296" gives 0 just as an empty text does; id_text still
    // tells them apart.
    out->id = digits && id <= UINT32_MAX ? static_cast<uint32_t>(id) : 0;
    return 0;
}
