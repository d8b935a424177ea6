#include "core/commands/cmd_calibration.h"

#include "base/status.h"
#include "core/server.h"
#include "devices/calibration.h"

int vqxs_cmd_calibration_lists(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::calibration_manager *calibration = ctx->server->calibration();
    if (calibration == nullptr)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "calibration manager not available");
    calibration->get_lists(ctx->call->reply);
    return 0;
}
