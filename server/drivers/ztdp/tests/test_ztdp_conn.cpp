// The ztdp connection: request-answer over loopback UDP and a pty pair against scripted peers,
// attempts and time-outs on the fake clock, stray answers, presence and the relay proxy,
// packet reading per transport through the scripted fake channel, and sub-channel buffers.
#include "ztdp/ztdp_conn.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "channels.h"
#include "common/comm/inet.h"
#include "common/comm/serial.h"
#include "common/comm/usb_transport.h"
#include "common/convert.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "pty_pair.h"
#include "vqx_test.h"

namespace {

using text = std::string;

// ---- packets --------------------------------------------------------------------------------

struct ztdp_cn_option {
    uint8_t tag;
    text value;
};

text ztdp_cn_packet(uint32_t mode, uint8_t type, const std::vector<ztdp_cn_option> &options,
                    const text &payload = {}) {
    uint8_t buf[ZTDP_PACKET_MAX];
    EXPECT_EQ(0, ztdp_packet_init(buf, sizeof buf, mode, type));
    for (const auto &o : options)
        EXPECT_EQ(0, ztdp_add_option(buf, sizeof buf, o.tag, o.value.data(),
                                     uint32_t(o.value.size())));
    EXPECT_EQ(0, ztdp_add_data(buf, sizeof buf, payload.data(), uint32_t(payload.size())));
    return text(reinterpret_cast<char *>(buf), ztdp_packet_length(buf));
}

text ztdp_cn_sequence(const text &request) {
    const uint8_t *value = nullptr;
    uint32_t size = 0;
    if (!ztdp_find_option(reinterpret_cast<const uint8_t *>(request.data()),
                          uint32_t(request.size()), ZTDP_OPT_SEQUENCE, &value, &size))
        return {};
    return text(reinterpret_cast<const char *>(value), size);
}

text ztdp_cn_payload(const text &packet) {
    const uint8_t *payload = nullptr;
    uint32_t size = 0;
    if (!ztdp_check_packet(reinterpret_cast<const uint8_t *>(packet.data()),
                           uint32_t(packet.size()), &payload, &size))
        return "<bad>";
    return size != 0 ? text(reinterpret_cast<const char *>(payload), size) : text();
}

// The answer a device gives: mode 1, the request's type and its sequence echoed.
text ztdp_cn_answer(const text &request, const text &payload, uint32_t mode = ZTDP_MODE_ANSWER,
                    int type = -1) {
    std::vector<ztdp_cn_option> options;
    text sequence = ztdp_cn_sequence(request);
    if (!sequence.empty()) options.push_back({ZTDP_OPT_SEQUENCE, sequence});
    uint8_t t = type >= 0 ? uint8_t(type) : uint8_t(request[1]);
    return ztdp_cn_packet(mode, t, options, payload);
}

// CRC-16/MODBUS bit by bit, apart from the code under test.
uint16_t ztdp_cn_crc(const text &bytes) {
    uint16_t crc = 0xFFFF;
    for (unsigned char ch : bytes) {
        crc ^= ch;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

text ztdp_cn_frame(const text &packet) {
    text frame = {char(0x01), char(0x64), char(packet.size() >> 8), char(packet.size() & 0xFF)};
    frame += packet;
    uint16_t crc = ztdp_cn_crc(frame);
    frame += char(crc & 0xFF);
    frame += char(crc >> 8);
    return frame;
}

// Runs f on its own thread while moving the fake clock step_ms at a time (only while
// may_advance() holds, when given); bounded in steps.
template <typename F>
int ztdp_cn_stepping(F f, uint32_t step_ms, std::function<bool()> may_advance = {}) {
    auto done = std::async(std::launch::async, f);
    for (int i = 0; i < 60000; ++i) {
        if (done.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) break;
        if (!may_advance || may_advance()) sys_fake_clock_advance(step_ms);
    }
    return done.get();
}

// ---- scripted peers -------------------------------------------------------------------------

// A device on the far side: every request it receives is kept and handed to respond, whose
// packets go back at once.
class ztdp_cn_peer {
  public:
    using responder = std::function<std::vector<text>(const text &request, int index)>;
    virtual ~ztdp_cn_peer() = default;

    void start(responder r) {
        respond_ = std::move(r);
        stop_ = false;
        thread_ = std::thread([this] { run(); });
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int count() const { return count_; }
    std::vector<text> requests() const {
        std::lock_guard<std::mutex> lock(m_);
        return requests_;
    }
    virtual void send(const text &packet) = 0;

  protected:
    // One request within about 50 ms of real time, or false.
    virtual bool receive(text *packet) = 0;

  private:
    void run() {
        while (!stop_) {
            text packet;
            if (!receive(&packet)) continue;
            int index;
            {
                std::lock_guard<std::mutex> lock(m_);
                requests_.push_back(packet);
                index = int(requests_.size()) - 1;
            }
            count_ = index + 1;
            std::vector<text> replies = respond_ ? respond_(packet, index) : std::vector<text>{};
            for (const text &reply : replies) send(reply);
        }
    }

    responder respond_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    mutable std::mutex m_;
    std::vector<text> requests_;
};

class ztdp_cn_udp_peer : public ztdp_cn_peer {
  public:
    // Binds 127.0.0.1 at port (0: any free one).
    bool bind_at(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        socklen_t len = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return false;
        port_ = ntohs(a.sin_port);
        return true;
    }
    void close_socket() {
        stop();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    ~ztdp_cn_udp_peer() override { close_socket(); }
    uint16_t port() const { return port_; }
    void send(const text &packet) override {
        std::lock_guard<std::mutex> lock(from_m_);
        sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&from_),
               sizeof from_);
    }

  protected:
    bool receive(text *packet) override {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 50) != 1) return false;
        char buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n <= 0) return false;
        {
            std::lock_guard<std::mutex> lock(from_m_);
            from_ = from;
        }
        packet->assign(buf, size_t(n));
        return true;
    }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::mutex from_m_;
    sockaddr_in from_{};
};

