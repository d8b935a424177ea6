/*
 * Answers BACnet/IP requests from a table of objects on a background thread, so a test can talk to
 * a device over loopback UDP. run() waits on the socket and on a stop pipe and hands each datagram
 * to answer(), which decodes it, applies the current mode and replies from the same socket. The
 * mutex guards the object values, which value() reads from other threads; the mode, the counters
 * and the last priority are atomics.
 */
#include "bacnet_peer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "peers.h"

namespace bacnet_test {

bacnet_peer::bacnet_peer(uint32_t instance, std::vector<peer_object> objects)
    : instance_(instance), objects_(std::move(objects)) {
    fd_ = vqx_test::bind_loopback(SOCK_DGRAM, false, &port_);
    // Port 0 is the failure mark that ok() tests. No thread runs then, and the destructor still
    // closes whichever descriptors were opened.
    if (fd_ < 0 || pipe(stop_) != 0) {
        port_ = 0;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

bacnet_peer::~bacnet_peer() {
    if (thread_.joinable()) {
        (void)!write(stop_[1], "x", 1);
        // Joined before the descriptors are closed, as run() polls and reads them until it
        // returns.
        thread_.join();
    }
    for (int fd : {fd_, stop_[0], stop_[1]})
        if (fd >= 0) close(fd);
}

double bacnet_peer::value(uint8_t type, uint32_t instance) const {
    std::lock_guard<std::mutex> lock(m_);
    for (const peer_object &o : objects_)
        if (o.type == type && o.instance == instance) return o.value;
    return -1;
}

// Sends through fd_, so the receiver sees the device's own port as the source. No lock is needed:
// fd_ and instance_ stay unchanged once the constructor is done.
bool bacnet_peer::announce(uint16_t port) const {
    if (fd_ < 0 || port == 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    const std::vector<uint8_t> frame =
        bacnet_frame(false, false, bacnet_apdu_i_am(instance_, BACNET_MAX_APDU, 999));
    return sendto(fd_, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr *>(&to),
                  sizeof to) == ssize_t(frame.size());
}

void bacnet_peer::run() {
    // Bounded: the thread ends when the stop pipe is written.
    for (int round = 0; round < 1000000; ++round) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // A stop wins over a datagram waiting at the same moment. Thirty seconds without traffic
        // end the thread too, since poll() then returns 0.
        if (poll(fds, 2, 30000) <= 0 || (fds[1].revents & POLLIN) != 0) return;
        uint8_t in[1600];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n > 0) answer(in, size_t(n), &from, len);
    }
}

void bacnet_peer::answer(const uint8_t *p, size_t n, const void *from, unsigned from_len) {
    bacnet_frame_t f;
    if (bacnet_frame_decode(p, n, &f) != 0 || f.network_message) return;
    auto send = [&](const std::vector<uint8_t> &apdu) {
        const std::vector<uint8_t> frame = bacnet_frame(false, false, apdu);
        sendto(fd_, frame.data(), frame.size(), 0, static_cast<const sockaddr *>(from), from_len);
    };
    if (f.pdu_type == BACNET_PDU_UNCONFIRMED && f.service == BACNET_SERVICE_WHO_IS) {
        // Counted before the mode is checked, so a silent peer still shows the Who-Is it received;
        // rpm_count_ does not rise in silent mode.
        ++who_is_count_;
        int32_t low = -1, high = -1;
        if (mode_ == peer_mode::silent || !bacnet_who_is_decode(f.data, f.length, &low, &high)) return;
        // A negative low means that no range was given. Both limits are inclusive: for 1000 to
        // 1200, instance 1200 answers and 1201 does not.
        if (low >= 0 && (instance_ < uint32_t(low) || instance_ > uint32_t(high))) return;
        send(bacnet_apdu_i_am(instance_, BACNET_MAX_APDU, 999));
        return;
    }
    if (f.pdu_type != BACNET_PDU_CONFIRMED || mode_ == peer_mode::silent) return;
    // Held until the reply is sent, so value() sees a write either complete or not at all.
    std::lock_guard<std::mutex> lock(m_);
    if (f.service == BACNET_SERVICE_READ_PROPERTY_MULTIPLE) {
        ++rpm_count_;
        std::vector<bacnet_request_item_t> items;
        if (!bacnet_rpm_decode(f.data, f.length, &items)) {
            send(bacnet_apdu_reject(f.invoke_id, 4));
            return;
        }
        // Tested after decoding, so a malformed request gets a Reject in this mode too.
        if (mode_ == peer_mode::rpm_error) {
            send(bacnet_apdu_error(f.invoke_id, f.service, 5, 0)); // services: other
            return;
        }
        std::vector<bacnet_rpm_result> results;
        for (const bacnet_request_item_t &i : items) {
            // One result per requested item, in request order. The error pair changes from 1/31 to
            // 2/32 once the object matches, and it stands for the answer when value stays empty,
            // as with an empty description.
            bacnet_rpm_result r{i.type, i.instance, i.property, {}, 1, 31}; // unknown object
            for (const peer_object &o : objects_) {
                if (o.type != i.type || o.instance != i.instance) continue;
                r.error_class = 2; // property
                r.error_code = 32; // unknown property
                switch (i.property) {
                case BACNET_PROP_OBJECT_NAME: bacnet_put_charstring(r.value, o.name); break;
                case BACNET_PROP_DESCRIPTION:
                    if (!o.description.empty()) bacnet_put_charstring(r.value, o.description);
                    break;
                case BACNET_PROP_UNITS:
                    if (o.type <= 2) bacnet_put_enumerated(r.value, o.units);
                    break;
                case BACNET_PROP_PRESENT_VALUE:
                    // This mode spoils present-value alone; names and units stay readable.
                    // Otherwise types 0 to 2 go out as REAL and higher types as 0 or 1, so a
                    // stored 5 reads as 1.
                    if (mode_ == peer_mode::undecodable)
                        r.value = {0x43, 0x41, 0xAC, 0x00}; // REAL, three bytes long
                    else if (o.type <= 2) bacnet_put_real(r.value, float(o.value));
                    else bacnet_put_enumerated(r.value, o.value != 0 ? 1 : 0);
                    break;
                default: break;
                }
            }
            results.push_back(r);
        }
        send(bacnet_apdu_rpm_ack(f.invoke_id, results));
        return;
    }
    if (f.service == BACNET_SERVICE_WRITE_PROPERTY) {
        bacnet_request_item_t item{};
        bacnet_app_value_t v{};
        uint8_t priority = 0;
        if (!bacnet_write_decode(f.data, f.length, &item, &v, &priority)) {
            send(bacnet_apdu_reject(f.invoke_id, 4));
            return;
        }
        for (peer_object &o : objects_) {
            if (o.type != item.type || o.instance != item.instance) continue;
            switch (v.tag) {
            case BACNET_TAG_REAL: o.value = v.f; break;
            case BACNET_TAG_DOUBLE: o.value = v.d; break;
            case BACNET_TAG_UNSIGNED:
            case BACNET_TAG_ENUMERATED: o.value = v.u; break;
            case BACNET_TAG_SIGNED: o.value = v.s; break;
            case BACNET_TAG_BOOLEAN: o.value = v.boolean ? 1 : 0; break;
            default: break;
            }
            // Stored before the ACK goes out, so a client that has the ACK finds the new priority
            // in last_priority().
            last_priority_ = priority;
            send(bacnet_apdu_simple_ack(f.invoke_id, f.service));
            return;
        }
        // Reached when no object matched; the pair is the one ReadPropertyMultiple gives for an
        // unknown object.
        send(bacnet_apdu_error(f.invoke_id, f.service, 1, 31));
        return;
    }
    send(bacnet_apdu_reject(f.invoke_id, 9)); // unrecognized service
}

} // namespace bacnet_test
