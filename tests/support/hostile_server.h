// A scripted hostile server for the client library's tests: it speaks the client-server
// protocol (the "id" text command, binary packets with both CRCs) on a free loopback TCP port,
// from a thread of the test process, and misbehaves in one chosen way on one chosen request.
//
// Every connection is served alike: "id" is answered with a valid identity text (no TLS), the
// login with the rights byte 1, the logout with an empty answer, any other request with an
// empty answer of status 0, and the target request (or the "id" itself when the target is
// hostile_id_answer) as the mode says (the login too when it is the target). It counts the connections, the logouts and the target
// requests it saw, and what the client sent after the misbehaviour began, so a test can tell
// how often the client came back and what it sent.
//
// The object owns its thread and sockets: the destructor stops the thread (every wait of the
// server is a short poll that looks at the stop flag) and closes them. Writes never raise
// SIGPIPE.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace vqx_test {

enum class hostile_mode {
    trickle,              // the answer (header and data) one byte per interval
    intermediate_flood,   // intermediate packets, one per interval (0: as fast as they go)
    silent_after_request, // the request is read and never answered
    silent_after_id,      // the "id" command is read and never answered
    close_mid_answer,     // the header and part of the announced data, then the close
    oversize_answer,      // a header that announces `declared_size` bytes, then a trickle
    spoilt_answer,        // a well-framed answer (status 0) whose data is `answer`, at once;
                          // the connection is served on afterwards
    // A header that announces `declared_size` bytes, then all of them as fast as the peer takes
    // them (a wrong data CRC).
    streamed_oversize_answer,
    silent_tls_handshake, // TLS offered in the "id" answer and "tls" accepted, then silence
    // A well-framed answer (status 0) of `declared_size` bytes of hostile_file_bytes, its data
    // CRC right, as fast as the peer takes them; the connection is served on afterwards.
    streamed_file_answer,
    // The same answer with a wrong data CRC; the connection is then left silent.
    streamed_file_bad_crc,
};

// The bytes of a streamed file answer from offset on: each depends on its offset, so a lost,
// repeated or misplaced block shows.
void hostile_file_bytes(uint64_t offset, uint8_t *out, size_t size);

// The target that stands for the "id" text command.
constexpr uint32_t hostile_id_answer = 0;

struct hostile_script {
    hostile_mode mode = hostile_mode::silent_after_request;
    uint32_t command = 9;              // the request that is answered badly
    uint32_t login_command = 0;        // answered with the rights byte 1
    uint32_t logout_command = 0;       // answered with an empty answer (and counted)
    uint32_t interval_ms = 10;         // pace of the trickle and of the flood
    uint32_t answer_size = 5000;       // data of the trickled or cut answer
    uint32_t declared_size = 1u << 30; // what the oversize header announces
    std::string answer;                // the data of a spoilt answer
};

class hostile_server {
  public:
    explicit hostile_server(const hostile_script &script);
    ~hostile_server();
    hostile_server(const hostile_server &) = delete;
    hostile_server &operator=(const hostile_server &) = delete;

    bool ok() const { return listen_fd_ >= 0; }
    uint16_t port() const { return port_; }
    // The channel path of the server ("inet:tcp/127.0.0.1/<port>").
    std::string path() const;
    int connections() const { return connections_.load(); }
    int logouts() const { return logouts_.load(); }
    int targets() const { return targets_.load(); }
    // Bytes the client sent after the server began to misbehave on a connection (a request on
    // a connection the client should have taken as dead).
    int late_bytes() const { return late_bytes_.load(); }

  private:
    void run();
    void serve(int fd);
    // Waits for readable data, the peer's close or the stop; false unless there is data.
    bool wait_readable(int fd, int limit_ms);
    bool read_exact(int fd, void *buffer, size_t size);
    bool send_all(int fd, const void *data, size_t size);
    // Sends the bytes one at a time at the script's pace, until done, the peer's close or the
    // stop.
    void send_trickle(int fd, const std::string &bytes);
    // Waits until the peer closes or the server stops.
    void stay_silent(int fd);
    bool pause(int fd, uint32_t ms);
    void answer_target(int fd, uint16_t request_id);
    std::string id_answer() const;

    hostile_script script_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0}, logouts_{0}, targets_{0}, late_bytes_{0};
    std::thread thread_;
    // The data CRC of a streamed file answer, taken once when the server is made.
    uint32_t file_crc_ = 0;
    // The header of a final answer announcing `declared_size` bytes whose data CRC is `data_crc`.
    bool send_answer_header(int fd, uint16_t id, uint32_t data_crc);
    void send_file_answer(int fd, uint16_t request_id, uint32_t crc);
};

} // namespace vqx_test
