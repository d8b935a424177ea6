// The ZT424 and ZT438 module classes end to end: a whole engine polls the module emulator
// (tests/peers/ztdm9_emu) over UDP on loopback, its current-data record (command 9) decodes
// with the client's codec of the model and carries the module's identity, state, values and
// names where the views read them, the inputs are variables and logged rows of the main
// database, and the device functions reach the module (settings read, written and read back,
// clock, erase, version text, firmware, SMS) with their refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "engine_site.h"
#include "logger_engine.h"
#include "records/ztdm9_record.h"
#include "ztdm9_emu.h"

namespace {

using bytes = std::vector<uint8_t>;

void ztdm9eng_be32(bytes &b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// A raw function record of exactly its bytes.
struct ztdm9eng_block {
    bytes data;
};
int ztdm9eng_block_codec(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *b = static_cast<ztdm9eng_block *>(record);
    return pbuf_field_bytes(pb, mode, b->data.data(), uint32_t(b->data.size()), size);
}

struct ztdm9eng_model {
    const char *keyword;
    const char *emulated; // the module's own model text
    uint32_t inputs;
    uint32_t block3; // block 3's length at level 20
};

class Ztdm9Engine : public logger_engine::fixture,
                    public ::testing::WithParamInterface<ztdm9eng_model> {
  protected:
    std::string device_path() override {
        module_ = std::make_unique<ztdm9_emu::module>(GetParam().emulated);
        module_->serial = 4242;
        // Block 3: the device name at 13, the first input's name after the input kinds.
        bytes block3(GetParam().block3, 0);
        std::memcpy(block3.data() + 13, "Hala", 4);
        block3[46] = 2; // the first input's kind
        std::memcpy(block3.data() + 46 + GetParam().inputs, "Piec", 4);
        module_->config[3] = block3;
        // Status: the state and fault words, the tags, and two input values (21.5 °C on input
        // 1, a counter of 1234 on input 2).
        ztdm9_emu::status_answer a;
        a.mask = 1u | 2u | 0x80000000u;
        ztdm9eng_be32(a.blocks, 0x00080008u);
        ztdm9eng_be32(a.blocks, 0x00000005u);
        bytes values = {0, 3, 0, 2, 0, 215, 1, 7, 0, 4};
        ztdm9eng_be32(values, 1234);
        a.blocks.push_back(0);
        a.blocks.push_back(uint8_t(values.size()));
        a.blocks.insert(a.blocks.end(), values.begin(), values.end());
        module_->status = {a};
        udp_ = std::make_unique<ztdm9_emu::udp_server>(*module_);
        if (!udp_->ok()) return "";
        return "inet:127.0.0.1/" + std::to_string(udp_->port());
    }
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},          {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},        {"user/2", "login", "ada"},
            {"user/2", "rights", "a"},        {"user/3", "login", "olek"},
            {"user/3", "rights", "w"},        {"device/1", "type", GetParam().keyword},
            {"device/1", "name", "Mod"},      {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()}, {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"}, {"device/1", "auto_log_read", "0"},
            {"device/1", "auto_sync_clock", "1"},
        };
        engine_test::write_config(home_, rows, {"user/1", "user/2", "user/3"});
    }
    void TearDown() override {
        fixture::TearDown();
        udp_.reset();
    }
    bool record(vqxs_ztdm9_data_t *out, std::string *raw = nullptr) {
        const vqxc_device_model_t *row = vqxc_device_model_find(GetParam().keyword);
        return row != nullptr && site_record(out, row->codec, row->version, raw);
    }
    uint32_t call(vqx_test::vqx_client *client, uint32_t code, bytes in,
                  std::string *reply = nullptr) {
        ztdm9eng_block block{std::move(in)};
        return function(client, code, block.data.empty() ? nullptr : ztdm9eng_block_codec, &block,
                        reply);
    }
    int count(uint32_t type) { return module_->count(type); }

    std::unique_ptr<ztdm9_emu::module> module_;
    std::unique_ptr<ztdm9_emu::udp_server> udp_;
};

// The information text of variable `name` ("" when there is none).
std::string ztdm9eng_var_info(vqxs::main &srv, const char *name) {
    vqxs_vars_t *vars = srv.site()->vars();
    vqxs_var_lock(vars);
    const vqxs_var_t *v = vqxs_var_find(vars, name);
    std::string info = v != nullptr ? v->info : "";
    vqxs_var_unlock(vars);
    return info;
}

