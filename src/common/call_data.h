// Call records: the request and answer records that the engine and its clients exchange
// through the dispatcher's commands, each described once by a record function over the packet
// buffer's field functions (common/pbuf.h), and the framing that puts the record's total size
// in front of it.
//
// A record function has the form of a field function, (buffer, mode, record, size
// accumulator): mode 0 adds the encoded size, mode 1 appends the record at the cursor, mode 2
// reads it from the cursor. Device models describe their own records the same way and send
// them with the same framing.
//
// Ownership: a record owns the lists its _init made (their items are freed with the list);
// the caller's blocks and trees stay the caller's. Decoders check every length against the
// bytes that remain, as the field functions do.
//
// Locks: none. A record belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/pbuf.h"

struct cfg_node_t;

// ---- call-record framing ----
// Sender: counts the u32 total and the record, resets the buffer to exactly that size, writes
// the total and the record. Receiver: reads the total at the cursor, decodes the record and
// counts it again; a count or a number of bytes read that differs from the total, and any
// decoding error, gives 0x20000002 (8 when memory ran out). The first u32 of a call record is
// thus the size of the whole record, itself included.

typedef int (*call_data_record_cb)(void *ctx, pbuf_t *pb, int mode, uint32_t *size);

int call_data_encode_cb(pbuf_t *pb, call_data_record_cb cb, void *ctx);
int call_data_decode_cb(pbuf_t *pb, call_data_record_cb cb, void *ctx);

template <class R>
int call_data_encode(pbuf_t *pb, int (*fn)(pbuf_t *, int, R *, uint32_t *), R *rec) {
    struct ctx_t {
        int (*fn)(pbuf_t *, int, R *, uint32_t *);
        R *rec;
    } ctx{fn, rec};
    return call_data_encode_cb(
        pb,
        [](void *c, pbuf_t *b, int mode, uint32_t *size) {
            auto *x = static_cast<ctx_t *>(c);
            return x->fn(b, mode, x->rec, size);
        },
        &ctx);
}

template <class R>
int call_data_decode(pbuf_t *pb, int (*fn)(pbuf_t *, int, R *, uint32_t *), R *rec) {
    struct ctx_t {
        int (*fn)(pbuf_t *, int, R *, uint32_t *);
        R *rec;
    } ctx{fn, rec};
    return call_data_decode_cb(
        pb,
        [](void *c, pbuf_t *b, int mode, uint32_t *size) {
            auto *x = static_cast<ctx_t *>(c);
            return x->fn(b, mode, x->rec, size);
        },
        &ctx);
}

// ---- call-data records ----
// Each record function returns 0, the first field error, or 8 when a list item cannot be
// allocated. Lists are u32 counts followed by the items; decoding appends new items (malloc'ed,
// so an owning list frees them) to the record's list, which should be empty beforehand.
// Records with a list have _init (empty, owning lists) and _destroy.

#define CALL_DATA_STRING_SIZE 256 // a name or path of up to 255 characters
#define CALL_DATA_LONG_STRING_SIZE 512
#define CALL_DATA_SITE_NAME_SIZE 260
#define CALL_DATA_SITE_ID_MAX 63 // user ids of a screen are cut to this many characters
#define CALL_DATA_ENTRY_NAME_SIZE 32

struct call_data_string_t {
    char string[CALL_DATA_STRING_SIZE];
};
struct call_data_string_bool_t {
    char string[CALL_DATA_STRING_SIZE];
    bool flag;
};
struct call_data_string_u8_t {
    char string[CALL_DATA_STRING_SIZE];
    uint8_t u8;
};
struct call_data_string_u8_u16_t {
    char string[CALL_DATA_STRING_SIZE];
    uint8_t u8;
    uint16_t u16;
};
// blob: the caller's block; blob_size: its length to encode, or when decoding the block's size
// in and the length found out.
struct call_data_string_u8_u16_blob_t {
    char string[CALL_DATA_STRING_SIZE];
    uint8_t u8;
    uint16_t u16;
    void *blob;
    uint32_t blob_size;
};
struct call_data_string_blob_bool_t {
    char string[CALL_DATA_STRING_SIZE];
    void *blob;
    uint32_t blob_size;
    bool flag;
};
struct call_data_u32_u32_string_t {
    uint32_t first;
    uint32_t second;
    char string[CALL_DATA_STRING_SIZE];
};
struct call_data_u16_u32_u32_t {
    uint16_t u16;
    uint32_t first;
    uint32_t second;
};
struct call_data_u32_t {
    uint32_t value;
};
struct call_data_strings6_t {
    char string[5][CALL_DATA_STRING_SIZE];
    char last[CALL_DATA_LONG_STRING_SIZE];
};
// values: items are malloc'ed uint32_t.
struct call_data_string_u32_list_t {
    char string[CALL_DATA_STRING_SIZE];
    list_t values;
};
// strings: items are malloc'ed NUL-terminated strings (NULL items travel as length 0).
struct call_data_string_list_t {
    list_t strings;
};
struct call_data_string_pair_t {
    char first[CALL_DATA_STRING_SIZE];
    char second[CALL_DATA_STRING_SIZE];
};
// pairs: items are call_data_string_pair_t.
struct call_data_string_pair_list_t {
    list_t pairs;
};
// An item of call_data_pair_list: the name lives in the same allocation as the item, so the
// owning list frees both (make sent items with call_data_pair_item_create).
struct call_data_pair_item_t {
    uint8_t type;
    char *name;
};
struct call_data_pair_list_t {
    uint32_t first;
    uint32_t second;
    list_t items;
};
// Encoded as number (16-bit), byte, value (32-bit), name (string).
struct call_data_entry_t {
    char name[CALL_DATA_ENTRY_NAME_SIZE];
    uint32_t value;
    uint8_t byte;
    uint16_t number;
};
struct call_data_entry_list_t {
    list_t entries;
};
// blocks: items of item_size bytes each (set item_size before encoding and decoding); a
// decoded item shorter than item_size is padded with zeros.
struct call_data_blob_list_t {
    uint32_t u32;
    char string[CALL_DATA_STRING_SIZE];
    bool flag1;
    bool flag2;
    uint32_t item_size;
    list_t blocks;
};
// config: the caller's tree, sent as its text form. text: that text, made from the tree the
// first time the record is sized or encoded and kept until _destroy; when decoding, the text
// received (config is then parsed from it). ids: malloc'ed strings.
struct call_data_site_config_t {
    char name[CALL_DATA_SITE_NAME_SIZE];
    list_t ids;
    cfg_node_t *config;
    char *text;
};

