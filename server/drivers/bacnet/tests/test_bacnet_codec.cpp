// BACnet/IP codec: frames and services byte for byte (the forms of the standard's examples),
// ReadPropertyMultiple-ACK decoding with values of each kind, errors and arrays, character sets,
// and the refusal of frames and ACKs that do not hold together.
#include "bacnet/bacnet_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// Holds the list that rpm_ack_decode_service_request fills. The destructor clears it, so a failed
// ASSERT, which returns from the test at once, still releases the decoded values.
struct bacnet_values {
    list_t list;
    bacnet_values() { list_init(&list, true); }
    ~bacnet_values() { bacnet_value_list_clear(&list); }
    // list_next moves n on itself, so the loop has no step of its own. The pointers returned are
    // borrowed from the list and must not be used once this object is gone.
    std::vector<bacnet_value_t *> items() const {
        std::vector<bacnet_value_t *> out;
        for (list_node_t *n = list_first(&list); n != nullptr;)
            out.push_back(static_cast<bacnet_value_t *>(list_next(&list, &n)));
        return out;
    }
};

TEST(BacnetCodec, EncodesServicesByteForByte) {
    const bacnet_request_item_t item{16, 0, BACNET_PROP_PRESENT_VALUE};
    bacnet_value_t write{};
    write.instance = 1;
    // Type and instance share one 32-bit word on the wire, the type above 22 bits of instance:
    // type 2, instance 1 gives 2 << 22 | 1 = 0x00800001, the bytes after 0x0C in the WriteProperty
    // cases.
    write.type = 2; // analog value
    write.property = BACNET_PROP_PRESENT_VALUE;
    write.kind = BACNET_KIND_REAL;
    write.real = 180.0;
    // The copies keep real = 180.0. Since kind selects the member to encode, that leftover must
    // not show up in their bytes.
    bacnet_value_t flag = write;
    flag.kind = BACNET_KIND_BOOLEAN;
    // A value other than 1 on purpose: any non-zero integer has to go out as true, 0x11, where tag
    // 1 carries the value in its own low bits.
    flag.integer = 7;
    bacnet_value_t count = write;
    count.kind = BACNET_KIND_SIGNED;
    // The integer member is unsigned, so a negative number is kept as two's complement. The
    // encoder has to take it as signed and shorten it: -200 becomes tag 0x32 and the two bytes
    // 0xFF 0x38.
    count.integer = uint32_t(-200);
    bacnet_value_t text = write;
    text.kind = BACNET_KIND_TEXT;
    // An empty expected vector stands for a refusal. The lengths count whole frames: the Who-Is to
    // all has 4 bytes of BVLC, 2 of NPDU and 2 of APDU, hence 0x00 0x08. Its limits of -1 leave
    // the range out, while 2001 goes out as 0x07 0xD1 for both the low and the high limit.
    struct Case {
        const char *what;
        bytes got, expected;
    } cases[] = {
        {"Who-Is to all", bacnet_frame(true, false, bacnet_apdu_who_is(-1, -1)),
         {0x81, 0x0B, 0x00, 0x08, 0x01, 0x00, 0x10, 0x08}},
        {"Who-Is of one device", bacnet_apdu_who_is(2001, 2001),
         {0x10, 0x08, 0x0A, 0x07, 0xD1, 0x1A, 0x07, 0xD1}},
        {"I-Am", bacnet_apdu_i_am(1, 1476, 15),
         {0x10, 0x00, 0xC4, 0x02, 0x00, 0x00, 0x01, 0x22, 0x05, 0xC4, 0x91, 0x03, 0x21, 0x0F}},
        {"ReadPropertyMultiple", bacnet_apdu_rpm(1, &item, 1),
         {0x00, 0x05, 0x01, 0x0E, 0x0C, 0x00, 0x00, 0x00, 0x10, 0x1E, 0x09, 0x55, 0x1F}},
        {"WriteProperty real at priority 16", bacnet_apdu_write(0x59, &write, 16),
         {0x00, 0x05, 0x59, 0x0F, 0x0C, 0x00, 0x80, 0x00, 0x01, 0x19, 0x55, 0x3E, 0x44, 0x43, 0x34,
          0x00, 0x00, 0x3F, 0x49, 0x10}},
        {"WriteProperty boolean", bacnet_apdu_write(2, &flag, 8),
         {0x00, 0x05, 0x02, 0x0F, 0x0C, 0x00, 0x80, 0x00, 0x01, 0x19, 0x55, 0x3E, 0x11, 0x3F, 0x49,
          0x08}},
        {"WriteProperty signed", bacnet_apdu_write(3, &count, 16),
         {0x00, 0x05, 0x03, 0x0F, 0x0C, 0x00, 0x80, 0x00, 0x01, 0x19, 0x55, 0x3E, 0x32, 0xFF, 0x38,
          0x3F, 0x49, 0x10}},
        {"WriteProperty of a text is refused", bacnet_apdu_write(4, &text, 16), {}},
        {"simple ACK", bacnet_apdu_simple_ack(9, 15), {0x20, 0x09, 0x0F}},
        {"Error", bacnet_apdu_error(1, 14, 1, 31), {0x50, 0x01, 0x0E, 0x91, 0x01, 0x91, 0x1F}},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    bytes d;
    // Eight bytes do not fit the length bits of the tag, so 0x55 says that a length byte follows,
    // 0x08, and then the big-endian IEEE double.
    bacnet_put_double(d, 1.5);
    EXPECT_EQ(d, (bytes{0x55, 0x08, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}));
    bytes s;
    // The length counts the character set byte too: 300 + 1 = 301 = 0x012D. Above 253 it no longer
    // fits one byte, so 0xFE announces a two-byte length. The final 0x00 is the character set,
    // UTF-8.
    bacnet_put_charstring(s, std::string(300, 'x'));
    EXPECT_EQ(bytes(s.begin(), s.begin() + 5), (bytes{0x75, 0xFE, 0x01, 0x2D, 0x00}));
}

TEST(BacnetCodec, DecodesFrames) {
    // data_length counts what follows the APDU header: the I-Am APDU has 14 bytes, 2 of them PDU
    // type and service, which leaves 12. A forwarded frame carries 6 more bytes of original sender
    // before the NPDU, and these must be skipped. In rows with result -1 the remaining columns are
    // not compared.
    struct Case {
        const char *what;
        bytes wire;
        int result;
        uint8_t pdu_type, invoke_id, service;
        size_t data_length;
    } cases[] = {
        {"I-Am broadcast", bacnet_frame(true, false, bacnet_apdu_i_am(1, 1476, 15)), 0,
         BACNET_PDU_UNCONFIRMED, 0, BACNET_SERVICE_I_AM, 12},
        {"simple ACK", bacnet_frame(false, false, bacnet_apdu_simple_ack(9, 15)), 0,
         BACNET_PDU_SIMPLE_ACK, 9, 15, 0},
        // From a router: source network 5, MAC 0x21, before the APDU.
        {"routed", {0x81, 0x0A, 0x00, 0x0D, 0x01, 0x08, 0x00, 0x05, 0x01, 0x21, 0x20, 0x07, 0x0F},
         0, BACNET_PDU_SIMPLE_ACK, 7, 15, 0},
        {"source address past the end", {0x81, 0x0A, 0x00, 0x09, 0x01, 0x08, 0x00, 0x05, 0x05}, -1,
         0, 0, 0, 0},
        {"forwarded", {0x81, 0x04, 0x00, 0x12, 127, 0, 0, 1, 0xBA, 0xC0, 0x01, 0x00, 0x10, 0x00,
                       0xC4, 0x02, 0x00, 0x00},
         0, BACNET_PDU_UNCONFIRMED, 0, 0, 4},
        {"not BVLC", {0x82, 0x0A, 0x00, 0x04}, -1, 0, 0, 0, 0},
        {"length disagrees", {0x81, 0x0A, 0x00, 0x09, 0x01, 0x00, 0x20, 0x01}, -1, 0, 0, 0, 0},
        {"NPDU version 2", {0x81, 0x0A, 0x00, 0x07, 0x02, 0x00, 0x10}, -1, 0, 0, 0, 0},
        {"error without code", {0x81, 0x0A, 0x00, 0x0A, 0x01, 0x00, 0x50, 0x01, 0x0E, 0x91}, -1, 0,
         0, 0, 0},
    };
    for (const Case &c : cases) {
        bacnet_frame_t f;
        ASSERT_EQ(bacnet_frame_decode(c.wire.data(), c.wire.size(), &f), c.result) << c.what;
        // After a refusal the contents of f are not examined: it starts uninitialised, and the
        // test relies on its fields after a result of 0 and not otherwise.
        if (c.result != 0) continue;
        EXPECT_EQ(f.pdu_type, c.pdu_type) << c.what;
        EXPECT_EQ(f.invoke_id, c.invoke_id) << c.what;
        EXPECT_EQ(f.service, c.service) << c.what;
        EXPECT_EQ(f.length, c.data_length) << c.what;
    }
    // Class and code differ from each other here, so a decoder that swapped them would be caught.
    const bytes error = bacnet_frame(false, false, bacnet_apdu_error(3, 14, 2, 32));
    bacnet_frame_t f;
    ASSERT_EQ(bacnet_frame_decode(error.data(), error.size(), &f), 0);
    EXPECT_EQ(f.error_class, 2u);
    EXPECT_EQ(f.error_code, 32u);
    // A request without items is enough, as the frame decoder stops at the service header. The 5
    // expected in max_apdu is the code from the second APDU byte, not a size in bytes.
    const bytes confirmed = bacnet_frame(false, true, bacnet_apdu_rpm(7, nullptr, 0));
    ASSERT_EQ(bacnet_frame_decode(confirmed.data(), confirmed.size(), &f), 0);
    EXPECT_TRUE(f.expecting_reply);
    EXPECT_EQ(f.max_apdu, 5);
    uint32_t instance = 0, max_apdu = 0, vendor = 0;
    // The instance is one below the 22-bit maximum, and 480 and 260 each need two bytes, so a
    // decoder that read single bytes would fail. The offset of 2 skips the PDU type and the
    // service.
    const bytes iam = bacnet_apdu_i_am(4194302, 480, 260);
    EXPECT_TRUE(bacnet_i_am_decode(iam.data() + 2, iam.size() - 2, &instance, &max_apdu, &vendor));
    EXPECT_EQ(instance, 4194302u);
    EXPECT_EQ(max_apdu, 480u);
    EXPECT_EQ(vendor, 260u);
}

TEST(BacnetCodec, DecodesReadPropertyMultipleAcks) {
    // The standard's example: analog input 16, present value 72.4 and reliability 0.
    const bytes example = {0x0C, 0x00, 0x00, 0x00, 0x10, 0x1E, 0x29, 0x55, 0x4E, 0x44, 0x42, 0x90,
                           0xCC, 0xCD, 0x4F, 0x29, 0x67, 0x4E, 0x91, 0x00, 0x4F, 0x1F};
    {
        bacnet_values v;
        // On success the result is the number of bytes consumed, so comparing it with the whole
        // size also proves that nothing was left over.
        ASSERT_EQ(rpm_ack_decode_service_request(example.data(), int(example.size()), &v.list),
                  int(example.size()));
        const auto items = v.items();
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0]->instance, 16u);
        EXPECT_EQ(items[0]->kind, BACNET_KIND_REAL);
        // 72.4 has no exact binary form. The wire carries it as a 32-bit float, which differs
        // slightly from the double literal, hence the tolerance.
        EXPECT_NEAR(items[0]->real, 72.4, 1e-5);
        EXPECT_EQ(items[0]->valid, 1);
        EXPECT_EQ(items[1]->property, 103);
        // The wire has tag 0x91, an enumerated value. The decoder reports enumerated values as
        // unsigned, so a reader of the list cannot tell the two apart.
        EXPECT_EQ(items[1]->kind, BACNET_KIND_UNSIGNED);
        EXPECT_EQ(items[1]->valid, 1);
    }
    // Without a list to fill the result is 0, which differs from the -1 of a malformed ACK.
    EXPECT_EQ(rpm_ack_decode_service_request(example.data(), int(example.size()), nullptr), 0);

    // Values of each kind, an array, a property error and character sets, built as a device
    // answers them.
    auto app = [](auto put) {
        bytes b;
        put(b);
        return b;
    };
    // Character set 4 is UCS-2, high byte first. The length 7 is the set byte plus three
    // characters of two bytes: 0x0054, 0x00B0 and 0x0142. The decoder has to turn them into UTF-8.
    const bytes ucs2 = {0x75, 0x07, 0x04, 0x00, 'T', 0x00, 0xB0, 0x01, 0x42}; // "T°ł"
    const bytes latin1 = {0x75, 0x04, 0x05, 'a', 0xE9, 'b'};                 // "aéb"
    // Two values under a single property, as an array property is answered. The list gets one
    // entry for it, holding the 7, so the entry count still equals the number of results.
    bytes array;
    bacnet_put_unsigned(array, 7);
    bacnet_put_unsigned(array, 8);
    // Neighbouring rows share objects, so the ACK has several properties within one object as well
    // as changes of object. The last row has a well-formed value of a kind that is not stored: it
    // must yield an invalid entry and not fail the whole ACK.
    std::vector<bacnet_rpm_result> results = {
        {0, 1, 85, app([](bytes &b) { bacnet_put_real(b, 21.5f); })},
        {0, 1, 77, app([](bytes &b) { bacnet_put_charstring(b, "Hall °C"); })},
        {0, 1, 117, app([](bytes &b) { bacnet_put_enumerated(b, 62); })},
        {0, 1, 28, {}, 2, 32}, // unknown property
        {3, 4, 85, app([](bytes &b) { bacnet_put_boolean(b, true); })},
        {3, 4, 1000, array},
        {2, 5, 85, app([](bytes &b) { bacnet_put_signed(b, -40); })},
        {2, 5, 86, app([](bytes &b) { bacnet_put_double(b, -1.25); })},
        {2, 5, 87, ucs2},
        {2, 5, 88, latin1},
        {2, 5, 89, app([](bytes &b) { bacnet_put_object_id(b, 8, 3); })},
    };
    const bytes ack = bacnet_apdu_rpm_ack(1, results);
    bacnet_frame_t f;
    const bytes frame = bacnet_frame(false, false, ack);
    ASSERT_EQ(bacnet_frame_decode(frame.data(), frame.size(), &f), 0);
    bacnet_values v;
    // The service decoder gets what the frame decoder left after the headers. Passing the ACK with
    // its PDU type, invoke id and service would shift every tag.
    ASSERT_EQ(rpm_ack_decode_service_request(f.data, int(f.length), &v.list), int(f.length));
    const auto items = v.items();
    ASSERT_EQ(items.size(), results.size());
    struct Expect {
        uint8_t kind, valid;
        uint32_t integer;
        double real;
        const char *text;
    } expect[] = {
        {BACNET_KIND_REAL, 1, 0, 21.5, nullptr},
        {BACNET_KIND_TEXT, 1, 0, 0, "Hall °C"},
        {BACNET_KIND_UNSIGNED, 1, 62, 0, nullptr},
        {BACNET_KIND_NONE, 0, 0, 0, nullptr},
        {BACNET_KIND_BOOLEAN, 1, 1, 0, nullptr},
        {BACNET_KIND_UNSIGNED, 1, 7, 0, nullptr}, // the array's first element
        {BACNET_KIND_SIGNED, 1, uint32_t(-40), 0, nullptr},
        {BACNET_KIND_DOUBLE, 1, 0, -1.25, nullptr},
        {BACNET_KIND_TEXT, 1, 0, 0, "T°ł"},
        {BACNET_KIND_TEXT, 1, 0, 0, "aéb"},
        {BACNET_KIND_NONE, 0, 0, 0, nullptr}, // a kind the driver does not keep
    };
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->instance, results[i].instance);
        EXPECT_EQ(items[i]->type, results[i].type);
        // The value record keeps the low 8 bits of the property: 1000 = 0x3E8 is found as 0xE8 =
        // 232. Whoever matches answers to requests by property must compare the narrowed number.
        EXPECT_EQ(items[i]->property, uint8_t(results[i].property));
        EXPECT_EQ(items[i]->kind, expect[i].kind);
        EXPECT_EQ(items[i]->valid, expect[i].valid);
        // Depends on the numeric order of the kind constants: those up to BACNET_KIND_SIGNED are
        // compared by integer. A new constant placed below it would be compared here too.
        if (expect[i].kind <= BACNET_KIND_SIGNED) {
            EXPECT_EQ(items[i]->integer, expect[i].integer);
        }
        if (expect[i].kind == BACNET_KIND_REAL || expect[i].kind == BACNET_KIND_DOUBLE) {
            // Exact comparison holds because 21.5 and -1.25 have exact binary forms, as a float
            // and as a double.
            EXPECT_EQ(items[i]->real, expect[i].real);
        }
        if (expect[i].text != nullptr) {
            ASSERT_NE(items[i]->text, nullptr);
            EXPECT_STREQ(items[i]->text, expect[i].text);
        }
    }

    // ACKs that do not hold together give -1 and nothing.
    struct Bad {
        // The first row stops after 12 bytes, where the tag 0x44 promises four bytes of real and
        // two are there. The others each break one rule: a missing closing tag, application tag
        // 13, a real of length 3, an error with a class alone, and character set 9.
        const char *what;
        bytes ack;
    } bad[] = {
        {"cut inside a value", bytes(example.begin(), example.begin() + 12)},
        {"no closing tag 1", bytes(example.begin(), example.end() - 1)},
        {"value of unknown application tag", {0x0C, 0, 0, 0, 0x10, 0x1E, 0x29, 0x55, 0x4E, 0xD1,
                                               0x00, 0x4F, 0x1F}},
        {"real of 3 bytes", {0x0C, 0, 0, 0, 0x10, 0x1E, 0x29, 0x55, 0x4E, 0x43, 0x42, 0x90, 0xCC,
                             0x4F, 0x1F}},
        {"error without code", {0x0C, 0, 0, 0, 0x10, 0x1E, 0x29, 0x55, 0x5E, 0x91, 0x02, 0x5F,
                                0x1F}},
        {"unknown character set", {0x0C, 0, 0, 0, 0x10, 0x1E, 0x29, 0x4D, 0x4E, 0x73, 0x09, 'a',
                                   'b', 0x4F, 0x1F}},
    };
    for (const Bad &c : bad) {
        bacnet_values none;
        EXPECT_EQ(rpm_ack_decode_service_request(c.ack.data(), int(c.ack.size()), &none.list), -1)
            << c.what;
        // A refused ACK must not leave part of its values behind. In the row without closing tag 1
        // both properties are readable before the fault shows, yet the list has to end empty.
        EXPECT_EQ(list_count(&none.list), 0u) << c.what;
    }
}

