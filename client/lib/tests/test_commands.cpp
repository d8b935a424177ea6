// The command senders and the device object against a real server (vqxdnt as a child on a
// loopback port): each sender's request and answer through the protocol, the local rights
// check that sends nothing, a K480 device's set-up function; and the device record update
// from site data (versions, sizes) on encoded buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/connect.h"
#include "client/device.h"
#include "client/last_error.h"
#include "client/server_channel.h"
#include "records/k480_record.h"
#include "records/modbus_universal_record.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

class ClientCommands : public vqxc_test::engine_suite<ClientCommands> {
  public:
    static vqxc_test::server_options options() {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"},   {"device/1", "name", "Czujnik"},
                  {"device/1", "id", "5"},         {"device/1", "path", "demo:k480"},
                  {"device/1", "input1", "Wejście"}, {"device/1", "active2", "0"}};
        return o;
    }
};

struct clcmd_test_cfg {
    cfg_node_t tree;
    clcmd_test_cfg() { cfg_init(&tree); }
    ~clcmd_test_cfg() { cfg_destroy(&tree); }
};

// Every sender through the real protocol: the answer decoded as the test expects it.
TEST_F(ClientCommands, SendersAgainstTheEngine) {
    vqxc_server_t *ch = &admin_;
    const struct {
        const char *name;
        std::function<int()> run;
        int expected;
    } cases[] = {
        {"get config",
         [&] {
             clcmd_test_cfg c;
             int rc = vqxc_cmd_get_config(ch, nullptr, &c.tree, true);
             if (rc == 0) {
                 EXPECT_STREQ(cfg_get_value_at(&c.tree, "device/1", "type"), "ZT652");
             }
             return rc;
         },
         0},
        {"get sessions",
         [&] {
             std::vector<vqxc_session_entry_t> list;
             int rc = vqxc_cmd_get_sessions(ch, nullptr, &list);
             bool found = false;
             for (const auto &e : list) found = found || e.user == "adm";
             EXPECT_TRUE(found);
             return rc;
         },
         0},
        {"session count",
         [&] {
             uint16_t n = 0;
             int rc = vqxc_cmd_get_session_count(ch, nullptr, &n);
             EXPECT_GE(n, 2u);
             return rc;
         },
         0},
        {"list of e-mail kinds",
         [&] {
             char *text = nullptr;
             int rc = vqxc_cmd_get_list(ch, nullptr, 3, 0, "", &text);
             EXPECT_STREQ(text, "smtp\n");
             std::free(text);
             return rc;
         },
         0},
        {"archive files",
         [&] {
             std::vector<vqxc_archive_file_t> files;
             return vqxc_cmd_list_archive_files(ch, nullptr, &files);
         },
         0},
        {"messages",
         [&] {
             log_list_t list;
             log_list_init(&list);
             int rc = vqxc_cmd_get_messages(ch, nullptr, 0, 0, true, &list);
             log_list_free(&list);
             return rc;
         },
         0},
        {"clear messages", [&] { return vqxc_cmd_clear_messages(ch, nullptr); }, 0},
        {"images",
         [&] {
             std::vector<std::string> images;
             return vqxc_cmd_list_images(ch, nullptr, &images);
         },
         0},
        {"folder test",
         [&] {
             uint8_t block[VQXC_TEST_FOLDER_SIZE];
             return vqxc_cmd_test_folder(ch, nullptr, block);
         },
         0},
        {"take and release the edit lease",
         [&] {
             int rc = vqxc_cmd_disconnect_users(ch, nullptr);
             return rc != 0 ? rc : vqxc_cmd_disconnect_session(ch, nullptr);
         },
         0},
        {"password reuse check",
         [&] {
             bool reused = false;
             std::string digest = vqxc_test::password_digest("nowe-haslo");
             int rc = vqxc_cmd_change_password(ch, nullptr, "adm", digest.c_str(), &reused);
             EXPECT_FALSE(reused);
             return rc;
         },
         0},
        {"sheet report",
         [&] {
             clcmd_test_cfg c;
             return vqxc_cmd_get_sheet_report(ch, nullptr, 4242, &c.tree);
         },
         0},
        {"watering group: an added entry and a pause decode on the server",
         [&] {
             vqx_water_command_t add;
             add.code = VQX_WATER_ADD;
             add.entry.t = 1700000000;
             add.entry.device_id = 5;
             add.entry.amount_type = 1;
             add.entry.amount = 250;
             int rc = vqxc_cmd_watering(ch, nullptr, {add, {VQX_WATER_PAUSE, {}}});
             if (rc != 0) return rc;
             // The engine's plan table holds the entry as sent.
             vqxc_cache_result_t plan;
             rc = vqxc_cmd_get_cache_data(ch, nullptr, 29, "Zaplanowane podlewanie", 1699999999,
                                          1700000001, 20, &plan);
             EXPECT_EQ(plan.count, 1u);
             if (plan.records.size() >= 20) {
                 uint32_t t = 0, device = 0;
                 uint16_t amount = 0;
                 std::memcpy(&t, plan.records.data(), 4);
                 std::memcpy(&device, plan.records.data() + 4, 4);
                 std::memcpy(&amount, plan.records.data() + 13, 2);
                 EXPECT_EQ(t, 1700000000u);
                 EXPECT_EQ(device, 5u);
                 EXPECT_EQ(amount, 250u);
             }
             return rc;
         },
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int rc = c.run();
        int code = 0, system_code = 0;
        const char *text = nullptr;
        vqxc_error_get(&code, &system_code, &text);
        EXPECT_EQ(rc, c.expected) << std::hex << rc << " " << system_code << " "
                                  << (text ? text : "") << "\n" << server_->output();
    }
}

// Without the rights bit a sender returns access denied and nothing reaches the server.
TEST_F(ClientCommands, RightsRefusedLocally) {
    const struct {
        const char *name;
        std::function<int()> run;
    } cases[] = {
        {"set config", [&] { return vqxc_cmd_set_config(&reader_, nullptr, 0, "[a]\n"); }},
        {"short edit lease", [&] { return vqxc_cmd_disconnect_users_now(&reader_, nullptr); }},
        {"get sessions",
         [&] {
             std::vector<vqxc_session_entry_t> l;
             return vqxc_cmd_get_sessions(&reader_, nullptr, &l);
         }},
        {"alarm test", [&] { return vqxc_cmd_test_alarm(&reader_, nullptr, 16, "a"); }},
        {"set variable",
         [&] {
             uint8_t v[VQXC_VARIABLE_VALUE_SIZE] = {};
             return vqxc_cmd_set_variable(&reader_, nullptr, "x", v, false);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t sent = reader_.bytes_sent.load();
        EXPECT_EQ(c.run(), VQXC_E_ACCESS);
        EXPECT_EQ(reader_.bytes_sent.load(), sent);
    }
}

TEST_F(ClientCommands, K480DeviceFunctionCall) {
    clcmd_test_cfg c;
    ASSERT_EQ(vqxc_cmd_get_config(&admin_, nullptr, &c.tree, true), 0);
    vqxc::device dev(nullptr, &admin_, &c.tree, "1", 5, "Czujnik", "ZT652");
    EXPECT_EQ(dev.type_code(), 14u);
    EXPECT_EQ(dev.record_size(), 36u);
    EXPECT_EQ(dev.get_input_name(1), "Wejście");
    EXPECT_EQ(dev.get_input_name(3), "?");
    EXPECT_TRUE(dev.is_input_active(1));
    EXPECT_FALSE(dev.is_input_active(2));

    k480_setup_t setup{};
    vqxc_device_request_t req;
    req.function = K480_FUNC_READ_SETUP;
    req.reply = &setup;
    req.reply_length = sizeof setup;
    req.reply_codec = k480_setup_serialize;
    ASSERT_EQ(dev.call(&req), 0) << server_->output();
    EXPECT_GT(setup.char_timeout, 0u);
    EXPECT_GT(setup.packet_timeout, 0u);

    // Write new values through the request codec and read them back raw.
    k480_setup_t next{setup.char_timeout + 7, setup.packet_timeout + 9};
    vqxc_device_request_t write;
    write.function = K480_FUNC_WRITE_SETUP;
    write.request = &next;
    write.request_length = sizeof next;
    write.request_codec = k480_setup_serialize;
    ASSERT_EQ(dev.call(&write), 0) << server_->output();
    vqxc_device_request_t raw;
    raw.function = K480_FUNC_READ_SETUP;
    ASSERT_EQ(dev.call(&raw), 0);
    ASSERT_EQ(raw.reply_length, 12u);
    const auto *bytes = static_cast<const uint8_t *>(raw.reply);
    uint32_t words[3];
    std::memcpy(words, bytes, sizeof words);
    EXPECT_EQ(words[0], 12u);
    EXPECT_EQ(words[1], next.char_timeout);
    EXPECT_EQ(words[2], next.packet_timeout);

    // A device the server does not have: the server's refusal comes back.
    vqxc::device ghost(nullptr, &admin_, &c.tree, "9", 77, "Brak", "ZT652");
    vqxc_device_request_t none;
    none.function = K480_FUNC_READ_SETUP;
    EXPECT_NE(ghost.call(&none), 0);
}

// ---- the record update from site data, on encoded buffers ----

struct clcmd_test_buffer {
    pbuf_t pb{};
    clcmd_test_buffer() { pbuf_init(&pb); }
    ~clcmd_test_buffer() { pbuf_free(&pb); }
};

// {u32 size, K480 record at version 3}, then a marker u32 the next entry would start with.
void clcmd_test_k480_entry(pbuf_t *pb, uint32_t size_field_delta) {
    k480_data_t rec{};
    rec.kind = 2;
    rec.serial = 1234;
    uint32_t size = 4;
    ASSERT_EQ(vqxs_k480_data_serialize(nullptr, PBUF_MODE_SIZE, &rec, 3, &size), 0);
    uint32_t field = size + size_field_delta;
    ASSERT_EQ(pbuf_put_u32(pb, field), 0);
    ASSERT_EQ(vqxs_k480_data_serialize(pb, PBUF_MODE_ENCODE, &rec, 3, nullptr), 0);
    for (uint32_t i = 0; i < size_field_delta; ++i) ASSERT_EQ(pbuf_put_u8(pb, 0), 0);
    ASSERT_EQ(pbuf_put_u32(pb, 0xA5A5A5A5u), 0);
    pbuf_rewind(pb);
}

TEST(ClientDevice, RecordUpdateVersionsAndSizes) {
    const struct {
        const char *name;
        int32_t version;
        uint32_t padding; // bytes the size field claims beyond the record
        int32_t state;
        bool has_data;
    } cases[] = {
        {"readable", 3, 0, 0, true},
        {"newer record version", 4, 0, VQXC_DEVICE_STATE_UNREADABLE, false},
        {"size field larger than the record", 3, 6, VQXC_DEVICE_STATE_UNREADABLE, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vqxc_server_t ch;
        vqxc_server_init(&ch, nullptr);
        vqxc::device dev(nullptr, &ch, nullptr, "1", 1, "d", "K480");
        int32_t state = 0, flags = 0;
        dev.get_state(&state, &flags);
        EXPECT_EQ(state, VQXC_DEVICE_STATE_NONE);
        clcmd_test_buffer b;
        clcmd_test_k480_entry(&b.pb, c.padding);
        EXPECT_EQ(dev.update(c.version, 0, 5, &b.pb), 0);
        dev.get_state(&state, &flags);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(flags, 5);
        EXPECT_EQ(dev.has_data(), c.has_data);
        EXPECT_EQ(dev.data_version(), c.version);
        // The next entry is read where the size field says this one ends.
        uint32_t marker = 0;
        EXPECT_EQ(pbuf_get_u32(&b.pb, &marker), 0);
        EXPECT_EQ(marker, 0xA5A5A5A5u);
        if (c.state == 0) {
            EXPECT_EQ(static_cast<k480_data_t *>(dev.record())->serial, 1234u);
        }
        vqxc_server_destroy(&ch, nullptr);
    }
}

// A record with a list (the register values of a MODBUS_UNIVERSAL device): the decoded items
// go with the device (the sanitizers' leak check sees any that stay).
TEST(ClientDevice, ListRecordReleasedWithTheDevice) {
    vqxc_mbu_data_t sent{};
    list_init(&sent.values, true);
    for (uint32_t i = 0; i < 3; ++i) {
        auto *v = static_cast<vqxc_mbu_value_t *>(std::calloc(1, sizeof(vqxc_mbu_value_t)));
        ASSERT_NE(v, nullptr);
        v->index = i;
        v->valid = 1;
        v->raw = 40 + i;
        ASSERT_NE(list_append(&sent.values, v), nullptr);
    }
    clcmd_test_buffer b;
    uint32_t size = 4;
    ASSERT_EQ(vqxc_modbus_universal_data_serialize(nullptr, PBUF_MODE_SIZE, &sent,
                                                   VQXC_MBU_RECORD_VERSION, &size),
              0);
    ASSERT_EQ(pbuf_put_u32(&b.pb, size), 0);
    ASSERT_EQ(vqxc_modbus_universal_data_serialize(&b.pb, PBUF_MODE_ENCODE, &sent,
                                                   VQXC_MBU_RECORD_VERSION, nullptr),
              0);
    vqxc_modbus_universal_data_free(&sent);
    pbuf_rewind(&b.pb);
    vqxc_server_t ch;
    vqxc_server_init(&ch, nullptr);
    {
        vqxc::device dev(nullptr, &ch, nullptr, "1", 1, "d", "MODBUS_UNIVERSAL");
        ASSERT_EQ(dev.update(VQXC_MBU_RECORD_VERSION, 0, 0, &b.pb), 0);
        EXPECT_TRUE(dev.has_data());
        auto *record = static_cast<vqxc_mbu_data_t *>(dev.record());
        ASSERT_EQ(list_count(&record->values), 3u);
        EXPECT_EQ(static_cast<vqxc_mbu_value_t *>(list_first_data(&record->values))->raw, 40u);
    }
    vqxc_server_destroy(&ch, nullptr);
}

TEST(ClientDevice, UnknownModelAndBadSizeField) {
    vqxc_server_t ch;
    vqxc_server_init(&ch, nullptr);
    {
        vqxc::device dev(nullptr, &ch, nullptr, "1", 1, "d", "NO_SUCH_MODEL");
        EXPECT_EQ(dev.type_code(), 0u);
        EXPECT_EQ(dev.record_size(), 0u);
        EXPECT_EQ(dev.record(), nullptr);
        EXPECT_EQ(dev.record_version(), 1);
        clcmd_test_buffer b;
        ASSERT_EQ(pbuf_put_u32(&b.pb, 99), 0);
        pbuf_rewind(&b.pb);
        EXPECT_EQ(dev.update(1, 0, 0, &b.pb), 0);
        EXPECT_EQ(pbuf_cursor(&b.pb), 0u); // nothing read
    }
    {
        // A size field beyond the answer is refused before anything is skipped.
        vqxc::device dev(nullptr, &ch, nullptr, "1", 1, "d", "ZT652");
        clcmd_test_buffer b;
        ASSERT_EQ(pbuf_put_u32(&b.pb, 1000), 0);
        pbuf_rewind(&b.pb);
        EXPECT_NE(dev.update(3, 0, 0, &b.pb), 0);
    }
    vqxc_server_destroy(&ch, nullptr);
}

} // namespace
