// The ZT438 module driver: the shared ZTDM9 code with the ZT438's counts, blocks and channels.
#include "ztdp/zt438.h"

namespace {

// The 16 and 6 repeat .inputs and .ports of zt438_model. The length, decode and encode templates
// below all take this one shape, so the three agree on a block's layout.
constexpr ztdm9_model_codecs zt438_codecs_shape = {16, 6, true};
// Indexed by the group that zt438_channel_map returns. Groups 0 to 4 add up to 48, which is
// channel ids 0 to 47; the 14 values of group 5 have no channel id.
constexpr uint32_t zt438_value_counts[6] = {16, 6, 18, 4, 4, 14};
// The family identifier the driver keeps (not sent to the module).
constexpr uint8_t zt438_family[16] = {'Z', 'T', 'D', 'M', '9', 0};

const ztdp_usb_id_t zt438_usb = {0x16D0, 0x0BD1, "TOVRAN", "ZT-438", {1, 0, 1, 2}};

template <uint32_t B> uint32_t zt438_length(uint32_t level) {
    return ztdm9_block_length(zt438_codecs_shape, B, level);
}
template <uint32_t B> int zt438_decode(uint32_t level, const uint8_t *w, uint32_t n, void *r) {
    return ztdm9_block_decode(zt438_codecs_shape, B, level, w, n, r);
}
template <uint32_t B>
int zt438_encode(uint32_t level, const void *r, uint8_t *w, uint32_t cap, uint32_t *n) {
    return ztdm9_block_encode(zt438_codecs_shape, B, level, r, w, cap, n);
}
// Binds a block number B into plain functions, so that zt438_model can hold them as pointers; S is
// stored as given.
template <uint32_t B, uint32_t S> constexpr ztdm9_codec_t zt438_codec = {
    S, &zt438_length<B>, &zt438_decode<B>, &zt438_encode<B>};

int zt438_init(void *c) {
    return ztdm9_init(static_cast<ztdm9_ctx_t *>(c), &zt438_model);
}
int zt438_fini(void *c) { return ztdm9_fini(static_cast<ztdm9_ctx_t *>(c)); }
int zt438_open(void *c, const dev_driver_open_t *o) {
    return ztdm9_open(static_cast<ztdm9_ctx_t *>(c), o);
}
int zt438_close(void *c) { return ztdm9_close(static_cast<ztdm9_ctx_t *>(c)); }
int zt438_call(void *c, dev_driver_request_t *r) {
    return ztdm9_model_call(static_cast<ztdm9_ctx_t *>(c), r);
}
bool zt438_usb_match(const void *d) {
    return ztdm9_model_usb_match(&zt438_model, static_cast<const sys_usb_device_t *>(d));
}

} // namespace

// Group 4 sits between groups 1 and 2 in the id order, so the group can't be derived from the id's
// rank. Id 30 gives group 2, index 4. From 48 up the result is false and both outputs stay
// untouched.
bool zt438_channel_map(uint32_t id, uint32_t *group, uint32_t *index) {
    if (id <= 15) *group = 0, *index = id;
    else if (id <= 21) *group = 1, *index = id - 16;
    else if (id <= 25) *group = 4, *index = id - 22;
    else if (id <= 43) *group = 2, *index = id - 26;
    else if (id <= 47) *group = 3, *index = id - 44;
    else return false;
    return true;
}

// The position in .codecs must equal the codec's B: blocks 1 and 2 have no codec, and their
// nullptr entries keep blocks 3 to 6 in place.
const ztdm9_model_t zt438_model = {
    .name = "ZT-438",
    .product_code = 0x04090001,
    .family = zt438_family,
    .inputs = 16,
    .ports = 6,
    .tags = 7,
    .slots = 6,
    .shape = {"ZT-438", 16, 6, 7, zt438_value_counts, &zt438_channel_map},
    .usb = &zt438_usb,
    .codecs = {&zt438_codec<0, 111>, nullptr, nullptr, &zt438_codec<3, 1044>,
               &zt438_codec<4, 1032>, &zt438_codec<5, 2240>, &zt438_codec<6, 2240>},
};

int zt438_decode_dlog_entry(const ztdm9_ctx_t *ctx, const uint8_t *entry, int32_t length,
                            ztdm9_dlog_entry_t *out) {
    return ztdm9_model_decode_dlog_entry(&zt438_model, ctx, entry, length, out);
}

const dev_driver_t dev_zt438_driver = {
    .name = "",
    VQX_CONTEXT(ztdm9_ctx_t),
    .channel_count = 3,
    .channels = ztdm9_channels,
    .init = zt438_init,
    .fini = zt438_fini,
    .open = zt438_open,
    .close = zt438_close,
    .call = zt438_call,
    .usb_match = zt438_usb_match,
};
