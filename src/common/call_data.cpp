#include "common/call_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/cfg.h"
#include "common/sys/error.h"

namespace {

constexpr int E_MEMORY = SYS_ERROR_NOT_ENOUGH_MEMORY;
constexpr int E_PARAM = SYS_ERROR_INVALID_PARAMETER;

#define CALL_TRY(expr)                                                                             \
    do {                                                                                           \
        int rc_ = (expr);                                                                          \
        if (rc_ != 0) return rc_;                                                                  \
    } while (0)

int add_size(uint32_t *size, uint64_t n) {
    if (!size) return E_PARAM;
    *size = static_cast<uint32_t>(*size + n);
    return 0;
}

// A string that may be missing (length 0, *s NULL); otherwise its bytes must end with the NUL.
// *len counts the NUL.
int get_string_or_none(pbuf_t *pb, const char **s, uint32_t *len) {
    uint32_t n;
    CALL_TRY(pbuf_get_u32(pb, &n));
    if (n == 0) {
        *s = nullptr;
        *len = 0;
        return 0;
    }
    CALL_TRY(pbuf_unread(pb, 4));
    CALL_TRY(pbuf_get_string_ref(pb, s, len));
    ++*len;
    return 0;
}

int field_fixed_string(pbuf_t *pb, int mode, char *buf, size_t cap, uint32_t *size) {
    auto c = static_cast<uint32_t>(cap);
    return pbuf_field_string(pb, mode, buf, &c, size);
}

// The items of a list field: count first, then every item through `item` (mode 0 and 1 with
// the item pointer, mode 2 with a pointer to a NULL item pointer that it fills and that is
// then appended).
template <class Item>
int field_list(pbuf_t *pb, int mode, list_t *list, uint32_t *size, Item item) {
    uint32_t count = list_count(list);
    CALL_TRY(pbuf_field_u32(pb, mode, &count, size));
    if (mode != PBUF_MODE_DECODE) {
        list_node_t *it = list_first(list);
        while (it)
            CALL_TRY(item(list_next(list, &it), static_cast<void **>(nullptr)));
        return 0;
    }
    // A hostile count ends at the first item that does not fit the bytes left.
    for (uint32_t i = 0; i < count; i++) {
        void *made = nullptr;
        int rc = item(nullptr, &made);
        if (rc != 0) {
            free(made);
            return rc;
        }
        if (!list_append(list, made)) {
            free(made);
            return E_MEMORY;
        }
    }
    return 0;
}

} // namespace

// ---- call-record framing ----

int call_data_encode_cb(pbuf_t *pb, call_data_record_cb cb, void *ctx) {
    if (!pb || !cb) return E_PARAM;
    uint32_t total = 4;
    CALL_TRY(cb(ctx, pb, PBUF_MODE_SIZE, &total));
    CALL_TRY(pbuf_reset(pb, total));
    CALL_TRY(pbuf_put_u32(pb, total));
    CALL_TRY(cb(ctx, pb, PBUF_MODE_ENCODE, nullptr));
    // A record function whose sizing disagrees with its encoding would send a lying total.
    return pb->length == total ? 0 : SYS_E_INTERNAL;
}

int call_data_decode_cb(pbuf_t *pb, call_data_record_cb cb, void *ctx) {
    if (!pb || !cb) return E_PARAM;
    const uint32_t start = pb->cursor;
    uint32_t total;
    if (pbuf_get_u32(pb, &total) != 0) return SYS_E_INTERNAL;
    int rc = cb(ctx, pb, PBUF_MODE_DECODE, nullptr);
    if (rc == E_MEMORY) return rc;
    if (rc != 0) return SYS_E_INTERNAL;
    uint32_t counted = 4;
    CALL_TRY(cb(ctx, pb, PBUF_MODE_SIZE, &counted));
    // The bytes read must be the total too: a field received in a form its writer never gives
    // (an empty string as length 0) counts otherwise than it was read, and a total made to
    // match the count would leave the cursor inside the record.
    return counted == total && pb->cursor - start == total ? 0 : SYS_E_INTERNAL;
}

