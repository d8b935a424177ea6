// The ZT424 and ZT438 drivers against the ZTDM9 emulator, over UDP on loopback and over a
// framed serial line on a pty pair.
#include <gtest/gtest.h>

#include <cstring>
#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/sys/time.h"
#include "pty_pair.h"
#include "request_case.h"
#include "vqx_test.h"
#include "ztdm9_emu.h"
#include "ztdp/zt424.h"
#include "ztdp/zt438.h"
#include "ztdp/ztdm9_k480.h"

namespace {

using ztdm9_dr_bytes = std::vector<uint8_t>;

// The parameter of the driver tests: udp has the driver reach the emulator through a loopback
// port, serial through the two ends of a pty pair.
enum class ztdm9_dr_transport { udp, serial };

// A driver opened on a channel to an emulated module.
class ztdm9_dr_rig {
  public:
    // A failing step returns early and leaves ok_ false, because a constructor has no result to
    // give. Tests therefore assert ok() before their first call. The emulated module is held by
    // reference in the servers, so it has to be declared before the rig and outlive it.
    ztdm9_dr_rig(ztdm9_emu::module &m, ztdm9_dr_transport t, const dev_driver_t *driver,
                 uint32_t timeout_ms = 300, uint32_t attempts = 2, const std::string &log_dir = "")
        : driver_(driver) {
        comm_device_library_init();
        comm_register_standard_transports();
        if (t == ztdm9_dr_transport::udp) {
            udp_ = std::make_unique<ztdm9_emu::udp_server>(m);
            // The port number comes from the server after it was created, so the path can only be
            // built once udp_ exists.
            path_ = "inet:127.0.0.1/" + std::to_string(udp_->port());
        } else {
            pair_ = std::make_unique<vqx_test::pty_pair>();
            if (!pair_->ok()) return;
            // The emulator serves the first end of the pair, and the driver opens the second by
            // its path.
            serial_ = std::make_unique<ztdm9_emu::serial_server>(m, pair_->first());
            path_ = "serial:" + pair_->second();
        }
        comm_device_init(&chan_);
        if (comm_device_create(&chan_, path_.c_str()) != 0) return;
        if (driver_object_create(&ctx_, driver_) != 0) return;
        param_.timeout_ms = timeout_ms;
        param_.attempts = attempts;
        // The directory is copied into a fixed field and cut to fit if it is too long. An empty
        // log_dir gives an empty field.
        snprintf(param_.log_directory, sizeof param_.log_directory, "%s", log_dir.c_str());
        // The driver is handed pointers to the channel, the path and the parameters. All three are
        // members, so they stay valid for as long as the context does. Only the small open record
        // itself is local.
        dev_driver_open_t open = {&chan_, path_.c_str(), &param_};
        if (driver_->open(ctx_, &open) != 0) return;
        // The channel is opened after the driver's own open has accepted the context, and ok_ is
        // set once both have succeeded.
        if (comm_device_open(&chan_, path_.c_str(), 0) != 0) return;
        ok_ = true;
    }
    // This also runs for a rig that was only half built, where ctx_ may still be null. The channel
    // is closed before the driver and destroyed last. The emulator's server is a member, so it is
    // still there during these steps and goes away after this body.
    ~ztdm9_dr_rig() {
        if (ctx_) {
            comm_device_close(&chan_);
            driver_->close(ctx_);
            driver_object_destroy(&ctx_, driver_);
        }
        comm_device_destroy(&chan_);
    }
    bool ok() const { return ok_; }
    // A request of kind K with its records, made with their sizes, or one spelt out in a case.
    template <class K, class... R> int call(R... records) {
        // The request kind K fixes the code and the record types. A call with records that do not
        // fit K is left to the request_case overload below, which takes raw pointers and sizes.
        return run(dev_request_make<K>(records...));
    }
    int call(const vqx_test::request_case &rc) { return run(rc.request()); }
    ztdm9_ctx_t *ctx() { return static_cast<ztdm9_ctx_t *>(ctx_); }
    // The progress values of every call made on this rig, in order. The list is not cleared
    // between calls, so a test comparing it sees the sum of its calls.
    std::vector<int> progress;
    int stop_at = -1;

