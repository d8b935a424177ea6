#include "core/commands/cmd_devices.h"

#include "base/status.h"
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
    site->device_manager()->command_device(request);
    return 0;
}
