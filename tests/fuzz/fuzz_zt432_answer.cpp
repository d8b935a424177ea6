// The ZT432 module's answers as its driver decodes them: current data, the input block of
// user function 101, compact K480 readings and log records, under every data format and the
// firmware window of the eight-channel mask; the ZT434's current data with its K480 block; the
// ZT436's identification object, status by command set and K480 blocks; the ZT420's input
// registers and the ZT416's; the sub-address texts of the modules' sub-channels; and the
// firmware files (the enciphered image's header and CRC check, the ZT432/ZT434 block files);
// the ZT230/ZT236 identification object and the ZT230 status; the ZT826 status, channels and
// settings block; the ZT420 log image (the input as one page, the rest of it 0xFF).
//
// Input: byte 0 the decoder (modulo 11; the ZT420 case decodes the registers as a ZT416 too), byte 1 the data format (modulo 14), byte 2 the sensor
// type for compact readings, byte 3 whether the module is identified with firmware 1.12.2.0;
// the rest is the answer (an exact-size copy, so a read past it is caught).
//
// Checked: a decode that succeeds reads no further than the answer, input kinds are bytes the
// answer gave or 2, K480 readings have a kind 0..33 and format into a frame of at most 61
// bytes; sub-addresses are numbers in range or refused with 67.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz.h"
#include "ztmod/module_channels.h"
#include "ztmod/zt432_codec.h"
#include "ztmod/zt434_codec.h"
#include "ztmod/zt436_codec.h"
#include "ztmod/zt420.h"
#include "ztmod/zt416.h"
#include "ztmod/firmware.h"
#include "ztmod/zt230.h"
#include "ztmod/zt826.h"
#include "ztmod/zt420_log.h"