TEST(BacnetCodec, DecodesRequestsAPeerReceives) {
    // The fields are instance, type, property. Instance 4194303 has all 22 bits set, so a wrong
    // mask or shift would spill into type 8 beside it.
    const bacnet_request_item_t items[] = {{16, 0, 77}, {4194303, 8, 75}};
    const bytes rpm = bacnet_apdu_rpm(1, items, 2);
    std::vector<bacnet_request_item_t> got;
    // The offset of 4 skips the header of a confirmed request: PDU type, maximum APDU, invoke id
    // and service.
    ASSERT_TRUE(bacnet_rpm_decode(rpm.data() + 4, rpm.size() - 4, &got));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].instance, 4194303u);
    EXPECT_EQ(got[1].type, 8);
    EXPECT_EQ(got[1].property, 75);

    bacnet_value_t w{};
    w.instance = 9;
    w.type = 1;
    w.property = 85;
    w.kind = BACNET_KIND_DOUBLE;
    w.real = 3.25;
    const bytes wp = bacnet_apdu_write(5, &w, 16);
    bacnet_request_item_t item{};
    bacnet_app_value_t value{};
    uint8_t priority = 0;
    ASSERT_TRUE(bacnet_write_decode(wp.data() + 4, wp.size() - 4, &item, &value, &priority));
    EXPECT_EQ(item.instance, 9u);
    EXPECT_EQ(value.tag, BACNET_TAG_DOUBLE);
    EXPECT_EQ(value.d, 3.25);
    EXPECT_EQ(priority, 16);
    // Three bytes shorter than the valid call: the priority (0x49 0x10) and the closing tag 0x3F
    // of the value are gone. An unclosed value must be refused even though the value itself is
    // complete.
    EXPECT_FALSE(bacnet_write_decode(wp.data() + 4, wp.size() - 7, &item, &value, &priority));

    // The priority as sent (none: 16); one outside 1..16 refuses the request, never wraps.
    const bytes unprioritised(wp.begin(), wp.end() - 2); // without context tag 4 and its byte
    // The numbers sit on both sides of each limit. 319 needs two bytes on the wire, so the range
    // check has to see the whole number and not its low byte.
    const struct {
        int sent; // -1: none
        bool taken;
    } priorities[] = {{-1, true}, {1, true}, {16, true}, {0, false}, {17, false}, {319, false}};
    for (const auto &c : priorities) {
        SCOPED_TRACE(c.sent);
        bytes request = unprioritised;
        if (c.sent >= 0) bacnet_put_context_unsigned(request, 4, uint32_t(c.sent));
        // Reset for each row, so that a priority left from the row before cannot satisfy the check
        // below.
        priority = 0;
        EXPECT_EQ(bacnet_write_decode(request.data() + 4, request.size() - 4, &item, &value,
                                      &priority),
                  c.taken);
        if (c.taken) {
            EXPECT_EQ(priority, c.sent < 0 ? 16 : c.sent);
        }
    }

    int32_t low = 0, high = 0;
    const bytes who = bacnet_apdu_who_is(5, 70000);
    ASSERT_TRUE(bacnet_who_is_decode(who.data() + 2, who.size() - 2, &low, &high));
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 70000);
    // An empty body is a valid Who-Is to all. The variables still hold 5 and 70000 from the call
    // before, so the -1 shows that the decoder wrote the missing limit itself.
    ASSERT_TRUE(bacnet_who_is_decode(nullptr, 0, &low, &high));
    EXPECT_EQ(low, -1);
    EXPECT_STREQ(bacnet_units_text(62), "°C");
    // A unit without a symbol gives an empty string and not null, so the result can be used as a
    // string without a check.
    EXPECT_STREQ(bacnet_units_text(95), "");
}

} // namespace
