// SNMP message codec: community-based messages of version 1 (RFC 1157) and version 2c
// (RFC 1901 with the PDUs of RFC 3416) in the Basic Encoding Rules of X.690.
//
// The codec turns an snmp_msg_t into bytes at a caller's cursor (ber_buf_t) and back. It has
// no transport, no MIB and no state: everything works on the caller's buffer and record. The
// only memory it allocates is the octet-string block of a binding, owned by that binding and
// freed by snmp_binding_release / snmp_msg_release.
//
// Diagnostics are texts through hooks and never decide anything; the results alone do. The
// error hooks' defaults write to the engine's debug log under the trace category "snmp" (only
// when that category is switched on); the print hook of the dumps writes to standard error.
// The hooks are set once at start and never changed while messages are coded.
//
// No locks. snmp_oid_to_text_static returns a buffer of the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

// A cursor over bytes: the next byte to read or write and how many remain (to read, or room to
// write). Every operation advances it over what it consumed or produced.
typedef struct ber_buf_t {
    uint8_t *p;
    uint32_t left;
} ber_buf_t;

#define SNMP_OID_MAX 128
#define SNMP_COMMUNITY_MAX 128
#define SNMP_BINDINGS_MAX 100
// Dotted text of the longest OID: 128 sub-identifiers of up to 10 digits, dots, NUL.
#define SNMP_OID_TEXT_SIZE (SNMP_OID_MAX * 11 + 1)

typedef struct snmp_oid_t {
    uint32_t count;
    uint32_t sub[SNMP_OID_MAX];
} snmp_oid_t;

// snmp_syntax_t: the kinds of value.
#define SNMP_SYNTAX_NULL 0
#define SNMP_SYNTAX_INTEGER 1
#define SNMP_SYNTAX_OCTETS 2
#define SNMP_SYNTAX_OID 3
#define SNMP_SYNTAX_IPADDRESS 4
#define SNMP_SYNTAX_COUNTER32 5
#define SNMP_SYNTAX_GAUGE32 6
#define SNMP_SYNTAX_TIMETICKS 7
#define SNMP_SYNTAX_COUNTER64 8
#define SNMP_SYNTAX_NO_SUCH_OBJECT 9
#define SNMP_SYNTAX_NO_SUCH_INSTANCE 10
#define SNMP_SYNTAX_END_OF_MIB_VIEW 11
#define SNMP_SYNTAX_COUNT 12
typedef uint32_t snmp_syntax_t;

typedef struct snmp_binding_t {
    snmp_oid_t name;
    snmp_syntax_t syntax;
    union {
        int32_t integer;
        struct {
            uint32_t length;
            uint8_t *data; // heap block owned by the binding; NULL when empty
        } octets;
        snmp_oid_t oid;
        uint8_t address[4]; // network order
        uint32_t u32;       // Counter32, Gauge32, TimeTicks
        uint64_t u64;       // Counter64
    } value;
} snmp_binding_t;

// PDU types (the tag is 0xA0 + type).
#define SNMP_PDU_GET 0
#define SNMP_PDU_GETNEXT 1
#define SNMP_PDU_RESPONSE 2
#define SNMP_PDU_SET 3
#define SNMP_PDU_TRAP_V1 4
#define SNMP_PDU_GETBULK 5
#define SNMP_PDU_INFORM 6
#define SNMP_PDU_TRAP_V2 7
#define SNMP_PDU_REPORT 8

// Versions in the record (the wire carries version - 1).
#define SNMP_VERSION_INVALID 0
#define SNMP_VERSION_1 1
#define SNMP_VERSION_2C 2