TEST_P(Ztdm9Engine, PolledIntoItsRecordPublishedAndLogged) {
    int32_t in1 = 0, in2 = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return engine_test::var_value(*srv_, "Mod/IN1", &in1) &&
               engine_test::var_value(*srv_, "Mod/IN2", &in2);
    }));
    EXPECT_EQ(215, in1);
    EXPECT_EQ(1234, in2);
    // Each value kind's unit and decimals: a temperature in tenths of °C, a counter.
    EXPECT_EQ("s9.1|°C|8888888.8|0|4|80000001|7fffffff|80000000|80000000|7",
              ztdm9eng_var_info(*srv_, "Mod/IN1"));
    EXPECT_EQ("s9.0||88888888|0|4|80000001|7fffffff|80000000|80000000|7",
              ztdm9eng_var_info(*srv_, "Mod/IN2"));
    EXPECT_NE(listed().find("Mod"), std::string::npos);

    // The record as the client's codec of the model reads it, re-encoded byte-equal.
    auto data = std::make_unique<vqxs_ztdm9_data_t>();
    std::string raw;
    ASSERT_TRUE(record(data.get(), &raw));
    const vqxc_device_model_t *row = vqxc_device_model_find(GetParam().keyword);
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(0, row->codec(&pb, PBUF_MODE_ENCODE, data.get(), row->version, nullptr));
    EXPECT_NE(raw.find(std::string(reinterpret_cast<char *>(pb.data), pb.length)),
              std::string::npos);
    pbuf_free(&pb);

    const vqxs_ztdm9_data_t *r = data.get();
    char text[40];
    ztdm9_rec_text(r, ZTDM9_R_TYPE, 8, text);
    EXPECT_STREQ(GetParam().emulated, text);
    EXPECT_EQ(4242u, ztdm9_rec_u32(r, ZTDM9_R_SERIAL));
    EXPECT_EQ(4, ztdm9_rec_u8(r, ZTDM9_R_FIRMWARE));      // 4.16.2
    EXPECT_EQ(16, ztdm9_rec_u8(r, ZTDM9_R_FIRMWARE + 1));
    EXPECT_EQ(2024, ztdm9_rec_u16(r, ZTDM9_R_FIRMWARE + 4));
    EXPECT_EQ(20, ztdm9_rec_u8(r, ZTDM9_R_LEVEL_MODULE));
    EXPECT_EQ(20, ztdm9_rec_u8(r, ZTDM9_R_LEVEL_IN_USE));
    EXPECT_EQ(32, ztdm9_rec_u8(r, ZTDM9_R_LEVEL_SERVER));
    EXPECT_FALSE(ztdm9_rec_warning(r));
    EXPECT_EQ(0x00080008u, ztdm9_rec_u32(r, ZTDM9_R_STATE));
    EXPECT_EQ(5u, ztdm9_rec_u32(r, ZTDM9_R_FAULTS));
    EXPECT_EQ(GetParam().inputs, ztdm9_rec_u32(r, ZTDM9_R_INPUTS));
    EXPECT_EQ(3u, ztdm9_rec_u32(r, ztdm9_rec_entry(0) + ZTDM9_E_KIND));
    EXPECT_EQ(215, int16_t(ztdm9_rec_u16(r, ztdm9_rec_entry(0) + ZTDM9_E_VALUE)));
    EXPECT_EQ(1u, ztdm9_rec_u32(r, ztdm9_rec_entry(1) + ZTDM9_E_SLOT));
    EXPECT_EQ(1234u, ztdm9_rec_u32(r, ztdm9_rec_entry(1) + ZTDM9_E_VALUE));
    ztdm9_rec_text(r, ZTDM9_R_DEVICE_NAME, ZTDM9_R_DEVICE_NAME_SIZE, text);
    EXPECT_STREQ("Hala", text);
    EXPECT_EQ(2, ztdm9_rec_u8(r, ZTDM9_R_INPUT_KINDS));
    ztdm9_rec_text(r, ztdm9_rec_input_name(0), ZTDM9_R_NAME_SIZE, text);
    EXPECT_STREQ("Piec", text);
    EXPECT_EQ(0u, ztdm9_rec_u8(r, ZTDM9_R_AUTO_READ));
    EXPECT_EQ(1u, ztdm9_rec_u8(r, ZTDM9_R_AUTO_CLOCK));
    EXPECT_EQ(ZTDM9_PROGRESS_OFF, ztdm9_rec_u16(r, ZTDM9_R_PROGRESS));

    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxs::device *d = device();
        return d != nullptr && d->last_log_time != 0;
    }));
    stop();
    EXPECT_GT(rows_in(2, "Lab/Mod/IN1"), 0);
    EXPECT_GT(rows_in(2, "Lab/Mod/IN2"), 0);
    EXPECT_EQ(-1, rows_in(2, "Lab/Mod/IN3")); // no value, no series
}

