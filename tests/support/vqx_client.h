// A small client of the engine's client protocol over a channel of the channel layer: text
// lines with their status line, the start of TLS, binary requests with their intermediate
// and final packets (both CRC-32s checked), and raw bytes for tests that send broken input.
//
// The protocol part (vqx_client) only uses the channel layer and common/vqxs_packet.h, so the
// client side of the system can take it over. The object owns its channel; the channel
// layer's transports must be registered while it is connected (the engine does that when it
// opens). One thread uses an object at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/comm/comm.h"

struct ssl_ctx_st;
#include "common/vqxs_packet.h"

namespace vqx_test {

// The answer to a text line: the status number (0 or the code - 0x30000000), the word of
// the status line ("ok", "bye" or "error") and the data bytes.
struct text_reply {
    uint32_t status = 0;
    std::string word;
    std::string data;
};

// One received packet.
struct packet {
    vqxs_packet_header_t header{};
    std::string data;
};

class vqx_client {
  public:
    vqx_client();
    ~vqx_client();
    vqx_client(const vqx_client &) = delete;
    vqx_client &operator=(const vqx_client &) = delete;

    // Opens the channel ("inet:tcp/127.0.0.1/<port>", ...). 0 or the channel's code.
    int connect(const std::string &path);
    void close();
    comm_device_t *channel() { return &dev_; }

    // Sends the line with CR LF and reads the reply: 0, a channel code, or 13 for a status
    // line that cannot be read.
    int text(const std::string &line, text_reply *out);
    // The client side of "id": the banner, system and hardware lines; tls tells whether the
    // banner announces TLS.
    int identify(std::string *banner, std::string *system, std::string *hardware, bool *tls);
    // "tls" and the TLS client handshake (any server certificate is accepted).
    int start_tls();

    // One request; every packet until the final one is checked (mark, length, command, both
    // CRCs, request id). Intermediate packets go to progress (may be empty). 0, a channel
    // code, or 13 for a packet that fails a check.
    int request(uint32_t command, uint32_t parameter, const std::string &data, packet *reply,
                const std::function<void(const packet &)> &progress = nullptr);
    // Command 5 with the user and password strings; *rights gets the reply's byte.
    int login(const std::string &user, const std::string &password, packet *reply);

    // Raw access for broken input.
    int send_raw(const void *bytes, size_t size);
    int read_packet(packet *out);
    // True when the peer closes the connection (or the read fails) within timeout_ms without
    // sending anything more.
    bool peer_closed(uint32_t timeout_ms);

    uint16_t last_request_id() const { return request_id_; }
    // Generous: a busy machine running sanitised engines answers slowly, and only a failing test
    // waits it out.
    uint32_t timeout_ms = 30000;

  private:
    int read_exact(void *buf, uint32_t n);
    int read_line(std::string *line);

    comm_device_t dev_;
    bool created_ = false;
    ssl_ctx_st *tls_ = nullptr; // the client's TLS context, made by the first start_tls
    uint16_t request_id_ = 0;
};

} // namespace vqx_test