class ztdp_cn_serial_peer : public ztdp_cn_peer {
  public:
    bool open_end(const std::string &path) {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0) return false;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        return tcsetattr(fd_, TCSANOW, &t) == 0;
    }
    ~ztdp_cn_serial_peer() override {
        stop();
        if (fd_ >= 0) close(fd_);
    }
    // Sends raw bytes (a frame, or a broken one).
    void send(const text &bytes) override {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += size_t(n);
        }
    }

  protected:
    // One well-framed packet; bytes outside frames are skipped.
    bool receive(text *packet) override {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 50) == 1) {
            char buf[2048];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0) pending_.append(buf, size_t(n));
        }
        while (pending_.size() >= 4) {
            if (pending_[0] != 0x01 || pending_[1] != 0x64) {
                pending_.erase(0, 1);
                continue;
            }
            size_t size = (size_t(uint8_t(pending_[2])) << 8) | uint8_t(pending_[3]);
            if (pending_.size() < size + 6) return false;
            text frame = pending_.substr(0, size + 6);
            pending_.erase(0, size + 6);
            if (ztdp_cn_frame(frame.substr(4, size)) != frame) continue;
            *packet = frame.substr(4, size);
            return true;
        }
        return false;
    }

  private:
    int fd_ = -1;
    text pending_;
};

// ---- a recording transport: each write kept with its target record ------------------------

struct ztdp_cn_write {
    text bytes;
    uint32_t param_kind;
    text target; // 48 bytes of a relay target
};

struct ztdp_cn_recorder {
    std::mutex m;
    std::vector<ztdp_cn_write> writes;
    std::vector<ztdp_proxy_receiver_t> receivers;
    std::vector<text> opened;
    std::function<void(const text &)> on_write;
    void reset() {
        std::lock_guard<std::mutex> lock(m);
        writes.clear();
        receivers.clear();
        opened.clear();
        on_write = nullptr;
    }
} g_ztdp_cn_rec;

int ztdp_cn_rec_open(void *, const char *remainder) {
    std::lock_guard<std::mutex> lock(g_ztdp_cn_rec.m);
    g_ztdp_cn_rec.opened.push_back(remainder);
    return 0;
}

int ztdp_cn_rec_read(void *, uint32_t *length, void *, uint32_t, comm_param *) {
    *length = 0;
    return SYS_E_CLOSING;
}

int ztdp_cn_rec_write(void *, uint32_t *length, const void *buf, uint32_t, comm_param *param) {
    ztdp_cn_write w;
    w.bytes.assign(static_cast<const char *>(buf), *length);
    w.param_kind = param != nullptr ? param->kind : 0;
    if (param != nullptr && param->kind == COMM_PARAM_TARGET)
        w.target.assign(static_cast<const char *>(param->data), 48);
    std::function<void(const text &)> hook;
    {
        std::lock_guard<std::mutex> lock(g_ztdp_cn_rec.m);
        g_ztdp_cn_rec.writes.push_back(w);
        hook = g_ztdp_cn_rec.on_write;
    }
    if (hook) hook(w.bytes);
    return 0;
}

int ztdp_cn_rec_control(void *, uint32_t code, uint32_t length, void *buf) {
    if (code == COMM_CTL_ADD_RECEIVER_FIRST && length == sizeof(ztdp_proxy_receiver_t)) {
        std::lock_guard<std::mutex> lock(g_ztdp_cn_rec.m);
        g_ztdp_cn_rec.receivers.push_back(*static_cast<ztdp_proxy_receiver_t *>(buf));
        return 0;
    }
    return 87;
}

const comm_transport_t ztdp_cn_rec_usb_row = {
    .prefix = "usb:",
    .open = ztdp_cn_rec_open,
    .read_ex = ztdp_cn_rec_read,
    .write_ex = ztdp_cn_rec_write,
    .control = ztdp_cn_rec_control,
};

// Stands in for the relay's "proxy:" channel.
const comm_transport_t ztdp_cn_rec_proxy_row = {
    .prefix = "proxy:",
    .open = ztdp_cn_rec_open,
    .read_ex = ztdp_cn_rec_read,
    .write_ex = ztdp_cn_rec_write,
    .control = ztdp_cn_rec_control,
};

// ---- fixture --------------------------------------------------------------------------------

class ZtdpConnTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_serial,
                                              &vqx_test::fake_transport, &ztdp_cn_rec_usb_row,
                                              &ztdp_cn_rec_proxy_row}));
        sys_fake_clock_install(1000000, 1700000000, 0);
        g_ztdp_cn_rec.reset();
        comm_device_init(&dev_);
        ASSERT_EQ(0, ztdp_create(&conn_, 2));
    }
    void TearDown() override {
        end_channel();
        ztdp_destroy(conn_);
        vqx_test::fake_channel_reset();
        g_ztdp_cn_rec.reset();
        sys_fake_clock_remove();
    }

    // Makes the channel, installs the connection on it and opens it as its owner does.
    int start(const std::string &path, ztdp_open_param_t param = {}) {
        int r = comm_device_create(&dev_, path.c_str());
        if (r != 0) return r;
        param.channel = &dev_;
        param.path = path.c_str();
        if (param.type == nullptr) param.type = "ZT-TEST";
        r = ztdp_open(conn_, &param);
        if (r != 0) return r;
        return comm_device_open(&dev_, path.c_str(), 0);
    }
    // As the owner ends: abort, close (the hook stops the thread), the driver's close.
    void end_channel() {
        if (dev_.path == nullptr) return;
        comm_device_abort(&dev_);
        comm_device_close(&dev_);
        ztdp_close(conn_);
        comm_device_destroy(&dev_);
    }
    int query(uint8_t type, const text &payload, text *answer, uint32_t attempts = 0,
              uint32_t timeout_ms = 0, uint32_t flags = 0) {
        const uint8_t *got = nullptr;
        uint32_t size = 0;
        int r = ztdp_query(conn_, type, payload.data(), uint32_t(payload.size()), &got, &size,
                           attempts, timeout_ms, flags);
        if (answer != nullptr) answer->assign(reinterpret_cast<const char *>(got), got ? size : 0);
        return r;
    }

    comm_device_t dev_;
    ztdp_t *conn_ = nullptr;
};

