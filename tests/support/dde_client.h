// A client of the DDE window's endpoint (common/sys/dde.h) for tests: connects to a service's
// socket, sends messages and reads the window's answers and notifications, every wait bounded
// by a poll time-out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/sys/dde.h"

namespace vqx_test {

class dde_client {
  public:
    dde_client() = default;
    ~dde_client();
    dde_client(const dde_client &) = delete;
    dde_client &operator=(const dde_client &) = delete;

    // Connects the socket of the service's endpoint: 0 or the code of comm_pipe_connect.
    int open(const char *service);
    void close();
    // Sends one message of the format; false when it cannot be built or written.
    bool send(char kind, const char *f0 = nullptr, const char *f1 = nullptr);
    // Sends bytes as they are (malformed frames).
    bool send_raw(const void *data, size_t size);
    // The next message, waiting at most timeout_ms; false on time-out, end of the connection
    // or a frame that does not decode.
    bool receive(sys_dde_message_t *m, int timeout_ms = 10000);
    // True when the window closes the connection within timeout_ms (messages before the end
    // are skipped).
    bool wait_closed(int timeout_ms = 10000);
    // Nothing arrives within timeout_ms.
    bool quiet(int timeout_ms);

    // Connect message and its answer: true for 'A'.
    bool connect(const char *service, const char *topic);
    // A request: the value of a 'D' answer, or none for 'N' (or any failure).
    bool request(const char *item, std::string *value);
    // Advise start or stop: true for 'A'.
    bool advise(const char *item);
    bool unadvise(const char *item);

  private:
    bool fill(int timeout_ms);

    int fd_ = -1;
    std::vector<unsigned char> in_;
    bool eof_ = false;
};

} // namespace vqx_test
