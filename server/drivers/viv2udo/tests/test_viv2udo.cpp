// The gateway handshake (frames in, answers out) and the driver against a channel that records
// the controls it receives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "channels.h"
#include "common/convert.h"
#include "viv2udo/viv2udo_driver.h"
#include "viv2udo/viv2udo_modem.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes viv2udo_test_frame(uint8_t function, const bytes &data) {
    bytes f = {0x12, 0x34, 0, 0, 0, 0, 0x01, function};
    vqx::put_be16(f.data() + 4, uint16_t(data.size() + 2));
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

bytes viv2udo_test_identity(const char *name, uint16_t number) {
    bytes id(16, 0);
    memcpy(id.data(), name, strlen(name));
    vqx::put_be16(id.data() + 14, number);
    return id;
}

struct viv2udo_session_fixture : ::testing::Test {
    viv2udo_modem_t modem;
    viv2udo_session_t session;
    bool removing = false;
    int finds = 0;

    void SetUp() override {
        bytes id = viv2udo_test_identity("GW1", 7);
        memcpy(modem.identity, id.data(), 16);
        strcpy(modem.password, "secret");
        session.ops.user = this;
        session.ops.find = [](void *user, const uint8_t identity[16], bool *rm) {
            auto *f = static_cast<viv2udo_session_fixture *>(user);
            ++f->finds;
            *rm = f->removing;
            return memcmp(identity, f->modem.identity, 16) == 0 ? &f->modem : nullptr;
        };
        session.ops.challenge = [](void *, char c[33]) {
            memcpy(c, "0123456789abcdefghijABCDEFGHIJ:;", 33);
            return 0;
        };
    }

    // Runs one frame: the outcome; the answer's function and data in *answer.
    int run(uint8_t function, const bytes &data, bytes *answer, const char **error = nullptr) {
        bytes f = viv2udo_test_frame(function, data);
        uint8_t out[VIV2UDO_FRAME_MAX];
        size_t size = 0;
        const char *err = nullptr;
        int outcome = viv2udo_session_handle(&session, f.data(), f.size(), out, &size, &err);
        if (error != nullptr) *error = err;
        answer->clear();
        if (size >= 8) {
            EXPECT_EQ(0, memcmp(out, f.data(), 4)) << "transaction and protocol id copied";
            EXPECT_EQ(size - 6, vqx::get_be16(out + 4));
            answer->assign(out + 7, out + size);
        }
        return outcome;
    }

    bytes auth_cn() {
        bytes d = {1, VIV2UDO_AUTH_CN};
        bytes id(modem.identity, modem.identity + 16);
        d.insert(d.end(), id.begin(), id.end());
        return d;
    }

    bytes auth_ah(const char *password) {
        uint8_t digest[16];
        viv2udo_auth_digest(modem.identity, password, "0123456789abcdefghijABCDEFGHIJ:;", digest);
        bytes d = {1, VIV2UDO_AUTH_AH};
        d.insert(d.end(), digest, digest + 16);
        return d;
    }

    void authenticate() {
        bytes a;
        ASSERT_EQ(VIV2UDO_SESSION_ANSWER, run(VIV2UDO_FC_AUTH, auth_cn(), &a));
        ASSERT_EQ(VIV2UDO_SESSION_ANSWER, run(VIV2UDO_FC_AUTH, auth_ah("secret"), &a));
        ASSERT_EQ((bytes{VIV2UDO_FC_AUTH, 1, 4}), a);
    }
};

TEST_F(viv2udo_session_fixture, ChallengeAndProof) {
    bytes a;
    ASSERT_EQ(VIV2UDO_SESSION_ANSWER, run(VIV2UDO_FC_AUTH, auth_cn(), &a));
    ASSERT_EQ(35u, a.size());
    EXPECT_EQ(VIV2UDO_FC_AUTH, a[0]);
    EXPECT_EQ(1, a[1]);
    EXPECT_EQ(2, a[2]);
    EXPECT_EQ("0123456789abcdefghijABCDEFGHIJ:;", std::string(a.begin() + 3, a.end()));
    // The digest is MD5 of "GW1:7:secret:<challenge>".
    uint8_t expected[16];
    std::string text = "GW1:7:secret:0123456789abcdefghijABCDEFGHIJ:;";
    md5_digest(expected, text.data(), text.size());
    bytes ah = auth_ah("secret");
    EXPECT_EQ(0, memcmp(expected, ah.data() + 2, 16));
    EXPECT_EQ(VIV2UDO_SESSION_ANSWER, run(VIV2UDO_FC_AUTH, ah, &a));
    EXPECT_EQ((bytes{VIV2UDO_FC_AUTH, 1, 4}), a);
    EXPECT_EQ(1, modem.authenticated.load());
}

