// What the three files of the access points share, and nothing outside them includes:
// access_endpoints.cpp runs the endpoint list, the endpoints' start and stop and their listener
// threads; access_connection.cpp runs one connection's thread (the byte stream's framing, text
// lines and their replies, TLS, binary requests and intermediate packets); access_text.cpp
// holds the text commands, one table row each.
//
// An endpoint record belongs to the set's list; its listener thread and the connection threads
// of its channel read it and never change it, except the start status and the ended flag,
// which the listener writes. A text command runs on its connection's thread and touches only
// what its context hands it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"
#include "core/access.h"
#include "core/clients.h"

#define CLIENT_TRACE(...) SYS_LOG_TRACE(vqxs_debug_client.number, "client", __VA_ARGS__)

namespace vqxs {

struct access_point {
    access_points *set = nullptr;
    std::string text; // as configured
    std::string path;
    bool is_default = false;
    bool permanent = false;
    bool tcp = false;
    bool relay = false;
    sys_thread_t thread;
    bool thread_started = false;
    comm_device_t channel;
    bool channel_created = false;
    std::atomic<int> start_status{0};
    std::atomic<bool> ended{false};
    std::string peer_override; // written by a relay link before the connection starts
    uint16_t port = 0;         // local port of a TCP endpoint once listening
};

// The handler of every accepted client, and of the one session of a permanent endpoint; user
// is the endpoint.
int access_connection_thread(comm_device_t *channel, void *user);

// ---- text commands ----

// What a text command sees of its connection.
struct access_text_ctx {
    access_points *set;
    const access_point *endpoint;
    vqxs_client_t *client;
    pbuf_t *out;          // the reply's data; empty when the command starts
    uint32_t *timeout_ms; // the connection's time-out
    bool logged_in;       // "timeout" is bounded before login
    bool start_tls;       // set by "tls": the handshake follows the reply
};

// 0, or a status whose report is the thread's last error.
using access_text_fn = int (*)(access_text_ctx *ctx, const std::string &argument);

enum : uint8_t {
    ACCESS_TEXT_BEFORE_LOGIN = 0x01, // runs for a connection that has not logged in
    ACCESS_TEXT_BEFORE_TLS = 0x02,   // runs in clear text where TLS is required
};

struct access_text_command {
    const char *word; // compared exactly, case included; "" is the empty line
    access_text_fn run;
    uint8_t flags; // ACCESS_TEXT_*
};

// The row of a command word, or NULL for a word that is no command.
const access_text_command *access_text_find(const std::string &word);

} // namespace vqxs
