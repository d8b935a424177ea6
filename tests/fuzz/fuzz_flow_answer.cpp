// The two-letter CRC-8 protocol's answer check and answer decoders (FK in both forms, FO with 4
// and 12 points, the field readers of VR, TE, VS and the write status, the transmitters' ST, DR
// and RR, and the calibration memory of M0 in its three sizes), and request framing.
//
// Input: byte 0 chooses the answer layout (low 4 bits; bits 4-5 the protocol version of M0); byte 1 a request length for the
// framing (the buffer is that length plus byte 2 modulo 8, which may be too small); the rest is
// the answer as received.
//
// Checked: the check accepts only answers ending in the upper-case CRC digits and CR LF of the
// rest; a framed request ends in CR LF with its CRC; decoders read only inside the answer and
// give a table of 4 or 12 points.
#include <cstdint>
#include <cstring>
#include <vector>

#include "flow/flow.h"
#include "flow/transmitter.h"
#include "fuzz.h"

namespace {

const size_t k_lengths[16] = {FLOW_LEN_FK_EXTENDED, FLOW_LEN_FK_SHORT, FLOW_LEN_FO_4,
                              FLOW_LEN_FO_12,       FLOW_LEN_VR_SHORT, FLOW_LEN_TE,
                              FLOW_LEN_VS,          FLOW_LEN_STATUS,   FLOW_LEN_STATUS,
                              FLOW_LEN_DR,          FLOW_LEN_RR,       104,
                              136,                  200,               FLOW_LEN_VR_LONG,
                              FLOW_LEN_STATUS};
const uint16_t k_protocols[4] = {0, 19, 20, 21};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const uint8_t choice = in.u8();
    const unsigned layout = choice & 15;
    const uint16_t protocol = k_protocols[(choice >> 4) & 3];
    const size_t request_length = in.u8() % (FLOW_REQUEST_MAX + 8);
    const size_t slack = in.u8() % 8;

    // Framing into a buffer exactly as large as asked (so an overrun is seen).
    flow_link_t link;
    {
        std::vector<char> buffer(request_length + slack + 1, 'A');
        const size_t buffer_size = request_length + slack; // may be below the request
        if (flow_frame(&link, buffer.data(), request_length, buffer_size) == 0) {
            FUZZ_CHECK(request_length >= 6 && buffer_size > request_length);
            FUZZ_CHECK(buffer[request_length - 5] == ':');
            FUZZ_CHECK(buffer[request_length - 2] == '\r' && buffer[request_length - 1] == '\n');
            FUZZ_CHECK(flow_check_answer(&link, buffer.data(), request_length) == 0);
        }
    }

    // The answer, in a buffer of exactly its length.
    const size_t n = in.left();
    std::vector<char> answer(in.data(), in.data() + n);
    const int r = flow_check_answer(&link, answer.data(), n);
    FUZZ_CHECK(r == 0 || r == 13 || r == int(0x20000002));
    if (r == 0) {
        FUZZ_CHECK(n >= 6 && answer[n - 2] == '\r' && answer[n - 1] == '\n');
        const uint8_t crc = flow_crc8(answer.data(), n - 4);
        static constexpr char k_digits[] = "0123456789ABCDEF";
        FUZZ_CHECK(answer[n - 4] == k_digits[crc >> 4] && answer[n - 3] == k_digits[crc & 15]);
    }
    const size_t expected = k_lengths[layout];
    if (n != expected) return 0;
    switch (layout) {
    case 0:
    case 1: {
        flow_cal_factor_t f;
        flow_decode_cal_factor(answer.data(), n, layout == 0, &f);
        FUZZ_CHECK(f.extended == (layout == 0 ? 1 : 0) && f.status_flag <= 1);
        break;
    }
    case 2:
    case 3: {
        flow_cal_table_t t;
        flow_decode_cal_table(answer.data(), n, &t);
        FUZZ_CHECK(t.valid == 1 && t.count == (layout == 3 ? 12 : 4));
        for (unsigned p = 0; p < FLOW_TABLE_POINTS; p++) FUZZ_CHECK(t.x[p] <= 0xFFFF && t.y[p] <= 0xFFFF);
        break;
    }
    case 4:
        FUZZ_CHECK(flow_decimal_pair(answer.data(), 11) <= 15 * 10 + 15);
        break;
    case 5:
        (void)flow_signed16(answer.data(), 3);
        (void)flow_signed16(answer.data(), 7);
        break;
    case 6:
        FUZZ_CHECK(flow_decimal_pair(answer.data(), 3) <= 165);
        break;
    case 8: {
        zt702ser_status_t st{};
        flow_tx_decode_status(answer.data(), &st);
        FUZZ_CHECK(st.valid == 1 && st.flow_active <= 1 && st.power_error <= 1);
        break;
    }
    case 9: {
        zt702ser_dates_t dates{};
        flow_tx_decode_dates(answer.data(), &dates);
        FUZZ_CHECK(dates.year1 >= 2000 && dates.year1 <= 2255 && dates.year2 <= 2255);
        break;
    }
    case 10: (void)flow_tx_decode_rr(answer.data()); break;
    case 11:
    case 12:
    case 13: {
        // 2N digits after the echo: N = 48, 64, 96.
        const unsigned bytes = unsigned((n - 8) / 2);
        zt704ser_memory_t m;
        flow_memory_decode(answer.data(), bytes, protocol, &m);
        FUZZ_CHECK(m.table_present == (bytes > 48 ? 1 : 0));
        FUZZ_CHECK(m.checksum_ok <= 1 && (m.has_raw_word ^ m.has_n_Flow) == 1);
        uint8_t image[96];
        flow_memory_encode(&m, bytes, protocol, image);
        FUZZ_CHECK(image[0] == 0xCC);
        break;
    }
    case 14:
        FUZZ_CHECK(flow_decimal_pair(answer.data(), 12) <= 165);
        break;
    default: {
        flow_write_status_t s;
        flow_decode_write_status(uint16_t(flow_hex(answer.data(), 3, 4)), &s);
        for (uint8_t flag : s.flag) FUZZ_CHECK(flag <= 1);
        break;
    }
    }
    return 0;
}