typedef struct snmp_msg_t {
    char community[SNMP_COMMUNITY_MAX + 1];
    uint32_t version;
    uint32_t pdu_type;
    // Version-1 traps only.
    snmp_oid_t enterprise;
    uint8_t agent_address[4];
    int32_t generic_trap;
    int32_t specific_trap;
    uint32_t time_stamp;
    int32_t request_id;
    int32_t error_status;
    int32_t error_index;
    // Where the outer sequence, the PDU and the bindings were opened (encoding only).
    uint8_t *mark_outer;
    uint8_t *mark_pdu;
    uint8_t *mark_bindings;
    snmp_binding_t bindings[SNMP_BINDINGS_MAX];
    uint32_t binding_count;
} snmp_msg_t;

// ber_result_t. Bit 0x1000 marks the fatal results, after which decoding stops; after
// BER_BAD_LENGTH and BER_OUT_OF_RANGE a value was delivered and decoding goes on.
#define BER_OK 0
#define BER_BAD_LENGTH 2
#define BER_OUT_OF_RANGE 4
#define BER_FAILED 0x1001
#define BER_END_OF_BUFFER 0x1003
#define BER_WRONG_TAG 0x1005
#define BER_FATAL 0x1000
typedef int ber_result_t;

// snmp_result_t.
#define SNMP_OK 0
#define SNMP_FAILED 1
#define SNMP_BAD_VERSION 2
#define SNMP_BAD_LENGTH 3
#define SNMP_BAD_ENCODING 4
#define SNMP_OUT_OF_RANGE 5
typedef int snmp_result_t;

// Tags.
#define BER_TAG_INTEGER 0x02
#define BER_TAG_OCTETS 0x04
#define BER_TAG_NULL 0x05
#define BER_TAG_OID 0x06
#define BER_TAG_SEQUENCE 0x30
#define BER_TAG_IPADDRESS 0x40
#define BER_TAG_COUNTER32 0x41
#define BER_TAG_GAUGE32 0x42
#define BER_TAG_TIMETICKS 0x43
#define BER_TAG_COUNTER64 0x46
#define BER_TAG_EXCEPTION 0x80

// Message level.
snmp_result_t snmp_msg_encode(snmp_msg_t *msg, ber_buf_t *buf);
// Clears msg first. *out_index: 1-based position of the first binding whose value decoded with
// a non-fatal BER result (0 when none). After SNMP_FAILED the octets are already released;
// after any other result the caller releases them.
snmp_result_t snmp_msg_decode(ber_buf_t *buf, snmp_msg_t *msg, uint32_t *out_index);
void snmp_msg_release(snmp_msg_t *msg);
// Total length of the message at the start of buf; 0 while more bytes are needed; -1 when the
// bytes cannot start a message. buf is not advanced.
int snmp_msg_frame_length(const ber_buf_t *buf);
void snmp_msg_dump(const snmp_msg_t *msg);
void snmp_binding_dump(const snmp_binding_t *binding);
void snmp_binding_release(snmp_binding_t *binding);
int snmp_binding_copy(snmp_binding_t *dst, const snmp_binding_t *src);
// Parses text as a value of syntax into binding's value (syntax set too); 0 or -1.
int snmp_value_from_text(const char *text, snmp_syntax_t syntax, snmp_binding_t *binding);
// Four decimal numbers of at most 255 joined by "." and nothing else; true when text is one.
bool snmp_ipv4_from_text(const char *text, uint8_t address[4]);

// OID helpers.
int snmp_oid_compare(const snmp_oid_t *a, const snmp_oid_t *b);
void snmp_oid_append(snmp_oid_t *a, const snmp_oid_t *b);
bool snmp_oid_is_prefix(const snmp_oid_t *a, const snmp_oid_t *b);
void snmp_oid_slice(snmp_oid_t *dst, const snmp_oid_t *src, uint32_t from, uint32_t to);
// buffer holds SNMP_OID_TEXT_SIZE characters.
char *snmp_oid_to_text(const snmp_oid_t *oid, char *buffer);
char *snmp_oid_to_text_static(const snmp_oid_t *oid);

