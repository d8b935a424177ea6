#include "core/commands/cmd_devices.h"

#include <algorithm>

#include "base/status.h"
#include "common/driver_object.h"
#include "common/log.h"
#include "core/server.h"
#include "core/site.h"
#include "devices/device_manager.h"

int vqxs_cmd_device_list(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::site *site = nullptr;
    int rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_DEVICES, &site);
    if (rc != 0) return rc;
    site->device_manager()->list_devices(ctx->call->reply);
    return 0;
}

namespace {

// A device's progress during a client's command goes to that client as the engine's
// intermediate packets: the value (a percentage, a negative retry count, or a model's step
// code) and the detail a driver gives with it, its first length bytes (at most four) in
// little-endian order. The caller gone ends the request.
int cmd_device_progress(void *user, int kind, int value, int length, int detail) {
    const auto *sink = static_cast<const vqxs_host_sink_t *>(user);
    if (kind != DEV_PROGRESS_KIND || sink == nullptr || sink->callback == nullptr) return 0;
    uint8_t bytes[4];
    const uint32_t count = static_cast<uint32_t>(std::clamp(length, 0, 4));
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(detail) >> (8 * i));
    return sink->callback(sink->user_data, VQXS_HOST_EVENT_KIND, value, count,
                          count != 0 ? bytes : nullptr);
}

} // namespace

int vqxs_cmd_device_command(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::site *site = nullptr;
    int rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_DEVICES, &site);
    if (rc != 0) return rc;
    const vqxs_call_t *cp = ctx->call;
    struct empty_request {
        pbuf_t pb;
        empty_request() { pbuf_init(&pb); }
        ~empty_request() { pbuf_free(&pb); }
    } empty;
    vqxs_device_manager_command_t request{};
    request.code = static_cast<int32_t>(cp->parameter >> 16);
    request.device = cp->parameter & 0xFFFFu;
    request.input = cp->request != nullptr ? cp->request : &empty.pb;
    request.output = cp->reply;
    request.user = ctx->session != nullptr ? ctx->session->user : "";
    request.rights = ctx->rights;
    if (ctx->sink != nullptr && ctx->sink->callback != nullptr) {
        request.callback = cmd_device_progress;
        request.callback_user = const_cast<vqxs_host_sink_t *>(ctx->sink);
    }
    site->device_manager()->command_device(request);
    return 0;
}