TEST_F(viv2udo_session_fixture, RefusedHandshakes) {
    struct step {
        uint8_t function;
        bytes data;
    };
    bytes cn = auth_cn();
    bytes wrong_id = {1, VIV2UDO_AUTH_CN};
    bytes other = viv2udo_test_identity("GW2", 7);
    wrong_id.insert(wrong_id.end(), other.begin(), other.end());
    bytes ah_wrong = auth_ah("guess");
    bytes ah_first = auth_ah("secret");
    struct {
        const char *name;
        std::vector<step> before;
        step last;
        const char *error;
    } cases[] = {
        {"auth_ah first", {}, {VIV2UDO_FC_AUTH, ah_first}, "viv2udo: expected auth_cn data"},
        {"bad protocol", {}, {VIV2UDO_FC_AUTH, {2, 1}}, "viv2udo: invalid protocol"},
        {"unknown identity", {}, {VIV2UDO_FC_AUTH, wrong_id}, "viv2udo: authorization id error"},
        {"short auth_cn", {}, {VIV2UDO_FC_AUTH, {1, 1, 'G', 'W'}}, "viv2udo: invalid size of auth_cn"},
        {"item type 4", {{VIV2UDO_FC_AUTH, cn}}, {VIV2UDO_FC_AUTH, {1, 4}},
         "viv2udo: invalid auth query type"},
        {"short auth_as", {{VIV2UDO_FC_AUTH, cn}}, {VIV2UDO_FC_AUTH, {1, 2, 0}},
         "viv2udo: invalid size of auth_as"},
        {"wrong proof", {{VIV2UDO_FC_AUTH, cn}}, {VIV2UDO_FC_AUTH, ah_wrong},
         "viv2udo: invalid challenge authentication"},
        {"set-serial before any identity", {}, {VIV2UDO_FC_SET_SERIAL, {1}},
         "viv2udo: viv2udo_modem == NULL"},
        {"set-serial before the proof", {{VIV2UDO_FC_AUTH, cn}}, {VIV2UDO_FC_SET_SERIAL, {1}},
         "viv2udo: modem not authenticated"},
        {"intro before the proof", {{VIV2UDO_FC_AUTH, cn}},
         {VIV2UDO_FC_INTRO, bytes(35, 1)}, "viv2udo: modem not authenticated"},
        {"start before the proof", {{VIV2UDO_FC_AUTH, cn}}, {VIV2UDO_FC_START, {2, 3}},
         "viv2udo: modem not authenticated"},
        {"set-serial type", {}, {VIV2UDO_FC_SET_SERIAL, {2}},
         "viv2udo: invalid fc_setserial query type"},
        {"short intro", {}, {VIV2UDO_FC_INTRO, bytes(34, 1)}, "viv2udo: invalid size of fc_intro"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        session = viv2udo_session_t{session.ops};
        bytes a;
        for (const auto &s : c.before) ASSERT_EQ(VIV2UDO_SESSION_ANSWER, run(s.function, s.data, &a));
        const char *error = nullptr;
        EXPECT_EQ(VIV2UDO_SESSION_END, run(c.last.function, c.last.data, &a, &error));
        ASSERT_NE(nullptr, error);
        EXPECT_STREQ(c.error, error);
        EXPECT_TRUE(a.empty());
    }
}

TEST_F(viv2udo_session_fixture, ProofAnswersOneChallengeOnly) {
    bytes a;
    ASSERT_EQ(VIV2UDO_SESSION_ANSWER, run(VIV2UDO_FC_AUTH, auth_cn(), &a));
    ASSERT_EQ(VIV2UDO_SESSION_ANSWER, run(VIV2UDO_FC_AUTH, auth_ah("secret"), &a));
    // A replayed proof without a new challenge is refused.
    EXPECT_EQ(VIV2UDO_SESSION_END, run(VIV2UDO_FC_AUTH, auth_ah("secret"), &a));
}

TEST_F(viv2udo_session_fixture, RemovalRequestedEnds) {
    removing = true;
    bytes a;
    EXPECT_EQ(VIV2UDO_SESSION_END, run(VIV2UDO_FC_AUTH, auth_cn(), &a));
}

TEST_F(viv2udo_session_fixture, DataFunctionsAfterProof) {
    authenticate();
    bytes a;
    // No settings yet.
    EXPECT_EQ(VIV2UDO_SESSION_ANSWER, run(VIV2UDO_FC_SET_SERIAL, {1}, &a));
    EXPECT_EQ((bytes{VIV2UDO_FC_SET_SERIAL, 1, 0}), a);
    modem.serial = {19200, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE,
                    SERIAL_FLOW_RTSCTS};
    modem.serial_present = 1;
    EXPECT_EQ(VIV2UDO_SESSION_ANSWER, run(VIV2UDO_FC_SET_SERIAL, {1}, &a));
    EXPECT_EQ((bytes{VIV2UDO_FC_SET_SERIAL, 1, 1, 9, 8, 1, 1, 3}), a);

    bytes intro = {1};
    for (int i = 0; i < 16; ++i) intro.push_back(uint8_t('A' + i));
    const char version[16] = "2.1.7";
    intro.insert(intro.end(), version, version + 16);
    intro.push_back(0x01);
    intro.push_back(0x02);
    EXPECT_EQ(VIV2UDO_SESSION_ANSWER, run(VIV2UDO_FC_INTRO, intro, &a));
    EXPECT_EQ((bytes{VIV2UDO_FC_INTRO, 1, 1}), a);
    EXPECT_EQ(1, modem.intro_received);
    EXPECT_EQ(0x0102, modem.intro_number);
    EXPECT_STREQ("2.1.7", modem.intro_version);
    EXPECT_EQ('A', modem.intro_id[0]);

    EXPECT_EQ(VIV2UDO_SESSION_START, run(VIV2UDO_FC_START, {2, 3, 0, 0x78}, &a));
    EXPECT_EQ((bytes{VIV2UDO_FC_START, 1, 1, 0, 0x78}), a);
}

TEST_F(viv2udo_session_fixture, UnknownFunctionGetsException) {
    bytes a;
    const char *error = nullptr;
    EXPECT_EQ(VIV2UDO_SESSION_ANSWER, run(5, {0, 1}, &a, &error));
    EXPECT_EQ((bytes{0x85, 1}), a);
    EXPECT_STREQ("viv2udo: illegal modbus function", error);
    EXPECT_EQ(VIV2UDO_SESSION_ANSWER, run(0xF0, {}, &a));
    EXPECT_EQ((bytes{0x70, 1}), a) << "modulo 256";
}

TEST(viv2udo_codec, SerialCodesAndLengths) {
    struct {
        serial_settings_t s;
        bytes codes;
    } cases[] = {
        {{19200, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE, SERIAL_FLOW_RTSCTS},
         {9, 8, 1, 1, 3}},
        {{110, SERIAL_DATA_BITS_7, SERIAL_PARITY_ODD, SERIAL_STOP_TWO, SERIAL_FLOW_NONE},
         {1, 7, 2, 0, 0}},
        {{921600, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_LEAVE},
         {15, 8, 1, 4, 0}},
        {{12345, SERIAL_DATA_BITS_6, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE},
         {7, 8, 1, 4, 0}},
    };
    for (const auto &c : cases) {
        uint8_t codes[5];
        viv2udo_serial_codes(&c.s, codes);
        EXPECT_EQ(c.codes, bytes(codes, codes + 5)) << c.s.baud;
    }
    uint8_t header[7] = {0, 0, 0, 0, 0, 0, 1};
    for (uint16_t length : {0, 1, 1435, 0xFFFF}) {
        vqx::put_be16(header + 4, length);
        EXPECT_EQ(0u, viv2udo_frame_rest(header)) << length;
    }
    for (uint16_t length : {2, 1434}) {
        vqx::put_be16(header + 4, length);
        EXPECT_EQ(uint32_t(length - 1), viv2udo_frame_rest(header)) << length;
    }
}

TEST(viv2udo_codec, ChallengesAreFreshAndInRange) {
    char a[33], b[33];
    ASSERT_EQ(0, viv2udo_challenge(a));
    ASSERT_EQ(0, viv2udo_challenge(b));
    EXPECT_EQ(32u, strlen(a));
    EXPECT_STRNE(a, b);
    for (char ch : std::string(a)) {
        EXPECT_GE(ch, '0');
        EXPECT_LT(ch, '0' + 74);
    }
}

// ---- the driver ----------------------------------------------------------------------------

// A channel that records the controls it gets.
struct viv2udo_rec_t {
    std::vector<uint32_t> codes;
    viv2udo_modem_t *added = nullptr;
};
viv2udo_rec_t *g_viv2udo_rec = nullptr;

int viv2udo_rec_control(void *, uint32_t code, uint32_t, void *buf) {
    if (g_viv2udo_rec == nullptr) return 0;
    g_viv2udo_rec->codes.push_back(code);
    if (code == COMM_CTL_MODEM_ADD) g_viv2udo_rec->added = static_cast<viv2udo_modem_t *>(buf);
    return 0;
}
int viv2udo_rec_open(void *, const char *) { return 0; }

const comm_transport_t viv2udo_rec_transport = {
    .prefix = "v2rec:",
    .context_size = 1,
    .open = viv2udo_rec_open,
    .control = viv2udo_rec_control,
};

struct viv2udo_driver_fixture : ::testing::Test {
    viv2udo_rec_t rec;
    vqx_test::channel chan;
    void *ctx = nullptr;
    const dev_subdriver_t &sub = viv2udo_driver.channels[0];

    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&viv2udo_rec_transport}));
        g_viv2udo_rec = &rec;
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_create(&chan.dev, "v2rec:x"));
    }
    void TearDown() override {
        if (ctx != nullptr) driver_object_destroy(&ctx, &viv2udo_driver);
        g_viv2udo_rec = nullptr;
        comm_device_destroy(&chan.dev);
        comm_device_init(&chan.dev);
        sys_fake_clock_remove();
        comm_device_library_cleanup();
    }
    viv2udo_driver_ctx_t *open(uint8_t mode) {
        EXPECT_EQ(0, driver_object_create(&ctx, &viv2udo_driver));
        viv2udo_open_param_t p{};
        p.mode = mode;
        bytes id = viv2udo_test_identity("GW1", 0x0102);
        memcpy(p.auth, id.data(), 16);
        memcpy(p.auth + 32, "pw", 2);
        dev_driver_open_t o{&chan.dev, "v2rec:x", &p};
        EXPECT_EQ(0, viv2udo_driver.open(ctx, &o));
        return static_cast<viv2udo_driver_ctx_t *>(ctx);
    }
};

