// The I7188E class on its driver against the scripted module: the poll tests the module and
// keeps its identification as the record clients decode with the shared codec; each command is
// the driver request of its code with the client's record, allowed only with its right, and
// the module's writes leave a user event.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "devices/device_status.h"
#include "devices/instrument_class.h"
#include "devices/registry.h"
#include "fake_channel.h"
#include "records/device_records.h"
#include "records/instrument_records.h"
#include "support_line_device.h"

namespace {

// Filled by the event writer below, which is a plain function with no fixture to store into, hence
// a global. SetUp empties it for each test and the command test empties it again before each case.
std::vector<std::string> g_i7188e_events;

// Copies the text into a string, so the event need not outlive the call.
int i7188e_test_event(vqxs_device_user_event_t *event) {
    g_i7188e_events.push_back(event->text);
    return 0;
}

// The module's answers to the test and the identification reads.
void i7188e_script_poll(vqx_test::fake_script &s) {
    // The module passes its test by sending back what follows the leading "11": "111234567890"
    // must bring "1234567890". The next three answers become the version, the name and the OS
    // version, kept verbatim with their closing "]" and ")".
    s.expect("111234567890\n").answer("1234567890");
    s.expect("01\n").answer("I-7188E v1.21]");
    s.expect("10\n").answer("7188EX");
    s.expect("22\n").answer("MiniOS7 2.3)");
}

class I7188eClass : public vqx_test::line_device_test {
  protected:
    void SetUp() override {
        line_device_test::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the setup would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        g_i7188e_events.clear();
        vqxs_device_set_user_event_writer(i7188e_test_event);
        script_ = vqx_test::fake_channel_script("fake:i7");
        ASSERT_EQ(open_line("fake:i7"), 0);
        device_ = std::make_unique<vqxs::device>(i7188e_device_query, 4, nullptr, nullptr,
                                                 nullptr, "Konwerter", "I7188E");
        // The poll test expects this same period back in interval_ms_.
        device_->poll_period = 2000;
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "I7188E", &tree_, "fake:i7"), 0);
    }
    void TearDown() override {
        // The writer is set for the whole process and would otherwise go on collecting events
        // after this fixture is gone.
        vqxs_device_set_user_event_writer(nullptr);
        line_device_test::TearDown();
    }

    // Runs command code with the caller's rights and input record (encoded by in_codec); the
    // answer is decoded by out_codec into out.
    int command(int32_t code, uint8_t rights, vqxs_record_serializer_t in_codec, void *in,
                vqxs_record_serializer_t out_codec, void *out) {
        pbuf_t input, output;
        pbuf_init(&input);
        pbuf_init(&output);
        if (in_codec != nullptr) {
            // Starts at 4 so that the length word counts itself, the same framing that the answer
            // is held to below, where the total must equal the whole output length.
            uint32_t size = 4;
            in_codec(nullptr, PBUF_MODE_SIZE, in, 1, &size);
            pbuf_put_u32(&input, size);
            in_codec(&input, PBUF_MODE_ENCODE, in, 1, nullptr);
            pbuf_rewind(&input);
        }
        vqxs_device_command_t cmd{};
        cmd.code = code;
        cmd.input = &input;
        cmd.output = &output;
        cmd.rights = rights;
        cmd.user_name = "anna";
        // The checks from here on are EXPECTs: an ASSERT cannot be used in a function returning
        // int, and leaving early would skip freeing both buffers.
        int rc = device_->query(VQXS_QUERY_COMMAND, &cmd);
        // A refused or failed command leaves out as the caller prepared it.
        if (rc == 0 && out_codec != nullptr) {
            pbuf_rewind(&output);
            uint32_t total = 0;
            EXPECT_EQ(pbuf_get_u32(&output, &total), 0);
            EXPECT_EQ(total, output.length);
            EXPECT_EQ(out_codec(&output, PBUF_MODE_DECODE, out, 1, nullptr), 0);
            // The decoder must use up the answer exactly; leftover bytes mean that the codec and
            // the engine disagree on the layout.
            EXPECT_EQ(output.cursor, output.length);
        }
        pbuf_free(&input);
        pbuf_free(&output);
        return rc;
    }

    std::shared_ptr<vqx_test::fake_script> script_;
};

