// SNMP codec: the camera's GetRequest byte for byte, the decoder's edge cases as tables, round
// trips of every syntax in both versions, texts to values and the frame length.
#include "camera/snmp.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// Diagnostics of one test, collected through the hooks.
std::string g_snmpt_texts;

void snmpt_error(const char *fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    g_snmpt_texts += text;
    g_snmpt_texts += '|';
}

void snmpt_ber_error(const ber_buf_t *, const char *fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    g_snmpt_texts += text;
    g_snmpt_texts += '|';
}

struct SnmpTest : ::testing::Test {
    void SetUp() override {
        g_snmpt_texts.clear();
        snmp_error_hook = snmpt_error;
        ber_error_hook = snmpt_ber_error;
        snmp_print_hook = snmpt_error;
    }
    void TearDown() override {
        snmp_error_hook = snmp_error_default;
        ber_error_hook = ber_error_default;
        snmp_print_hook = snmp_print_default;
    }
    std::unique_ptr<snmp_msg_t> msg = std::make_unique<snmp_msg_t>();
};

bytes snmpt_len(size_t n) {
    if (n < 0x80) return {uint8_t(n)};
    if (n <= 0xFF) return {0x81, uint8_t(n)};
    return {0x82, uint8_t(n >> 8), uint8_t(n)};
}