std::string ztdp_cn_udp_path(uint16_t port) {
    return "inet:127.0.0.1/" + std::to_string(port);
}

// ---- UDP ------------------------------------------------------------------------------------

TEST_F(ZtdpConnTest, UdpRequestAnswer) {
    ztdp_cn_udp_peer peer;
    ASSERT_TRUE(peer.bind_at(0));
    peer.start([](const text &request, int) {
        return std::vector<text>{ztdp_cn_answer(request, "pong:" + ztdp_cn_payload(request))};
    });
    ztdp_open_param_t param{};
    param.user = "operator";
    param.password = "secret";
    ASSERT_EQ(0, start(ztdp_cn_udp_path(peer.port()), param));
    EXPECT_EQ(ZTDP_TRANSPORT_UDP, conn_->transport);
    EXPECT_STREQ(("inet:udp/127.0.0.1/" + std::to_string(peer.port())).c_str(),
                 conn_->channel_path);
    EXPECT_EQ(4u, conn_->attempts);
    EXPECT_EQ(4000u, conn_->timeout_ms);

    const uint32_t counter = conn_->counter;
    text answer;
    ASSERT_EQ(0, query(0x85, "ping", &answer));
    EXPECT_EQ("pong:ping", answer);
    ASSERT_EQ(1, peer.count());
    const text request = peer.requests()[0];
    EXPECT_EQ(char(0x01), request[0]);
    EXPECT_EQ(char(0x85), request[1]);
    // Sequence: the incremented counter, least significant byte first.
    const uint32_t sent = counter + 1;
    EXPECT_EQ(text({char(sent), char(sent >> 8), char(sent >> 16), char(sent >> 24)}),
              ztdp_cn_sequence(request));
    // Authentication: 0x02, 0x12 and the MD5 of "auth:user:password"; no feature level yet.
    const uint8_t *value = nullptr;
    uint32_t size = 0;
    const auto *raw = reinterpret_cast<const uint8_t *>(request.data());
    ASSERT_TRUE(ztdp_find_option(raw, uint32_t(request.size()), ZTDP_OPT_AUTH, &value, &size));
    uint8_t digest[16];
    md5_digest(digest, "auth:operator:secret", 20);
    ASSERT_EQ(18u, size);
    EXPECT_EQ(0x02, value[0]);
    EXPECT_EQ(0x12, value[1]);
    EXPECT_EQ(0, memcmp(digest, value + 2, 16));
    EXPECT_FALSE(ztdp_find_option(raw, uint32_t(request.size()), ZTDP_OPT_FEATURE_LEVEL, &value,
                                  &size));

    // The copy refuses a buffer smaller than the answer.
    char small[4];
    uint32_t small_length = sizeof small;
    EXPECT_EQ(87, ztdp_query_copy(conn_, 0x85, "ping", 4, small, &small_length, 0, 0, 0));
    char big[32];
    uint32_t big_length = sizeof big;
    EXPECT_EQ(0, ztdp_query_copy(conn_, 0x85, "ab", 2, big, &big_length, 0, 0, 0));
    EXPECT_EQ("pong:ab", text(big, big_length));
}

TEST_F(ZtdpConnTest, UdpAttemptsAndTimeOutsOnTheFakeClock) {
    ztdp_cn_udp_peer peer;
    ASSERT_TRUE(peer.bind_at(0));
    // Silent for the first three requests of each query, then an answer.
    std::atomic<int> answer_from{3};
    peer.start([&](const text &request, int index) {
        if (index < answer_from) return std::vector<text>{};
        return std::vector<text>{ztdp_cn_answer(request, "late but fine")};
    });
    ASSERT_EQ(0, start(ztdp_cn_udp_path(peer.port())));

    const uint64_t before = sys_tick_ms();
    int r = ztdp_cn_stepping([&] { return query(0x90, "", nullptr, 4, 1000); }, 10,
                             [&] { return peer.count() < 4; });
    EXPECT_EQ(0, r);
    EXPECT_EQ(4, peer.count());
    // Three time-outs passed on the fake clock, the fourth attempt was answered.
    EXPECT_GE(sys_tick_ms() - before, 3000u);
    // Every attempt repeats the same request.
    auto requests = peer.requests();
    for (const text &request : requests) EXPECT_EQ(requests[0], request);

    // A silent device: four sends, four time-outs, 1460.
    answer_from = 1000;
    const uint64_t start_tick = sys_tick_ms();
    r = ztdp_cn_stepping([&] { return query(0x90, "", nullptr, 4, 1000); }, 10);
    EXPECT_EQ(1460, r);
    EXPECT_TRUE(vqx_test::wait_until([&] { return peer.count() == 8; }));
    EXPECT_GE(sys_tick_ms() - start_tick, 4000u);
}

