/*
 * Turns the kind byte of a request into one query of the system layer or the device framework and
 * sends the text it gives as the reply. The request is decoded first and its block copied into a
 * string; a switch then runs the query and notes the failure text that belongs to it. The text
 * ends up in one owning pointer, which frees it on the later returns. Errors of the query and of
 * the encoding are recorded in the same way below the switch.
 */
#include "core/commands/cmd_lists.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/comm/serial_port.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/phone.h"
#include "common/sys/sound.h"
#include "base/status.h"
#include "core/server.h"
#include "core/site.h"
#include "devices/bacnet.h"
#include "devices/device_manager.h"
#include "records/command_records.h"

namespace {

// Smallest request: kind, number and a block holding at least one byte.
constexpr uint32_t k_lists_request_min = 10;

// The texts are malloc'ed, so the smart pointer has to give them back with free, not delete.
struct lists_free {
    void operator()(char *p) const { free(p); }
};
using lists_text = std::unique_ptr<char, lists_free>;

// The serial ports from the system's list.
int lists_serial_ports(lists_text *out) {
    uint32_t count = 0;
    char *raw = nullptr;
    int rc = sys_com_list(&count, &raw);
    // Owned before rc is looked at, so a text handed out together with an error is freed too. No
    // text with rc 0 is a success and leaves *out empty.
    lists_text ports(raw);
    if (rc != 0 || ports == nullptr) return rc;
    char *paths = nullptr;
    rc = vqxs_lists_serial_paths(ports.get(), &paths);
    out->reset(paths);
    return rc;
}

// The running site's device manager, or NULL.
vqxs::device_manager *lists_device_manager(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::site *site = ctx->server != nullptr ? ctx->server->site() : nullptr;
    return site != nullptr && site->running() ? site->device_manager() : nullptr;
}

// The block as a text: up to its first zero, or all of it.
std::string lists_block_text(const void *block, uint32_t len) {
    if (block == nullptr || len == 0) return std::string();
    const auto *p = static_cast<const char *>(block);
    // The block need not be terminated: strnlen stops at len, so no byte behind it is read.
    return std::string(p, strnlen(p, len));
}

} // namespace

// Walks the text line by line and cuts each line at its first colon: "ttyS0:first\nttyS1\n" gives
// "/dev/ttyS0\n/dev/ttyS1\n".
int vqxs_lists_serial_paths(const char *ports, char **text) {
    if (ports == nullptr || text == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    *text = nullptr;
    try {
        std::string out;
        for (const char *line = ports; *line != '\0';) {
            size_t len = strcspn(line, "\n");
            // Stops at the newline as well, so a line without a colon is taken whole and the colon
            // of a later line is not reached. An empty line, or one that begins with a colon,
            // gives 0 and is skipped.
            size_t name_len = strcspn(line, ":\n");
            if (name_len > 0) out.append("/dev/").append(line, name_len).append("\n");
            // A last line without a newline lands on the terminating zero, which ends the loop.
            line += line[len] == '\n' ? len + 1 : len;
        }
        if (out.empty()) return 0;
        *text = strdup(out.c_str());
        return *text != nullptr ? 0 : SYS_ERROR_NOT_ENOUGH_MEMORY;
    } catch (const std::bad_alloc &) {
        // Growing the string throws when memory runs out; the caller gets the same code as for a
        // failed strdup.
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
}

int vqxs_cmd_server_lists(const vqxs_dispatch_ctx_t *ctx) {
    pbuf_t *request = ctx->call->request;
    vqx_lists_request_t r;
    if (request == nullptr || request->length < k_lists_request_min ||
        vqx_record_decode<vqx_lists_request>(request, &r) != 0)
        return vqxs_cmd_bad_request(ctx, SYS_LOG_ERROR, VQXS_E_INTERNAL, 0);
    const uint8_t kind = r.kind;
    const uint32_t number = r.number;
    const std::string text_of_block = lists_block_text(r.block, r.block_size);

    lists_text list;
    char *raw = nullptr;
    uint32_t count = 0;
    int rc = 0;
    const char *failure = nullptr;
    switch (kind) {
    case VQXS_LIST_SOUND_DEVICES:
        rc = sys_wave_list_devices(&count, &raw);
        failure = "cannot get sound devices list";
        break;
    case VQXS_LIST_PHONE_LINES:
        rc = sys_tapi_list_lines(&count, &raw);
        failure = "cannot get phone line list";
        break;
    case VQXS_LIST_SERIAL_PORTS:
        rc = lists_serial_ports(&list);
        failure = "cannot get serial port list";
        break;
    case VQXS_LIST_EMAIL:
        // A fixed text, but duplicated on the heap because the owning pointer frees it like the
        // others.
        raw = strdup("smtp\n");
        rc = raw != nullptr ? 0 : SYS_ERROR_NOT_ENOUGH_MEMORY;
        failure = "cannot get email list";
        break;
    case VQXS_LIST_USB_DEVICES:
        rc = vqxs_usb_device_list(number, text_of_block.empty() ? nullptr : text_of_block.c_str(),
                                  &raw);
        failure = "cannot get device list";
        break;
    case VQXS_LIST_BACNET_ADDRESSES:
        // The block names the interface; the devices that answer are listed by instance.
        rc = vqxs_bacnet_parse_path(text_of_block.c_str(), &count, &raw);
        failure = "cannot get BACnet address list";
        break;
    case VQXS_LIST_BACNET_OBJECTS:
        // The block is the device's "bacnet:" path; a configured device of that path is asked
        // in its turn.
        rc = vqxs_bacnet_list_objects(lists_device_manager(ctx), nullptr, nullptr,
                                      text_of_block.c_str(), &count, &raw);
        failure = "cannot get BACnet object list";
        break;
    default:
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_VQXC_DATA, "unknown list kind %u", kind);
    }
    // The serial port case has filled list itself and leaves raw null, so its text must not be
    // reset here. The other kinds are owned from this line on, before rc is tested.
    if (raw != nullptr) list.reset(raw);
    if (rc != 0) return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "%s", failure);
    vqx_lists_answer_t answer;
    answer.text = list.get();
    rc = vqx_record_encode<vqx_lists_answer>(ctx->call->reply, &answer);
    if (rc != 0) return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "%s", failure);
    return 0;
}