TEST_F(I7188eClass, PollTestsTheModuleAndKeepsItsIdentification) {
    i7188e_script_poll(*script_);
    ASSERT_EQ(poll(), 0);
    EXPECT_TRUE(script_->done());
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
    EXPECT_EQ(interval_ms_, 2000u);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));

    // The client's model table and the engine's registry are separate lookups, so type and record
    // size are compared before the snapshot is decoded with the model's codec.
    const vqxc_device_model_t *model = vqxc_device_model_find("I7188E");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->type, vqxs_device_type_by_keyword("I7188E"));
    EXPECT_EQ(model->size, uint32_t(VQXS_I7188E_DATA_SIZE));
    pbuf_t *snap = device_->snapshot();
    pbuf_rewind(snap);
    uint32_t total = 0;
    ASSERT_EQ(pbuf_get_u32(snap, &total), 0);
    vqxs_i7188e_info_t info{};
    ASSERT_EQ(model->codec(snap, PBUF_MODE_DECODE, &info, model->version, nullptr), 0);
    EXPECT_STREQ(info.name, "7188EX");
    EXPECT_STREQ(info.version, "I-7188E v1.21]");
    EXPECT_STREQ(info.os_version, "MiniOS7 2.3)");
    EXPECT_EQ(snap->cursor, snap->length);

    // A module that fails its test is not read; the identification stays.
    script_->expect("111234567890\n").answer("1234567891");
    // The echo differs in its last digit only, 1 instead of 0. No identification answers are
    // scripted, so the poll has to stop after the test.
    EXPECT_NE(poll(), 0);
    EXPECT_NE(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    // Compares whole records, so the bytes after each text's NUL count too, not just the visible
    // text.
    EXPECT_EQ(std::memcmp(device_->data_record(), &info, sizeof info), 0);
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

TEST_F(I7188eClass, CommandsNeedTheirRightsAndReachTheDriver) {
    const uint8_t read = VQXS_RIGHT_READ, operate = VQXS_RIGHT_OPERATE,
                  configure = VQXS_RIGHT_CONFIGURE;
    uint32_t port = 2;
    // The 3, 1 and 0 are codes, not the characters on the wire: these settings are written as "2",
    // "19200" and "8E1", and read back from "19200,8,E,1".
    vqxs_i7188e_port_t settings{2, 19200, 3, 1, 0, 0};
    struct cmd_case {
        int32_t code;
        uint8_t rights;
        vqxs_record_serializer_t in_codec;
        void *in;
        // Empty means that the command must be refused before anything reaches the module.
        std::vector<std::pair<std::string, std::string>> dialogue; // written, answered
        const char *event;                                          // nullptr: none
    };
    // No right implies another: operate or configure alone does not allow a read, and read with
    // operate does not allow a write. Command 8 needs configure although it takes no input.
    const cmd_case cases[] = {
        // Reads need the read right.
        {2, 0, nullptr, nullptr, {}, nullptr},
        {2, operate, nullptr, nullptr, {}, nullptr},
        {2, read,
         nullptr,
         nullptr,
         {{"01\n", "I-7188E v1.21]"}, {"10\n", "7188EX"}, {"22\n", "MiniOS7 2.3)"}},
         nullptr},
        {4, configure, vqxs_i7188e_port_number_serialize, &port, {}, nullptr},
        {4, read, vqxs_i7188e_port_number_serialize, &port, {{"162\n", "19200,8,E,1"}}, nullptr},
        // Writing the module's settings needs the configure right.
        {5, 0, vqxs_i7188e_port_serialize, &settings, {}, nullptr},
        {5, read | operate, vqxs_i7188e_port_serialize, &settings, {}, nullptr},
        {5, configure,
         vqxs_i7188e_port_serialize,
         &settings,
         {{"02219200\n", "OK"}, {"0328E1\n", "OK"}},
         "Zapis ustawień"},
        {6, read, vqxs_i7188e_port_serialize, &settings, {}, nullptr},
        {6, configure,
         vqxs_i7188e_port_serialize,
         &settings,
         {{"06219200\n", "OK"}, {"0728E1\n", "OK"}},
         "Zapis ustawień EEPROM"},
        {8, read, nullptr, nullptr, {}, nullptr},
        {8, configure, nullptr, nullptr, {{"21\n", "00:0d:e0:12:34:56"}}, "Zapis ustawień sieci"},
    };
    for (const cmd_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.code << " rights " << int(c.rights));
        // One script serves all cases and its list of written requests keeps growing, so a refusal
        // is proved by an unchanged count rather than an empty list.
        const size_t written_before = script_->written().size();
        for (const auto &[written, answered] : c.dialogue)
            script_->expect(written).answer(answered);
        g_i7188e_events.clear();

        vqxs_i7188e_info_t info{};
        vqxs_i7188e_port_t read_back{};
        vqxs_i7188e_net_t net;
        // A non-zero fill, so that the zero address and gateway checked below must come from the
        // decoded answer and not from the initial state.
        std::memset(&net, 0xA5, sizeof net);
        vqxs_record_serializer_t out_codec = nullptr;
        void *out = nullptr;
        // Commands 5 and 6 keep a null codec, so their answers are not decoded.
        if (c.code == 2) out_codec = vqxs_i7188e_data_serialize, out = &info;
        if (c.code == 4) out_codec = vqxs_i7188e_port_serialize, out = &read_back;
        if (c.code == 8) out_codec = vqxs_i7188e_net_serialize, out = &net;

        int rc = command(c.code, c.rights, c.in_codec, c.in, out_codec, out);
        EXPECT_TRUE(script_->failures().empty()) << script_->report();
        EXPECT_TRUE(script_->done());
        if (c.dialogue.empty()) {
            EXPECT_EQ(rc, VQXS_E_ACCESS_DENIED);
            EXPECT_EQ(script_->written().size(), written_before);
            EXPECT_TRUE(g_i7188e_events.empty());
            continue;
        }
        ASSERT_EQ(rc, 0);
        // Comparing the whole list also catches a second event from one command.
        if (c.event != nullptr)
            EXPECT_EQ(g_i7188e_events, std::vector<std::string>{c.event});
        else
            EXPECT_TRUE(g_i7188e_events.empty());
        if (c.code == 2) {
            EXPECT_STREQ(info.name, "7188EX");
            EXPECT_STREQ(info.os_version, "MiniOS7 2.3)");
        }
        if (c.code == 4) {
            // The module's answer holds no port number; the leading 2 has to be carried over from
            // the request.
            const vqxs_i7188e_port_t expected{2, 19200, 3, 1, 0, 0};
            EXPECT_EQ(std::memcmp(&read_back, &expected, sizeof expected), 0);
        }
        if (c.code == 8) {
            // The six bytes of the answer "00:0d:e0:12:34:56", parsed as hex pairs.
            const uint8_t mac[6] = {0x00, 0x0d, 0xe0, 0x12, 0x34, 0x56};
            EXPECT_EQ(std::memcmp(net.mac, mac, 6), 0);
            const uint8_t zero[4] = {};
            EXPECT_EQ(std::memcmp(net.ip, zero, 4), 0);
            EXPECT_EQ(std::memcmp(net.gateway, zero, 4), 0);
        }
    }
}

