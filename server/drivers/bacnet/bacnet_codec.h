// BACnet/IP codec (ASHRAE 135): the BVLC, NPDU and APDU layers and the services the BACnet
// driver speaks: Who-Is / I-Am, ReadProperty (the answer about our own device object),
// ReadPropertyMultiple and its ACK, WriteProperty and its simple ACK, and the Error, Reject and
// Abort PDUs. Values are application-tagged; character strings become UTF-8 by their
// character set.
//
// Encoders append to a std::vector; decoders take a byte range and never read outside it. No
// state, no locks, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/list.h"

#define BACNET_MAX_INSTANCE 4194303u // 22 bits; 4194303 is also the wildcard instance
#define BACNET_PRIORITY_HIGHEST 1u    // the write priorities, 1 (highest) to 16 (lowest)
#define BACNET_PRIORITY_LOWEST 16u
#define BACNET_MAX_APDU 1476
#define BACNET_OBJECT_DEVICE 8

// Property identifiers the driver uses.
#define BACNET_PROP_DESCRIPTION 28
#define BACNET_PROP_OBJECT_IDENTIFIER 75
#define BACNET_PROP_OBJECT_NAME 77
#define BACNET_PROP_OBJECT_TYPE 79
#define BACNET_PROP_PRESENT_VALUE 85
#define BACNET_PROP_UNITS 117

// Services.
#define BACNET_SERVICE_I_AM 0
#define BACNET_SERVICE_WHO_IS 8
#define BACNET_SERVICE_READ_PROPERTY 12
#define BACNET_SERVICE_READ_PROPERTY_MULTIPLE 14
#define BACNET_SERVICE_WRITE_PROPERTY 15

// APDU types (the high nibble of the first APDU byte).
#define BACNET_PDU_CONFIRMED 0
#define BACNET_PDU_UNCONFIRMED 1
#define BACNET_PDU_SIMPLE_ACK 2
#define BACNET_PDU_COMPLEX_ACK 3
#define BACNET_PDU_SEGMENT_ACK 4
#define BACNET_PDU_ERROR 5
#define BACNET_PDU_REJECT 6
#define BACNET_PDU_ABORT 7

// Application tags.
#define BACNET_TAG_NULL 0
#define BACNET_TAG_BOOLEAN 1
#define BACNET_TAG_UNSIGNED 2
#define BACNET_TAG_SIGNED 3
#define BACNET_TAG_REAL 4
#define BACNET_TAG_DOUBLE 5
#define BACNET_TAG_OCTETS 6
#define BACNET_TAG_CHARACTER_STRING 7
#define BACNET_TAG_BIT_STRING 8
#define BACNET_TAG_ENUMERATED 9
#define BACNET_TAG_DATE 10
#define BACNET_TAG_TIME 11
#define BACNET_TAG_OBJECT_ID 12

// Value kinds of bacnet_value_t.
#define BACNET_KIND_NONE 0
#define BACNET_KIND_BOOLEAN 1
#define BACNET_KIND_UNSIGNED 2
#define BACNET_KIND_SIGNED 3
#define BACNET_KIND_DOUBLE 4
#define BACNET_KIND_REAL 5
#define BACNET_KIND_TEXT 6

typedef struct bacnet_request_item_t {
    uint32_t instance;
    uint8_t type;
    uint8_t property;
} bacnet_request_item_t;

typedef struct bacnet_value_t {
    uint32_t instance;
    uint8_t type;
    uint8_t property;
    uint8_t kind;
    double real;     // kinds 4 and 5
    uint32_t integer; // kinds 1 to 3 (signed values as their two's complement)
    char *text;      // kind 6: malloc'ed UTF-8, owned by the record
    uint8_t valid;   // a value of a known kind came without an error
} bacnet_value_t;

typedef struct bacnet_object_t {
    uint32_t instance;
    uint8_t type;
    char *name; // malloc'ed texts or NULL, owned by the record
    char *description;
    char *unit;
} bacnet_object_t;

// Frees the texts of records of these kinds held in a list, and the records when the list owns
// them; the list is emptied.
void bacnet_value_list_clear(list_t *list);
void bacnet_object_list_clear(list_t *list);

// One decoded application or context value.
typedef struct bacnet_app_value_t {
    uint8_t tag; // application tag number
    bool boolean;
    uint32_t u; // unsigned, enumerated, object identifier
    int32_t s;
    float f;
    double d;
    std::string text; // character string as UTF-8; octet string bytes
} bacnet_app_value_t;

// A tag header: number, class, opening/closing, and the length (for an application boolean,
// its value). Returns the header's size, 0 when it does not fit in n bytes.
typedef struct bacnet_tag_t {
    uint8_t number;
    bool context;
    bool opening;
    bool closing;
    uint32_t length;
} bacnet_tag_t;
size_t bacnet_tag_decode(const uint8_t *p, size_t n, bacnet_tag_t *tag);

// One application-tagged value: its size, or 0 when it is not one that fits.
size_t bacnet_app_decode(const uint8_t *p, size_t n, bacnet_app_value_t *value);
// Character string content (first byte the character set) to UTF-8; false for an unknown set.
bool bacnet_charstring_to_utf8(const uint8_t *p, size_t n, std::string *out);