TEST_P(Ztdm9Engine, FunctionsReachTheModuleWithTheirRightsAndChecks) {
    ASSERT_TRUE(vqx_test::wait_until([&] { return device() != nullptr && device()->status == 0; }));
    std::string reply;

    // Settings: read, written with a changed byte, read back byte-equal.
    ASSERT_EQ(0u, call(client_.get(), 10, {}, &reply));
    ASSERT_EQ(4u + 4428u, reply.size());
    bytes setup(reply.begin() + 4, reply.end());
    std::memcpy(setup.data() + 127, "Nowa", 4); // the device name
    auto writer = engine_test::logged_in(ports_[0], "olek");
    EXPECT_NE(0u, call(writer.get(), 11, setup)); // operating right only
    bytes short_setup(setup.begin(), setup.end() - 1);
    EXPECT_NE(0u, call(client_.get(), 11, short_setup));
    ASSERT_EQ(0u, call(client_.get(), 11, setup));
    ASSERT_EQ(0u, call(client_.get(), 10, {}, &reply));
    EXPECT_EQ(setup, bytes(reply.begin() + 4, reply.end()));

    // Clock, erase and the version text.
    const int clocks = count(130), erases = count(134);
    EXPECT_EQ(0u, call(client_.get(), 5, {}));
    EXPECT_EQ(clocks + 1, count(130));
    EXPECT_EQ(0u, call(client_.get(), 7, {}));
    EXPECT_EQ(erases + 1, count(134));
    ASSERT_EQ(0u, call(client_.get(), 12, {}, &reply));
    ASSERT_EQ(4u + 1204u, reply.size());
    EXPECT_EQ(14u, vqx::get_le32(reinterpret_cast<const uint8_t *>(reply.data()) + 4));
    EXPECT_EQ("ZTDM9 emulator", reply.substr(8, 14));

    // SMS: sent; a failure state is answered as found; a bad recipient reaches nothing.
    struct sms_case {
        const char *recipient;
        uint8_t module_state;
        bool accepted;
        uint32_t status;
    } cases[] = {
        {"+48600100200", 3, true, 3}, {"600100200#1", 4, true, 4},
        {"48 600", 3, false, 0},      {"", 3, false, 0},
        {"60+0", 3, false, 0},
    };
    for (const sms_case &c : cases) {
        SCOPED_TRACE(c.recipient);
        {
            std::lock_guard<std::mutex> guard(module_->lock);
            module_->sms_state = c.module_state;
        }
        vqxs_ztdm9_sms_t sms;
        vqxs_ztdm9_sms_init(&sms, c.recipient, "Alarm", 0);
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(0, vqxs_ztdm9_sms_serialize(&pb, PBUF_MODE_ENCODE, &sms, 1, nullptr));
        bytes in(pb.data, pb.data + pb.length);
        pbuf_free(&pb);
        const int sent = count(137);
        uint32_t rc = call(client_.get(), 1003, in, &reply);
        if (!c.accepted) {
            EXPECT_NE(0u, rc);
            EXPECT_EQ(sent, count(137));
            continue;
        }
        ASSERT_EQ(0u, rc);
        ASSERT_EQ(4u + 8u, reply.size());
        EXPECT_EQ(c.status, vqx::get_le32(reinterpret_cast<const uint8_t *>(reply.data()) + 4));
        EXPECT_EQ(sent + 1, count(137));
    }

    // Firmware: the administer right, and the length must be the bytes that follow.
    bytes image(4 + 2100, 0);
    vqx::put_be32(image.data(), 2100);
    const char *mark = GetParam().emulated;
    std::memcpy(image.data() + 4 + 100, mark, std::strlen(mark));
    EXPECT_NE(0u, call(client_.get(), 3, image));
    auto admin = engine_test::logged_in(ports_[0], "ada");
    bytes wrong = image;
    vqx::put_be32(wrong.data(), 2000);
    EXPECT_NE(0u, call(admin.get(), 3, wrong));
    {
        std::lock_guard<std::mutex> guard(module_->lock);
        EXPECT_TRUE(module_->firmware_image.empty());
    }
    ASSERT_EQ(0u, call(admin.get(), 3, image));
    std::lock_guard<std::mutex> guard(module_->lock);
    EXPECT_EQ(bytes(image.begin() + 4, image.end()), module_->firmware_image);
}

INSTANTIATE_TEST_SUITE_P(Models, Ztdm9Engine,
                         ::testing::Values(ztdm9eng_model{"ZT424", "ZT-424", 8, 924},
                                           ztdm9eng_model{"ZT438", "ZT-438", 16, 1015}),
                         [](const ::testing::TestParamInfo<ztdm9eng_model> &info) {
                             return std::string(info.param.keyword);
                         });

} // namespace
