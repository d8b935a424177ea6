// Command 45 against a real server (vqxdnt as a child on a loopback port): certificates stored
// with command 44 come back through the client's reader of the calibration lists with every
// field, and a reader without the read right sends nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/connect.h"
#include "client/last_error.h"
#include "client/server_channel.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

constexpr uint32_t clcal_record_size = 121;

// The stored certificate record: i32 date, type (32), serial (16), description (64), u8 months,
// u32 flags, little-endian.
std::vector<uint8_t> clcal_record(int32_t date, const char *type, const char *serial,
                                  const char *description, uint8_t months, uint32_t flags) {
    std::vector<uint8_t> r(clcal_record_size, 0);
    std::memcpy(r.data(), &date, 4);
    std::memcpy(r.data() + 4, type, std::strlen(type));
    std::memcpy(r.data() + 36, serial, std::strlen(serial));
    std::memcpy(r.data() + 52, description, std::strlen(description));
    r[116] = months;
    std::memcpy(r.data() + 117, &flags, 4);
    return r;
}

TEST(ClientCommandCalibration, StoredCertificatesComeBackWhole) {
    vqxc_test::server_child server;
    ASSERT_TRUE(server.running()) << server.output();
    vqx_test::temp_dir keys("vqxc-cal-keys-");
    vqxc_server_t ch;
    vqxc_server_init(&ch, nullptr);
    std::string digest = vqxc_test::password_digest("haslo");
    ASSERT_EQ(vqxc_server_create_remote(&ch, nullptr, server.local_path().c_str(), "adm",
                                        digest.c_str(), keys.path().c_str(), "Zaklad"),
              0)
        << server.output();

    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    std::vector<uint8_t> records = clcal_record(now - 86400, "ZT-405", "00123", "ważne", 12, 1);
    std::vector<uint8_t> old = clcal_record(now - 800 * 86400, "ZT-432", "7", "", 1, 0);
    records.insert(records.end(), old.begin(), old.end());
    ASSERT_EQ(vqxc_cmd_add_record(&ch, nullptr, 18, "calibration", true, false, clcal_record_size,
                                  records.data(), 2),
              0);

    std::vector<vqxc_calibration_cert_t> certs;
    std::vector<vqxc_calibration_in_use_t> used(1);
    ASSERT_EQ(vqxc_cmd_calibration(&ch, nullptr, &certs, &used), 0);
    EXPECT_TRUE(used.empty()) << "no device measures here";
    ASSERT_EQ(certs.size(), 2u);
    // The server lists them by type.
    const vqxc_calibration_cert_t &a = certs[0];
    EXPECT_EQ(a.type, "ZT-405");
    EXPECT_EQ(a.serial, "00123");
    EXPECT_EQ(a.description, "ważne");
    EXPECT_EQ(a.date, now - 86400);
    EXPECT_GT(a.expiry, now);
    EXPECT_TRUE(a.valid);
    EXPECT_FALSE(a.expiring);
    EXPECT_EQ(a.months, 12);
    EXPECT_EQ(a.flags, 1u);
    const vqxc_calibration_cert_t &b = certs[1];
    EXPECT_EQ(b.type, "ZT-432");
    EXPECT_EQ(b.description, "");
    EXPECT_FALSE(b.valid);

    // Without the read right the client refuses before sending and leaves the lists alone.
    ch.rights = 0;
    EXPECT_EQ(vqxc_cmd_calibration(&ch, nullptr, &certs, &used), VQXC_E_ACCESS);
    EXPECT_EQ(certs.size(), 2u);
    vqxc_server_close(&ch, nullptr);
    vqxc_server_destroy(&ch, nullptr);
}

} // namespace
