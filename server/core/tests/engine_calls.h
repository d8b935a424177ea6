// Commands as the engine tests call them: the bytes of requests, and a device's record read from
// the site data (command 9).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/call_data.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "devices/display_class.h"
#include "records/device_records.h"
#include "vqx_client.h"

namespace engine_test {

// The bytes of a buffer, which is freed.
inline std::string taken_bytes(pbuf_t *pb) {
    std::string out(reinterpret_cast<const char *>(pb->data), pb->length);
    pbuf_free(pb);
    return out;
}

// Command 21: a user variable's raw 16-bit value, valid.
inline std::string set_variable_request(const char *name, uint16_t raw) {
    uint8_t value[2] = {static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8)};
    call_data_string_blob_bool_t rec{};
    std::snprintf(rec.string, sizeof rec.string, "%s", name);
    rec.blob = value;
    rec.blob_size = sizeof value;
    rec.flag = true;
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(call_data_encode(&pb, call_data_string_blob_bool, &rec), 0);
    return taken_bytes(&pb);
}

// Command 8: request `code` of device id with `data`, as a client calls a device; the answer's
// result code, its data in *out when asked.
inline uint32_t device_call(vqx_test::vqx_client *client, uint32_t id, uint32_t code,
                            const std::string &data, std::string *out = nullptr) {
    vqx_test::packet rep;
    EXPECT_EQ(client->request(8, (code << 16) | id, data, &rep), 0);
    if (out != nullptr) *out = rep.data;
    return vqxs_packet_code(rep.header.parameter);
}

// The 8-byte record of one 32-bit value a device call takes: its length, then the value.
inline std::string value_record(uint32_t value) {
    std::string out(8, '\0');
    vqx::put_le32(reinterpret_cast<uint8_t *>(out.data()), 8);
    vqx::put_le32(reinterpret_cast<uint8_t *>(out.data()) + 4, value);
    return out;
}

// A site-data request: the four zero words of the header, then each device watched by its
// number, with no flags.
inline std::string site_data_request(const std::vector<uint32_t> &ids) {
    pbuf_t req;
    pbuf_init(&req);
    for (int i = 0; i < 4; ++i)
        pbuf_put_u32(&req, 0);
    for (uint32_t id : ids) {
        pbuf_put_u16(&req, uint16_t(id));
        pbuf_put_u32(&req, 0);
    }
    return taken_bytes(&req);
}

// Decodes with codec into *out the record of the entry closing a site-data answer when that
// entry is device id's with record version `version`: number, version, status, flags, the
// total length (itself included), then the record. The entry's status in *status when asked.
// False when the answer does not close with such an entry or the record does not decode.
inline bool closing_record(const std::string &reply, uint32_t id, int32_t version,
                           vqxc_record_codec_t codec, void *out, uint32_t *status = nullptr) {
    for (size_t at = 0; at + 20 <= reply.size(); ++at) {
        uint32_t head[5];
        std::memcpy(head, reply.data() + at, sizeof head);
        if (head[0] != id || head[1] != uint32_t(version) || at + 16 + head[4] != reply.size())
            continue;
        if (status != nullptr) *status = head[2];
        pbuf_t pb;
        pbuf_init(&pb);
        int rc = pbuf_assign(&pb, reply.data() + at + 20, uint32_t(head[4] - 4));
        if (rc == 0) rc = codec(&pb, PBUF_MODE_DECODE, out, version, nullptr);
        pbuf_free(&pb);
        return rc == 0;
    }
    return false;
}

// Decodes with codec into *out the record of device id's entry anywhere in a site-data answer
// (the answer to a request naming several devices): the entry with the device's number, record
// version `version` and status 0 whose record decodes whole (its bytes in *raw when asked).
// False when there is none.
inline bool entry_record(const std::string &reply, uint32_t id, int32_t version,
                         vqxc_record_codec_t codec, void *out, std::string *raw = nullptr) {
    for (size_t at = 0; at + 20 <= reply.size(); ++at) {
        uint32_t head[5];
        std::memcpy(head, reply.data() + at, sizeof head);
        if (head[0] != id || head[1] != uint32_t(version) || head[2] != 0 || head[4] < 4 ||
            at + 16 + head[4] > reply.size())
            continue;
        pbuf_t pb;
        pbuf_init(&pb);
        int rc = pbuf_assign(&pb, reply.data() + at + 20, uint32_t(head[4] - 4));
        if (rc == 0) rc = codec(&pb, PBUF_MODE_DECODE, out, version, nullptr);
        const bool whole = rc == 0 && pb.cursor == pb.length;
        pbuf_free(&pb);
        if (!whole) continue;
        if (raw != nullptr) *raw = reply.substr(at + 20, head[4] - 4);
        return true;
    }
    return false;
}

// The current-data record of device id as a client reads it: the site data (command 9) of that
// device, its closing entry decoded with the codec of the model's row at the row's version.
// The entry's status in *status when asked. False when the request fails or nothing decodes.
inline bool site_device_record(vqx_test::vqx_client &client, uint32_t id, const char *model,
                               void *out, uint32_t *status = nullptr) {
    const vqxc_device_model_t *row = vqxc_device_model_find(model);
    vqx_test::packet rep;
    if (row == nullptr || client.request(9, 0, site_data_request({id}), &rep) != 0 ||
        vqxs_packet_code(rep.header.parameter) != 0)
        return false;
    return closing_record(rep.data, id, row->version, row->codec, out, status);
}

// The same on a site of several devices: the site data of every device in `all` (a request
// names each device of the site), the entry of device id found among them and decoded with the
// model row's codec to exactly its length. False when the request fails or nothing decodes.
inline bool site_record_among(vqx_test::vqx_client &client, const std::vector<uint32_t> &all,
                              uint32_t id, const char *model, void *out) {
    const vqxc_device_model_t *row = vqxc_device_model_find(model);
    vqx_test::packet rep;
    if (row == nullptr || client.request(9, 0, site_data_request(all), &rep) != 0 ||
        vqxs_packet_code(rep.header.parameter) != 0)
        return false;
    const std::string &reply = rep.data;
    for (size_t at = 0; at + 20 <= reply.size(); ++at) {
        uint32_t head[5];
        std::memcpy(head, reply.data() + at, sizeof head);
        if (head[0] != id || head[1] != uint32_t(row->version) || head[4] < 4 ||
            at + 16 + head[4] > reply.size())
            continue;
        pbuf_t pb;
        pbuf_init(&pb);
        int rc = pbuf_assign(&pb, reply.data() + at + 20, head[4] - 4);
        if (rc == 0) rc = row->codec(&pb, PBUF_MODE_DECODE, out, row->version, nullptr);
        const bool whole = rc == 0 && pb.cursor == head[4] - 4;
        pbuf_free(&pb);
        if (whole) return true;
    }
    return false;
}

// Hands a text display the message of an alarm output (the driver-call query, code 1003), as the
// alarm outputs do: the query's result.
inline int display_message(vqxs::device *display, uint32_t id, const char *text) {
    display_message_t message{};
    message.active = 1;
    std::snprintf(message.text, sizeof message.text, "%s", text);
    message.id = id;
    vqxs_device_request_t request{};
    request.code = DISPLAY_CALL_MESSAGE;
    request.param1 = &message;
    return display->query(VQXS_QUERY_CALL, &request);
}

} // namespace engine_test
