#include "core/commands/cmd_calibration.h"

#include "base/status.h"
#include "core/server.h"
#include "devices/calibration.h"

// The manager writes the answer with the command's codec (records/calibration_lists.h).
int vqxs_cmd_calibration_lists(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::calibration_manager *calibration = ctx->server->calibration();
    if (calibration == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "calibration manager not available");
    calibration->get_lists(ctx->call->reply);
    return 0;
}