TEST_F(viv2udo_driver_fixture, RegistersAndDirectReadWithoutGateway) {
    viv2udo_driver_ctx_t *c = open(0);
    ASSERT_EQ(&c->modem, rec.added);
    EXPECT_STREQ("pw", c->modem.password);
    uint8_t buf[8];
    uint32_t count = sizeof buf;
    EXPECT_EQ(VIV2UDO_E_NO_CONNECTION, sub.read(ctx, nullptr, &count, buf, 100));
    EXPECT_EQ(0u, count);
    count = 4;
    EXPECT_EQ(VIV2UDO_E_NO_CONNECTION, sub.write(ctx, nullptr, &count, buf, 100));
    EXPECT_EQ(VIV2UDO_E_NO_CONNECTION, sub.flush(ctx, nullptr));
    EXPECT_EQ(SYS_ERROR_NOT_SUPPORTED, sub.control(ctx, nullptr, 999, 0, nullptr));
}

TEST_F(viv2udo_driver_fixture, SubChannelOpenStoresSettings) {
    struct {
        uint8_t mode;
        const char *text;
        bool stored;
        std::vector<uint32_t> controls; // after the registration
    } cases[] = {
        {0, "UART1:19200/8/n/1", true, {COMM_CTL_MODEM_RESTART}},
        {0, "UART1:", false, {}},
        {0, "UART2:19200/8/n/1", false, {}},
        {1, "UART1:4800/7/e/2", true, {COMM_CTL_MODEM_ANNOUNCE}},
        {1, "UART1:", false, {COMM_CTL_MODEM_ANNOUNCE}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        viv2udo_driver_ctx_t *c = open(k.mode);
        rec.codes.clear();
        EXPECT_EQ(0, sub.open(ctx, nullptr, k.text));
        EXPECT_EQ(k.controls, rec.codes);
        EXPECT_EQ(k.stored ? 1 : 0, c->modem.serial_present);
        EXPECT_EQ(k.stored ? 1 : 0, c->stored_present);
        if (k.stored && k.mode == 0) {
            EXPECT_EQ(19200u, c->modem.serial.baud);
            EXPECT_EQ(uint32_t(SERIAL_PARITY_NONE), c->modem.serial.parity);
        }
        rec.codes.clear();
        driver_object_destroy(&ctx, &viv2udo_driver);
        EXPECT_EQ((std::vector<uint32_t>{COMM_CTL_MODEM_REMOVE}), rec.codes) << "close removes";
    }
}

TEST_F(viv2udo_driver_fixture, StatusRecordAgesStarts) {
    viv2udo_driver_ctx_t *c = open(0);
    uint64_t now = sys_tick_sec();
    c->modem.starts_hour = {now - 10, now - 5};
    c->modem.starts_day = {now - 10, now - 5};
    c->modem.bytes_written = 11;
    c->modem.bytes_read = 22;
    strcpy(c->modem.remote_address, "10.0.0.1:4000");
    serial_settings_t s{2400, SERIAL_DATA_BITS_7, SERIAL_PARITY_EVEN, SERIAL_STOP_TWO, 0};
    ASSERT_EQ(0, sub.control(ctx, nullptr, COMM_CTL_SERIAL_APPLY, sizeof s, &s));

    uint8_t st[VIV2UDO_STATUS_SIZE];
    memset(st, 0xAA, sizeof st);
    dev_driver_request_t r{VIV2UDO_REQ_STATUS, nullptr, st, nullptr, nullptr, nullptr};
    r.size2 = sizeof st;
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &r));
    EXPECT_EQ(0, memcmp(st, "GW1", 3));
    EXPECT_EQ(0x0102, vqx::get_le16(st + 16));
    EXPECT_EQ(11u, vqx::get_le32(st + 56));
    EXPECT_EQ(22u, vqx::get_le32(st + 60));
    EXPECT_STREQ("10.0.0.1:4000", reinterpret_cast<char *>(st + 132));
    EXPECT_EQ(2u, vqx::get_le32(st + 196));
    EXPECT_EQ(2u, vqx::get_le32(st + 200));
    EXPECT_EQ(1700000000u, vqx::get_le32(st + 204));
    EXPECT_EQ(1, st[216]);
    EXPECT_EQ(0xAA, st[217]) << "bytes no field covers keep their content";
    EXPECT_EQ(2400u, vqx::get_le32(st + 220));
    EXPECT_EQ(SERIAL_DATA_BITS_7, st[224]);
    EXPECT_EQ(SERIAL_PARITY_EVEN, st[225]);
    EXPECT_EQ(SERIAL_STOP_TWO, st[226]);
    EXPECT_EQ(0, st[227]);

    sys_fake_clock_advance(3600 * 1000);
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &r));
    EXPECT_EQ(0u, vqx::get_le32(st + 196)) << "older than an hour";
    EXPECT_EQ(2u, vqx::get_le32(st + 200));
    sys_fake_clock_advance(86400ull * 1000);
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &r));
    EXPECT_EQ(0u, vqx::get_le32(st + 200)) << "older than a day";

    uint8_t block[VIV2UDO_COLLISION_SIZE];
    c->modem.collision[8] = 3;
    dev_driver_request_t r5{VIV2UDO_REQ_COLLISIONS, nullptr, block, nullptr, nullptr, nullptr};
    r5.size2 = sizeof block;
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &r5));
    EXPECT_EQ(3, block[8]);
    dev_driver_request_t r6{VIV2UDO_REQ_CLEAR_COLLISIONS, nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &r6));
    ASSERT_EQ(0, viv2udo_driver.call(ctx, &r5));
    EXPECT_EQ(0, block[8]);
    dev_driver_request_t r9{99, nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(87, viv2udo_driver.call(ctx, &r9));
}