TEST_F(ZtdpConnTest, UdpStrayAndLateAnswersNeverCompleteARequest) {
    ztdp_cn_udp_peer peer;
    ASSERT_TRUE(peer.bind_at(0));
    text previous;
    peer.start([&](const text &request, int) {
        std::vector<text> replies;
        // A late answer to the previous request, of the same type (a foreign sequence).
        if (!previous.empty()) replies.push_back(ztdp_cn_answer(previous, "late"));
        // Another type, a negative answer of a foreign sequence and a notification: none of
        // them is this request's answer. (At most four answers wait at once.)
        replies.push_back(ztdp_cn_answer(request, "other type", ZTDP_MODE_ANSWER, 0x21));
        replies.push_back(ztdp_cn_packet(ZTDP_MODE_NEGATIVE, 1,
                                         {{ZTDP_OPT_SEQUENCE, "\x01\x02\x03\x04"}}));
        replies.push_back(ztdp_cn_packet(ZTDP_MODE_NOTIFY, 0x30, {}, "note"));
        // A broken copy of the answer (its check byte wrong), then the answer.
        text broken = ztdp_cn_packet(ZTDP_MODE_ANSWER, uint8_t(request[1]),
                                     {{ZTDP_OPT_SEQUENCE, ztdp_cn_sequence(request)},
                                      {ZTDP_OPT_CHECK, text("\x00\x01", 2)}},
                                     "broken");
        broken += char(0x00);
        broken[3] = char(broken.size());
        replies.push_back(broken);
        replies.push_back(ztdp_cn_answer(request, "right:" + ztdp_cn_payload(request)));
        previous = request;
        return replies;
    });
    ASSERT_EQ(0, start(ztdp_cn_udp_path(peer.port())));
    for (const char *payload : {"one", "two", "three"}) {
        text answer;
        ASSERT_EQ(0, query(0x91, payload, &answer, 1, 1000));
        EXPECT_EQ(std::string("right:") + payload, answer);
    }
    EXPECT_EQ(3, peer.count());
}

TEST_F(ZtdpConnTest, UdpNegativeAnswersEndTheQueryAtOnce) {
    ztdp_cn_udp_peer peer;
    ASSERT_TRUE(peer.bind_at(0));
    std::atomic<int> reason{6};
    peer.start([&](const text &request, int) {
        return std::vector<text>{ztdp_cn_answer(request, "", ZTDP_MODE_NEGATIVE, reason)};
    });
    ASSERT_EQ(0, start(ztdp_cn_udp_path(peer.port())));
    struct row {
        int reason;
        int result;
    } rows[] = {{6, 5}, {1, 0x20000008}, {0x92, 0x20000008}};
    int sent = 0;
    for (const row &r : rows) {
        reason = r.reason;
        EXPECT_EQ(r.result, query(0x92, "x", nullptr, 4, 1000));
        // Not repeated.
        ++sent;
        EXPECT_EQ(sent, peer.count());
    }
}

TEST_F(ZtdpConnTest, UdpInformationNegotiatesTheFeatureLevel) {
    vqx_test::temp_dir dir("ztdp-log");
    ztdp_cn_udp_peer peer;
    ASSERT_TRUE(peer.bind_at(0));
    std::mutex m;
    text items;
    peer.start([&](const text &request, int) {
        std::lock_guard<std::mutex> lock(m);
        if (request[1] == ZTDP_TYPE_INFO) return std::vector<text>{ztdp_cn_answer(request, items)};
        return std::vector<text>{ztdp_cn_answer(request, "")};
    });
    ztdp_open_param_t param{};
    param.level_lowest = 3;
    param.level_highest = 32;
    snprintf(param.log_directory, sizeof param.log_directory, "%s", dir.path().c_str());
    ASSERT_EQ(0, start(ztdp_cn_udp_path(peer.port()), param));

    const text type_item = text("\x05\x05ZT-42", 7);
    const text name_item = text("\x09\x04../x", 6);
    struct row {
        const char *name;
        text level_items;
        uint32_t level;
    } rows[] = {
        {"within the range", text("\x14\x01\x05", 3), 5},
        {"above the highest, fallback given", text("\x14\x02\x00\x28\x15\x04\x00\x00\x00\x0A", 10),
         32},
        {"above the highest, no fallback", text("\x14\x01\x28", 3), 0},
        {"below the lowest", text("\x14\x01\x02", 3), 0},
        {"no level", text(), 32},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        {
            std::lock_guard<std::mutex> lock(m);
            items = type_item + r.level_items + name_item;
        }
        ztdp_info_t info{};
        ASSERT_EQ(0, ztdp_get_info(conn_, &info));
        EXPECT_EQ(r.level, conn_->feature_level);
        EXPECT_EQ(items, text(reinterpret_cast<char *>(info.items), info.length));
        // The information request itself never carries a level.
        const text request = peer.requests().back();
        EXPECT_FALSE(ztdp_find_option(reinterpret_cast<const uint8_t *>(request.data()),
                                      uint32_t(request.size()), ZTDP_OPT_FEATURE_LEVEL, nullptr,
                                      nullptr));
    }
    EXPECT_STREQ("ZT-42", conn_->device_type);
    EXPECT_STREQ("../x", conn_->device_name);
    // After it, requests carry the level.
    ASSERT_EQ(0, query(0x93, "", nullptr));
    const text request = peer.requests().back();
    const uint8_t *value = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(ztdp_find_option(reinterpret_cast<const uint8_t *>(request.data()),
                                 uint32_t(request.size()), ZTDP_OPT_FEATURE_LEVEL, &value, &size));
    EXPECT_EQ(1u, size);
    EXPECT_EQ(32, value[0]);

    // Log lines go to "<type>-<name>.log", the name kept inside the folder.
    peer.send(ztdp_cn_packet(ZTDP_MODE_NOTIFY, ZTDP_TYPE_LOG, {}, "\x01hello log"));
    peer.send(ztdp_cn_packet(ZTDP_MODE_NOTIFY, ZTDP_TYPE_LOG, {}, "\x01"));
    peer.send(ztdp_cn_packet(ZTDP_MODE_NOTIFY, ZTDP_TYPE_LOG, {}, "\x01second"));
    const auto log_path = dir.path() / "ZT-42-.._x.log";
    EXPECT_TRUE(vqx_test::wait_until([&] {
        std::ifstream in(log_path);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all == "hello log\nsecond\n";
    }));

    // An information answer whose item runs past its end is a data error.
    {
        std::lock_guard<std::mutex> lock(m);
        items = text("\x05\x09ZT", 4);
    }
    ztdp_info_t info{};
    EXPECT_EQ(13, ztdp_get_info(conn_, &info));
}

