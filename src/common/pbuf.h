// Packet buffer: the growable byte buffer through which every request, answer and device record
// crossing the client-engine boundary is built and read, and the field functions that size,
// encode and decode one field each. The call records built from these fields and their framing
// are in common/call_data.h.
//
// Wire form: little-endian integers, IEEE 754 float and double, no padding between fields;
// a string is a u32 length that counts the terminating NUL, then the bytes and the NUL.
// A record is described once by a function (buffer, mode, record, size accumulator) that calls
// the field functions of its fields in order; mode 0 adds the encoded size to the accumulator,
// mode 1 appends the record at the cursor, mode 2 reads it from the cursor.
//
// Ownership: the buffer owns its storage (malloc/free). Allocated strings and blocks handed out
// by the decoders belong to the caller, who frees them with free(). Pointers returned by the
// *_ref readers point into the buffer and stay valid until the buffer is changed.
// Decoders check every length against the bytes that remain and never read past the content.
//
// Locks: none. A buffer belongs to one thread at a time.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Field modes.
enum {
    PBUF_MODE_SIZE = 0,   // add the encoded size to the accumulator
    PBUF_MODE_ENCODE = 1, // append at the cursor
    PBUF_MODE_DECODE = 2, // read at the cursor
};

// Files are handed to clients in chunks of this many bytes.
#define PBUF_FILE_CHUNK 1000000u

struct pbuf_t {
    uint8_t *data;     // storage, NULL when the capacity is 0
    uint32_t capacity; // bytes of storage
    uint32_t cursor;   // where the next field is written or read
    uint32_t length;   // bytes of content
};

// A borrowed {pointer, length} block.
struct pbuf_data_t {
    const void *ptr;
    uint32_t len;
};

// ---- the buffer ----

void pbuf_init(pbuf_t *pb);
void pbuf_free(pbuf_t *pb);
// Empty, cursor at the start, capacity at least `size`: storage that is large enough is kept,
// otherwise replaced by exactly `size` bytes (8 and no storage when that fails).
// 0x20000002 for a NULL buffer with a size other than 0.
int pbuf_reset(pbuf_t *pb, uint32_t size);
// Room for n more bytes behind the content: the capacity grows to the larger of twice the old
// capacity and length + n.
int pbuf_reserve(pbuf_t *pb, uint32_t n);
// The content becomes a copy of the bytes, cursor at the start, ready for decoding.
int pbuf_assign(pbuf_t *pb, const void *bytes, uint32_t len);
void pbuf_rewind(pbuf_t *pb);
uint32_t pbuf_cursor(const pbuf_t *pb);
// Moves the cursor back by n bytes (forward for a negative n); 87 when that would leave the
// content.
int pbuf_unread(pbuf_t *pb, int32_t n);

// ---- appending at the cursor (0, 8 when the buffer cannot grow, 87 without a buffer) ----
// Each moves the cursor past what it wrote; the length grows to cover it.

int pbuf_put_u8(pbuf_t *pb, uint8_t v);
int pbuf_put_bool(pbuf_t *pb, bool v);
int pbuf_put_u16(pbuf_t *pb, uint16_t v);
int pbuf_put_i16(pbuf_t *pb, int16_t v);
int pbuf_put_u32(pbuf_t *pb, uint32_t v);
int pbuf_put_i32(pbuf_t *pb, int32_t v);
int pbuf_put_length(pbuf_t *pb, uint32_t v);
int pbuf_put_pair(pbuf_t *pb, uint32_t first, uint32_t second);
int pbuf_put_float(pbuf_t *pb, float v);
int pbuf_put_double(pbuf_t *pb, double v);
int pbuf_put_bytes(pbuf_t *pb, const void *bytes, uint32_t len);
int pbuf_put_data(pbuf_t *pb, pbuf_data_t block);
// u32 length, then the bytes.
int pbuf_put_blob(pbuf_t *pb, const void *bytes, uint32_t len);
// u32 length with the NUL, the bytes, the NUL; NULL is written as the empty string.
int pbuf_put_string(pbuf_t *pb, const char *s);

int pbuf_write_bool(pbuf_t *pb, bool v);
int pbuf_write_u8(pbuf_t *pb, uint8_t v);
int pbuf_write_u16(pbuf_t *pb, uint16_t v);
int pbuf_write_u32(pbuf_t *pb, uint32_t v);
int pbuf_write_float(pbuf_t *pb, float v);
int pbuf_write_double(pbuf_t *pb, double v);
int pbuf_write_data(pbuf_t *pb, pbuf_data_t block);
int pbuf_write_blob(pbuf_t *pb, const void *bytes, uint32_t len);
int pbuf_write_string(pbuf_t *pb, const char *s);

// ---- reading at the cursor ----
// 13 when fewer bytes remain than the field needs; the cursor then stays where the field began
// (after the length prefix when the prefix itself was read).