namespace {

void zt432_fuzz_reading(const k480_data_t &d) {
    FUZZ_CHECK(d.kind <= K480_KIND_LAST);
    if (d.kind >= K480_KIND_FIRST) {
        uint8_t frame[K480_FRAME_MAX + 1];
        frame[K480_FRAME_MAX] = 0xA5;
        const size_t n = k480_data_to_frame(&d, frame);
        FUZZ_CHECK(n >= 2 && n <= K480_FRAME_MAX);
        FUZZ_CHECK(frame[K480_FRAME_MAX] == 0xA5);
        FUZZ_CHECK(frame[n - 1] == K480_CR);
    }
}

void zt432_fuzz_inputs(const zt432_input_t *in, int count = ZT432_INPUTS) {
    for (int i = 0; i < count; ++i)
        if (in[i].kind == ZT432_KIND_K480) zt432_fuzz_reading(in[i].k480);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader r(data, size);
    const uint8_t which = r.u8() % 12;
    const uint8_t format = r.u8() % 14;
    const uint8_t type = r.u8();
    const bool identified = (r.u8() & 1) != 0;
    const zt432_layout_t layout{format, identified, 0x010C0200};
    std::vector<uint8_t> answer(r.data(), r.data() + r.left());
    zt432_input_t inputs[ZT432_INPUTS];
    switch (which) {
    case 0: {
        zt432_status_t status;
        bool present = false;
        if (zt432_decode_status(answer.data(), answer.size(), &layout, &status, inputs, &present) ==
                0 &&
            present)
            zt432_fuzz_inputs(inputs);
        break;
    }
    case 1: {
        size_t at = 0;
        if (zt432_decode_inputs(answer.data(), answer.size(), &at, &layout, inputs) == 0) {
            FUZZ_CHECK(at <= answer.size());
            zt432_fuzz_inputs(inputs);
        }
        break;
    }
    case 2: {
        k480_data_t d;
        size_t at = 0;
        if (zt432_decode_compact(type, answer.data(), answer.size(), &at, &layout, &d) == 0) {
            FUZZ_CHECK(at <= answer.size());
            zt432_fuzz_reading(d);
        }
        break;
    }
    case 3: {
        zt432_log_record_t rec;
        if (!answer.empty() && zt432_decode_log(answer.data(), answer.size(), &layout, &rec) == 0)
            zt432_fuzz_inputs(rec.inputs);
        break;
    }
    case 4: {
        const std::string text(answer.begin(), answer.end());
        uint32_t n = 0;
        const int rc = ztmod_sub_number(text.c_str(), 1, 8, &n);
        FUZZ_CHECK(rc == 0 || rc == ZTMOD_E_BAD_NAME);
        if (rc == 0) FUZZ_CHECK(n >= 1 && n <= 8 && text.find_first_not_of("0123456789") == std::string::npos);
        break;
    }
    case 5: {
        // The ZT434 answers only its own length: the block's length byte moved to the end
        // makes the whole answer.
        zt434_status_t status;
        const int rc = zt434_decode_status(answer.data(), answer.size(), format % 3, &status);
        if (rc == 0) zt432_fuzz_reading(status.k480);
        k480_data_t d;
        if (zt434_decode_k480(answer.data(), answer.size(), &d) == 0) zt432_fuzz_reading(d);
        break;
    }
    case 6: {
        zt436_ident_t ident;
        if (zt436_decode_ident(answer.data(), answer.size(), &ident) == 0)
            FUZZ_CHECK(ident.protocol <= 3 && ident.state <= 2);
        auto status = std::make_unique<zt436_status_t>();
        if (zt436_decode_status(answer.data(), answer.size(), uint8_t(1 + format % 3), status.get()) == 0)
            zt432_fuzz_inputs(status->inputs, ZT436_INPUTS);
        k480_data_t d;
        size_t at = 0;
        if (zt436_decode_k480(answer.data(), answer.size(), &at, &d) == 0) {
            FUZZ_CHECK(at <= answer.size());
            zt432_fuzz_reading(d);
        }
        break;
    }
    case 7: {
        // Registers B+100..B+104, the option word, then the float registers (as many as came).
        std::vector<uint16_t> regs;
        for (size_t i = 0; i + 1 < answer.size(); i += 2)
            regs.push_back(uint16_t(answer[i] << 8 | answer[i + 1]));
        if (regs.size() < 6) break;
        zt420_input_t in;
        if (zt420_decode_input(regs.data(), regs[5], regs.data() + 6, regs.size() - 6,
                               (type & 1) != 0, &in) == 0)
            zt432_fuzz_reading(in.reading);
        zt416_input_t in416;
        if (zt416_decode_input(uint8_t(regs[0]), regs[1], regs[2], regs[4], regs[5], regs.data() + 6,
                               regs.size() - 6, &in416) == 0)
            zt432_fuzz_reading(in416.reading);
        break;
    }
    case 8: {
        // Made-up constants: the checks never read past the file, whatever it claims.
        static const uint32_t key[4] = {0x01234567, 0x89ABCDEF, 0x10325476, 0x98BADCFE};
        static const uint8_t tag[4] = {4, 3, 6, 1};
        static const uint8_t scramble[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};
        uint32_t length = 0;
        if (fw_check(answer.data(), answer.size(), tag, key, &length) == 0)
            FUZZ_CHECK((uint64_t(length) + 7) / 8 * 8 <= answer.size());
        std::vector<uint8_t> image(ZT43X_IMAGE_BYTES);
        (void)zt43x_image(answer.data(), answer.size(), scramble, uint16_t(432 + (type & 2)),
                          (type & 2) != 0, image.data());
        break;
    }
    case 9: {
        module_identity_t id;
        if (module_identity_decode(answer.data(), answer.size(), (type & 1) != 0, &id) == 0)
            FUZZ_CHECK(id.state <= 2 && id.target <= 1);
        zt230_status_t status;
        if (zt230_status_decode(answer.data(), answer.size(), &status) == 0)
            FUZZ_CHECK(answer.size() >= 101);
        break;
    }
    case 10: {
        zt826_status_t status{};
        (void)zt826_decode_status(answer.data(), answer.size(), &status);
        zt826_channels_t channels;
        if (zt826_decode_channels(answer.data(), answer.size(), type & 3, &channels) == 0)
            for (const zt826_channel_t &ch : channels.channel)
                if (ch.type == 5) zt432_fuzz_reading(ch.k480);
        if (answer.size() >= zt826_settings_length(type & 3)) {
            zt826_config_t config;
            zt826_config_from_block(answer.data(), type & 3, &config);
            std::vector<uint8_t> back(zt826_settings_length(type & 3));
            zt826_config_to_block(&config, type & 3, back.data());
            FUZZ_CHECK(back[2] == answer[2] && back[630] == answer[630]);
        }
        break;
    }
    case 11: {
        // A page of exactly 4096 bytes: the decoder must stay inside it.
        std::vector<uint8_t> page(answer.begin(), answer.begin() + long(std::min<size_t>(answer.size(), ZT420_LOG_PAGE)));
        page.resize(ZT420_LOG_PAGE, 0xFF);
        const auto records = zt420_decode_log(page.data(), 1, 2000000000u);
        for (size_t i = 1; i < records.size(); ++i) FUZZ_CHECK(records[i - 1].time <= records[i].time);
        break;
    }
    }
    return 0;
}