TEST_F(ZtdpConnTest, UdpPeerThatDisappearsAndReturns) {
    ztdp_cn_udp_peer peer;
    ASSERT_TRUE(peer.bind_at(0));
    const uint16_t port = peer.port();
    auto echo = [](const text &request, int) {
        return std::vector<text>{ztdp_cn_answer(request, ztdp_cn_payload(request))};
    };
    peer.start(echo);
    ASSERT_EQ(0, start(ztdp_cn_udp_path(port)));
    text answer;
    ASSERT_EQ(0, query(0x94, "before", &answer));
    EXPECT_EQ("before", answer);

    peer.close_socket();
    int r = ztdp_cn_stepping([&] { return query(0x94, "gone", nullptr, 2, 1000); }, 10);
    EXPECT_NE(0, r);

    ztdp_cn_udp_peer back;
    ASSERT_TRUE(back.bind_at(port));
    back.start(echo);
    // The receive thread outlived the gap; the first query after the return may still meet
    // the refusal the gap left on the socket, a second one gets through.
    r = ztdp_cn_stepping([&] { return query(0x94, "after", &answer, 4, 1000); }, 10);
    if (r != 0) r = ztdp_cn_stepping([&] { return query(0x94, "after", &answer, 4, 1000); }, 10);
    ASSERT_EQ(0, r);
    EXPECT_EQ("after", answer);
}

TEST_F(ZtdpConnTest, UdpSwitchesAndSubchannelData) {
    ztdp_cn_udp_peer peer;
    ASSERT_TRUE(peer.bind_at(0));
    peer.start([&](const text &request, int) {
        std::vector<text> replies;
        if (request[1] == ZTDP_TYPE_SUBCHANNEL_WRITE) {
            // The module answers a sub-channel write with data on that sub-channel.
            text payload = ztdp_cn_payload(request);
            replies.push_back(ztdp_cn_packet(ZTDP_MODE_NOTIFY, ZTDP_TYPE_SUBCHANNEL_DATA, {},
                                             payload.substr(0, 1) + "echo:" + payload.substr(1)));
        } else {
            replies.push_back(ztdp_cn_answer(request, ""));
        }
        return replies;
    });
    ASSERT_EQ(0, start(ztdp_cn_udp_path(peer.port())));
    uint32_t states[2] = {9, 9};
    ASSERT_EQ(0, ztdp_set_switches(conn_, 1, 0, states));
    EXPECT_EQ(1u, states[0]);
    EXPECT_EQ(0u, states[1]);
    ASSERT_EQ(0, ztdp_set_switches(conn_, 7, 1, states));
    auto requests = peer.requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(text("\x01\x01\x00\x02\x00\x00", 6), ztdp_cn_payload(requests[0]));
    EXPECT_EQ(text("\x02\x01\x00", 3), ztdp_cn_payload(requests[1]));

    ASSERT_EQ(0, ztdp_subchannel_write(conn_, 1, "abc", 3, 0));
    char buf[16];
    uint32_t length = 8;
    ASSERT_EQ(0, ztdp_subchannel_read(conn_, 1, buf, &length, 1000));
    EXPECT_EQ("echo:abc", text(buf, length));
    EXPECT_EQ(text("\x01" "abc", 4), ztdp_cn_payload(peer.requests().back()));
    EXPECT_EQ(87, ztdp_subchannel_read(conn_, 2, buf, &length, 0));
    EXPECT_EQ(87, ztdp_subchannel_reset(conn_, 2));
}

// ---- framed serial over a pty pair ----------------------------------------------------------

TEST_F(ZtdpConnTest, SerialFramesOverAPtyPair) {
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok()) << pair.error();
    ztdp_cn_serial_peer peer;
    ASSERT_TRUE(peer.open_end(pair.second()));
    peer.start([](const text &request, int index) {
        text answer = ztdp_cn_frame(ztdp_cn_answer(request, "serial:" + ztdp_cn_payload(request)));
        if (index == 1) {
            // The second request gets a frame with a wrong CRC only.
            answer[answer.size() - 1] ^= 0x5A;
        }
        return std::vector<text>{answer};
    });
    ASSERT_EQ(0, start("serial:" + pair.first()));
    EXPECT_EQ(ZTDP_TRANSPORT_SERIAL, conn_->transport);
    EXPECT_EQ(1000u, conn_->error_pause_ms);
    text answer;
    ASSERT_EQ(0, query(0xA0, "one", &answer));
    EXPECT_EQ("serial:one", answer);

    // The broken frame is dropped after the error pause; the repeated request is answered.
    int r = ztdp_cn_stepping([&] { return query(0xA0, "two", &answer, 4, 1000); }, 10,
                             [&] { return peer.count() < 3; });
    EXPECT_EQ(0, r);
    EXPECT_EQ("serial:two", answer);
    EXPECT_EQ(3, peer.count());
}

// ---- packet reading and sending per transport (scripted fake channel) -----------------------

class ZtdpConnFakeTest : public ZtdpConnTest {
  protected:
    // The connection on a fake channel opened directly: no hooks, no receive thread.
    void use_fake(int transport, uint32_t pause_ms) {
        script_ = vqx_test::fake_channel_script("fake:ztdp1");
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:ztdp1"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:ztdp1", 0));
        conn_->channel = &dev_;
        conn_->transport = transport;
        conn_->error_pause_ms = pause_ms;
        conn_->timeout_ms = 500;
    }
    text read_one(int *result) {
        uint32_t length = 0;
        *result = ztdp_read_packet(conn_, &length);
        return text(reinterpret_cast<char *>(conn_->rx_buffer), length);
    }
    std::shared_ptr<vqx_test::fake_script> script_;
};