// The layers of one datagram.
typedef struct bacnet_frame_t {
    uint8_t bvlc_function; // 0x0A unicast, 0x0B broadcast, 0x04 forwarded
    uint8_t forwarded_from[6]; // B/IP address of a forwarded NPDU
    bool network_message;      // a network-layer message: no APDU
    bool expecting_reply;
    uint8_t pdu_type;
    bool segmented; // a segmented message (not supported: refused by the callers)
    uint8_t invoke_id;
    uint8_t service;   // service choice (also of simple/complex ACKs and errors)
    uint8_t max_apdu;  // confirmed requests: the code of the maximum APDU accepted
    uint32_t error_class; // Error PDU
    uint32_t error_code;
    uint8_t reason; // Reject and Abort PDUs
    const uint8_t *data; // the service data inside the datagram
    size_t length;
} bacnet_frame_t;

// 0, or -1 when the datagram is no BACnet/IP frame the codec reads.
int bacnet_frame_decode(const uint8_t *p, size_t n, bacnet_frame_t *frame);

// BVLC and NPDU around an APDU: unicast or local broadcast.
std::vector<uint8_t> bacnet_frame(bool broadcast, bool expecting_reply,
                                  const std::vector<uint8_t> &apdu);

// APDUs.
std::vector<uint8_t> bacnet_apdu_who_is(int32_t low, int32_t high); // -1, -1: no limits
std::vector<uint8_t> bacnet_apdu_i_am(uint32_t instance, uint32_t max_apdu, uint32_t vendor);
std::vector<uint8_t> bacnet_apdu_rpm(uint8_t invoke_id, const bacnet_request_item_t *items,
                                     size_t count);
// WriteProperty of value (kinds 1 to 5) at priority (1..16); empty for another kind.
std::vector<uint8_t> bacnet_apdu_write(uint8_t invoke_id, const bacnet_value_t *value,
                                       uint8_t priority);
std::vector<uint8_t> bacnet_apdu_simple_ack(uint8_t invoke_id, uint8_t service);
std::vector<uint8_t> bacnet_apdu_error(uint8_t invoke_id, uint8_t service, uint32_t error_class,
                                       uint32_t error_code);
std::vector<uint8_t> bacnet_apdu_reject(uint8_t invoke_id, uint8_t reason);
std::vector<uint8_t> bacnet_apdu_abort(uint8_t invoke_id, uint8_t reason, bool server);
// ReadProperty ACK of one application value already encoded.
std::vector<uint8_t> bacnet_apdu_rp_ack(uint8_t invoke_id, uint32_t type, uint32_t instance,
                                        uint32_t property, const std::vector<uint8_t> &value);

// Application values.
void bacnet_put_unsigned(std::vector<uint8_t> &out, uint32_t v);
void bacnet_put_signed(std::vector<uint8_t> &out, int32_t v);
void bacnet_put_enumerated(std::vector<uint8_t> &out, uint32_t v);
void bacnet_put_real(std::vector<uint8_t> &out, float v);
void bacnet_put_double(std::vector<uint8_t> &out, double v);
void bacnet_put_boolean(std::vector<uint8_t> &out, bool v);
void bacnet_put_object_id(std::vector<uint8_t> &out, uint32_t type, uint32_t instance);
void bacnet_put_charstring(std::vector<uint8_t> &out, const std::string &utf8);
// Context tags.
void bacnet_put_context_unsigned(std::vector<uint8_t> &out, uint8_t tag, uint32_t v);
void bacnet_put_context_object_id(std::vector<uint8_t> &out, uint8_t tag, uint32_t type,
                                  uint32_t instance);
void bacnet_put_opening(std::vector<uint8_t> &out, uint8_t tag);
void bacnet_put_closing(std::vector<uint8_t> &out, uint8_t tag);

// Service data.
bool bacnet_i_am_decode(const uint8_t *p, size_t n, uint32_t *instance, uint32_t *max_apdu,
                        uint32_t *vendor);
// Who-Is limits: true with *low = *high = -1 when none are given.
bool bacnet_who_is_decode(const uint8_t *p, size_t n, int32_t *low, int32_t *high);
bool bacnet_rp_decode(const uint8_t *p, size_t n, uint32_t *type, uint32_t *instance,
                      uint32_t *property);
// ReadPropertyMultiple request: the items (each property of each object).
bool bacnet_rpm_decode(const uint8_t *p, size_t n, std::vector<bacnet_request_item_t> *items);
// WriteProperty request: object, property, the first value, priority (16 when absent; a
// priority outside 1..16 refuses the request).
bool bacnet_write_decode(const uint8_t *p, size_t n, bacnet_request_item_t *item,
                         bacnet_app_value_t *value, uint8_t *priority);

// ReadPropertyMultiple-ACK: one bacnet_value_t (malloc'ed) per property result appended to
// results, from its first value. Returns the bytes decoded, 0 without a result list, -1 when
// the ACK or a value cannot be decoded (results then get nothing).
extern "C" int rpm_ack_decode_service_request(const uint8_t *apdu, int length, list_t *results);

// An RPM-ACK builder for peers and tests: results of objects in order.
struct bacnet_rpm_result {
    uint8_t type;
    uint32_t instance;
    uint32_t property;
    std::vector<uint8_t> value; // encoded application values; empty with an error
    uint32_t error_class = 0;
    uint32_t error_code = 0;
};
std::vector<uint8_t> bacnet_apdu_rpm_ack(uint8_t invoke_id,
                                         const std::vector<bacnet_rpm_result> &results);

// The unit text of an engineering-units value (UTF-8), or "" for units without one.
const char *bacnet_units_text(uint32_t units);
