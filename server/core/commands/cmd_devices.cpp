#include "core/commands/cmd_devices.h"

#include "base/status.h"
#include "common/log.h"
#include "core/server.h"
#include "core/site.h"
#include "devices/device_manager.h"

namespace {

vqxs::device_manager *cmd_devices_manager(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::site *site = ctx->server->site();
    if (site == nullptr || !site->running() || site->device_manager() == nullptr) {
        throw vqxs::error(SYS_LOG_INFO, VQXS_E_RETRY, 0, "the site is not running");
    }
    return site->device_manager();
}

} // namespace

int vqxs_cmd_device_list(const vqxs_dispatch_ctx_t *ctx) {
    cmd_devices_manager(ctx)->list_devices(ctx->call->reply);
    return 0;
}

int vqxs_cmd_device_command(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::device_manager *manager = cmd_devices_manager(ctx);
    const vqxs_call_t *cp = ctx->call;
    pbuf_t empty;
    pbuf_init(&empty);
    vqxs_device_manager_command_t request{};
    request.code = static_cast<int32_t>(cp->parameter >> 16);
    request.device = cp->parameter & 0xFFFFu;
    request.input = cp->request != nullptr ? cp->request : &empty;
    request.output = cp->reply;
    request.user = ctx->session != nullptr ? ctx->session->user : "";
    request.rights = ctx->rights;
    try {
        manager->command_device(request);
    } catch (...) {
        pbuf_free(&empty);
        throw;
    }
    pbuf_free(&empty);
    return 0;
}