  private:
    // The request is taken by value so that the callback and its user pointer can be filled in
    // here, the same way for both call overloads.
    int run(dev_driver_request_t r) {
        r.callback = callback_;
        r.user = this;
        return driver_->call(ctx_, &r);
    }
    // Static, since the driver takes a plain function pointer; the rig comes back through user. A
    // result other than 0 is returned when the value equals stop_at, and the initial -1 lies below
    // the 0 to 100 that progress covers.
    static int callback_(void *user, int, int value, int, int) {
        auto *self = static_cast<ztdm9_dr_rig *>(user);
        self->progress.push_back(value);
        return value == self->stop_at ? 1223 : 0;
    }
    const dev_driver_t *driver_;
    // Either udp_ is set, or pair_ and serial_ are. Members are destroyed in reverse order, so the
    // serial server goes before the pty pair whose end it uses. Keep serial_ declared after pair_.
    std::unique_ptr<ztdm9_emu::udp_server> udp_;
    std::unique_ptr<vqx_test::pty_pair> pair_;
    std::unique_ptr<ztdm9_emu::serial_server> serial_;
    std::string path_;
    comm_device_t chan_{};
    void *ctx_ = nullptr;
    ztdm9_open_param_t param_{};
    bool ok_ = false;
};

// A firmware record {size, image} as the firmware request takes it.
dev_bytes<const ztdm9_firmware_t> ztdm9_dr_image(const std::vector<uint8_t> &record) {
    // The size covers the four-byte head as well as the image. The result points into the vector,
    // so the vector has to live until the call has returned.
    return {reinterpret_cast<const ztdm9_firmware_t *>(record.data()), uint32_t(record.size())};
}

// Most significant byte first, as the module sends its numbers: 0x1000 gives 00 00 10 00.
ztdm9_dr_bytes ztdm9_dr_be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
void ztdm9_dr_append(ztdm9_dr_bytes &a, const ztdm9_dr_bytes &b) { a.insert(a.end(), b.begin(), b.end()); }

// A valid SOS image.
ztdm9_dr_bytes ztdm9_dr_sos(uint32_t time, bool good = true) {
    ztdm9_dr_bytes img(4096, 0);
    vqx::put_be32(img.data() + 4, 0x533C5321u);
    vqx::put_be32(img.data() + 12, 77);                           // device number
    // Version 4.16.2, a zero byte, then the year 0x07E8 = 2024, month 3 and day 4. The report file
    // is expected to show this as 4.16.2 / 2024-03-04.
    uint8_t fw[8] = {4, 16, 2, 0, 0x07, 0xE8, 3, 4};
    std::memcpy(img.data() + 16, fw, 8);
    vqx::put_be32(img.data() + 24, 90061);                        // 1 d 01:01:01
    vqx::put_be32(img.data() + 28, time);
    vqx::put_be32(img.data() + 32, 0x0000FFF0);                   // stack pointer
    // The low half 0x2700 is the status register. The high half 0x44C3 is 0100 01 00110000 11 in
    // bits: format 4, vector 0x30, and a fault status whose two halves 01 and 11 lie on either
    // side of the vector and join to 7.
    vqx::put_be32(img.data() + 100, 0x44C32700);                  // exception frame word
    vqx::put_be32(img.data() + 104, 0x1234);
    uint32_t sum = 0;
    // The sum wraps modulo 2^32. It has to be taken after all the fields above are written.
    for (size_t off = 8; off < 4096; off += 4) sum += vqx::get_be32(img.data() + off);
    vqx::put_be32(img.data(), good ? sum : sum + 1);
    return img;
}

// The fixture holds no state. Each test builds its own module and rig, and runs once per
// transport.
class Ztdm9Driver : public ::testing::TestWithParam<ztdm9_dr_transport> {};

// The level used is the module's own if the driver knows it. For a module above the driver's
// highest level, 32, it is 32 provided the module's lowest level is not higher: 40 with lowest 20
// gives 32, while 40 with lowest 33 gives level 0 and compatibility 2.
TEST_P(Ztdm9Driver, IdentificationAndLevels) {
    struct row {
        // item20 is the level the module reports and item21 the lowest one it still supports. The
        // last three fields are what the information request has to give.
        const char *what;
        const char *emu_model;
        uint32_t item20, item21;
        int rc;
        uint8_t level;
        uint32_t compatibility;
    } rows[] = {
        {"level 20", "ZT-424", 20, 3, 0, 20, 0},
        {"above, fallback fits", "ZT-424", 40, 20, 0, 32, 0},
        {"above, no fallback", "ZT-424", 40, 33, 0, 0, 2},
        {"level 2", "ZT-424", 2, 2, 0, 0, 2},
        {"level 0", "ZT-424", 0, 0, 0, 0, 1},
        {"other model", "ZT-438", 20, 3, 0x20000007, 0, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        ztdm9_emu::module m(r.emu_model);
        m.level = r.item20;
        m.lowest = r.item21;
        ztdm9_dr_rig rig(m, GetParam(), &dev_zt424_driver);
        ASSERT_TRUE(rig.ok());
        ztdm9_info_t info = {};
        ASSERT_EQ(r.rc, rig.call<ztdm9_info_request>(&info));
        // A module of another model must not be remembered, and its info record has no contents to
        // compare.
        if (r.rc != 0) {
            EXPECT_EQ(0, rig.ctx()->info_valid);
            continue;
        }
        EXPECT_STREQ("ZT-424", info.model);
        EXPECT_EQ(4242u, info.serial);
        EXPECT_EQ(r.level, info.level);
        EXPECT_EQ(r.compatibility, info.compatibility);
        EXPECT_EQ(32, info.level_highest);
        EXPECT_EQ(16, info.firmware.minor);
        EXPECT_EQ(2024, info.version.year);
        EXPECT_EQ(35u, info.item35);
    }
    // An item missing makes the module not this model.
    ztdm9_emu::module m("ZT-424");
    m.omit_item1 = true;
    ztdm9_dr_rig rig(m, GetParam(), &dev_zt424_driver);
    ztdm9_info_t info;
    EXPECT_EQ(0x20000007, rig.call<ztdm9_info_request>(&info));
}

// One status request may take several exchanges. The masks of the answers are joined and their
// blocks land in one record. Blocks follow each other in the answer without separators, in the
// order of their mask bits, so a wrong length for one shifts everything after it.
TEST_P(Ztdm9Driver, StatusBlocksValuesAndContinuation) {
    ztdm9_emu::module m("ZT-438");
    // First exchange: blocks 0, 2 and 31 (an input value and a K480 reading).
    ztdm9_emu::status_answer a;
    a.mask = 1u | 4u | 0x80000000u;
    ztdm9_dr_append(a.blocks, ztdm9_dr_be32(0x0010));
    a.blocks.push_back(9);
    // An entry of the values block is the input's index from 0, a kind, a 16-bit length and the
    // data. Here that is index 0, kind 1, length 2 and 0x012C = 300.
    ztdm9_dr_bytes values = {0, 1, 0, 2, 0x01, 0x2C};                              // input 1: 300
    ztdm9_dr_bytes sensor = {2, 0x01, 0x12, 0x34, 0x05, 0x01, 0xF4, 0x00, 0xE6};   // ZT-652
    // Index 2, so input 3, with kind 2 and the nine sensor bytes as its data.
    values.insert(values.end(), {2, 2, 0, uint8_t(sensor.size())});
    ztdm9_dr_append(values, sensor);
    // The values block starts with its own 16-bit length. It is 6 + 4 + 9 = 19 here, which fits
    // the low byte, so the high byte is 0.
    a.blocks.push_back(0);
    a.blocks.push_back(uint8_t(values.size()));
    ztdm9_dr_append(a.blocks, values);
    // Second exchange: block 17 (two values from level 14).
    ztdm9_emu::status_answer b;
    b.mask = 1u << 17;
    // Two 16-bit numbers, high byte first: 5 and 6.
    b.blocks = {0, 5, 0, 6};
    m.status = {a, b};
    ztdm9_dr_rig rig(m, GetParam(), &dev_zt438_driver);
    ASSERT_TRUE(rig.ok());
    auto status = std::make_unique<ztdm9_model_status_t>();
    ASSERT_EQ(0, rig.call<ztdm9_status_request>(status.get()));
    EXPECT_EQ(a.mask | b.mask, status->mask);
    EXPECT_EQ(0x10u, status->blocks.b0);
    EXPECT_EQ(9, status->blocks.b2);
    EXPECT_EQ(5, status->blocks.b17[0]);
    EXPECT_EQ(6, status->blocks.b17[1]);
    EXPECT_EQ(300, status->values.slots[0].main);
    EXPECT_EQ(6u, status->values.slots[2].sensor.kind);
    // The count of inputs is the model's, 16 for the ZT-438, and not the two inputs that sent an
    // entry.
    EXPECT_EQ(16u, status->counts[0]);
    // Both prepared answers were fetched by the single request above.
    EXPECT_EQ(2, m.count(129));
    EXPECT_EQ(1, rig.ctx()->values_valid);

    // Faults: an unused bit, bytes left over, a values block whose length passes the answer.
    struct row {
        const char *what;
        uint32_t mask;
        ztdm9_dr_bytes blocks;
    } rows[] = {
        {"bit 27", 1u << 27, {}},
        {"left over", 1u, {0, 0, 0, 1, 7}},
        {"short block", 1u, {0, 0, 1}},
        {"values length", 0x80000000u, {0, 9, 0, 1, 0, 2}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        {
            // The emulator is already serving while the test runs, so its answer is swapped under
            // its lock.
            std::lock_guard<std::mutex> guard(m.lock);
            m.status = {{r.mask, r.blocks}};
        }
        // The same rig goes through all rows, so a refused answer must also not disturb the
        // exchange that follows it.
        EXPECT_EQ(13, rig.call<ztdm9_status_request>(status.get()));
    }
}

// The tags in status block 6 tell whether a configuration block has changed. Without tags a copy
// cannot be known to be current, so it is read anew. With them, a block is read again only when
// its tag differs from the one it was read under.
TEST_P(Ztdm9Driver, ConfigurationBlocksCacheAndTags) {
    ztdm9_emu::module m("ZT-424");
    m.level = 13;
    // Block 3 of the ZT-424 is 907 bytes at level 13. At level 14 it is 924, as the
    // whole-configuration test has it, so the level set above and this length belong together.
    ztdm9_dr_bytes block3(907, 0);
    block3[13] = 'S';
    block3[14] = 'i';
    m.config[3] = block3;
    ztdm9_dr_rig rig(m, GetParam(), &dev_zt424_driver);
    ASSERT_TRUE(rig.ok());
    // A plain byte buffer of the record's full size, so that the contents can be checked by offset
    // as well as passed as a general record.
    auto record = std::make_unique<uint8_t[]>(ZTDM9_BLOCK3_SIZE);
    auto *general = reinterpret_cast<ztdm9_general_t *>(record.get());
    // Before any status block 6, every read goes to the module.
    ASSERT_EQ(0, rig.call<ztdm9_general_request>(general));
    EXPECT_EQ('S', record[13]);
    ASSERT_EQ(0, rig.call<ztdm9_general_request>(general));
    EXPECT_EQ(2, m.count(131));
    // A status with the tags: the next read comes from the cache.
    ztdm9_emu::status_answer tags;
    tags.mask = 1u << 6;
    // Six 32-bit tags, one per block number from 0, so the tag of block n lies at offset 4 x n.
    for (int i = 0; i < 6; i++) ztdm9_dr_append(tags.blocks, ztdm9_dr_be32(1));
    {
        std::lock_guard<std::mutex> guard(m.lock);
        m.status = {tags};
        m.config[4] = ztdm9_dr_bytes(763, 0);
        m.config[5] = ztdm9_dr_bytes(1100, 0);
    }
    auto status = std::make_unique<ztdm9_model_status_t>();
    ASSERT_EQ(0, rig.call<ztdm9_status_request>(status.get()));
    ASSERT_EQ(0, rig.call<ztdm9_general_request>(general));
    // The count is taken after the first read that follows the status. What is pinned is that one
    // more read under the same tag adds no exchange.
    int before = m.count(131);
    ASSERT_EQ(0, rig.call<ztdm9_general_request>(general));
    EXPECT_EQ(before, m.count(131));
    // A later status with another tag for block 3: read again.
    {
        std::lock_guard<std::mutex> guard(m.lock);
        // Offset 12 = 4 x 3 is the tag of block 3. It goes from 1 to 2 while the other tags stay
        // as they were.
        vqx::put_be32(m.status[0].blocks.data() + 12, 2);
    }
    ASSERT_EQ(0, rig.call<ztdm9_status_request>(status.get()));
    // The new tag becomes known through the status request, so the order matters: status first,
    // then the read that has to go to the module.
    ASSERT_EQ(0, rig.call<ztdm9_general_request>(general));
    EXPECT_EQ(before + 1, m.count(131));
}

// The whole configuration is the clients' settings record, one layout for both models: each
// field written at its fixed place goes to its place on the wire of the model's blocks (the
// alarm flags after the inputs' settings, 28 x inputs + 7 into block 4; the ports' kinds and
// names into the slot blocks), and reads back where it was, with the counts the blocks do not
// carry.
TEST_P(Ztdm9Driver, WholeConfigurationIsTheSettingsRecordOnTheWireAndBack) {
    // The number of inputs moves most places on the wire, while the record's places are fixed.
    // Both models are run so that an offset right for 8 inputs but wrong for 16 shows up.
    const struct {
        const char *model;
        const dev_driver_t *driver;
        uint32_t inputs, ports, outputs;
        uint32_t block3, block4; // their wire lengths at level 14
    } models[] = {
        {"ZT-424", &dev_zt424_driver, 8, 3, 8, 924, 763},
        {"ZT-438", &dev_zt438_driver, 16, 6, 14, 1015, 1014},
    };
    for (const auto &md : models) {
        SCOPED_TRACE(md.model);
        ztdm9_emu::module m(md.model);
        m.level = 14;
        ztdm9_dr_rig rig(m, GetParam(), md.driver);
        ASSERT_TRUE(rig.ok());
        // The fields of the last input are used because a wrong distance between inputs shows most
        // clearly there. With index 0 it would not show at all.
        const uint32_t n = md.inputs, last = n - 1;
        std::vector<uint8_t> config(ZTDM9_CONFIG_SIZE, 0);
        // The record holds numbers in the machine's own byte order and the wire has them high byte
        // first. memcpy is used since the buffer is only bytes and carries no typed objects.
        auto put32 = [&](uint32_t at, uint32_t v) { std::memcpy(config.data() + at, &v, 4); };
        auto put16 = [&](uint32_t at, uint16_t v) { std::memcpy(config.data() + at, &v, 2); };
        auto text = [&](uint32_t at, const char *t) {
            std::strcpy(reinterpret_cast<char *>(config.data() + at), t);
        };
        text(0, "site");
        put32(120, 2);                 // time zone
        text(127, "general");          // device name
        // Names lie 17 bytes apart: 180 + 17 x 7 = 299 for the ZT-424 and 180 + 17 x 15 = 435 for
        // the ZT-438.
        text(180 + 17 * last, "last"); // the last input's name
        put16(908, 587);               // SMTP port
        put32(1160 + 16 * last, 0x11223344); // the last input's first scaling value
        text(1416 + 9 * last, "kPa");        // its unit
        put32(1616, 1);                      // alarms on
        // There are 32 alarms of 16 bytes, so the last one starts at 1620 + 496 = 2116 and its
        // outputs at 2120.
        config[1620 + 16 * 31] = 0x80;       // the last alarm active
        put16(1620 + 16 * 31 + 4, 0x8004);   // its outputs
        // Bits 0 and 5. The ZT-424 has no port 5, so its bit must be gone when the record is read
        // back.
        config[2192] = 0x21;                 // ports 0 and 5 edited
        put32(2196, 17);                     // port 0's kind
        text(2196 + 5, "gsm");
        text(2196 + 24, "abc");
        // Ports lie 372 bytes apart. Offset 24 within a port holds text for port 0 and a 32-bit
        // number here, so the form of that field follows from the port's kind.
        put32(2196 + 372 * 2, 28); // port 2's kind
        put32(2196 + 372 * 2 + 24, 123456);
        ASSERT_EQ(0, rig.call<ztdm9_config_write_request>(
                         reinterpret_cast<const ztdm9_config_t *>(config.data())));
        // The lengths are asserted before the contents, because the checks below index into these
        // vectors without looking at their size.
        ASSERT_EQ(md.block3, m.config[3].size());
        ASSERT_EQ(md.block4, m.config[4].size());
        const auto &b3 = m.config[3], &b4 = m.config[4];
        auto be32 = [](const std::vector<uint8_t> &b, size_t at) {
            return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
                   b[at + 3];
        };
        EXPECT_EQ(be32(b3, 6), 2u);
        EXPECT_STREQ(reinterpret_cast<const char *>(b3.data() + 13), "general");
        // One byte per input comes before the names, which is why n enters the offset: 46 + 8 +
        // 119 = 173 for the ZT-424 and 46 + 16 + 255 = 317 for the ZT-438.
        EXPECT_STREQ(reinterpret_cast<const char *>(b3.data() + 46 + n + 17 * last), "last");
        EXPECT_EQ(be32(b4, 16 * last), 0x11223344u);
        // The units follow 16 bytes of scaling for every input: 128 + 63 = 191 for 8 inputs, 256 +
        // 135 = 391 for 16.
        EXPECT_STREQ(reinterpret_cast<const char *>(b4.data() + 16 * n + 9 * last), "kPa");
        // 28 x 8 + 7 = 231 for the ZT-424 and 28 x 16 + 7 = 455 for the ZT-438.
        EXPECT_EQ(be32(b4, 28 * n + 7), 1u) << "the alarm flags";
        EXPECT_EQ(b4[28 * n + 11 + 16 * 31], 0x80);
        // The outputs 0x8004 as the bytes 80 04, the high one first.
        EXPECT_EQ(b4[28 * n + 11 + 16 * 31 + 4], 0x80);
        EXPECT_EQ(b4[28 * n + 11 + 16 * 31 + 5], 0x04);
        EXPECT_EQ(m.config[5][0], 0x01); // port 0's bit in block 5's header
        EXPECT_EQ(m.config[5][2], 17);   // its kind
        EXPECT_STREQ(reinterpret_cast<const char *>(m.config[5].data() + 3), "gsm");

        // Filled with 0xEE and not 0, so that a byte the read leaves untouched differs from the
        // expected record even where that holds 0.
        std::vector<uint8_t> back(ZTDM9_CONFIG_SIZE, 0xEE);
        ASSERT_EQ(0, rig.call<ztdm9_config_read_request>(
                         reinterpret_cast<ztdm9_config_t *>(back.data())));
        // The counts no block carries.
        put32(160, n);
        put32(1112, md.outputs);
        put32(1156, n);
        put32(2188, md.ports);
        put32(2172, md.ports == 6 ? 4 : 0); // the ZT438's digital inputs
        // 0x21 & 0x07 = 0x01: port 0 stays marked as edited and the bit of port 5 is dropped.
        if (md.ports < 6) config[2192] &= 0x07; // the ZT424 keeps its three ports' bits
        // The whole record is compared, so a stray write into a field the test did not set is
        // found too. The assertion stops at the first differing byte and names its offset.
        for (size_t at = 0; at < config.size(); ++at)
            ASSERT_EQ(int(back[at]), int(config[at])) << "byte " << at;
    }
}

// The request gives a start position and a count, and the answer record points to the caller's
// entries, which must have room for that many.
TEST_P(Ztdm9Driver, DataLog) {
    ztdm9_emu::module m("ZT-424");
    // The emulator then sends its whole list whatever count was asked, which is what makes the
    // answer with too many entries below possible.
    m.dlog_all = true;
    // An entry has a ten-byte head and then its data. The head starts with the 16-bit data length
    // and the 32-bit block. The first entry is block 1 with four bytes of data, the value 7; the
    // second is block 2 with none.
    m.dlog = {{0, 4, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 7},
              {0, 0, 0, 0, 0, 2, 0, 0, 0, 0}};
    ztdm9_dr_rig rig(m, GetParam(), &dev_zt424_driver);
    ASSERT_TRUE(rig.ok());
    std::vector<ztdm9_dlog_entry_t> entries(4);
    ztdm9_dlog_request_t req = {{0, 0, 0}, 4};
    ztdm9_dlog_answer_t ans = {entries.data(), 0};
    ASSERT_EQ(0, rig.call<ztdm9_dlog_read_request>(&req, &ans));
    ASSERT_EQ(2u, ans.count);
    EXPECT_EQ(2, entries[0].kind);
    EXPECT_EQ(7u, entries[0].value);
    EXPECT_EQ(2u, entries[1].position.block);
    // More entries than asked for, and a bad count.
    req.count = 1;
    EXPECT_EQ(13, rig.call<ztdm9_dlog_read_request>(&req, &ans));
    // The count is checked before the entries are used: 256 is refused with 87, while 0 is a valid
    // request that succeeds and sets the answer's count to 0.
    req.count = 256;
    EXPECT_EQ(87, rig.call<ztdm9_dlog_read_request>(&req, &ans));
    req.count = 0;
    EXPECT_EQ(0, rig.call<ztdm9_dlog_read_request>(&req, &ans));
    EXPECT_EQ(0u, ans.count);
}

// Runs f on its own thread while moving the fake clock step_ms at a time; bounded in steps.
template <typename F> int ztdm9_dr_stepping(F f, uint32_t step_ms) {
    auto done = std::async(std::launch::async, f);
    for (int i = 0; i < 60000; ++i) {
        // Waiting a real millisecond between steps gives the other thread time to run. The clock
        // may still run on past the moment a wait ends, so the tests check elapsed time with a
        // lower bound and not an exact one.
        if (done.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) break;
        sys_fake_clock_advance(step_ms);
    }
    return done.get();
}

TEST_P(Ztdm9Driver, RetriesTimeOutsAndAModuleThatReturns) {
    // Time-outs of 4 s on the fake clock: the waits pass as the test moves the clock.
    sys_fake_clock_install(1000000, 1700000000, 0);
    {
        ztdm9_emu::module m("ZT-424");
        // Three attempts of 4000 ms each. The sums below, 8000 and 12000, follow from these two
        // numbers.
        ztdm9_dr_rig rig(m, GetParam(), &dev_zt424_driver, 4000, 3);
        ASSERT_TRUE(rig.ok());
        ztdm9_info_t info;
        // A lost answer and a corrupt one are retried, each after its time-out.
        m.drop = 1;
        m.corrupt = 1;
        uint64_t t0 = sys_tick_ms();
        ASSERT_EQ(0, ztdm9_dr_stepping([&] { return rig.call<ztdm9_info_request>(&info); }, 20));
        // Three requests reached the module: one whose answer was dropped, one whose answer was
        // corrupted and one answered properly. The first two cost 2 x 4000 = 8000 ms.
        EXPECT_EQ(3, m.count(ZTDP_TYPE_INFO));
        EXPECT_GE(sys_tick_ms() - t0, 8000u);
        // A duplicated answer does not answer the next request.
        m.duplicate = 1;
        ztdm9_text_t text;
        ASSERT_EQ(
            0, ztdm9_dr_stepping([&] { return rig.call<ztdm9_version_text_request>(&text); }, 20));
        // The second copy of the previous answer may still be waiting in the channel here. The
        // driver has to pass over it and take the answer to this request.
        ASSERT_EQ(
            0, ztdm9_dr_stepping([&] { return rig.call<ztdm9_version_text_request>(&text); }, 20));
        EXPECT_STREQ("ZTDM9 emulator", text.text);
        // The module vanishes: three time-outs, then 1460, and its state is forgotten.
        m.absent = true;
        t0 = sys_tick_ms();
        EXPECT_EQ(1460, ztdm9_dr_stepping([&] { return rig.call<ztdm9_info_request>(&info); }, 20));
        EXPECT_GE(sys_tick_ms() - t0, 12000u);
        EXPECT_EQ(0, rig.ctx()->info_valid);
        // It returns: the next request identifies it again.
        m.absent = false;
        uint8_t relay[2] = {1, 1};
        // A relay request is sent without asking for the information first. The driver has to
        // identify the module by itself, which info_valid shows afterwards.
        EXPECT_EQ(0, ztdm9_dr_stepping([&] { return rig.call<ztdm9_relay_request>(&relay); }, 20));
        EXPECT_EQ(1, rig.ctx()->info_valid);
    }
    // The rig and the emulator have gone out of scope by now, so nothing still waits on the fake
    // clock when it is removed.
    sys_fake_clock_remove();
}

// What a module cannot do at its level ends in one of two ways. Some requests succeed without
// sending anything, others are refused with 50. The driver goes by the level it learned at the
// last identification, so each change of level is followed by an information request.
TEST_P(Ztdm9Driver, LevelGatesSmsClockAndCommands) {
    ztdm9_emu::module m("ZT-424");
    m.level = 0;
    ztdm9_dr_rig rig(m, GetParam(), &dev_zt424_driver);
    ASSERT_TRUE(rig.ok());
    uint8_t relay[2] = {1, 0};
    EXPECT_EQ(0, rig.call<ztdm9_clear_log_request>());
    EXPECT_EQ(0, rig.call<ztdm9_relay_request>(&relay));
    EXPECT_EQ(0, rig.call<ztdm9_clear_card_request>());
    // The counts cannot be negative, so a sum of 0 means that none of the three message types was
    // sent although the calls returned 0.
    EXPECT_EQ(0, m.count(134) + m.count(136) + m.count(143));
    EXPECT_EQ(50, rig.call<ztdm9_command_request>());
    EXPECT_EQ(87, rig.call({"no row", 18, nullptr, 0, nullptr, 0}));
    EXPECT_EQ(87, rig.call({"no row", 22, nullptr, 0, nullptr, 0}));
    {
        std::lock_guard<std::mutex> guard(m.lock);
        m.level = 8;
    }
    ztdm9_info_t info;
    ASSERT_EQ(0, rig.call<ztdm9_info_request>(&info));
    uint32_t number = 1;
    ztdm9_sms_answer_t sms_answer;
    // Polling needs the number of a message, and at level 8 the module gives none, so the poll is
    // refused while sending still works.
    EXPECT_EQ(50, rig.call<ztdm9_sms_poll_request>(&number, &sms_answer));
    vqxs_ztdm9_sms_t sms = {255, "+48600100200", "hello", 60, 0};
    ASSERT_EQ(0, rig.call<ztdm9_sms_send_request>(&sms, &sms_answer));
    EXPECT_EQ(0u, sms_answer.number); // below level 9 no number
    uint32_t offset = 0;
    ztdm9_clock_request_t clock = {nullptr, nullptr, 0};
    ASSERT_EQ(0, rig.call<ztdm9_clock_set_request>(&clock, &offset));
    EXPECT_EQ(3600u, offset);
    {
        std::lock_guard<std::mutex> guard(m.lock);
        m.level = 29;
        m.clock_first = 1;
    }
    ASSERT_EQ(0, rig.call<ztdm9_info_request>(&info));
    ASSERT_EQ(0, rig.call<ztdm9_sms_send_request>(&sms, &sms_answer));
    EXPECT_EQ(1u, sms_answer.number);
    // number is still 1, the very number that the send just returned.
    ASSERT_EQ(0, rig.call<ztdm9_sms_poll_request>(&number, &sms_answer));
    EXPECT_EQ(29u, sms_answer.third);
    ASSERT_EQ(0, rig.call<ztdm9_clock_set_request>(&clock, &offset));
    EXPECT_EQ(7u, offset);
    // Three exchanges in total: one from the clock request at level 8 and two from the one at
    // level 29, where clock_first makes the first answer ask for more.
    EXPECT_EQ(2, m.count(130) - 1); // first byte not 0: a second exchange
    EXPECT_EQ(0, rig.call<ztdm9_command_request>());
    EXPECT_STREQ("in progress", ztdm9_sms_state_name(10));
    EXPECT_STREQ("?", ztdm9_sms_state_name(11));
}

TEST_P(Ztdm9Driver, Firmware) {
    // Builds a record: the image size as a 32-bit head, then the image filled with 0x5A and the
    // model's name at image offset 8. The small-chunk test has the name at offset 6, so its place
    // in the image is not fixed.
    auto image = [](uint32_t size, const char *mark) {
        std::vector<uint8_t> r(4 + size, 0x5A);
        vqx::put_be32(r.data(), size);
        if (mark && size >= 16) std::memcpy(r.data() + 4 + 8, mark, strlen(mark));
        return r;
    };
    ztdm9_emu::module m("ZT-424");
    ztdm9_dr_rig rig(m, GetParam(), &dev_zt424_driver, 200, 1);
    ASSERT_TRUE(rig.ok());
    // Refused before anything is sent: too large, another model's image.
    auto big = image(0x80001, "ZT-424");
    EXPECT_EQ(1006, rig.call<ztdm9_firmware_request>(ztdm9_dr_image(big)));
    auto other = image(3000, "ZT-438");
    EXPECT_EQ(0x20000007, rig.call<ztdm9_firmware_request>(ztdm9_dr_image(other)));
    // No information request went out either: both refusals are decided from the record without
    // asking the module.
    EXPECT_EQ(0, m.count(6) + m.count(ZTDP_TYPE_INFO));
    auto good = image(2100, "ZT-424");
    ASSERT_EQ(0, rig.call<ztdm9_firmware_request>(ztdm9_dr_image(good)));
    EXPECT_EQ(4, m.count(6)); // three chunks and the closing exchange
    // The module receives the image without the four-byte head.
    EXPECT_EQ(std::vector<uint8_t>(good.begin() + 4, good.end()), m.firmware_image);
    // The steps fit chunks of 1024 bytes with the percentage rounded: 1024 of 2100 is 48.8, shown
    // as 49, and 2048 of 2100 is 97.5, shown as 98.
    EXPECT_EQ((std::vector<int>{0, 0, 49, 98, 100}), rig.progress);
}

// A module with older firmware that does not answer a large chunk is tried again with small ones.
// A newer one is not, and the call ends with 1460.
TEST_P(Ztdm9Driver, FirmwareSmallChunksForOlderModules) {
    std::vector<uint8_t> img(4 + 200, 1);
    vqx::put_be32(img.data(), 200);
    std::memcpy(img.data() + 10, "ZT-424", 6);
    for (bool old : {true, false}) {
        SCOPED_TRACE(old);
        ztdm9_emu::module m("ZT-424");
        m.firmware_chunk_limit = 64;
        // Only the second and third version bytes change. They alone decide between the two
        // outcomes, since the chunk limit is 64 in both passes.
        if (old) m.firmware[1] = 15, m.firmware[2] = 9;
        // One attempt, so the large chunk is sent once and the counts below contain no repeats.
        ztdm9_dr_rig rig(m, GetParam(), &dev_zt424_driver, 150, 1);
        ASSERT_TRUE(rig.ok());
        int rc = rig.call<ztdm9_firmware_request>(ztdm9_dr_image(img));
        if (old) {
            ASSERT_EQ(0, rc);
            // One large chunk without an answer, then 200 bytes as 64 + 64 + 64 + 8, then the
            // closing exchange.
            EXPECT_EQ(1 + 4 + 1, m.count(6));
            EXPECT_EQ(std::vector<uint8_t>(img.begin() + 4, img.end()), m.firmware_image);
        } else {
            EXPECT_EQ(1460, rc);
        }
    }
}

// A report with a correct sum is decoded into the record and also written as a text file to the
// rig's log directory. With a wrong sum the call gives 13 and leaves no file.
TEST_P(Ztdm9Driver, SosReportAndFile) {
    vqx_test::temp_dir dir("ztdm9-sos-");
    struct row {
        const char *what;
        uint32_t time;
        bool good;
        int rc;
        // The name is made of the model, the device number 77 from the report and its time in UTC:
        // 1700000000 is 2023-11-14 22:13:20. A time of all ones counts as unknown and gives 0 in
        // the name and a question mark in the text.
        const char *file;
    } rows[] = {
        {"with time", 1700000000u, true, 0, "ZT-424-77-SOS-20231114221320.log"},
        {"no time", 0xFFFFFFFFu, true, 0, "ZT-424-77-SOS-0.log"},
        {"bad sum", 1700000000u, false, 13, nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // Emptied for each row, since the count of files below must see only what this row wrote.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        ztdm9_emu::module m("ZT-424");
        m.sos = ztdm9_dr_sos(r.time, r.good);
        ztdm9_dr_rig rig(m, GetParam(), &dev_zt424_driver, 300, 2, dir.path().string());
        ASSERT_TRUE(rig.ok());
        ztdm9_sos_t sos;
        ASSERT_EQ(r.rc, rig.call<ztdm9_sos_request>(&sos));
        int files = 0;
        for (const auto &e : std::filesystem::directory_iterator(dir.path()))
            files += e.path().filename().string().find("-SOS-") != std::string::npos;
        if (!r.file) {
            EXPECT_EQ(0, files);
            continue;
        }
        EXPECT_EQ(77u, sos.device);
        EXPECT_EQ(4u, sos.format);
        // Format, vector and fault status are taken from the single frame word 0x44C32700 of the
        // image.
        EXPECT_EQ(0x30u, sos.vector);
        EXPECT_EQ(7u, sos.fault_status);
        EXPECT_EQ(0x2700u, sos.status_register);
        std::ifstream f(dir.path() / r.file);
        ASSERT_TRUE(f.good());
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_NE(std::string::npos, all.find("SOS report\ndevice ZT-424 #77\nfirmware 4.16.2 / 2024-03-04\n"));
        EXPECT_NE(std::string::npos, all.find(r.time == 0xFFFFFFFFu ? "time ?\n" : "time 2023-11-14 22:13:20 UTC\n"));
        EXPECT_NE(std::string::npos, all.find("uptime 1 d 01 h 01 m 01 s\n"));
        // Stack lines until the address's low 16 bits wrap: 0xFFF0 .. 0xFFFC, four lines.
        EXPECT_NE(std::string::npos, all.find("0000FFFC: 00000000\n"));
        EXPECT_EQ(std::string::npos, all.find("00010000:"));
    }
}

// Bit 0x1000 of status block 0 announces a report. The status request then reads it as well, and a
// failure there becomes the result of the status call.
TEST_P(Ztdm9Driver, StatusReadsTheSosReportWhenFlagged) {
    vqx_test::temp_dir dir("ztdm9-st-");
    for (bool good : {true, false}) {
        SCOPED_TRACE(good);
        ztdm9_emu::module m("ZT-424");
        m.sos = ztdm9_dr_sos(0xFFFFFFFFu, good);
        ztdm9_emu::status_answer a;
        a.mask = 1;
        a.blocks = ztdm9_dr_be32(0x1000);
        m.status = {a};
        ztdm9_dr_rig rig(m, GetParam(), &dev_zt424_driver, 300, 2, dir.path().string());
        ASSERT_TRUE(rig.ok());
        auto status = std::make_unique<ztdm9_model_status_t>();
        EXPECT_EQ(good ? 0 : 13, rig.call<ztdm9_status_request>(status.get()));
        // The count is 5 with a bad sum too, so the sum is judged after the report has been
        // fetched in full.
        EXPECT_EQ(5, m.count(139));
        // Without the flag no report is read.
        {
            std::lock_guard<std::mutex> guard(m.lock);
            m.status[0].blocks = ztdm9_dr_be32(0);
        }
        EXPECT_EQ(0, rig.call<ztdm9_status_request>(status.get()));
        // Still 5: the second status request added no report exchange.
        EXPECT_EQ(5, m.count(139));
    }
    // Left by the pass with the good sum; the unknown time gives the 0 in the name.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "ZT-424-77-SOS-0.log"));
}

// A request whose records are not those of its code's row is refused (87) before anything is
// sent: records left out, a byte short or long, a record on a side that has none, and a
// firmware record whose head gives another length than the record's.
TEST_P(Ztdm9Driver, RequestsOfOtherSizesAreRefusedUnsent) {
    ztdm9_emu::module m("ZT-438");
    ztdm9_dr_rig rig(m, GetParam(), &dev_zt438_driver);
    ASSERT_TRUE(rig.ok());
    uint8_t byte = 1;
    uint16_t word = 1;
    uint32_t dword = 1;
    ztdm9_info_t info{};
    auto status = std::make_unique<ztdm9_model_status_t>();
    // One byte more than the record, so that the case written a byte too long still points at
    // memory the test owns.
    std::vector<uint8_t> config(ZTDM9_CONFIG_SIZE + 1, 0);
    auto slots = std::make_unique<ztdm9_slots_t>();
    ztdm9_clock_request_t clock{nullptr, nullptr, 0};
    ztdm9_dlog_request_t dlog{{0, 0, 0}, 1};
    std::vector<ztdm9_dlog_entry_t> entries(ZTDM9_MEMORY_ENTRIES);
    ztdm9_dlog_answer_t answer{entries.data(), 0};
    ztdm9_memory_request_t memory{0x100, 2};
    ztdm9_text_t text{};
    vqxs_ztdm9_sms_t sms = {255, "+48600100200", "hello", 60, 0};
    ztdm9_sms_answer_t sms_answer{};
    auto sos = std::make_unique<ztdm9_sos_t>();
    // Firmware records of 104 bytes whose head gives 3000 and 10 bytes of image.
    std::vector<uint8_t> longer(104, 0), shorter(104, 0);
    vqx::put_be32(longer.data(), 3000);
    std::memcpy(longer.data() + 8, "ZT-438", 6);
    vqx::put_be32(shorter.data(), 10);
    std::memcpy(shorter.data() + 4, "ZT-438", 6);
    const vqx_test::request_case cases[] = {
        {"switch without its byte", ZTDM9_REQ_SWITCH, nullptr, 0, nullptr, 0},
        {"switch as a word", ZTDM9_REQ_SWITCH, &word, sizeof word, nullptr, 0},
        {"info into a smaller record", ZTDM9_REQ_INFO, nullptr, 0, &info, sizeof info - 1},
        {"info with a request record", ZTDM9_REQ_INFO, &byte, 1, &info, sizeof info},
        {"firmware shorter than its head", ZTDM9_REQ_FIRMWARE, longer.data(), 3, nullptr, 0},
        {"firmware head giving more", ZTDM9_REQ_FIRMWARE, longer.data(), 104, nullptr, 0},
        {"firmware head giving less", ZTDM9_REQ_FIRMWARE, shorter.data(), 104, nullptr, 0},
        {"status into nothing", ZTDM9_REQ_STATUS, nullptr, 0, nullptr, 0},
        {"status a byte short", ZTDM9_REQ_STATUS, nullptr, 0, status.get(),
         sizeof(ztdm9_model_status_t) - 1},
        {"clock without its answer", ZTDM9_REQ_CLOCK, &clock, sizeof clock, nullptr, 0},
        {"clock answer as a word", ZTDM9_REQ_CLOCK, &clock, sizeof clock, &word, sizeof word},
        {"data log request short", ZTDM9_REQ_DLOG, &dlog, sizeof dlog - 1, &answer, sizeof answer},
        {"data log without its answer", ZTDM9_REQ_DLOG, &dlog, sizeof dlog, nullptr, 0},
        {"log cleared with a record", ZTDM9_REQ_CLEAR_LOG, &byte, 1, nullptr, 0},
        {"general a byte short", ZTDM9_REQ_GENERAL, nullptr, 0, config.data(),
         ZTDM9_BLOCK3_SIZE - 1},
        {"slots into the general block", ZTDM9_REQ_SLOTS, nullptr, 0, slots.get(),
         ZTDM9_BLOCK3_SIZE},
        {"configuration read a byte short", ZTDM9_REQ_CONFIG_READ, nullptr, 0, config.data(),
         ZTDM9_CONFIG_SIZE - 1},
        {"configuration written a byte long", ZTDM9_REQ_CONFIG_WRITE, config.data(),
         ZTDM9_CONFIG_SIZE + 1, nullptr, 0},
        {"version text into a smaller record", ZTDM9_REQ_VERSION_TEXT, nullptr, 0, &text,
         sizeof text - 1},
        {"relay with one byte", ZTDM9_REQ_RELAY, &byte, 1, nullptr, 0},
        {"SMS without its answer", ZTDM9_REQ_SMS_SEND, &sms, sizeof sms, nullptr, 0},
        {"SMS poll number as a word", ZTDM9_REQ_SMS_POLL, &word, sizeof word, &sms_answer,
         sizeof sms_answer},
        {"SOS into a smaller record", ZTDM9_REQ_SOS, nullptr, 0, sos.get(),
         sizeof(ztdm9_sos_t) - 1},
        {"command with an answer", ZTDM9_REQ_COMMAND, nullptr, 0, &dword, sizeof dword},
        {"memory without its answer", ZTDM9_REQ_MEMORY, &memory, sizeof memory, nullptr, 0},
        {"card cleared with a record", ZTDM9_REQ_CLEAR_CARD, &byte, 1, nullptr, 0},
        {"a code without a row", 18, nullptr, 0, nullptr, 0},
    };
    // Returns a copy taken under the lock, so two states can be compared while the emulator keeps
    // serving.
    auto received = [&m] {
        std::lock_guard<std::mutex> guard(m.lock);
        return m.requests;
    };
    const std::map<uint32_t, int> before = received();
    for (const auto &rc : cases) {
        EXPECT_EQ(87, rig.call(rc)) << rc.what;
        // The whole map is compared, so a message of a type the test does not think of is noticed
        // as well.
        EXPECT_EQ(before, received()) << rc.what;
    }
    // Not even an identification was triggered by the refused requests.
    EXPECT_EQ(0, rig.ctx()->info_valid);
    // The information may be asked without an answer record: the module is only made known.
    ASSERT_EQ(0, rig.call({"info, no record", ZTDM9_REQ_INFO, nullptr, 0, nullptr, 0}));
    EXPECT_EQ(1, rig.ctx()->info_valid);
}

INSTANTIATE_TEST_SUITE_P(Transports, Ztdm9Driver,
                         ::testing::Values(ztdm9_dr_transport::udp, ztdm9_dr_transport::serial),
                         [](const auto &info) {
                             // The names become part of the test names, where gtest accepts only
                             // letters, digits and underscores.
                             return info.param == ztdm9_dr_transport::udp ? "Udp" : "Serial";
                         });

// The module's sub-channels as other devices use them.
TEST(Ztdm9SubChannels, InputsK480AndPorts) {
    void *context = nullptr;
    ASSERT_EQ(0, driver_object_create(&context, &dev_zt424_driver));
    auto *ctx = static_cast<ztdm9_ctx_t *>(context);
    const dev_subdriver_t *in = &dev_zt424_driver.channels[0];
    const dev_subdriver_t *k480 = &dev_zt424_driver.channels[1];
    // Each attached sub-channel keeps its state in a buffer that the caller owns and passes to
    // every later call.
    uint8_t sub[72] = {0};
    EXPECT_STREQ("IN-", in->prefix);
    // Inputs are numbered from 1 to 8 for the ZT-424, so the numbers just outside that range are
    // refused with 67.
    EXPECT_EQ(67, in->attach(ctx, sub, "0"));
    EXPECT_EQ(67, in->attach(ctx, sub, "9"));
    ASSERT_EQ(0, in->attach(ctx, sub, "3"));
    uint32_t words[2];
    uint32_t n = 4;
    EXPECT_EQ(1460, in->read(ctx, sub, &n, words, 100)); // no values yet
    // The index on the wire counts from 0, so index 2 is the input attached as 3. Its value is
    // 0x012C = 300.
    ztdm9_dr_bytes block = {2, 1, 0, 2, 0x01, 0x2C};
    ztdm9_dr_bytes sensor = {2, 0x01, 0x12, 0x34, 0x05, 0x01, 0xF4, 0x00, 0xE6};
    block.insert(block.end(), {4, 2, 0, uint8_t(sensor.size())});
    ztdm9_dr_append(block, sensor);
    {
        // The values and their valid flag are shared state of the context, so they are set
        // together under the lock.
        std::lock_guard<std::mutex> guard(ctx->values_lock);
        ASSERT_EQ(0, ztdm9_decode_values(&zt424_model.shape, 20, block.data(), block.size(), &ctx->values));
        ctx->values_valid = 1;
    }
    ASSERT_EQ(0, in->read(ctx, sub, &n, words, 100));
    EXPECT_EQ(300u, words[0]);
    // n is the length in bytes and is passed by pointer, so it is set again before reads that
    // depend on it. One value takes four bytes, and three are refused.
    n = 3;
    EXPECT_EQ(87, in->read(ctx, sub, &n, words, 100));
    n = 4;
    ASSERT_EQ(0, in->attach(ctx, sub, "2"));
    // 13 means that values are there but none for this input, as against the 1460 above, when
    // there were no values at all.
    EXPECT_EQ(13, in->read(ctx, sub, &n, words, 100)); // input 2 holds no value

    // The K480 sensor on input 5, one frame byte per read, the first after a 500 ms pause.
    sys_fake_clock_install(1000, 1700000000, 0);
    uint8_t ksub[72] = {0};
    ASSERT_EQ(0, k480->attach(ctx, ksub, "5"));
    ztdm9_sensor_t s;
    // The expected frame is built from the same nine sensor bytes, through the same conversions,
    // so that the bytes read one at a time can be compared with it.
    ASSERT_EQ(0, ztdm9_decode_sensor(sensor.data(), sensor.size(), &s));
    k480_data_t reading;
    ASSERT_EQ(0, ztdm9_sensor_to_k480(&s, &reading));
    uint8_t expected[K480_FRAME_MAX];
    size_t length = k480_data_to_frame(&reading, expected);
    std::vector<uint8_t> got;
    for (size_t i = 0; i < length; i++) {
        uint8_t b = 0;
        n = 1;
        ASSERT_EQ(0, k480->read(ctx, ksub, &n, &b, 100));
        got.push_back(b);
    }
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + length), got);
    // 1000 + 500: the test does not move the clock itself, so the pause is the driver's, and it
    // came once for the whole frame and not once per byte.
    EXPECT_EQ(1500u, sys_tick_ms());
    n = 4;
    EXPECT_EQ(87, k480->read(ctx, ksub, &n, &got[0], 100));
    // Input 3 holds no sensor reading: 1460 after 500 ms.
    uint8_t k3[72] = {0};
    ASSERT_EQ(0, k480->attach(ctx, k3, "3"));
    n = 1;
    uint8_t b;
    // Input 3 does have a value, the 300 from above, but a plain one. The wait brings the clock
    // from 1500 to 2000.
    EXPECT_EQ(1460, k480->read(ctx, k3, &n, &b, 100));
    EXPECT_EQ(2000u, sys_tick_ms());
    sys_fake_clock_remove();

    // Ports: numbered 1 to 3; closed until the module is identified.
    const dev_subdriver_t *port = &dev_zt424_driver.channels[2];
    uint8_t psub[8] = {0};
    EXPECT_EQ(67, port->attach(ctx, psub, "4"));
    ASSERT_EQ(0, port->attach(ctx, psub, "3"));
    // The port number is valid and attach accepted it. It is open that needs the identified
    // module, and it gives 2 without one.
    EXPECT_EQ(2, port->open(ctx, psub, "3"));
    driver_object_destroy(&context, &dev_zt424_driver);
}

// A serial device behind port 2 of a module reached over UDP.
TEST(Ztdm9SubChannels, SerialDeviceBehindAPort) {
    ztdm9_emu::module m("ZT-438");
    // The device answers with its port's digit followed by what it received, so the answer shows
    // which port the data went through.
    m.port_device = [](uint32_t port, const ztdm9_dr_bytes &in) {
        ztdm9_dr_bytes out = {uint8_t('0' + port)};
        out.insert(out.end(), in.begin(), in.end());
        return out;
    };
    ztdm9_dr_rig rig(m, ztdm9_dr_transport::udp, &dev_zt438_driver);
    ASSERT_TRUE(rig.ok());
    ztdm9_info_t info;
    // Identification comes first, because a port cannot be opened before it.
    ASSERT_EQ(0, rig.call<ztdm9_info_request>(&info));
    const dev_subdriver_t *port = &dev_zt438_driver.channels[2];
    uint8_t psub[8] = {0};
    ASSERT_EQ(0, port->attach(rig.ctx(), psub, "2"));
    ASSERT_EQ(0, port->open(rig.ctx(), psub, "2"));
    uint32_t n = 4;
    ASSERT_EQ(0, port->write(rig.ctx(), psub, &n, "ping", 500));
    char answer[8] = {0};
    // Five bytes are asked for: the digit and the four of ping. The rest of the zeroed buffer ends
    // the string for the comparison.
    n = 5;
    ASSERT_EQ(0, port->read(rig.ctx(), psub, &n, answer, 2000));
    // The sub-channel attached as 2 is port 1 for the module, which counts from 0.
    EXPECT_STREQ("1ping", answer);
    EXPECT_EQ(0, port->flush(rig.ctx(), psub));
    EXPECT_EQ(0, port->close(rig.ctx(), psub));
}

} // namespace
