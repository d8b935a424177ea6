// A GSM modem end to end: an engine with a GSM device on a serial path, the scripted AT responder
// on the other end of a socat pty pair. The modem is initialised with its PIN and registers; a
// client sends SMS by device function 13 (one delivered, one answered "+CMS ERROR" by a SIM that
// waits for its PIN again, one with a number that never reaches the modem); the current data
// decodes with the shared codec (command 9); after the stop the main database holds the rows of
// "Wyslane SMS" as isql-fb shows them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "base/status.h"
#include "devices/device.h"
#include "engine_home.h"
#include "engine_series.h"
#include "engine_site.h"
#include "engine_calls.h"
#include "isql.h"
#include "at_modem_script.h"
#include "peers.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/gsm_record.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

class GsmEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(engine_test::at_modem_start(pty_, &modem_, &path_));
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *rows[][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "GSM"},
            {"device/1", "name", "Modem"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "pin", "4321"},
            {"device/1", "smsc", "+48601000310"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        if (!closed_) srv_.close(nullptr);
        engine_test::at_modem_stop(modem_);
    }
    // One script command to the responder; its answer up to `last`.
    std::string script(const std::string &command, const char *last = "\n") {
        return engine_test::at_modem_script(*modem_, command, last);
    }
    vqxs::device *device() { return engine_test::site_device(srv_, 5); }
    // Device function 13 with the SMS record; the answer's code, the status word in *word.
    uint32_t send(vqxc_gsm_sms_t &sms, uint32_t *word) {
        pbuf_t pb;
        pbuf_init(&pb);
        uint32_t size = 0;
        pbuf_field_u32(nullptr, PBUF_MODE_SIZE, &size, &size);
        vqxc_gsm_sms_serialize(nullptr, PBUF_MODE_SIZE, &sms, 1, &size);
        uint32_t total = size;
        EXPECT_EQ(pbuf_field_u32(&pb, PBUF_MODE_ENCODE, &total, nullptr), 0);
        EXPECT_EQ(vqxc_gsm_sms_serialize(&pb, PBUF_MODE_ENCODE, &sms, 1, nullptr), 0);
        const std::string data(reinterpret_cast<const char *>(pb.data), pb.length);
        pbuf_free(&pb);
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(8, (uint32_t(VQXC_GSM_FUNC_SMS) << 16) | 5u, data, &rep), 0);
        const uint32_t code = vqxs_packet_code(rep.header.parameter);
        if (code == 0 && rep.data.size() == 8) std::memcpy(word, rep.data.data() + 4, 4);
        return code;
    }

    vqx_test::pty_pair pty_;
    std::unique_ptr<vqx_test::child_process> modem_;
    std::string path_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool closed_ = false;
};

TEST_F(GsmEngine, ModemRegistersSendsSmsAndRecordsThem) {
    ASSERT_NE(device(), nullptr);
    // Registered: the poll got past the initialisation to the registration.
    client_ = engine_test::logged_in(ports_[0], "anna");
    vqxc_gsm_data_t data{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        // Command 9: the site data of device 5, decoded with the shared codec.
        uint32_t status = 1;
        return engine_test::site_device_record(*client_, 5, "GSM", &data, &status) &&
               status == 0 && data.registration.state == 1;
    })) << modem_->output();
    EXPECT_EQ(data.status, 0u);
    EXPECT_STREQ(data.texts[0], "READY");
    EXPECT_STREQ(data.texts[1], "Generic");
    EXPECT_STREQ(data.texts[2], "GM100");
    EXPECT_STREQ(data.texts[4], "351234567890123");
    EXPECT_STREQ(data.registration.name, "Test Net");
    EXPECT_STREQ(data.smsc.number, "+48601000310");
    const std::string commands = script("commands", "end\n");
    EXPECT_NE(commands.find("cmd AT+CPIN=\"4321\"\n"), std::string::npos) << commands;
    // The SIM's centre is the configured one: it is not written again.
    EXPECT_EQ(commands.find("cmd AT+CSCA=\""), std::string::npos) << commands;

    // Delivered through the configured centre.
    vqxc_gsm_sms_t sms{};
    std::snprintf(sms.recipient, sizeof sms.recipient, "+48123");
    std::snprintf(sms.text, sizeof sms.text, "Alarm T1");
    uint32_t word = 0xFFFFFFFF;
    EXPECT_EQ(send(sms, &word), 0u);
    EXPECT_EQ(word, 0u);
    EXPECT_NE(script("text").find("Alarm T1"), std::string::npos);

    // The SIM locked again: the modem answers the SMS with "+CMS ERROR: 311", which is
    // recorded as failed because the record asks for it.
    ASSERT_EQ(script("pin 4321"), "ok");
    std::snprintf(sms.text, sizeof sms.text, "Alarm T2");
    sms.record = 1;
    EXPECT_EQ(send(sms, &word), uint32_t(VQXS_E_DEVICE_CODE));
    // A number that would carry a command to the modem never reaches it.
    std::snprintf(sms.recipient, sizeof sms.recipient, "1\";AT+CFUN=0");
    EXPECT_EQ(send(sms, &word), uint32_t(VQXS_E_VQXC_DATA));
    // Without the record flag a failed SMS leaves no row.
    sms.record = 0;
    std::snprintf(sms.recipient, sizeof sms.recipient, "12A");
    EXPECT_EQ(send(sms, &word), uint32_t(VQXS_E_VQXC_DATA));
    EXPECT_EQ(script("commands", "end\n").find("CFUN=0"), std::string::npos);

    client_.reset();
    srv_.close(nullptr);
    closed_ = true;
    const std::string tables = engine_test::isql_main(
        home_, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 9 AND name = 'Wyslane SMS';");
    const std::vector<std::string> ids = engine_test::matches(tables, "ID=([0-9]+)\\|");
    ASSERT_EQ(ids.size(), 1u) << tables;
    const std::string rows = engine_test::isql_main(
        home_, "SELECT 'R=' || status || ';' || device_id || ';' || recipient || ';' || text || "
               "'|' FROM table" + ids[0] + " ORDER BY status;");
    const std::vector<std::string> got = engine_test::matches(rows, "R=([^|]*)\\|");
    const std::vector<std::string> expected = {
        "-87;5;1\";AT+CFUN=0;Alarm T2",
        "0;5;+48123;Alarm T1",
        std::to_string(0x30000000 + 311) + ";5;+48123;Alarm T2",
    };
    EXPECT_EQ(got, expected) << rows;
}

} // namespace