TEST_F(ZtdpConnFakeTest, SerialFrameWithAWrongCrcIsDropped) {
    use_fake(ZTDP_TRANSPORT_SERIAL, 1000);
    const text good = ztdp_cn_packet(ZTDP_MODE_ANSWER, 4, {}, "ok");
    text bad = ztdp_cn_frame(ztdp_cn_packet(ZTDP_MODE_ANSWER, 4, {}, "no"));
    bad[bad.size() - 2] ^= 0x01;
    script_->answer(bad).answer(ztdp_cn_frame(good), {3, 7, 100});
    const uint64_t before = sys_tick_ms();
    int r = -1;
    EXPECT_EQ(good, read_one(&r));
    EXPECT_EQ(0, r);
    EXPECT_EQ(1000u, sys_tick_ms() - before);
    EXPECT_EQ(1, script_->flush_count());

    // A header that is no frame start: pause and flush; a length above 1200 too.
    script_->answer(text("\x02\x64\x00\x05", 4))
        .answer(text("\x01\x64\x04\xB1", 4))
        .answer(ztdp_cn_frame(good));
    EXPECT_EQ(good, read_one(&r));
    EXPECT_EQ(3, script_->flush_count());
    // A packet cut short: the time-out gives 1460 after a flush, without a pause.
    script_->answer(ztdp_cn_frame(good).substr(0, 6));
    const uint64_t at = sys_tick_ms();
    read_one(&r);
    EXPECT_EQ(1460, r);
    EXPECT_EQ(4, script_->flush_count());
    EXPECT_EQ(1000u, sys_tick_ms() - at); // the packet read's own time-out
    // A failing read ends the read with its code.
    script_->fail(995);
    read_one(&r);
    EXPECT_EQ(995, r);
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

TEST_F(ZtdpConnFakeTest, UdpHeaderAndLengthChecks) {
    use_fake(ZTDP_TRANSPORT_UDP, 250);
    const text good = ztdp_cn_packet(ZTDP_MODE_ANSWER, 4, {}, "fine");
    text too_long(1201, '\0');
    too_long[0] = 0x41;
    too_long[1] = 4;
    too_long[2] = char(0x04);
    too_long[3] = char(0xB1);
    script_->answer(text("\x02\x04\x00\x05", 4))
        .answer(text("\x41\x04\x00\x04", 4))
        .answer(good)
        .answer(too_long);
    const uint64_t before = sys_tick_ms();
    int r = -1;
    EXPECT_EQ(good, read_one(&r));
    EXPECT_EQ(0, r);
    EXPECT_EQ(500u, sys_tick_ms() - before); // two pauses
    EXPECT_EQ(2, script_->flush_count());
    // 1201 bytes are read whole, then the packet check drops them.
    const text read = read_one(&r);
    EXPECT_EQ(0, r);
    EXPECT_EQ(1201u, read.size());
    ztdp_process_packet(conn_, conn_->rx_buffer, uint32_t(read.size()));
    uint32_t queued = 0;
    EXPECT_EQ(1460, object_fifo_get(&conn_->answer_queue, nullptr, &queued, 0));
    conn_->transport = 9;
    read_one(&r);
    EXPECT_EQ(0x20000002, r);
}

TEST_F(ZtdpConnFakeTest, SendFramesPerTransport) {
    use_fake(ZTDP_TRANSPORT_SERIAL, 0);
    const text packet = ztdp_cn_packet(ZTDP_MODE_REQUEST, 4, {});
    // The frame of the empty information request, CRC low byte first.
    script_->expect(ztdp_cn_frame(packet));
    ASSERT_EQ(0, ztdp_send(conn_, reinterpret_cast<const uint8_t *>(packet.data()),
                           uint32_t(packet.size()), 100));
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
    EXPECT_EQ(text("\x01\x64\x00\x05\x01\x04\x00\x05\x00", 9),
              ztdp_cn_frame(packet).substr(0, 9));
    uint8_t crc[2];
    const uint8_t abc_header[4] = {'a', 'b', 'c', 0};
    ztdp_frame_crc(abc_header, nullptr, 0, crc);
    const uint16_t expected = ztdp_cn_crc(text("abc\0", 4));
    EXPECT_EQ(expected & 0xFF, crc[0]);
    EXPECT_EQ(expected >> 8, crc[1]);
    EXPECT_EQ(0x5749, ztdp_cn_crc("abc"));

    // USB: a packet of whole 64-byte blocks is ended by a zero-length write.
    comm_device_t usb;
    comm_device_init(&usb);
    ASSERT_EQ(0, comm_device_create(&usb, "usb:x"));
    ASSERT_EQ(0, comm_device_open(&usb, "usb:x", 0));
    conn_->channel = &usb;
    conn_->transport = ZTDP_TRANSPORT_USB;
    uint8_t big[128] = {};
    ASSERT_EQ(0, ztdp_send(conn_, big, 128, 100));
    ASSERT_EQ(0, ztdp_send(conn_, big, 100, 100));
    EXPECT_EQ(87, ztdp_send(conn_, big, 3, 100));
    {
        std::lock_guard<std::mutex> lock(g_ztdp_cn_rec.m);
        ASSERT_EQ(3u, g_ztdp_cn_rec.writes.size());
        EXPECT_EQ(128u, g_ztdp_cn_rec.writes[0].bytes.size());
        EXPECT_EQ(0u, g_ztdp_cn_rec.writes[1].bytes.size());
        EXPECT_EQ(100u, g_ztdp_cn_rec.writes[2].bytes.size());
    }
    conn_->transport = 0;
    EXPECT_EQ(0x20000002, ztdp_send(conn_, big, 10, 100));
    conn_->channel = &dev_;
    comm_device_destroy(&usb);
}

TEST_F(ZtdpConnTest, UsbPathIsBuiltFromTheIdentification) {
    ztdp_usb_id_t usb = {0x16D0, 0x0ABC, "TOVRAN", "DM9", {1, 2, 3, 4}};
    ztdp_open_param_t param{};
    param.usb = &usb;
    ASSERT_EQ(0, start("usb:1234", param));
    EXPECT_EQ(ZTDP_TRANSPORT_USB, conn_->transport);
    std::lock_guard<std::mutex> lock(g_ztdp_cn_rec.m);
    ASSERT_EQ(1u, g_ztdp_cn_rec.opened.size());
    EXPECT_EQ("libusb/16D0/0ABC/TOVRAN/DM9/1234/1/2/3/4", g_ztdp_cn_rec.opened[0]);
    // The path is one the common library's USB channel takes.
    usb_libusb_path_t parsed{};
    ASSERT_EQ(0, usb_parse_libusb_path(g_ztdp_cn_rec.opened[0].c_str() + 7, &parsed));
    EXPECT_EQ(0x16D0, parsed.vendor_id);
    EXPECT_EQ(0x0ABC, parsed.product_id);
    EXPECT_STREQ("1234", parsed.serial_number);
    EXPECT_EQ(4, parsed.in_endpoint);
}

// ---- relay proxy ----------------------------------------------------------------------------

text ztdp_cn_device_packet(uint32_t mode, uint8_t type, const text &device_type, uint32_t serial,
                           const text &key, const std::vector<ztdp_cn_option> &extra,
                           const text &payload = {}) {
    text items;
    items += char(ZTDP_ID_TYPE);
    items += char(device_type.size());
    items += device_type;
    items += text({char(ZTDP_ID_SERIAL), 4, char(serial >> 24), char(serial >> 16),
                   char(serial >> 8), char(serial)});
    if (!key.empty()) {
        items += char(ZTDP_ID_KEY);
        items += char(key.size());
        items += key;
    }
    std::vector<ztdp_cn_option> options = {{ZTDP_OPT_ITEMS, items}};
    options.insert(options.end(), extra.begin(), extra.end());
    return ztdp_cn_packet(mode, type, options, payload);
}

TEST_F(ZtdpConnTest, RelayProxyPresenceFilterAndQuery) {
    ztdp_proxy_record_t proxy = {7, 8, "site", "more"};
    ztdp_open_param_t param{};
    param.type = "ZT-952";
    param.serial = 123456;
    param.key = "k3y";
    param.proxy = &proxy;
    ASSERT_EQ(0, start("proxy:relay/5000", param));
    EXPECT_EQ(ZTDP_TRANSPORT_PROXY, conn_->transport);
    EXPECT_EQ(15000u, conn_->timeout_ms);
    ztdp_proxy_receiver_t receiver{};
    {
        std::lock_guard<std::mutex> lock(g_ztdp_cn_rec.m);
        ASSERT_EQ(1u, g_ztdp_cn_rec.opened.size());
        EXPECT_EQ("relay/5000/7/8/site/more", g_ztdp_cn_rec.opened[0]);
        ASSERT_EQ(1u, g_ztdp_cn_rec.receivers.size());
        receiver = g_ztdp_cn_rec.receivers[0];
    }
    EXPECT_EQ(nullptr, receiver.reserved);
    ASSERT_NE(nullptr, receiver.filter);

    // Before the device announced itself: 1460 after 1000 ms, nothing sent.
    const uint64_t before = sys_tick_ms();
    EXPECT_EQ(1460, query(0xB0, "", nullptr));
    EXPECT_EQ(1000u, sys_tick_ms() - before);
    EXPECT_TRUE(g_ztdp_cn_rec.writes.empty());

    // Packets of other devices are not taken.
    const text key0 = text("k3y\0", 4);
    struct row {
        const char *name;
        text packet;
        bool taken;
    } rows[] = {
        {"another serial", ztdp_cn_device_packet(2, 7, "ZT-952", 123457, key0, {}), false},
        {"another type", ztdp_cn_device_packet(2, 7, "ZT-95", 123456, key0, {}), false},
        {"another key", ztdp_cn_device_packet(2, 7, "ZT-952", 123456, text("k3z\0", 4), {}), false},
        {"key without its zero", ztdp_cn_device_packet(2, 7, "ZT-952", 123456, "k3y", {}), false},
        {"malformed", text("\x81\x07\x00\x09\x04\x09\x05", 7), false},
        {"this device's presence", ztdp_cn_device_packet(2, 7, "ZT-952", 123456, key0, {}), true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        object_fifo_t *out = reinterpret_cast<object_fifo_t *>(1);
        EXPECT_EQ(r.taken, receiver.filter(receiver.user, nullptr, r.packet.data(),
                                           uint32_t(r.packet.size()), &out));
        EXPECT_EQ(nullptr, out);
    }
    ASSERT_TRUE(vqx_test::wait_until([&] { return conn_->present.load() != 0; }));

    // The device answers through the relay: the write carries the relay's target record.
    g_ztdp_cn_rec.on_write = [&](const text &request) {
        text answer = ztdp_cn_device_packet(1, uint8_t(request[1]), "ZT-952", 123456, key0,
                                            {{ZTDP_OPT_SEQUENCE, ztdp_cn_sequence(request)}},
                                            "relayed");
        receiver.filter(receiver.user, nullptr, answer.data(), uint32_t(answer.size()), nullptr);
    };
    text answer;
    ASSERT_EQ(0, query(0xB0, "q", &answer));
    EXPECT_EQ("relayed", answer);
    {
        std::lock_guard<std::mutex> lock(g_ztdp_cn_rec.m);
        ASSERT_EQ(1u, g_ztdp_cn_rec.writes.size());
        const ztdp_cn_write &w = g_ztdp_cn_rec.writes[0];
        EXPECT_EQ(uint32_t(COMM_PARAM_TARGET), w.param_kind);
        EXPECT_EQ(text("ZT-952", 6) + text(10, '\0') + text("123456", 6) + text(10, '\0') +
                      text("k3y", 3) + text(13, '\0'),
                  w.target);
        g_ztdp_cn_rec.on_write = nullptr;
    }

    // A device that stops answering is absent again after the final time-out ...
    int r = ztdp_cn_stepping([&] { return query(0xB0, "", nullptr, 2, 100); }, 10);
    EXPECT_EQ(1460, r);
    EXPECT_EQ(0, conn_->present.load());
    // ... unless the caller keeps the flag.
    receiver.filter(receiver.user, nullptr, rows[5].packet.data(), uint32_t(rows[5].packet.size()),
                    nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return conn_->present.load() != 0; }));
    r = ztdp_cn_stepping(
        [&] { return query(0xB0, "", nullptr, 1, 100, ZTDP_QUERY_KEEP_PRESENT); }, 10);
    EXPECT_EQ(1460, r);
    EXPECT_EQ(1, conn_->present.load());

    // The tunnel's state is returned at once.
    receiver.status(receiver.user, 0x2000000a);
    EXPECT_EQ(0x2000000a, query(0xB0, "", nullptr));
    receiver.status(receiver.user, 0);
    // The tunnel closing ends the receive thread.
    receiver.filter(receiver.user, nullptr, nullptr, 0, nullptr);
    EXPECT_TRUE(vqx_test::wait_until([&] { return conn_->rx_running.load() == 0; }));
    EXPECT_EQ(0x20000000, query(0xB0, "", nullptr, 1, 100));
}