// ---- call-data records ----

int call_data_string(pbuf_t *pb, int mode, call_data_string_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    return field_fixed_string(pb, mode, rec->string, sizeof rec->string, size);
}

int call_data_string_b(pbuf_t *pb, int mode, call_data_string_t *rec, uint32_t *size) {
    return call_data_string(pb, mode, rec, size);
}

int call_data_string_bool(pbuf_t *pb, int mode, call_data_string_bool_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    CALL_TRY(field_fixed_string(pb, mode, rec->string, sizeof rec->string, size));
    return pbuf_field_bool(pb, mode, &rec->flag, size);
}

int call_data_string_u8(pbuf_t *pb, int mode, call_data_string_u8_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    CALL_TRY(field_fixed_string(pb, mode, rec->string, sizeof rec->string, size));
    return pbuf_field_u8b(pb, mode, &rec->u8, size);
}

int call_data_string_u8_u16(pbuf_t *pb, int mode, call_data_string_u8_u16_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    CALL_TRY(field_fixed_string(pb, mode, rec->string, sizeof rec->string, size));
    CALL_TRY(pbuf_field_u8b(pb, mode, &rec->u8, size));
    return pbuf_field_u16(pb, mode, &rec->u16, size);
}

int call_data_string_u8_u16_blob(pbuf_t *pb, int mode, call_data_string_u8_u16_blob_t *rec,
                                 uint32_t *size) {
    if (!rec) return E_PARAM;
    CALL_TRY(field_fixed_string(pb, mode, rec->string, sizeof rec->string, size));
    CALL_TRY(pbuf_field_u8b(pb, mode, &rec->u8, size));
    CALL_TRY(pbuf_field_u16(pb, mode, &rec->u16, size));
    return pbuf_field_blob(pb, mode, rec->blob, &rec->blob_size, size);
}

int call_data_string_blob_bool(pbuf_t *pb, int mode, call_data_string_blob_bool_t *rec,
                               uint32_t *size) {
    if (!rec) return E_PARAM;
    CALL_TRY(field_fixed_string(pb, mode, rec->string, sizeof rec->string, size));
    CALL_TRY(pbuf_field_blob(pb, mode, rec->blob, &rec->blob_size, size));
    return pbuf_field_bool(pb, mode, &rec->flag, size);
}

int call_data_u32_u32_string(pbuf_t *pb, int mode, call_data_u32_u32_string_t *rec,
                             uint32_t *size) {
    if (!rec) return E_PARAM;
    CALL_TRY(pbuf_field_u32(pb, mode, &rec->first, size));
    CALL_TRY(pbuf_field_u32(pb, mode, &rec->second, size));
    return field_fixed_string(pb, mode, rec->string, sizeof rec->string, size);
}

int call_data_u16_u32_u32(pbuf_t *pb, int mode, call_data_u16_u32_u32_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    CALL_TRY(pbuf_field_u16(pb, mode, &rec->u16, size));
    CALL_TRY(pbuf_field_u32(pb, mode, &rec->first, size));
    return pbuf_field_u32(pb, mode, &rec->second, size);
}

int call_data_u32(pbuf_t *pb, int mode, call_data_u32_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    return pbuf_field_size(pb, mode, &rec->value, size);
}

int call_data_strings6(pbuf_t *pb, int mode, call_data_strings6_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    for (auto &s : rec->string)
        CALL_TRY(field_fixed_string(pb, mode, s, sizeof s, size));
    return field_fixed_string(pb, mode, rec->last, sizeof rec->last, size);
}

int call_data_string_u32_list(pbuf_t *pb, int mode, call_data_string_u32_list_t *rec,
                              uint32_t *size) {
    if (!rec) return E_PARAM;
    CALL_TRY(field_fixed_string(pb, mode, rec->string, sizeof rec->string, size));
    return field_list(pb, mode, &rec->values, size, [&](void *item, void **made) {
        uint32_t v = item ? *static_cast<uint32_t *>(item) : 0;
        CALL_TRY(pbuf_field_u32(pb, mode, &v, size));
        if (made) {
            auto *p = static_cast<uint32_t *>(malloc(sizeof v));
            if (!p) return E_MEMORY;
            *p = v;
            *made = p;
        }
        return 0;
    });
}