// The identification's texts decode only in the form the engine encodes them.
TEST(I7188eRecord, DecodeTakesOnlyTextsThatFitTheirFields) {
    // Writes the length and the raw bytes without adding a NUL, so each case decides whether one
    // is sent. The strings are built with explicit sizes because a plain literal would stop at its
    // first NUL.
    auto put_text = [](pbuf_t *pb, const std::string &bytes) {
        pbuf_put_u32(pb, uint32_t(bytes.size()));
        pbuf_put_bytes(pb, bytes.data(), uint32_t(bytes.size()));
    };
    struct text_case {
        std::string name;
        int result;
    } cases[] = {
        {std::string("7188EX\0", 7), 0},
        {std::string("7188EXY\0", 8), 13},  // one character past the 7-byte field
        {std::string("71\0EX\0", 6), 13},   // a NUL inside
        {std::string("7188EX", 6), 13},     // no NUL
        {std::string(), 13},                // no length
    };
    for (const text_case &c : cases) {
        // The size labels the case because the names themselves may hold NULs.
        SCOPED_TRACE(c.name.size());
        pbuf_t pb;
        pbuf_init(&pb);
        put_text(&pb, c.name);
        // The other two texts are well formed, so the result depends on the name alone.
        put_text(&pb, std::string("v1\0", 3));
        put_text(&pb, std::string("os\0", 3));
        pbuf_rewind(&pb);
        vqxs_i7188e_info_t info;
        // The pattern makes any write visible: a rejected record must leave the target wholly
        // unchanged, not cleared or partly filled.
        std::memset(&info, 0x5A, sizeof info);
        const vqxs_i7188e_info_t before = info;
        EXPECT_EQ(vqxs_i7188e_data_serialize(&pb, PBUF_MODE_DECODE, &info, 1, nullptr), c.result);
        if (c.result != 0) {
            EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
        } else {
            EXPECT_STREQ(info.name, "7188EX");
            // The last of the three texts, right only if the two before it were consumed at their
            // exact lengths.
            EXPECT_STREQ(info.os_version, "os");
        }
        pbuf_free(&pb);
    }
}

} // namespace
