// The ZT624 and ZT626 controllers' records: identity objects, state blocks, settings and setup
// blocks, the ZT626 log answer and the ZT626 sub-frame answers.
//
// Input: byte 0 the level, byte 1 the part (0 ZT624 identity, 1 ZT626 identity, 2 ZT624
// settings, 3 ZT624 setup, 4 ZT626 settings, 5 ZT626 setup, 6 ZT624 state blocks, 7 ZT626
// state blocks, 8 ZT626 log, 9 ZT626 sub-frame answer); the rest is the object, block or
// answer as the controller sent it (blocks padded with zeros to their size: the drivers refuse
// answers of another length before any decoder sees them).
//
// Checked: identities of the wrong length are refused and their support state follows the
// level; a settings or setup block decoded and encoded again gives the block back (fields of
// a higher level as zero); decoders write nothing beyond their record; a sub-frame answer is
// taken only with its length byte and level echo right.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "fuzz.h"
#include "zt624/zt624.h"
#include "zt624/zt624_records.h"

namespace {

template <typename R, typename F> void guarded(F fill) {
    // The record inside a larger zeroed buffer: bytes past its end must stay untouched.
    struct {
        R record;
        uint8_t after[16];
    } box{};
    std::memset(box.after, 0xA5, sizeof box.after);
    fill(&box.record);
    for (uint8_t b : box.after) FUZZ_CHECK(b == 0xA5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const uint8_t level = in.u8();
    const int part = in.u8() % 10;
    std::vector<uint8_t> bytes(in.data(), in.data() + in.left());
    auto padded = [&](size_t n) {
        std::vector<uint8_t> b(bytes);
        b.resize(n, 0);
        return b;
    };
    switch (part) {
    case 0: {
        zt624_identity_t id{};
        uint8_t l = 0;
        uint32_t fw = 0;
        const int rc = zt624_identity_decode(bytes.data(), uint32_t(bytes.size()), &id, &l, &fw);
        FUZZ_CHECK((rc == 0) == (bytes.size() == ZT624_OBJECT_SIZE));
        if (rc == 0) FUZZ_CHECK(id.bytes[31] == zt624_support(l));
        break;
    }
    case 1: {
        zt626_identity_t id{};
        uint32_t l = 0, fw = 0;
        const int rc = zt626_identity_decode(bytes.data(), uint32_t(bytes.size()), &id, &l, &fw);
        FUZZ_CHECK((rc == 0) == (bytes.size() == ZT626_OBJECT_SIZE));
        if (rc == 0) {
            const uint32_t support = zt62x_rec_u32(id.bytes, ZT626_ID_SUPPORT);
            FUZZ_CHECK(l <= 7);
            FUZZ_CHECK((support == ZT62X_SUPPORTED) == (l != 0));
        }
        break;
    }
    case 2: {
        const std::vector<uint8_t> b = padded(ZT624_SETTINGS_BLOCK);
        guarded<zt624_settings_t>([&](zt624_settings_t *r) {
            zt624_settings_decode(b.data(), level, r);
            FUZZ_CHECK(r->bytes[0] == level);
            std::vector<uint8_t> back(ZT624_SETTINGS_BLOCK);
            zt624_settings_encode(r, back.data());
            FUZZ_CHECK(back == b);
        });
        break;
    }
    case 3: {
        const std::vector<uint8_t> b = padded(ZT624_SETUP_BLOCK);
        guarded<zt624_setup_t>([&](zt624_setup_t *r) {
            zt624_setup_decode(b.data(), level, r);
            std::vector<uint8_t> back(ZT624_SETUP_BLOCK);
            zt624_setup_encode(r, back.data());
            FUZZ_CHECK(back == b);
        });
        break;
    }
    case 4: {
        const std::vector<uint8_t> b = padded(ZT626_SETTINGS_BLOCK);
        guarded<zt626_settings_t>([&](zt626_settings_t *r) {
            zt626_settings_decode(b.data(), level, r);
            std::vector<uint8_t> back(ZT626_SETTINGS_BLOCK);
            zt626_settings_encode(r, level, back.data());
            const uint32_t n = zt626_settings_length(level);
            for (uint32_t i = 0; i < ZT626_SETTINGS_BLOCK; ++i)
                FUZZ_CHECK(back[i] == (i < n ? b[i] : 0));
        });
        break;
    }
    case 5: {
        const std::vector<uint8_t> b = padded(ZT626_SETUP_BLOCK);
        guarded<zt626_setup_t>([&](zt626_setup_t *r) {
            zt626_setup_decode(b.data(), level, r);
            std::vector<uint8_t> back(ZT626_SETUP_BLOCK);
            zt626_setup_encode(r, level, back.data());
            if (level >= 7) FUZZ_CHECK(back == b);
            if (level == 0) FUZZ_CHECK(back == std::vector<uint8_t>(ZT626_SETUP_BLOCK, 0));
        });
        break;
    }
    case 6: {
        const std::vector<uint8_t> b = padded(ZT624_BLOCK1_SIZE);
        guarded<zt624_state_t>([&](zt624_state_t *s) {
            zt62x_sensor_entry_t e[2]{};
            zt624_block1_decode(b.data(), s);
            zt624_block4_decode(b.data(), s);
            zt624_block8_decode(b.data(), s, e);
            zt624_block16_decode(b.data(), s);
            FUZZ_CHECK(s->bytes[145] != 0 && s->bytes[162] == 0);
            FUZZ_CHECK(e[0].kind == b[0] && e[1].kind == b[9]);
            for (size_t i = 420; i < ZT624_STATE_SIZE; ++i) FUZZ_CHECK(s->bytes[i] == 0);
        });
        break;
    }
    case 7: {
        const std::vector<uint8_t> b = padded(ZT626_BLOCK1_SIZE);
        guarded<zt626_state_t>([&](zt626_state_t *s) {
            zt62x_sensor_entry_t e[2]{};
            zt626_block1_decode(b.data(), s);
            zt626_block2_decode(b.data(), s);
            zt626_block8_decode(b.data(), s, e);
            FUZZ_CHECK(s->bytes[4] <= 1 && s->bytes[5] != 0 && s->bytes[38] == 0);
            for (size_t i = 366; i < ZT626_STATE_SIZE; ++i) FUZZ_CHECK(s->bytes[i] == 0);
        });
        break;
    }
    case 8: {
        const std::vector<uint8_t> b = padded(ZT626_LOG_DATA);
        guarded<zt626_log_t>([&](zt626_log_t *r) {
            zt626_log_decode(b.data(), r);
            FUZZ_CHECK(zt62x_rec_u32(r->bytes, ZT626_LOG_TIME) == vqx::get_be32(b.data()));
            FUZZ_CHECK(r->bytes[13] == 0);
        });
        break;
    }
    default: {
        const uint32_t least = level % 40;
        const int rc = zt626_answer_check(bytes.data(), uint32_t(bytes.size()), level, least,
                                          (level & 1) != 0);
        if (rc != SYS_ERROR_INVALID_DATA) {
            FUZZ_CHECK(bytes.size() >= 2 && bytes.size() >= least);
            FUZZ_CHECK(bytes[0] + 1u == bytes.size() && bytes[1] == level);
        }
        if (rc == 0 && (level & 1) != 0) FUZZ_CHECK(bytes.size() >= 3 && bytes[2] == 0);
        break;
    }
    }
    return 0;
}