int call_data_string_list(pbuf_t *pb, int mode, call_data_string_list_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    return field_list(pb, mode, &rec->strings, size, [&](void *item, void **made) {
        char *s = static_cast<char *>(item);
        CALL_TRY(pbuf_field_string_alloc(pb, mode, &s, size));
        if (made) *made = s;
        return 0;
    });
}

int call_data_string_pair_list(pbuf_t *pb, int mode, call_data_string_pair_list_t *rec,
                               uint32_t *size) {
    if (!rec) return E_PARAM;
    return field_list(pb, mode, &rec->pairs, size, [&](void *item, void **made) {
        auto *p = static_cast<call_data_string_pair_t *>(item);
        if (made) {
            p = static_cast<call_data_string_pair_t *>(calloc(1, sizeof *p));
            if (!p) return E_MEMORY;
            *made = p;
        }
        if (!p) return E_PARAM;
        CALL_TRY(field_fixed_string(pb, mode, p->first, sizeof p->first, size));
        return field_fixed_string(pb, mode, p->second, sizeof p->second, size);
    });
}

call_data_pair_item_t *call_data_pair_item_create(uint8_t type, const char *name) {
    size_t n = name ? strlen(name) + 1 : 0;
    auto *item = static_cast<call_data_pair_item_t *>(malloc(sizeof(call_data_pair_item_t) + n));
    if (!item) return nullptr;
    item->type = type;
    item->name = nullptr;
    if (name) {
        item->name = reinterpret_cast<char *>(item + 1);
        memcpy(item->name, name, n);
    }
    return item;
}

int call_data_pair_list(pbuf_t *pb, int mode, call_data_pair_list_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    CALL_TRY(pbuf_field_u32(pb, mode, &rec->first, size));
    CALL_TRY(pbuf_field_u32(pb, mode, &rec->second, size));
    return field_list(pb, mode, &rec->items, size, [&](void *item, void **made) {
        if (!made) {
            auto *p = static_cast<call_data_pair_item_t *>(item);
            if (!p) return E_PARAM;
            CALL_TRY(pbuf_field_u8b(pb, mode, &p->type, size));
            return pbuf_field_string_alloc(pb, mode, &p->name, size);
        }
        uint8_t type;
        const char *name;
        uint32_t len;
        CALL_TRY(pbuf_get_u8(pb, &type));
        CALL_TRY(get_string_or_none(pb, &name, &len));
        auto *p = call_data_pair_item_create(type, name);
        if (!p) return E_MEMORY;
        *made = p;
        return 0;
    });
}

int call_data_entry_list(pbuf_t *pb, int mode, call_data_entry_list_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    return field_list(pb, mode, &rec->entries, size, [&](void *item, void **made) {
        auto *e = static_cast<call_data_entry_t *>(item);
        if (made) {
            e = static_cast<call_data_entry_t *>(calloc(1, sizeof *e));
            if (!e) return E_MEMORY;
            *made = e;
        }
        if (!e) return E_PARAM;
        CALL_TRY(pbuf_field_u16(pb, mode, &e->number, size));
        CALL_TRY(pbuf_field_u8b(pb, mode, &e->byte, size));
        CALL_TRY(pbuf_field_u32(pb, mode, &e->value, size));
        return field_fixed_string(pb, mode, e->name, sizeof e->name, size);
    });
}

int call_data_blob_list(pbuf_t *pb, int mode, call_data_blob_list_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    CALL_TRY(pbuf_field_u32(pb, mode, &rec->u32, size));
    CALL_TRY(field_fixed_string(pb, mode, rec->string, sizeof rec->string, size));
    CALL_TRY(pbuf_field_bool(pb, mode, &rec->flag1, size));
    CALL_TRY(pbuf_field_bool(pb, mode, &rec->flag2, size));
    return field_list(pb, mode, &rec->blocks, size, [&](void *item, void **made) {
        uint32_t len = rec->item_size;
        if (made) {
            item = calloc(1, std::max<uint32_t>(len, 1));
            if (!item) return E_MEMORY;
            *made = item;
        }
        if (!item && len) return E_PARAM;
        return pbuf_field_blob(pb, mode, item, &len, size);
    });
}

