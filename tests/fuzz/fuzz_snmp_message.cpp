// The SNMP codec on what a camera or any host on the network can send: a datagram decoded as
// a message, and the texts that snmp_value_from_text reads.
//
// Input: one byte choosing the form, then the bytes.
//  - even: the bytes are a message. The frame length never exceeds them; a decode that is not
//    a failure reports a binding index within the count, and the record encodes again into a
//    message that decodes cleanly with the same community, PDU and bindings.
//  - odd: the bytes are a text and the byte's upper bits choose the syntax (IpAddress texts
//    go to the dotted-quad reader only: no resolver look-ups while fuzzing).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/snmp.h"
#include "fuzz.h"

namespace {

void snmp_fuzz_quiet(const char *, ...) {}
void ber_fuzz_quiet(const ber_buf_t *, const char *, ...) {}

void snmp_fuzz_message(std::vector<uint8_t> wire) {
    ber_buf_t peek = {wire.data(), uint32_t(wire.size())};
    const int frame = snmp_msg_frame_length(&peek);
    FUZZ_CHECK(frame <= int(wire.size()));
    auto msg = std::make_unique<snmp_msg_t>();
    ber_buf_t in = {wire.data(), uint32_t(wire.size())};
    uint32_t index = 0;
    const snmp_result_t r = snmp_msg_decode(&in, msg.get(), &index);
    FUZZ_CHECK(r >= SNMP_OK && r <= SNMP_OUT_OF_RANGE);
    if (r == SNMP_FAILED) return;
    FUZZ_CHECK(index <= msg->binding_count && msg->binding_count <= SNMP_BINDINGS_MAX);
    if (r == SNMP_BAD_VERSION || r == SNMP_BAD_ENCODING) {
        snmp_msg_release(msg.get());
        return;
    }
    std::vector<uint8_t> out(wire.size() * 2 + 64);
    ber_buf_t b = {out.data(), uint32_t(out.size())};
    if (snmp_msg_encode(msg.get(), &b) == SNMP_OK) {
        auto back = std::make_unique<snmp_msg_t>();
        ber_buf_t again = {out.data(), uint32_t(b.p - out.data())};
        FUZZ_CHECK(snmp_msg_decode(&again, back.get(), &index) == SNMP_OK);
        FUZZ_CHECK(std::strcmp(back->community, msg->community) == 0);
        FUZZ_CHECK(back->pdu_type == msg->pdu_type && back->version == msg->version);
        FUZZ_CHECK(back->binding_count == msg->binding_count);
        for (uint32_t i = 0; i < msg->binding_count; ++i)
            FUZZ_CHECK(back->bindings[i].syntax == msg->bindings[i].syntax);
        snmp_msg_release(back.get());
    }
    snmp_msg_release(msg.get());
}

void snmp_fuzz_text(const std::string &text, snmp_syntax_t syntax) {
    if (syntax == SNMP_SYNTAX_IPADDRESS) {
        uint8_t a[4];
        (void)snmp_ipv4_from_text(text.c_str(), a);
        return;
    }
    snmp_binding_t b = {};
    if (snmp_value_from_text(text.c_str(), syntax, &b) != 0) return;
    FUZZ_CHECK(b.syntax == syntax);
    snmp_binding_t copy = {};
    FUZZ_CHECK(snmp_binding_copy(&copy, &b) == 0);
    snmp_binding_release(&b);
    snmp_binding_release(&copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    snmp_error_hook = snmp_fuzz_quiet;
    snmp_print_hook = snmp_fuzz_quiet;
    ber_error_hook = ber_fuzz_quiet;
    if ((data[0] & 1) == 0) {
        snmp_fuzz_message(std::vector<uint8_t>(data + 1, data + size));
    } else {
        // A text stops at its first NUL, as a C string would.
        std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
        text = text.c_str();
        snmp_fuzz_text(text, snmp_syntax_t((data[0] >> 1) % (SNMP_SYNTAX_COUNT + 1)));
    }
    return 0;
}
