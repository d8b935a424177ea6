// A BACnet/IP device on 127.0.0.1 at a port chosen by the system, on its own thread.
//
// It answers Who-Is (all, or a range holding its instance) with an I-Am sent to the asker,
// ReadPropertyMultiple from its table of objects (object-name, units, description,
// present-value; an unknown object or property is an error result inside the ACK) and
// WriteProperty of present-value (a simple ACK; an unknown object an Error-PDU). It can be
// told to answer ReadPropertyMultiple with an Error-PDU, with an ACK whose present values
// cannot be decoded (a REAL of three bytes), or to stay silent. It counts the requests it
// received. It can announce itself unasked: an I-Am from its socket to a loopback port (a
// device's announcement, for an engine whose Who-Is goes to a broadcast address that does not
// reach the peer). The destructor stops and joins the thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bacnet/bacnet_codec.h"

namespace bacnet_test {

struct peer_object {
    uint8_t type;
    uint32_t instance;
    std::string name;
    std::string description; // "" : the property is unknown
    uint32_t units;
    double value; // present-value (REAL for analog, enumerated for binary)
};

enum class peer_mode { normal, rpm_error, undecodable, silent };

class bacnet_peer {
  public:
    bacnet_peer(uint32_t instance, std::vector<peer_object> objects);
    ~bacnet_peer();
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    void set_mode(peer_mode m) { mode_ = m; }
    int rpm_count() const { return rpm_count_.load(); }
    int who_is_count() const { return who_is_count_.load(); }
    // The present-value of an object as written last.
    double value(uint8_t type, uint32_t instance) const;
    uint8_t last_priority() const { return last_priority_.load(); }
    // Sends an I-Am to 127.0.0.1:port; true when it was sent.
    bool announce(uint16_t port) const;

  private:
    void run();
    void answer(const uint8_t *p, size_t n, const void *from, unsigned from_len);
    uint32_t instance_;
    std::vector<peer_object> objects_;
    mutable std::mutex m_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<peer_mode> mode_{peer_mode::normal};
    std::atomic<int> rpm_count_{0};
    std::atomic<int> who_is_count_{0};
    std::atomic<uint8_t> last_priority_{0};
    std::thread thread_;
};

} // namespace bacnet_test
