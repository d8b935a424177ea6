// The ASCII-hex line receiver with the answer-kind tables of the ZT645, ZT647 and ZT643v3
// panels, and the request frame builder.
//
// Input: byte 0 chooses the table (bit 7 the ZT643v3's, else bit 0 the ZT647's or the ZT645's)
// and the first request's kind (bits 1-6); byte 1 the data length
// of that request; then its data characters; the rest is fed to the receiver byte by byte
// (twice: the receiver keeps its state across lines).
//
// Checked: a recognised line's kind names a row whose code begins the line, the line passes the
// LRC test and holds at most 1023 characters; a frame is at most 256 bytes, ends in CR LF and
// is built only from a kind of the table.
#include <cstdint>
#include <cstring>
#include <string>

#include "ahex/ahex.h"
#include "ahex/zt645.h"
#include "ahex/zt647.h"
#include "ahex/zt643v3.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const uint8_t choice = in.u8();
    const panel_model_t &model = (choice & 0x80) != 0 ? zt643v3_model
                                 : (choice & 1) != 0  ? zt647_model
                                                      : zt645_model;
    ahex_link_t link;
    ahex_link_open(&link, nullptr, model.kinds, model.kind_count);

    ahex_request_t request;
    request.kind = uint8_t((choice >> 1) & 0x3F);
    const size_t n = std::min<size_t>(in.u8(), in.left());
    const std::string text(reinterpret_cast<const char *>(in.data()), n);
    for (size_t i = 0; i < n; i++) in.u8();
    if (ahex_request_set(&request, request.kind, text.c_str()) == 0) {
        char frame[AHEX_FRAME_MAX];
        size_t length = 0;
        if (ahex_frame(&link, &request, frame, &length) == 0) {
            FUZZ_CHECK(request.kind >= 1 && request.kind <= model.kind_count);
            FUZZ_CHECK(length >= 10 && length <= AHEX_FRAME_MAX);
            FUZZ_CHECK(frame[length - 2] == '\r' && frame[length - 1] == '\n');
            FUZZ_CHECK(memcmp(frame, model.kinds[request.kind - 1].code, 4) == 0);
        }
    }

    for (int pass = 0; pass < 2; pass++) {
        const uint8_t *p = in.data();
        for (size_t i = 0; i < in.left(); i++) {
            ahex_answer_t answer;
            const int r = ahex_rx_char(&link, &answer, p[i]);
            FUZZ_CHECK(r == AHEX_RX_MORE || r == AHEX_RX_DONE || r == AHEX_RX_REJECTED);
            FUZZ_CHECK(link.rx_count <= AHEX_LINE_MAX);
            if (r != AHEX_RX_DONE) continue;
            FUZZ_CHECK(answer.kind >= 1 && answer.kind <= model.kind_count);
            FUZZ_CHECK(answer.length >= 4 && answer.length <= AHEX_LINE_MAX);
            FUZZ_CHECK(strlen(answer.text) <= answer.length);
            FUZZ_CHECK(memcmp(answer.text, model.kinds[answer.kind - 1].code, 4) == 0);
            FUZZ_CHECK(ahex_lrc_ok(answer.text, answer.length));
        }
    }
    return 0;
}
