// What the device class tests on emulators share: the variables a class publishes, captured by
// path (its value as a signed 32-bit number and its validity), the measurements it writes, and a
// device function run as a client's command (the request record written by its codec, the
// answer's record bytes back).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "db/vqxdb.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/relay_order.h"

namespace vqx_test {

// The published variables by path: {value, valid}.
inline std::map<std::string, std::pair<int32_t, bool>> &class_vars() {
    static std::map<std::string, std::pair<int32_t, bool>> vars;
    return vars;
}

inline int class_vars_set(vqxs_vars_t *, void **, uint32_t, const char *path, const char *,
                          uint16_t, const char *, const void *value, bool valid) {
    class_vars()[path] = {
        value != nullptr ? int32_t(vqx::get_le32(static_cast<const uint8_t *>(value))) : 0, valid};
    return 0;
}
inline int class_vars_group(vqxs_vars_t *, void *, const char *, const char *, uint16_t) {
    return 0;
}
// The operations that capture them (installed with vqxs_device_set_var_ops).
inline const vqxs_device_var_ops_t *class_var_ops() {
    static const vqxs_device_var_ops_t ops = {class_vars_set, nullptr, class_vars_group, nullptr};
    return &ops;
}

// The measurements a class writes through the engine's write path (install class_data_write
// with vqxs_device_set_data_writer): the table, the record's time and its value cell as a
// signed 32-bit number, in the order written.
struct class_logged_value {
    std::string table;
    uint32_t time;
    int32_t value;
};
inline std::vector<class_logged_value> &class_logged() {
    static std::vector<class_logged_value> logged;
    return logged;
}
inline int class_data_write(vqxdb_t *, const char *name, const char *, const void *record) {
    const auto *r = static_cast<const uint8_t *>(record);
    class_logged().push_back({name, vqx::get_le32(r), int32_t(vqx::get_le32(r + 4))});
    return 0;
}
// Those of one series of a device ("<db name>/<series>").
inline std::vector<class_logged_value> class_logged(const vqxs_device_t &device,
                                                    const std::string &series) {
    std::vector<class_logged_value> out;
    const std::string table = std::string(device.db_name) + "/" + series;
    for (const auto &l : class_logged())
        if (l.table == table) out.push_back(l);
    return out;
}

// Client command `code` with the caller's rights as `user`: the request's bytes after its
// total-length word (`total` as that word when not -1; no input at all when request is NULL);
// the whole answer (its total length first) to *answer when given. The query's result.
inline int run_command(vqxs::device &device, int32_t code, const std::string *request,
                       uint8_t rights, std::string *answer = nullptr, int64_t total = -1,
                       const char *user = "anna") {
    pbuf_t input, output;
    pbuf_init(&input);
    pbuf_init(&output);
    if (request != nullptr) {
        pbuf_put_u32(&input, uint32_t(total >= 0 ? total : int64_t(4 + request->size())));
        pbuf_put_bytes(&input, request->data(), uint32_t(request->size()));
        pbuf_rewind(&input);
    }
    vqxs_device_command_t cmd{};
    cmd.code = code;
    cmd.input = &input;
    cmd.output = &output;
    cmd.rights = rights;
    cmd.user_name = user;
    const int rc = device.query(VQXS_QUERY_COMMAND, &cmd);
    if (answer != nullptr) answer->assign(reinterpret_cast<char *>(output.data), output.length);
    pbuf_free(&input);
    pbuf_free(&output);
    return rc;
}

// Device function `code` with the caller's rights: the request record `in` written by codec
// (none when in is NULL), its stated length cut by `cut` bytes and the bytes with it; the
// answer's record bytes (after its total length) to *answer when given. The query's result.
inline int run_function(vqxs::device &device, int32_t code, vqxs_record_serializer_t codec,
                        void *in, uint8_t rights, std::vector<uint8_t> *answer = nullptr,
                        uint32_t cut = 0) {
    pbuf_t input, output;
    pbuf_init(&input);
    pbuf_init(&output);
    uint32_t size = 4;
    if (in != nullptr) codec(nullptr, PBUF_MODE_SIZE, in, 1, &size);
    pbuf_put_u32(&input, size - cut);
    if (in != nullptr) codec(&input, PBUF_MODE_ENCODE, in, 1, nullptr);
    input.length -= cut;
    pbuf_rewind(&input);
    vqxs_device_command_t cmd{};
    cmd.code = code;
    cmd.input = &input;
    cmd.output = &output;
    cmd.rights = rights;
    cmd.user_name = "anna";
    const int rc = device.query(VQXS_QUERY_COMMAND, &cmd);
    if (answer != nullptr) {
        answer->clear();
        if (output.length > 4) answer->assign(output.data + 4, output.data + output.length);
    }
    pbuf_free(&input);
    pbuf_free(&output);
    return rc;
}

// Device function `code` read with the caller's rights (request record `in` by in_codec, none
// when NULL) and its answer decoded by out_codec into *out, which must take every answer byte
// and `size` of them: 0, the query's result, or 1 for an answer of another size.
inline int read_function(vqxs::device &device, int32_t code, vqxs_record_serializer_t in_codec,
                         void *in, uint8_t rights, vqxs_record_serializer_t out_codec, void *out,
                         size_t size) {
    std::vector<uint8_t> bytes;
    int rc = run_function(device, code, in_codec, in, rights, &bytes);
    if (rc != 0) return rc;
    if (bytes.size() != size) return 1;
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size()));
    rc = out_codec(&pb, PBUF_MODE_DECODE, out, 1, nullptr);
    if (rc == 0 && pb.cursor != pb.length) rc = 1;
    pbuf_free(&pb);
    return rc;
}

// The alarm outputs' relay order {keyword, on} through the device's call; its result, and the
// order as the class left it in `out` when given.
inline int relay_order(vqxs::device &device, const char *keyword, uint8_t on,
                       vqxs_relay_order_t *out = nullptr) {
    vqxs_relay_order_t local{};
    vqxs_relay_order_t &order = out != nullptr ? *out : local;
    order = vqxs_relay_order_t{};
    snprintf(order.keyword, sizeof order.keyword, "%s", keyword);
    order.on = on;
    vqxs_device_request_t request{};
    vqxs_device_request_init(&request, &device, VQXS_RELAY_ORDER, &order, nullptr);
    return device.query(VQXS_QUERY_CALL, &request);
}

} // namespace vqx_test
