// The BACnet/IP codec on datagrams from the network: the BVLC/NPDU/APDU frame decoder, then
// the service data decoders by what the frame holds (I-Am, Who-Is, ReadProperty,
// ReadPropertyMultiple and its ACK, WriteProperty); the ACK decoder also on the raw bytes.
//
// Checked: the frame's service data lies inside the datagram; an ACK decode returns -1 (with
// nothing appended) or a length within the input, with one record per appended value whose
// text, if any, is a terminated string.
#include <cstdint>
#include <cstring>
#include <vector>

#include "bacnet/bacnet_codec.h"
#include "fuzz.h"

namespace {

void bacnet_fuzz_ack(const uint8_t *p, size_t n) {
    list_t list;
    list_init(&list, true);
    const int r = rpm_ack_decode_service_request(p, int(n), &list);
    FUZZ_CHECK(r >= -1 && r <= int(n));
    if (r == -1) FUZZ_CHECK(list_count(&list) == 0);
    for (list_node_t *node = list_first(&list); node != nullptr;) {
        auto *v = static_cast<bacnet_value_t *>(list_next(&list, &node));
        FUZZ_CHECK(v->kind <= BACNET_KIND_TEXT);
        if (v->text != nullptr) (void)strlen(v->text);
    }
    bacnet_value_list_clear(&list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Exact-size copy: the sanitizer catches a read past the datagram.
    std::vector<uint8_t> wire(data, data + size);
    bacnet_fuzz_ack(wire.data(), wire.size());
    bacnet_frame_t f;
    if (bacnet_frame_decode(wire.data(), wire.size(), &f) != 0) return 0;
    FUZZ_CHECK(f.data >= wire.data() && f.data + f.length == wire.data() + wire.size());
    if (f.network_message) return 0;
    uint32_t a = 0, b = 0, c = 0;
    int32_t low = 0, high = 0;
    std::vector<bacnet_request_item_t> items;
    bacnet_request_item_t item{};
    bacnet_app_value_t value{};
    uint8_t priority = 0;
    switch (f.pdu_type) {
    case BACNET_PDU_UNCONFIRMED:
        if (f.service == BACNET_SERVICE_I_AM) (void)bacnet_i_am_decode(f.data, f.length, &a, &b, &c);
        if (f.service == BACNET_SERVICE_WHO_IS) (void)bacnet_who_is_decode(f.data, f.length, &low, &high);
        break;
    case BACNET_PDU_CONFIRMED:
        (void)bacnet_rp_decode(f.data, f.length, &a, &b, &c);
        (void)bacnet_rpm_decode(f.data, f.length, &items);
        (void)bacnet_write_decode(f.data, f.length, &item, &value, &priority);
        break;
    case BACNET_PDU_COMPLEX_ACK: bacnet_fuzz_ack(f.data, f.length); break;
    default: break;
    }
    return 0;
}