bytes snmpt_tlv(uint8_t tag, const bytes &content) {
    bytes out = {tag};
    const bytes l = snmpt_len(content.size());
    out.insert(out.end(), l.begin(), l.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

bytes snmpt_cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const bytes kName = {0x06, 0x03, 0x2B, 0x06, 0x01}; // 1.3.6.1

// A version-1 Response carrying the given bindings (each the encoded SEQUENCE content).
bytes snmpt_response(const std::vector<bytes> &bindings, const bytes &community = {'p', 'u', 'b'},
                     const bytes &version = {0x02, 0x01, 0x00}) {
    bytes list;
    for (const bytes &b : bindings) {
        const bytes seq = snmpt_tlv(0x30, b);
        list.insert(list.end(), seq.begin(), seq.end());
    }
    const bytes pdu = snmpt_tlv(
        0xA2, snmpt_cat({{0x02, 0x01, 0x07, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00}, snmpt_tlv(0x30, list)}));
    return snmpt_tlv(0x30, snmpt_cat({version, snmpt_tlv(0x04, community), pdu}));
}

snmp_result_t snmpt_decode(bytes wire, snmp_msg_t *msg, uint32_t *index) {
    ber_buf_t b = {wire.data(), uint32_t(wire.size())};
    return snmp_msg_decode(&b, msg, index);
}

TEST_F(SnmpTest, EncodesTheCameraGetRequestByteForByte) {
    std::memset(msg.get(), 0, sizeof *msg);
    std::strcpy(msg->community, "public");
    msg->version = SNMP_VERSION_1;
    msg->pdu_type = SNMP_PDU_GET;
    msg->request_id = 0x5A;
    ASSERT_EQ(snmp_value_from_text("1.3.6.1.2.1.1.1.0", SNMP_SYNTAX_OID, &msg->bindings[0]), 0);
    msg->bindings[0].name = msg->bindings[0].value.oid;
    msg->bindings[0].syntax = SNMP_SYNTAX_NULL;
    msg->binding_count = 1;
    uint8_t out[576];
    ber_buf_t b = {out, sizeof out};
    ASSERT_EQ(snmp_msg_encode(msg.get(), &b), SNMP_OK);
    const bytes expected = {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',
                            'l',  'i',  'c',  0xA0, 0x19, 0x02, 0x01, 0x5A, 0x02, 0x01,
                            0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08,
                            0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00};
    EXPECT_EQ(bytes(out, b.p), expected);
    EXPECT_EQ(b.left, sizeof out - 40);
    const ber_buf_t whole = {out, 40};
    EXPECT_EQ(snmp_msg_frame_length(&whole), 40);
}

TEST_F(SnmpTest, EncodingRefusals) {
    std::memset(msg.get(), 0, sizeof *msg);
    msg->version = SNMP_VERSION_1;
    uint8_t out[600];
    struct {
        uint32_t room, version, type;
        snmp_result_t expected;
    } cases[] = {
        {3, SNMP_VERSION_1, SNMP_PDU_GET, SNMP_FAILED}, // no room for the first sequence
        {600, 3, SNMP_PDU_GET, SNMP_BAD_VERSION},
        {600, SNMP_VERSION_1, SNMP_PDU_GETBULK, SNMP_FAILED},
        {600, SNMP_VERSION_1, SNMP_PDU_REPORT, SNMP_FAILED},
        {600, SNMP_VERSION_2C, SNMP_PDU_TRAP_V1, SNMP_FAILED},
        {20, SNMP_VERSION_1, SNMP_PDU_GET, SNMP_FAILED},
        {600, SNMP_VERSION_2C, SNMP_PDU_GETBULK, SNMP_OK},
    };
    for (const auto &c : cases) {
        msg->version = c.version;
        msg->pdu_type = c.type;
        ber_buf_t b = {out, c.room};
        EXPECT_EQ(snmp_msg_encode(msg.get(), &b), c.expected) << c.room << " " << c.type;
    }
}

// One binding whose value is the given TLV, decoded inside a Response.
TEST_F(SnmpTest, DecodesBindingValuesWithTheirResults) {
    struct Case {
        const char *what;
        bytes value;
        snmp_result_t result;
        snmp_syntax_t syntax;
        uint64_t number; // integer / u32 / u64 as decoded (0 when the decode stores nothing)
        const char *text; // a diagnostic that must appear, or ""
    };
    const Case cases[] = {
        {"integer -1", {0x02, 0x01, 0xFF}, SNMP_OK, SNMP_SYNTAX_INTEGER, uint64_t(-1), ""},
        {"integer 128", {0x02, 0x02, 0x00, 0x80}, SNMP_OK, SNMP_SYNTAX_INTEGER, 128, ""},
        {"non-minimal integer", {0x02, 0x02, 0x00, 0x7F}, SNMP_BAD_LENGTH, SNMP_SYNTAX_INTEGER, 0,
         "non-minimal integer"},
        {"non-minimal negative", {0x02, 0x02, 0xFF, 0x80}, SNMP_BAD_LENGTH, SNMP_SYNTAX_INTEGER, 0,
         "non-minimal integer"},
        {"zero-length integer", {0x02, 0x00}, SNMP_BAD_LENGTH, SNMP_SYNTAX_INTEGER, 0,
         "zero-length integer"},
        {"integer of 5 bytes", {0x02, 0x05, 0x01, 0x00, 0x00, 0x00, 0x02}, SNMP_BAD_LENGTH,
         SNMP_SYNTAX_INTEGER, 2, ""},
        {"integer of 9 bytes", {0x02, 0x09, 1, 0, 0, 0, 0, 0, 0, 0, 0}, SNMP_OUT_OF_RANGE,
         SNMP_SYNTAX_INTEGER, 0, ""},
        {"counter32 max", {0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, SNMP_OK,
         SNMP_SYNTAX_COUNTER32, 0xFFFFFFFFu, ""},
        {"uint32 too long", {0x41, 0x06, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, SNMP_BAD_LENGTH,
         SNMP_SYNTAX_COUNTER32, 0, "uint32 too long 6"},
        {"uint32 too large", {0x42, 0x05, 0x01, 0x00, 0x00, 0x00, 0x07}, SNMP_OUT_OF_RANGE,
         SNMP_SYNTAX_GAUGE32, 7, "uint32 too large 4294967303"},
        {"non-minimal unsigned", {0x41, 0x06, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, SNMP_BAD_LENGTH,
         SNMP_SYNTAX_COUNTER32, 0, "non-minimal unsigned"},
        {"negative unsigned", {0x43, 0x01, 0x80}, SNMP_OUT_OF_RANGE, SNMP_SYNTAX_TIMETICKS, 0, ""},
        {"counter64 top bit", {0x46, 0x09, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0x01}, SNMP_OK,
         SNMP_SYNTAX_COUNTER64, 0x8000000000000001ull, ""},
        {"null with content", {0x05, 0x01, 0x00}, SNMP_BAD_LENGTH, SNMP_SYNTAX_NULL, 0,
         "bad length for NULL (1)"},
        {"short ip address", {0x40, 0x03, 10, 0, 0}, SNMP_BAD_LENGTH, SNMP_SYNTAX_IPADDRESS, 0,
         "short length for ip-Address 3"},
        {"noSuchObject", {0x80, 0x00}, SNMP_OK, SNMP_SYNTAX_NO_SUCH_OBJECT, 0, ""},
        {"endOfMibView", {0x82, 0x00}, SNMP_OK, SNMP_SYNTAX_END_OF_MIB_VIEW, 0, ""},
        {"empty OID", {0x06, 0x00}, SNMP_BAD_LENGTH, SNMP_SYNTAX_OID, 0, "short OBJID"},
        {"OID subid beyond 32 bits", {0x06, 0x06, 0x2B, 0x90, 0x80, 0x80, 0x80, 0x00},
         SNMP_OUT_OF_RANGE, SNMP_SYNTAX_OID, 0, "OBID subid too larger"},
        // Fatal ones fail the whole message.
        {"unterminated subid", {0x06, 0x02, 0x2B, 0x81}, SNMP_FAILED, 0, 0, "unterminated subid"},
        {"unknown value tag", {0x47, 0x01, 0x00}, SNMP_BAD_ENCODING, 0, 0,
         "bad binding value type 0x47"},
        {"indefinite length", {0x02, 0x80, 0x00, 0x00}, SNMP_FAILED, 0, 0,
         "indefinite length not supported"},
        {"integer running past the binding", {0x02, 0x05, 0x01}, SNMP_FAILED, 0, 0,
         "truncated integer"},
        {"octets running past the binding", {0x04, 0x05, 'a'}, SNMP_FAILED, 0, 0,
         "truncatet octetstring"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_snmpt_texts.clear();
        uint32_t index = 99;
        const snmp_result_t r =
            snmpt_decode(snmpt_response({snmpt_cat({kName, c.value})}), msg.get(), &index);
        EXPECT_EQ(r, c.result) << g_snmpt_texts;
        if (c.text[0] != '\0') {
            EXPECT_NE(g_snmpt_texts.find(c.text), std::string::npos) << g_snmpt_texts;
        }
        if (r == SNMP_FAILED || r == SNMP_BAD_ENCODING) {
            snmp_msg_release(msg.get());
            continue;
        }
        ASSERT_EQ(msg->binding_count, 1u);
        EXPECT_EQ(index, r == SNMP_OK ? 0u : 1u);
        const snmp_binding_t &b = msg->bindings[0];
        EXPECT_EQ(b.syntax, c.syntax);
        switch (b.syntax) {
        case SNMP_SYNTAX_INTEGER: EXPECT_EQ(uint64_t(int64_t(b.value.integer)), c.number); break;
        case SNMP_SYNTAX_COUNTER32:
        case SNMP_SYNTAX_GAUGE32:
        case SNMP_SYNTAX_TIMETICKS: EXPECT_EQ(b.value.u32, c.number); break;
        case SNMP_SYNTAX_COUNTER64: EXPECT_EQ(b.value.u64, c.number); break;
        default: break;
        }
        snmp_msg_release(msg.get());
    }
}

TEST_F(SnmpTest, DecodesOidsWithTheirSplitAndLimits) {
    struct Case {
        bytes content;
        ber_result_t result;
        std::vector<uint32_t> expected; // first arcs, or all when short
        uint32_t count;
    };
    bytes long129 = {0x2B}; // 1.3, then 127 more: 129 sub-identifiers
    for (int i = 0; i < 127; ++i) long129.push_back(uint8_t(i));
    const Case cases[] = {
        {{0x52}, BER_OK, {2, 2}, 2},
        {{0x2B}, BER_OK, {1, 3}, 2},
        {{0x88, 0x37, 0x05}, BER_OK, {2, 999, 5}, 3},
        {{0x2B, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, BER_OK, {1, 3, 0xFFFFFFFFu}, 3},
        {long129, BER_BAD_LENGTH, {1, 3, 0, 1}, 128},
    };
    for (const Case &c : cases) {
        bytes in = c.content;
        ber_buf_t b = {in.data(), uint32_t(in.size())};
        snmp_oid_t oid;
        EXPECT_EQ(ber_get_oid_content(&b, uint32_t(in.size()), &oid), c.result);
        EXPECT_EQ(b.left, 0u) << "the whole content is consumed";
        ASSERT_EQ(oid.count, c.count);
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(oid.sub[i], c.expected[i]);
    }
    // The same 129 sub-identifiers as a value give 3, as a binding's name they fail the message.
    uint32_t index = 0;
    const bytes long_oid = snmpt_tlv(0x06, long129);
    EXPECT_EQ(snmpt_decode(snmpt_response({snmpt_cat({kName, long_oid})}), msg.get(), &index),
              SNMP_BAD_LENGTH);
    EXPECT_EQ(msg->bindings[0].value.oid.count, 128u);
    snmp_msg_release(msg.get());
    EXPECT_EQ(snmpt_decode(snmpt_response({snmpt_cat({long_oid, {0x05, 0x00}})}), msg.get(), &index),
              SNMP_FAILED);
}

TEST_F(SnmpTest, DecodesMessageLevelEdges) {
    const bytes null_binding = snmpt_cat({kName, {0x05, 0x00}});
    const bytes octets_binding = snmpt_cat({kName, {0x04, 0x03, 'a', 'b', 'c'}});
    const std::vector<bytes> hundred(100, octets_binding);
    std::vector<bytes> hundred_one(hundred);
    hundred_one.push_back(octets_binding);
    const bytes c128(128, 'c');
    const bytes c129(129, 'c');
    bytes long_length = {0x30, 0x83, 0x01, 0x00, 0x00};
    bytes ffff(4 + 0xFFFF, 0x00);
    ffff[0] = 0x30;
    ffff[1] = 0x82;
    ffff[2] = 0xFF;
    ffff[3] = 0xFF;
    bytes junk = snmpt_response({null_binding});
    junk.push_back(0x00);
    struct Case {
        const char *what;
        bytes wire;
        snmp_result_t result;
        uint32_t version, bindings;
        const char *text;
    };
    const Case cases[] = {
        {"100 bindings", snmpt_response(hundred), SNMP_OK, SNMP_VERSION_1, 100, ""},
        {"101 bindings", snmpt_response(hundred_one), SNMP_FAILED, SNMP_VERSION_1, 0,
         "too many bindings (> 100) in PDU"},
        {"community of 128", snmpt_response({null_binding}, c128), SNMP_OK, SNMP_VERSION_1, 1, ""},
        {"community of 129", snmpt_response({null_binding}, c129), SNMP_FAILED, 0, 0,
         "cannot decode community"},
        {"version 2c", snmpt_response({null_binding}, {'p'}, {0x02, 0x01, 0x01}), SNMP_OK,
         SNMP_VERSION_2C, 1, ""},
        {"version integer 3", snmpt_response({null_binding}, {'p'}, {0x02, 0x01, 0x03}),
         SNMP_BAD_VERSION, SNMP_VERSION_INVALID, 0, "unsupported SNMP version"},
        {"version not an integer", snmpt_response({null_binding}, {'p'}, {0x04, 0x01, 0x00}),
         SNMP_BAD_VERSION, SNMP_VERSION_INVALID, 0, "cannot decode version"},
        {"three length bytes", long_length, SNMP_FAILED, 0, 0, "long length too long (3)"},
        // The length is taken; the zero content then is no version integer.
        {"0x82 FF FF with the bytes there", ffff, SNMP_BAD_VERSION, 0, 0, "cannot decode version"},
        {"outer sequence short", {0x30, 0x05, 0x02, 0x01}, SNMP_FAILED, 0, 0,
         "outer sequence value too short"},
        {"trailing junk", junk, SNMP_OK, SNMP_VERSION_1, 1, "ignoring trailing junk in message"},
        {"not a sequence", {0x31, 0x00}, SNMP_FAILED, 0, 0, "cannot decode pdu header"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_snmpt_texts.clear();
        uint32_t index = 0;
        EXPECT_EQ(snmpt_decode(c.wire, msg.get(), &index), c.result) << g_snmpt_texts;
        if (c.result != SNMP_FAILED) {
            EXPECT_EQ(msg->version, c.version);
            EXPECT_EQ(msg->binding_count, c.bindings);
        }
        if (c.text[0] != '\0') {
            EXPECT_NE(g_snmpt_texts.find(c.text), std::string::npos) << g_snmpt_texts;
        }
        snmp_msg_release(msg.get());
    }
    uint32_t index = 0;
    ASSERT_EQ(snmpt_decode(snmpt_response({null_binding}, c128), msg.get(), &index), SNMP_OK);
    EXPECT_EQ(std::string(msg->community), std::string(128, 'c'));
    ASSERT_EQ(snmpt_decode(snmpt_response(hundred), msg.get(), &index), SNMP_OK);
    EXPECT_EQ(msg->bindings[99].value.octets.length, 3u);
    EXPECT_EQ(std::memcmp(msg->bindings[99].value.octets.data, "abc", 3), 0);
    snmp_msg_release(msg.get());
}

TEST_F(SnmpTest, PduTypesAreCheckedAgainstTheVersion) {
    const bytes null_binding = snmpt_cat({kName, {0x05, 0x00}});
    for (uint8_t type = 0; type <= 9; ++type)
        for (uint8_t version = 0; version <= 1; ++version) {
            bytes wire = snmpt_response({null_binding}, {'p'}, {0x02, 0x01, version});
            // The PDU tag sits behind the outer header, the version and the one-byte community.
            ASSERT_EQ(wire[8], 0xA2);
            wire[8] = uint8_t(0xA0 + type);
            const bool allowed = type <= 3 || (type >= 5 && type <= 8 && version == 1);
            uint32_t index = 0;
            // A version-1 trap PDU needs trap fields: it fails on them, not on its type.
            const snmp_result_t r = snmpt_decode(wire, msg.get(), &index);
            if (type == SNMP_PDU_TRAP_V1 && version == 0) {
                EXPECT_NE(g_snmpt_texts.find("cannot parse trap enterprise"), std::string::npos);
            } else {
                EXPECT_EQ(r, allowed ? SNMP_OK : SNMP_FAILED) << int(type) << "/" << int(version);
            }
            snmp_msg_release(msg.get());
        }
}

// Every syntax, both versions and a trap go out and come back unchanged.
TEST_F(SnmpTest, RoundTripsEverySyntax) {
    struct Value {
        snmp_syntax_t syntax;
        const char *text;
    };
    const Value values[] = {
        {SNMP_SYNTAX_NULL, ""},
        {SNMP_SYNTAX_INTEGER, "-2147483648"},
        {SNMP_SYNTAX_INTEGER, "0x7fffffff"},
        {SNMP_SYNTAX_INTEGER, "0"},
        {SNMP_SYNTAX_OCTETS, "\"a\\tb\\x41\\101\""},
        {SNMP_SYNTAX_OCTETS, ""},
        {SNMP_SYNTAX_OID, "1.3.6.1.4.1.39165.1.19.0"},
        {SNMP_SYNTAX_OID, "2.999.4294967295"},
        {SNMP_SYNTAX_IPADDRESS, "192.168.0.255"},
        {SNMP_SYNTAX_COUNTER32, "4294967295"},
        {SNMP_SYNTAX_GAUGE32, "0200"},
        {SNMP_SYNTAX_TIMETICKS, "128"},
        {SNMP_SYNTAX_COUNTER64, "18446744073709551615"},
        {SNMP_SYNTAX_NO_SUCH_OBJECT, ""},
        {SNMP_SYNTAX_NO_SUCH_INSTANCE, ""},
        {SNMP_SYNTAX_END_OF_MIB_VIEW, ""},
    };
    struct Form {
        uint32_t version, type;
    } forms[] = {{SNMP_VERSION_1, SNMP_PDU_SET},
                 {SNMP_VERSION_2C, SNMP_PDU_TRAP_V2},
                 {SNMP_VERSION_1, SNMP_PDU_TRAP_V1}};
    auto back = std::make_unique<snmp_msg_t>();
    for (const Form &f : forms) {
        std::memset(msg.get(), 0, sizeof *msg);
        std::strcpy(msg->community, "secret-community");
        msg->version = f.version;
        msg->pdu_type = f.type;
        msg->request_id = -300;
        msg->error_status = 2;
        msg->error_index = 1;
        ASSERT_EQ(snmp_value_from_text("1.3.6.1.4.1.99", SNMP_SYNTAX_OID, &msg->bindings[0]), 0);
        msg->enterprise = msg->bindings[0].value.oid;
        msg->agent_address[0] = 10;
        msg->generic_trap = 6;
        msg->specific_trap = -1;
        msg->time_stamp = 0x80000000u;
        uint32_t i = 0;
        for (const Value &v : values) {
            snmp_binding_t &b = msg->bindings[i];
            ASSERT_EQ(snmp_value_from_text(v.text, v.syntax, &b), 0) << v.text;
            b.name.count = 3;
            b.name.sub[0] = 1;
            b.name.sub[1] = 3;
            b.name.sub[2] = i + 200;
            ++i;
        }
        msg->binding_count = i;
        // Long enough for a two-byte length.
        static uint8_t out[2000];
        ber_buf_t b = {out, sizeof out};
        ASSERT_EQ(snmp_msg_encode(msg.get(), &b), SNMP_OK);
        const uint32_t n = uint32_t(b.p - out);
        ber_buf_t peek = {out, n};
        EXPECT_EQ(snmp_msg_frame_length(&peek), int(n));
        ber_buf_t in = {out, n};
        uint32_t index = 0;
        ASSERT_EQ(snmp_msg_decode(&in, back.get(), &index), SNMP_OK) << g_snmpt_texts;
        EXPECT_EQ(in.left, 0u);
        EXPECT_STREQ(back->community, "secret-community");
        EXPECT_EQ(back->version, f.version);
        EXPECT_EQ(back->pdu_type, f.type);
        if (f.type == SNMP_PDU_TRAP_V1) {
            EXPECT_EQ(snmp_oid_compare(&back->enterprise, &msg->enterprise), 0);
            EXPECT_EQ(back->agent_address[0], 10);
            EXPECT_EQ(back->specific_trap, -1);
            EXPECT_EQ(back->time_stamp, 0x80000000u);
        } else {
            EXPECT_EQ(back->request_id, -300);
            EXPECT_EQ(back->error_status, 2);
            EXPECT_EQ(back->error_index, 1);
        }
        ASSERT_EQ(back->binding_count, msg->binding_count);
        for (uint32_t k = 0; k < msg->binding_count; ++k) {
            const snmp_binding_t &x = msg->bindings[k];
            const snmp_binding_t &y = back->bindings[k];
            SCOPED_TRACE(values[k].text);
            EXPECT_EQ(snmp_oid_compare(&x.name, &y.name), 0);
            ASSERT_EQ(x.syntax, y.syntax);
            switch (x.syntax) {
            case SNMP_SYNTAX_INTEGER: EXPECT_EQ(x.value.integer, y.value.integer); break;
            case SNMP_SYNTAX_OCTETS:
                ASSERT_EQ(x.value.octets.length, y.value.octets.length);
                if (x.value.octets.length > 0) {
                    EXPECT_EQ(std::memcmp(x.value.octets.data, y.value.octets.data,
                                          x.value.octets.length), 0);
                }
                break;
            case SNMP_SYNTAX_OID: EXPECT_EQ(snmp_oid_compare(&x.value.oid, &y.value.oid), 0); break;
            case SNMP_SYNTAX_IPADDRESS: EXPECT_EQ(std::memcmp(x.value.address, y.value.address, 4), 0); break;
            case SNMP_SYNTAX_COUNTER32:
            case SNMP_SYNTAX_GAUGE32:
            case SNMP_SYNTAX_TIMETICKS: EXPECT_EQ(x.value.u32, y.value.u32); break;
            case SNMP_SYNTAX_COUNTER64: EXPECT_EQ(x.value.u64, y.value.u64); break;
            default: break;
            }
        }
        snmp_msg_release(back.get());
        snmp_msg_release(msg.get());
    }
}

TEST_F(SnmpTest, EncodesNumbersMinimally) {
    struct Case {
        int kind; // 0 signed INTEGER, 1 Counter64
        uint64_t value;
        bytes wire;
    } cases[] = {
        {0, 0, {0x02, 0x01, 0x00}},
        {0, 127, {0x02, 0x01, 0x7F}},
        {0, 128, {0x02, 0x02, 0x00, 0x80}},
        {0, uint64_t(-128), {0x02, 0x01, 0x80}},
        {0, uint64_t(-129), {0x02, 0x02, 0xFF, 0x7F}},
        {0, uint64_t(int64_t(INT32_MIN)), {0x02, 0x04, 0x80, 0x00, 0x00, 0x00}},
        {1, 0, {0x46, 0x01, 0x00}},
        {1, 0x80, {0x46, 0x02, 0x00, 0x80}},
        {1, ~0ull, {0x46, 0x09, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case &c : cases) {
        uint8_t out[16];
        ber_buf_t b = {out, sizeof out};
        if (c.kind == 0) ASSERT_EQ(ber_put_integer(&b, int32_t(int64_t(c.value))), BER_OK);
        else ASSERT_EQ(ber_put_counter64(&b, c.value), BER_OK);
        EXPECT_EQ(bytes(out, b.p), c.wire) << c.value;
    }
    // OIDs that cannot be written as given still give bytes, and out of range.
    struct OidCase {
        std::vector<uint32_t> arcs;
        bytes wire;
        const char *text;
    } oids[] = {
        {{}, {0x06, 0x01, 0x00}, "short oid"},
        {{2}, {0x06, 0x01, 0x50}, "short oid"},
        {{1, 40}, {0x06, 0x01, 0x50}, "oid out of range (1,40)"},
        {{3, 1}, {0x06, 0x01, 0x79}, "oid out of range (3,1)"},
    };
    for (const OidCase &c : oids) {
        g_snmpt_texts.clear();
        snmp_oid_t oid = {};
        for (uint32_t a : c.arcs) oid.sub[oid.count++] = a;
        uint8_t out[16];
        ber_buf_t b = {out, sizeof out};
        EXPECT_EQ(ber_put_oid(&b, &oid), BER_OUT_OF_RANGE);
        EXPECT_EQ(bytes(out, b.p), c.wire);
        EXPECT_NE(g_snmpt_texts.find(c.text), std::string::npos) << g_snmpt_texts;
    }
}

TEST_F(SnmpTest, ClosingASequenceNarrowsItsLength) {
    for (uint32_t content : {0u, 127u, 128u, 255u, 256u, 1000u}) {
        std::vector<uint8_t> out(content + 8);
        ber_buf_t b = {out.data(), uint32_t(out.size())};
        uint8_t *mark = nullptr;
        ASSERT_EQ(ber_open_sequence(&b, 0x30, &mark), BER_OK);
        for (uint32_t i = 0; i < content; ++i) b.p[i] = uint8_t(i);
        ber_skip(&b, content);
        ASSERT_EQ(ber_close_sequence(&b, mark), BER_OK);
        const uint32_t header = content < 128 ? 2 : content < 256 ? 3 : 4;
        EXPECT_EQ(uint32_t(b.p - out.data()), header + content);
        EXPECT_EQ(b.left, uint32_t(out.size()) - header - content);
        ber_buf_t in = {out.data(), header + content};
        uint32_t length = 0;
        ASSERT_EQ(ber_get_sequence(&in, &length), BER_OK);
        EXPECT_EQ(length, content);
        if (content > 0) {
            EXPECT_EQ(in.p[content - 1], uint8_t(content - 1));
        }
    }
}

TEST_F(SnmpTest, ParsesValueTexts) {
    struct Case {
        const char *text;
        snmp_syntax_t syntax;
        int result;
        bytes octets; // for OCTET STRING
        uint64_t number;
    };
    const Case cases[] = {
        {"42", SNMP_SYNTAX_INTEGER, 0, {}, 42},
        {"-0x10", SNMP_SYNTAX_INTEGER, 0, {}, uint64_t(-16)},
        {"010", SNMP_SYNTAX_INTEGER, 0, {}, 8},
        {"12a", SNMP_SYNTAX_INTEGER, -1, {}, 0},
        {"", SNMP_SYNTAX_INTEGER, -1, {}, 0},
        {"4294967296", SNMP_SYNTAX_GAUGE32, -1, {}, 0},
        {"0xffffffff", SNMP_SYNTAX_TIMETICKS, 0, {}, 0xFFFFFFFFu},
        {"-1", SNMP_SYNTAX_COUNTER32, -1, {}, 0},
        {"x", SNMP_SYNTAX_NULL, -1, {}, 0},
        {"", SNMP_SYNTAX_NO_SUCH_INSTANCE, 0, {}, 0},
        {"1.3.x", SNMP_SYNTAX_OID, -1, {}, 0},
        {"1.3.", SNMP_SYNTAX_OID, -1, {}, 0},
        {"1.2.3.256", SNMP_SYNTAX_IPADDRESS, -1, {}, 0},
        {"\"\\a\\b\\f\\n\\r\\t\\v\\q\\0\\1234\\xfg\"", SNMP_SYNTAX_OCTETS, 0,
         {7, 8, 12, 10, 13, 9, 11, 'q', 0, 0123, '4', 0x0f, 'g'}, 0},
        {"\"open", SNMP_SYNTAX_OCTETS, 0, {'o', 'p', 'e', 'n'}, 0},
        {"\"a\"b", SNMP_SYNTAX_OCTETS, -1, {}, 0},
        {"1:ab:FF:", SNMP_SYNTAX_OCTETS, 0, {0x01, 0xAB, 0xFF}, 0},
        {"100", SNMP_SYNTAX_OCTETS, -1, {}, 0},
        {"1::2", SNMP_SYNTAX_OCTETS, -1, {}, 0},
        {"1", 12, -1, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        snmp_binding_t b = {};
        ASSERT_EQ(snmp_value_from_text(c.text, c.syntax, &b), c.result);
        if (c.result != 0) continue;
        EXPECT_EQ(b.syntax, c.syntax);
        if (c.syntax == SNMP_SYNTAX_OCTETS) {
            EXPECT_EQ(bytes(b.value.octets.data, b.value.octets.data + b.value.octets.length), c.octets);
        } else if (c.syntax == SNMP_SYNTAX_INTEGER) {
            EXPECT_EQ(uint64_t(int64_t(b.value.integer)), c.number);
        } else if (c.syntax != SNMP_SYNTAX_NO_SUCH_INSTANCE) {
            EXPECT_EQ(b.value.u32, c.number);
        }
        snmp_binding_release(&b);
    }
    // A long string grows its block past the first 100 bytes.
    std::string hex;
    for (int i = 0; i < 250; ++i) hex += (i ? ":" : "") + std::to_string(i % 10);
    snmp_binding_t b = {};
    ASSERT_EQ(snmp_value_from_text(hex.c_str(), SNMP_SYNTAX_OCTETS, &b), 0);
    EXPECT_EQ(b.value.octets.length, 250u);
    EXPECT_EQ(b.value.octets.data[249], 9);
    snmp_binding_t copy = {};
    ASSERT_EQ(snmp_binding_copy(&copy, &b), 0);
    snmp_binding_release(&b);
    EXPECT_EQ(copy.value.octets.data[249], 9);
    snmp_binding_release(&copy);
    EXPECT_EQ(copy.syntax, SNMP_SYNTAX_NULL);
}

TEST_F(SnmpTest, FrameLengthWaitsForTheWholeMessage) {
    struct Case {
        bytes head;
        int expected;
    } cases[] = {
        {{}, 0},
        {{0x31}, -1},
        {{0x30}, 0},
        {{0x30, 0x80}, -1},
        {{0x30, 0x83}, -1},
        {{0x30, 0x82, 0x01}, 0},
        {{0x30, 0x02, 0x05}, 0},
        {{0x30, 0x02, 0x05, 0x00}, 4},
        {{0x30, 0x81, 0x01, 0x00, 0xEE}, 4},
    };
    for (const Case &c : cases) {
        bytes in = c.head;
        ber_buf_t b = {in.data(), uint32_t(in.size())};
        EXPECT_EQ(snmp_msg_frame_length(&b), c.expected);
        EXPECT_EQ(b.left, uint32_t(in.size()));
    }
}

TEST_F(SnmpTest, OidHelpersAndDump) {
    snmp_binding_t a = {}, b = {};
    ASSERT_EQ(snmp_value_from_text("1.3.6.1", SNMP_SYNTAX_OID, &a), 0);
    ASSERT_EQ(snmp_value_from_text("1.3.6.1.4294967295", SNMP_SYNTAX_OID, &b), 0);
    const snmp_oid_t &x = a.value.oid, &y = b.value.oid;
    EXPECT_EQ(snmp_oid_compare(&x, &y), -1);
    EXPECT_EQ(snmp_oid_compare(&y, &x), 1);
    EXPECT_EQ(snmp_oid_compare(&x, &x), 0);
    EXPECT_TRUE(snmp_oid_is_prefix(&x, &y));
    EXPECT_FALSE(snmp_oid_is_prefix(&y, &x));
    snmp_oid_t empty = {};
    EXPECT_TRUE(snmp_oid_is_prefix(&empty, &x));
    EXPECT_STREQ(snmp_oid_to_text_static(&empty), "");
    snmp_oid_t s;
    snmp_oid_slice(&s, &y, 2, 5);
    EXPECT_STREQ(snmp_oid_to_text_static(&s), "6.1.4294967295");
    snmp_oid_slice(&s, &y, 3, 3);
    EXPECT_EQ(s.count, 0u);
    snmp_oid_t c = x;
    snmp_oid_append(&c, &x);
    EXPECT_STREQ(snmp_oid_to_text_static(&c), "1.3.6.1.1.3.6.1");

    std::memset(msg.get(), 0, sizeof *msg);
    std::strcpy(msg->community, "pub");
    msg->version = SNMP_VERSION_2C;
    msg->pdu_type = SNMP_PDU_RESPONSE;
    msg->request_id = 5;
    msg->bindings[0].name = x;
    ASSERT_EQ(snmp_value_from_text("\"AB\"", SNMP_SYNTAX_OCTETS, &msg->bindings[0]), 0);
    msg->bindings[1].name = y;
    msg->bindings[1].syntax = 77;
    msg->binding_count = 2;
    g_snmpt_texts.clear();
    snmp_msg_dump(msg.get());
    EXPECT_EQ(g_snmpt_texts, "RESPONSE SNMPv2c 'pub'| request_id=5| error_status=0| error_index=0\n|"
                             " [0]: |1.3.6.1=|OCTET STRING 2:| 41| 42|\n| [1]: |"
                             "1.3.6.1.4294967295=|UNKNOWN SYNTAX 77|\n|");
    msg->bindings[1].syntax = SNMP_SYNTAX_NULL;
    snmp_msg_release(msg.get());
}

} // namespace