int call_data_string(pbuf_t *pb, int mode, call_data_string_t *rec, uint32_t *size);
int call_data_string_b(pbuf_t *pb, int mode, call_data_string_t *rec, uint32_t *size);
int call_data_string_bool(pbuf_t *pb, int mode, call_data_string_bool_t *rec, uint32_t *size);
int call_data_string_u8(pbuf_t *pb, int mode, call_data_string_u8_t *rec, uint32_t *size);
int call_data_string_u8_u16(pbuf_t *pb, int mode, call_data_string_u8_u16_t *rec, uint32_t *size);
int call_data_string_u8_u16_blob(pbuf_t *pb, int mode, call_data_string_u8_u16_blob_t *rec,
                                 uint32_t *size);
int call_data_string_blob_bool(pbuf_t *pb, int mode, call_data_string_blob_bool_t *rec,
                               uint32_t *size);
int call_data_u32_u32_string(pbuf_t *pb, int mode, call_data_u32_u32_string_t *rec, uint32_t *size);
int call_data_u16_u32_u32(pbuf_t *pb, int mode, call_data_u16_u32_u32_t *rec, uint32_t *size);
int call_data_u32(pbuf_t *pb, int mode, call_data_u32_t *rec, uint32_t *size);
int call_data_strings6(pbuf_t *pb, int mode, call_data_strings6_t *rec, uint32_t *size);
int call_data_string_u32_list(pbuf_t *pb, int mode, call_data_string_u32_list_t *rec,
                              uint32_t *size);
int call_data_string_list(pbuf_t *pb, int mode, call_data_string_list_t *rec, uint32_t *size);
int call_data_string_pair_list(pbuf_t *pb, int mode, call_data_string_pair_list_t *rec,
                               uint32_t *size);
int call_data_pair_list(pbuf_t *pb, int mode, call_data_pair_list_t *rec, uint32_t *size);
int call_data_entry_list(pbuf_t *pb, int mode, call_data_entry_list_t *rec, uint32_t *size);
int call_data_blob_list(pbuf_t *pb, int mode, call_data_blob_list_t *rec, uint32_t *size);
int call_data_site_config(pbuf_t *pb, int mode, call_data_site_config_t *rec, uint32_t *size);

void call_data_string_u32_list_init(call_data_string_u32_list_t *rec);
void call_data_string_u32_list_destroy(call_data_string_u32_list_t *rec);
void call_data_string_list_init(call_data_string_list_t *rec);
void call_data_string_list_destroy(call_data_string_list_t *rec);
void call_data_string_pair_list_init(call_data_string_pair_list_t *rec);
void call_data_string_pair_list_destroy(call_data_string_pair_list_t *rec);
void call_data_pair_list_init(call_data_pair_list_t *rec);
void call_data_pair_list_destroy(call_data_pair_list_t *rec);
void call_data_entry_list_init(call_data_entry_list_t *rec);
void call_data_entry_list_destroy(call_data_entry_list_t *rec);
void call_data_blob_list_init(call_data_blob_list_t *rec);
void call_data_blob_list_destroy(call_data_blob_list_t *rec);
// config is set by the caller after _init; _destroy frees the text and the ids, not the tree.
void call_data_site_config_init(call_data_site_config_t *rec);
void call_data_site_config_destroy(call_data_site_config_t *rec);

// A pair-list item holding a copy of the name in the same allocation (NULL when out of memory;
// a NULL name stays NULL).
call_data_pair_item_t *call_data_pair_item_create(uint8_t type, const char *name);