TEST_F(ZtdpConnTest, ServerModePathOpensNothing) {
    const uint16_t port = vqx_test::free_loopback_port(SOCK_DGRAM);
    ASSERT_NE(0, port);
    ASSERT_EQ(0, start("inet:udps/" + std::to_string(port)));
    EXPECT_EQ(1, conn_->server_mode);
    EXPECT_EQ(port, conn_->server_port);
    // A query before the first announcement waits the pause and times out, sending nothing.
    EXPECT_EQ(1460, query(0xB1, "", nullptr));

    // A logger on the port announces itself and is then answered.
    bool connected = false;
    uint16_t local = 0;
    int fd = vqx_test::connect_loopback(SOCK_DGRAM, port, &connected, &local);
    ASSERT_TRUE(connected);
    const text hello = ztdp_cn_packet(ZTDP_MODE_NOTIFY, ZTDP_TYPE_PRESENCE, {});
    // The announcement is repeated until the server took it (it may not listen yet).
    bool present = false;
    for (int i = 0; i < 200 && !present; ++i) {
        // Refused while nobody listens yet: sent again on the next round.
        (void)send(fd, hello.data(), hello.size(), 0);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        for (long r = 0; !(present = conn_->present.load() != 0) &&
                         std::chrono::steady_clock::now() < until;
             ++r)
            vqx_test::wait_pause(r);
    }
    ASSERT_TRUE(present);
    std::thread device([&] {
        char buf[2048];
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        text reply = ztdp_cn_answer(text(buf, size_t(n)), "from logger");
        send(fd, reply.data(), reply.size(), 0);
    });
    text answer;
    EXPECT_EQ(0, query(0xB1, "", &answer));
    EXPECT_EQ("from logger", answer);
    device.join();
    close(fd);
}