int pbuf_get_u8(pbuf_t *pb, uint8_t *v);
int pbuf_get_bool(pbuf_t *pb, bool *v); // any non-zero byte is true
int pbuf_get_u8_as_u32(pbuf_t *pb, uint32_t *v);
int pbuf_get_i8(pbuf_t *pb, int8_t *v);
int pbuf_get_u16(pbuf_t *pb, uint16_t *v);
int pbuf_get_i16(pbuf_t *pb, int16_t *v);
int pbuf_get_u32(pbuf_t *pb, uint32_t *v);
int pbuf_get_i32(pbuf_t *pb, int32_t *v);
int pbuf_get_pair(pbuf_t *pb, uint32_t *first, uint32_t *second);
int pbuf_get_float(pbuf_t *pb, float *v);
int pbuf_get_double(pbuf_t *pb, double *v);
// A u32 widened into a pointer-sized variable (handles that travel as 32-bit numbers).
int pbuf_get_u32_as_ptr(pbuf_t *pb, void **v);
// n bytes into `block`, or skipped when block is NULL.
int pbuf_get_bytes(pbuf_t *pb, void *block, uint32_t n);
// u32 length, then the bytes into `block` of *size bytes; *size receives the length found, or 0
// with 13 when it does not fit or the bytes are not all there.
int pbuf_get_blob(pbuf_t *pb, void *block, uint32_t *size);
// As pbuf_get_blob for a string: the bytes must end with their NUL (else 13); a length of 0
// stores the empty string.
int pbuf_get_string_into(pbuf_t *pb, char *buf, uint32_t *size);
// Into a new allocation the caller frees; *block must be NULL (else 0x20000002); a length of 0
// leaves it NULL; 8 when it cannot be allocated. *len (may be NULL) receives the length.
int pbuf_get_blob_alloc(pbuf_t *pb, void **block, uint32_t *len);
// A pointer into the buffer and the length, no copy.
int pbuf_get_blob_ref(pbuf_t *pb, const void **ptr, uint32_t *len);
// A pointer into the buffer and the string length without the NUL (len may be NULL); 13 when
// the prefix is 0, exceeds what remains, or the last byte is not NUL.
int pbuf_get_string_ref(pbuf_t *pb, const char **ptr, uint32_t *len);

// ---- files and text ----

// The content becomes the whole file, cursor at the start.
int pbuf_load_file(pbuf_t *pb, const char *path);
// The content becomes the u32 size of the file followed by chunk `chunk` of it
// (PBUF_FILE_CHUNK bytes, fewer at the end); 0x20000002 for a chunk that starts past the end.
int pbuf_load_file_chunk(pbuf_t *pb, const char *path, uint32_t chunk);
// The storage is replaced by the formatted text; content and capacity are the text with its
// NUL, cursor at the start.
int pbuf_printf(pbuf_t *pb, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int pbuf_vprintf(pbuf_t *pb, const char *fmt, va_list ap) __attribute__((format(printf, 2, 0)));

// ---- field functions ----
// (buffer, mode, the field's variable [, its size], size accumulator). The accumulator is only
// used in mode 0 and may be NULL otherwise. Any other mode gives 87. Read errors as above.

int pbuf_field_bool(pbuf_t *pb, int mode, bool *v, uint32_t *size);
int pbuf_field_bool_byte(pbuf_t *pb, int mode, uint8_t *v, uint32_t *size); // decodes 0 or 1
int pbuf_field_u8b(pbuf_t *pb, int mode, uint8_t *v, uint32_t *size);
int pbuf_field_i8(pbuf_t *pb, int mode, int8_t *v, uint32_t *size);
int pbuf_field_u8(pbuf_t *pb, int mode, uint32_t *v, uint32_t *size); // one byte on the wire
int pbuf_field_u16(pbuf_t *pb, int mode, uint16_t *v, uint32_t *size);
int pbuf_field_i16(pbuf_t *pb, int mode, int16_t *v, uint32_t *size);
int pbuf_field_u32(pbuf_t *pb, int mode, uint32_t *v, uint32_t *size);
int pbuf_field_i32(pbuf_t *pb, int mode, int32_t *v, uint32_t *size);
int pbuf_field_long(pbuf_t *pb, int mode, int32_t *v, uint32_t *size);
int pbuf_field_ulong(pbuf_t *pb, int mode, uint32_t *v, uint32_t *size);
int pbuf_field_size(pbuf_t *pb, int mode, uint32_t *v, uint32_t *size);
int pbuf_field_pair(pbuf_t *pb, int mode, uint32_t *first, uint32_t *second, uint32_t *size);
int pbuf_field_float(pbuf_t *pb, int mode, float *v, uint32_t *size);
int pbuf_field_double(pbuf_t *pb, int mode, double *v, uint32_t *size);
// `count` raw bytes, no prefix; decoding with a NULL block skips them.
int pbuf_field_bytes(pbuf_t *pb, int mode, void *block, uint32_t count, uint32_t *size);
// u32 length and the bytes. *len: the length to encode; when decoding, the size of the block in
// and the length found out (0 on failure).
int pbuf_field_blob(pbuf_t *pb, int mode, void *block, uint32_t *len, uint32_t *size);
// A string in a caller buffer of *cap bytes. Encoding writes at most *cap - 1 characters
// (unbounded when cap is NULL); a NULL buffer is written as the empty string. Decoding needs
// the length with its NUL to fit *cap and sets *cap to that length (0 on failure).
int pbuf_field_string(pbuf_t *pb, int mode, char *buf, uint32_t *cap, uint32_t *size);
// An allocated string: NULL is written as length 0 and decoded back to NULL; otherwise decoding
// allocates the string (the caller frees it). *s must be NULL before decoding (else 0x20000002).
int pbuf_field_string_alloc(pbuf_t *pb, int mode, char **s, uint32_t *size);
// As pbuf_field_string_alloc, with the string cut to at most max characters when it is sized
// and encoded.
int pbuf_field_string_alloc_cut(pbuf_t *pb, int mode, char **s, size_t max, uint32_t *size);