int call_data_site_config(pbuf_t *pb, int mode, call_data_site_config_t *rec, uint32_t *size) {
    if (!rec) return E_PARAM;
    if (mode == PBUF_MODE_DECODE && (!rec->config || rec->text)) return SYS_E_INTERNAL;
    CALL_TRY(field_fixed_string(pb, mode, rec->name, sizeof rec->name, size));
    CALL_TRY(field_list(pb, mode, &rec->ids, size, [&](void *item, void **made) {
        char *s = static_cast<char *>(item);
        CALL_TRY(pbuf_field_string_alloc_cut(pb, mode, &s, CALL_DATA_SITE_ID_MAX, size));
        if (made) *made = s;
        return 0;
    }));
    if (mode == PBUF_MODE_DECODE) {
        const char *text;
        uint32_t len;
        CALL_TRY(get_string_or_none(pb, &text, &len));
        rec->text = strdup(text ? text : "");
        if (!rec->text) return E_MEMORY;
        return cfg_parse_text(rec->config, rec->text);
    }
    if (mode != PBUF_MODE_SIZE && mode != PBUF_MODE_ENCODE) return E_PARAM;
    // Made once, so that sizing and encoding see the same text.
    if (!rec->text) {
        if (!rec->config) return E_PARAM;
        CALL_TRY(cfg_to_text(rec->config, &rec->text));
    }
    if (mode == PBUF_MODE_SIZE) return add_size(size, strlen(rec->text) + 5);
    return pbuf_put_string(pb, rec->text);
}

// ---- record life ----

void call_data_string_u32_list_init(call_data_string_u32_list_t *rec) {
    rec->string[0] = 0;
    list_init(&rec->values, true);
}

void call_data_string_u32_list_destroy(call_data_string_u32_list_t *rec) {
    if (rec) list_destroy(&rec->values);
}

void call_data_string_list_init(call_data_string_list_t *rec) {
    list_init(&rec->strings, true);
}

void call_data_string_list_destroy(call_data_string_list_t *rec) {
    if (rec) list_destroy(&rec->strings);
}

void call_data_string_pair_list_init(call_data_string_pair_list_t *rec) {
    list_init(&rec->pairs, true);
}

void call_data_string_pair_list_destroy(call_data_string_pair_list_t *rec) {
    if (rec) list_destroy(&rec->pairs);
}

void call_data_pair_list_init(call_data_pair_list_t *rec) {
    rec->first = 0;
    rec->second = 0;
    list_init(&rec->items, true);
}

void call_data_pair_list_destroy(call_data_pair_list_t *rec) {
    if (rec) list_destroy(&rec->items);
}

void call_data_entry_list_init(call_data_entry_list_t *rec) {
    list_init(&rec->entries, true);
}

void call_data_entry_list_destroy(call_data_entry_list_t *rec) {
    if (rec) list_destroy(&rec->entries);
}

void call_data_blob_list_init(call_data_blob_list_t *rec) {
    rec->u32 = 0;
    rec->string[0] = 0;
    rec->flag1 = false;
    rec->flag2 = false;
    rec->item_size = 0;
    list_init(&rec->blocks, true);
}

void call_data_blob_list_destroy(call_data_blob_list_t *rec) {
    if (rec) list_destroy(&rec->blocks);
}

void call_data_site_config_init(call_data_site_config_t *rec) {
    rec->name[0] = 0;
    list_init(&rec->ids, true);
    rec->config = nullptr;
    rec->text = nullptr;
}

void call_data_site_config_destroy(call_data_site_config_t *rec) {
    if (!rec) return;
    list_destroy(&rec->ids);
    free(rec->text);
    rec->text = nullptr;
}