// ---- sub-channel buffers --------------------------------------------------------------------

TEST_F(ZtdpConnTest, SubchannelBuffersKeepTheirLimits) {
    auto chunk = [&](uint8_t index, size_t size, char fill) {
        text payload(1, char(index));
        payload += text(size, fill);
        uint8_t buf[ZTDP_PACKET_MAX];
        ASSERT_EQ(0, ztdp_packet_init(buf, sizeof buf, ZTDP_MODE_NOTIFY,
                                      ZTDP_TYPE_SUBCHANNEL_DATA));
        ASSERT_EQ(0, ztdp_add_data(buf, sizeof buf, payload.data(), uint32_t(payload.size())));
        ztdp_process_packet(conn_, buf, ztdp_packet_length(buf));
    };
    char out[1100];
    uint32_t length = 0;
    chunk(0, 1025, 'x'); // more than the ring: dropped whole
    EXPECT_EQ(0u, conn_->subchannels[0].count);
    chunk(0, 1024, 'a'); // fits an empty ring
    chunk(0, 1, 'c');    // would pass 1024: dropped whole
    length = 1024;
    ASSERT_EQ(0, ztdp_subchannel_read(conn_, 0, out, &length, 0));
    EXPECT_EQ(text(1024, 'a'), text(out, length));

    // The ring wraps; bytes left after a read are there for the next one without waiting.
    chunk(0, 600, 'd');
    length = 599;
    ASSERT_EQ(0, ztdp_subchannel_read(conn_, 0, out, &length, 0));
    chunk(0, 600, 'e');
    length = 601;
    ASSERT_EQ(0, ztdp_subchannel_read(conn_, 0, out, &length, 0));
    EXPECT_EQ("d" + text(600, 'e'), text(out, length));

    // A read of 10 with 4 there: 1460 with 4 after the time-out on the fake clock ...
    chunk(1, 4, 'f');
    length = 10;
    int r = ztdp_cn_stepping(
        [&] { return ztdp_subchannel_read(conn_, 1, out, &length, 500); }, 10);
    EXPECT_EQ(1460, r);
    EXPECT_EQ(4u, length);
    // ... or the remaining 6 when they come in time.
    chunk(1, 4, 'g');
    length = 10;
    auto reader = std::async(std::launch::async,
                             [&] { return ztdp_subchannel_read(conn_, 1, out, &length, 5000); });
    ASSERT_TRUE(vqx_test::wait_until([&] { return conn_->subchannels[1].count == 0; }));
    chunk(1, 6, 'h');
    EXPECT_EQ(0, reader.get());
    EXPECT_EQ("gggghhhhhh", text(out, length));

    // Reset empties the buffer and its pending signal; bad indexes and a sub-channel that
    // does not exist are refused or dropped.
    chunk(0, 5, 'i');
    EXPECT_EQ(0, ztdp_subchannel_reset(conn_, 0));
    EXPECT_EQ(0u, conn_->subchannels[0].count);
    length = 1;
    EXPECT_EQ(1460, ztdp_subchannel_read(conn_, 0, out, &length, 0));
    chunk(2, 3, 'j');
    EXPECT_EQ(87, ztdp_subchannel_read(conn_, 2, out, &length, 0));
}

} // namespace