// A request whose record is not its kind's is 87 and leaves the driver's state alone: a status
// record a byte short, a traffic time of two bytes, no authenticated flag, a collision block a
// byte short, a restart given a record.
TEST(Viv2udoDriver, RefusesRecordsOfOtherSizes) {
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &viv2udo_driver));
    auto *c = static_cast<viv2udo_driver_ctx_t *>(ctx);
    c->modem.collision[8] = 3;
    uint8_t bytes[VIV2UDO_COLLISION_SIZE + 1] = {};
    const struct {
        uint32_t code;
        void *param2;
        uint32_t size2;
    } cases[] = {
        {VIV2UDO_REQ_STATUS, bytes, VIV2UDO_STATUS_SIZE - 1},
        {VIV2UDO_REQ_LAST_TRAFFIC, bytes, 2},
        {VIV2UDO_REQ_AUTHENTICATED, nullptr, 0},
        {VIV2UDO_REQ_COLLISIONS, bytes, VIV2UDO_COLLISION_SIZE - 1},
        {VIV2UDO_REQ_CLEAR_COLLISIONS, bytes, 4},
        {VIV2UDO_REQ_RESTART, bytes, 1},
    };
    for (const auto &k : cases) {
        dev_driver_request_t r{};
        r.code = k.code;
        r.param2 = k.param2;
        r.size2 = k.size2;
        EXPECT_EQ(87, viv2udo_driver.call(ctx, &r)) << k.code;
    }
    EXPECT_EQ(3, c->modem.collision[8]) << "the block is not cleared";
    EXPECT_EQ(0, bytes[8]) << "nothing is copied out";
    driver_object_destroy(&ctx, &viv2udo_driver);
}

} // namespace