// Hooks.
typedef void (*snmp_text_hook_t)(const char *fmt, ...);
typedef void (*ber_error_hook_t)(const ber_buf_t *buf, const char *fmt, ...);
extern snmp_text_hook_t snmp_error_hook;
extern snmp_text_hook_t snmp_print_hook;
extern ber_error_hook_t ber_error_hook;
void snmp_error_default(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void snmp_print_default(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void ber_error_default(const ber_buf_t *buf, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));

// BER level: decoding. A get checks its tag; a _content form takes a length already read.
ber_result_t ber_get_header(ber_buf_t *buf, uint8_t *tag, uint32_t *length);
ber_result_t ber_get_sequence(ber_buf_t *buf, uint32_t *length);
ber_result_t ber_get_integer(ber_buf_t *buf, int32_t *value);
ber_result_t ber_get_integer_content(ber_buf_t *buf, uint32_t length, int32_t *value);
ber_result_t ber_get_signed64(ber_buf_t *buf, uint32_t length, int64_t *value);
ber_result_t ber_get_unsigned64(ber_buf_t *buf, uint32_t length, uint64_t *value);
ber_result_t ber_get_uint32_content(ber_buf_t *buf, uint32_t length, uint32_t *value);
ber_result_t ber_get_timeticks(ber_buf_t *buf, uint32_t *value);
ber_result_t ber_get_counter64_content(ber_buf_t *buf, uint32_t length, uint64_t *value);
// *out_length receives the full content length, even when only size bytes were copied.
ber_result_t ber_get_octets(ber_buf_t *buf, uint8_t *dst, uint32_t size, uint32_t *out_length);
ber_result_t ber_get_octets_content(ber_buf_t *buf, uint32_t length, uint8_t *dst, uint32_t size,
                                    uint32_t *out_length);
ber_result_t ber_get_oid(ber_buf_t *buf, snmp_oid_t *oid);
ber_result_t ber_get_oid_content(ber_buf_t *buf, uint32_t length, snmp_oid_t *oid);
ber_result_t ber_get_ipaddress(ber_buf_t *buf, uint8_t address[4]);
ber_result_t ber_get_ipaddress_content(ber_buf_t *buf, uint32_t length, uint8_t address[4]);
ber_result_t ber_get_null(ber_buf_t *buf);
ber_result_t ber_get_null_content(ber_buf_t *buf, uint32_t length);
ber_result_t ber_skip(ber_buf_t *buf, uint32_t n);

// BER level: encoding.
ber_result_t ber_put_header(ber_buf_t *buf, uint8_t tag, uint32_t length);
// Number of length bytes (0 when the length is refused); bytes NULL only counts.
uint32_t ber_put_length(uint8_t *bytes, uint32_t length);
ber_result_t ber_open_sequence(ber_buf_t *buf, uint8_t tag, uint8_t **mark);
ber_result_t ber_close_sequence(ber_buf_t *buf, uint8_t *mark);
ber_result_t ber_put_integer(ber_buf_t *buf, int32_t value);
ber_result_t ber_put_signed64(ber_buf_t *buf, uint8_t tag, int64_t value);
ber_result_t ber_put_unsigned64(ber_buf_t *buf, uint8_t tag, uint64_t value);
ber_result_t ber_put_uint32(ber_buf_t *buf, uint8_t tag, uint32_t value);
ber_result_t ber_put_timeticks(ber_buf_t *buf, uint32_t value);
ber_result_t ber_put_counter64(ber_buf_t *buf, uint64_t value);
ber_result_t ber_put_octets(ber_buf_t *buf, const uint8_t *data, uint32_t length);
ber_result_t ber_put_oid(ber_buf_t *buf, const snmp_oid_t *oid);
ber_result_t ber_put_ipaddress(ber_buf_t *buf, const uint8_t address[4]);
ber_result_t ber_put_null(ber_buf_t *buf);
ber_result_t ber_put_exception(ber_buf_t *buf, uint8_t n);
