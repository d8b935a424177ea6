// A device class's row answering the class query codes, and the typed device functions' way
// back into the command execution. See device_class.h.
#include "devices/device_class.h"

#include <cstring>

#include "base/status.h"
#include "devices/device_services.h"

int vqxs_device_class_query(const vqxs_device_class_ops_t *ops, vqxs_device_t *device, int32_t code,
                            void *arg) {
    if (ops == nullptr) return VQXS_E_INTERNAL;
    switch (code) {
    case VQXS_QUERY_MATCH: {
        const auto *match = static_cast<const vqxs_device_match_t *>(arg);
        if (match == nullptr || match->type == nullptr) return 0;
        if (ops->match != nullptr) return ops->match(match->type) ? 1 : 0;
        return ops->keyword != nullptr && std::strcmp(ops->keyword, match->type) == 0 ? 1 : 0;
    }
    case VQXS_QUERY_DESCRIPTOR: {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        if (info == nullptr) return VQXS_E_INTERNAL;
        info->driver = ops->driver;
        info->private_size = ops->private_size;
        info->data_size = ops->data_size;
        info->data_serializer = ops->data_serializer;
        info->data_flat = ops->data_flat;
        info->input_count = ops->input_count;
        info->var_count = ops->var_count;
        return 0;
    }
    case VQXS_QUERY_CONFIG:
        if (ops->configure != nullptr)
            return ops->configure(device, static_cast<vqxs_device_config_t *>(arg));
        return vqxs_device_open(device, nullptr);
    case VQXS_QUERY_POLL: {
        if (ops->poll == nullptr) return VQXS_E_NOT_SUPPORTED;
        bool read = false;
        int result = ops->poll(device, static_cast<vqxs_device_poll_t *>(arg), &read);
        if (!read || ops->log == nullptr) return result;
        const int64_t due = vqxs_device_log_due(device);
        if (due < 0) return result;
        const int logged = ops->log(device, uint32_t(due));
        return result != 0 ? result : logged;
    }
    case VQXS_QUERY_VARS:
        if (ops->publish == nullptr) return VQXS_E_NOT_SUPPORTED;
        return ops->publish(device, static_cast<vqxs_vars_t *>(arg));
    case VQXS_QUERY_WRITE_VALUE:
        if (ops->write_value == nullptr) return VQXS_E_NOT_SUPPORTED;
        return ops->write_value(device, static_cast<const vqxs_device_write_value_t *>(arg));
    case VQXS_QUERY_COMMAND:
        if (ops->functions == nullptr) return VQXS_E_NOT_SUPPORTED;
        return vqxs_device_command(device, static_cast<vqxs_device_command_t *>(arg),
                                   ops->functions, nullptr, nullptr);
    case VQXS_QUERY_STOP:
        return ops->stop != nullptr ? ops->stop(device) : 0;
    case VQXS_QUERY_COMM_STOP:
        return ops->comm_stop != nullptr ? ops->comm_stop(device) : 0;
    default:
        return ops->query != nullptr ? ops->query(device, code, arg) : VQXS_E_NOT_SUPPORTED;
    }
}

int vqxs_device_function_run(vqxs_device_t *device, vqxs_device_command_t *command,
                             const vqxs_device_command_entry_t *entry, void *input_record,
                             void *output_record) {
    if (device == nullptr || entry == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device function without device");
    try {
        return vqxs::device::from_view(device)->run_command(command, entry, device->data_version,
                                                            input_record, output_record);
    } catch (...) {
        return vqxs_exception_to_status();
    }
}
