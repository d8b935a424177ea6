// The ZT424 module driver: the shared ZTDM9 code with the ZT424's counts, blocks and channels.
#include "ztdp/zt424.h"

namespace {

constexpr ztdm9_model_codecs zt424_codecs_shape = {8, 3, false};
constexpr uint32_t zt424_value_counts[6] = {8, 3, 9, 0, 4, 8};
// The family identifier the driver keeps (not sent to the module).
constexpr uint8_t zt424_family[16] = {'Z', 'T', 'D', 'M', '9', 0};

const ztdp_usb_id_t zt424_usb = {0x16D0, 0x0B9D, "TOVRAN", "ZT-424", {1, 0, 1, 2}};

template <uint32_t B> uint32_t zt424_length(uint32_t level) {
    return ztdm9_block_length(zt424_codecs_shape, B, level);
}
template <uint32_t B> int zt424_decode(uint32_t level, const uint8_t *w, uint32_t n, void *r) {
    return ztdm9_block_decode(zt424_codecs_shape, B, level, w, n, r);
}
template <uint32_t B>
int zt424_encode(uint32_t level, const void *r, uint8_t *w, uint32_t cap, uint32_t *n) {
    return ztdm9_block_encode(zt424_codecs_shape, B, level, r, w, cap, n);
}
template <uint32_t B, uint32_t S> constexpr ztdm9_codec_t zt424_codec = {
    S, &zt424_length<B>, &zt424_decode<B>, &zt424_encode<B>};

int zt424_init(void *c) {
    return ztdm9_init(static_cast<ztdm9_ctx_t *>(c), &zt424_model);
}
int zt424_fini(void *c) { return ztdm9_fini(static_cast<ztdm9_ctx_t *>(c)); }
int zt424_open(void *c, const dev_driver_open_t *o) {
    return ztdm9_open(static_cast<ztdm9_ctx_t *>(c), o);
}
int zt424_close(void *c) { return ztdm9_close(static_cast<ztdm9_ctx_t *>(c)); }
int zt424_call(void *c, dev_driver_request_t *r) {
    return ztdm9_model_call(static_cast<ztdm9_ctx_t *>(c), r);
}
bool zt424_usb_match(const void *d) {
    return ztdm9_model_usb_match(&zt424_model, static_cast<const sys_usb_device_t *>(d));
}

} // namespace

bool zt424_channel_map(uint32_t id, uint32_t *group, uint32_t *index) {
    if (id <= 7) *group = 0, *index = id;
    else if (id <= 10) *group = 1, *index = id - 8;
    else if (id <= 12) *group = 4, *index = id - 11;
    else if (id <= 21) *group = 2, *index = id - 13;
    else return false;
    return true;
}

const ztdm9_model_t zt424_model = {
    .name = "ZT-424",
    .product_code = 0x04080001,
    .family = zt424_family,
    .inputs = 8,
    .ports = 3,
    .tags = 6,
    .slots = 3,
    .shape = {"ZT-424", 8, 3, 6, zt424_value_counts, &zt424_channel_map},
    .usb = &zt424_usb,
    .codecs = {&zt424_codec<0, 111>, nullptr, nullptr, &zt424_codec<3, 1044>,
               &zt424_codec<4, 1032>, &zt424_codec<5, 2240>, nullptr},
};

int zt424_decode_dlog_entry(const ztdm9_ctx_t *ctx, const uint8_t *entry, int32_t length,
                            ztdm9_dlog_entry_t *out) {
    return ztdm9_model_decode_dlog_entry(&zt424_model, ctx, entry, length, out);
}

const dev_driver_t dev_zt424_driver = {
    .name = "",
    VQX_CONTEXT(ztdm9_ctx_t),
    .channel_count = 3,
    .channels = ztdm9_channels,
    .init = zt424_init,
    .fini = zt424_fini,
    .open = zt424_open,
    .close = zt424_close,
    .call = zt424_call,
    .usb_match = zt424_usb_match,
};
