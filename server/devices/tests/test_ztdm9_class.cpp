// The ZTDM9 class's pure parts: the current-data record built from the module's answers (ports
// and their channel names, a sensor reading as its K480 record), the variable names of the
// value slots, the output keywords with the module's own alarms that drive them, and the SMS
// checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/fifo.h"
#include "devices/device.h"
#include "devices/ztdm9.h"
#include "records/k480_record.h"
#include "support_device_wiring.h"
#include "ztdp/ztdm9_k480.h"
#include "ztdp/ztdm9_status.h"

namespace {

// A scripted ZT-424: what it was asked, its status's first tag and its device name (general
// block bytes 13 on), and whether it fails; value slot 1 carries a kind only when second_type
// is not 0.
struct ztdm9_script_t {
    int info = 0, status = 0, general = 0, slots = 0;
    uint32_t tag = 1;
    const char *name = "Hala";
    bool fail = false;
    int16_t value = 200;
    uint32_t second_type = 0;
};
ztdm9_script_t g_ztdm9_script;

int ztdm9_script_open(void *, const dev_driver_open_t *) { return 0; }

void ztdm9_script_info(ztdm9_info_t *info) {
    std::memset(info, 0, sizeof *info);
    info->serial = 424;
}

void ztdm9_script_status(ztdm9_model_status_t *st) {
    const ztdm9_script_t &s = g_ztdm9_script;
    std::memset(st, 0, sizeof *st);
    st->blocks.tags[0] = s.tag;
    st->values.slots[0].channel = 1;
    st->values.slots[0].type = 3;
    st->values.slots[0].s16 = s.value;
    st->values.slots[0].main = s.value;
    st->values.slots[0].valid = 1;
    if (s.second_type != 0) {
        st->values.slots[1].channel = 2;
        st->values.slots[1].type = s.second_type;
        st->values.slots[1].s16 = int16_t(s.value + 1);
        st->values.slots[1].main = s.value + 1;
        st->values.slots[1].valid = 1;
    }
}

void ztdm9_script_general(void *out) {
    std::memset(out, 0, ZTDM9_BLOCK3_SIZE);
    const char *name = g_ztdm9_script.name;
    std::memcpy(static_cast<uint8_t *>(out) + 13, name, std::strlen(name));
}

int ztdm9_script_call(void *, dev_driver_request_t *r) {
    ztdm9_script_t &s = g_ztdm9_script;
    if (s.fail) return ZTDM9_E_TIMEOUT;
    switch (r->code) {
    case ZTDM9_REQ_INFO:
        ++s.info;
        ztdm9_script_info(static_cast<ztdm9_info_t *>(r->param2));
        return 0;
    case ZTDM9_REQ_STATUS:
        ++s.status;
        ztdm9_script_status(static_cast<ztdm9_model_status_t *>(r->param2));
        return 0;
    case ZTDM9_REQ_GENERAL:
        ++s.general;
        ztdm9_script_general(r->param2);
        return 0;
    case ZTDM9_REQ_SLOTS:
        ++s.slots;
        std::memset(r->param2, 0, sizeof(ztdm9_slots_t));
        return 0;
    default: return ZTDM9_E_NOT_SUPPORTED;
    }
}

const dev_driver_t k_ztdm9_script_driver =
    vqx_test::stand_in_driver(ztdm9_script_open, nullptr, ztdm9_script_call);

// Each poll asks the status; the identification after a failure and at the first poll, the
// names when the status's tags change. Every record carries the names and identification the
// class holds, also from a poll that did not ask them again.
TEST(Ztdm9Class, PollsAskTheStatusAndTheRestOnlyWhenDueAndEveryRecordCarriesAll) {
    g_ztdm9_script = {};
    access_queue_t queue{};
    access_request_t node{};
    ASSERT_EQ(0, access_queue_init(&queue));
    ASSERT_EQ(0, access_request_init(&node));
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_add_section(&tree, "device/1");
    {
        vqxs::device device(
            vqx_test::class_on_driver<zt424_device_query, &k_ztdm9_script_driver>, 1, nullptr,
            nullptr, nullptr, "m1", "ZT424");
        const vqx_test::device_wiring wiring{nullptr, &queue, &node};
        ASSERT_EQ(0, vqx_test::device_wire(device, wiring, "ZT424", &tree, ""));
        struct step {
            uint32_t tag;
            const char *name;
            bool fail;
            int16_t value;
            int info, general; // requests so far
        } steps[] = {
            {1, "Hala", false, 200, 1, 1}, // first poll: everything
            {1, "Hala", false, 201, 1, 1}, // the status alone
            {2, "Magazyn", false, 202, 1, 2}, // tags changed: the names again
            {2, "Magazyn", true, 0, 1, 2},    // fails
            {2, "Magazyn", false, 203, 2, 2}, // identified again, the names kept
        };
        int polls = 0;
        for (const step &st : steps) {
            SCOPED_TRACE(polls);
            g_ztdm9_script.tag = st.tag;
            g_ztdm9_script.name = st.name;
            g_ztdm9_script.fail = st.fail;
            g_ztdm9_script.value = st.value;
            const int rc = vqx_test::device_poll(device, wiring);
            ++polls;
            EXPECT_EQ(st.fail, rc != 0);
            EXPECT_EQ(st.info, g_ztdm9_script.info);
            EXPECT_EQ(st.general, g_ztdm9_script.general);
            EXPECT_EQ(st.general, g_ztdm9_script.slots);
            if (st.fail) continue;
            auto r = std::make_unique<vqxs_ztdm9_data_t>();
            ASSERT_EQ(0, vqx_test::device_snapshot_decode(device, vqxs_ztdm9_data_serialize,
                                                          VQXS_ZTDM9_RECORD_VERSION, r.get()));
            char text[ZTDM9_R_DEVICE_NAME_SIZE + 1] = {};
            ztdm9_rec_text(r.get(), ZTDM9_R_DEVICE_NAME, ZTDM9_R_DEVICE_NAME_SIZE, text);
            EXPECT_STREQ(st.name, text);
            EXPECT_EQ(424u, ztdm9_rec_u32(r.get(), ZTDM9_R_SERIAL));
            const uint32_t at = ztdm9_rec_entry(0);
            EXPECT_EQ(3u, ztdm9_rec_u32(r.get(), at + ZTDM9_E_KIND));
            EXPECT_EQ(uint32_t(st.value), ztdm9_rec_u32(r.get(), at + ZTDM9_E_MAIN)); // this poll's
        }
        device.query(VQXS_QUERY_STOP, nullptr);
        device.close_driver();
    }
    cfg_destroy(&tree);
    access_request_destroy(&node);
    access_queue_destroy(&queue);
}

// The poll brings the device's record to each status in place and hands the status set only a
// record it changed: whatever the polls before it, the snapshot the clients read is the whole
// record made of the poll's answers (a value that changes, one that stays, an entry that comes
// and goes, new names, a failure and the identification after it).
TEST(Ztdm9Class, EverySnapshotIsTheWholeRecordOfThePollsAnswers) {
    g_ztdm9_script = {};
    vqx_test::stand_in_rig rig;
    ASSERT_TRUE(rig.ok);
    {
        vqxs::device device(
            vqx_test::class_on_driver<zt424_device_query, &k_ztdm9_script_driver>, 1, nullptr,
            nullptr, nullptr, "m1", "ZT424");
        const vqx_test::device_wiring wiring = rig.wiring();
        ASSERT_EQ(0, vqx_test::device_wire(device, wiring, "ZT424", &rig.tree, ""));
        struct step {
            const char *what;
            uint32_t tag;
            const char *name;
            bool fail;
            int16_t value;
            uint32_t second_type;
        } steps[] = {
            {"first poll", 1, "Hala", false, 200, 0},
            {"the same answers", 1, "Hala", false, 200, 0},
            {"a value changed", 1, "Hala", false, 215, 0},
            {"an entry comes", 1, "Hala", false, 215, 9},
            {"the same again", 1, "Hala", false, 215, 9},
            {"the entry goes", 1, "Hala", false, 215, 0},
            {"new names", 2, "Magazyn", false, 215, 0},
            {"fails", 2, "Magazyn", true, 0, 0},
            {"identified again", 2, "Magazyn", false, 230, 5},
        };
        auto info = std::make_unique<ztdm9_info_t>();
        auto status = std::make_unique<ztdm9_model_status_t>();
        auto slots = std::make_unique<ztdm9_slots_t>();
        auto expected = std::make_unique<vqxs_ztdm9_data_t>();
        auto got = std::make_unique<vqxs_ztdm9_data_t>();
        uint8_t general[ZTDM9_BLOCK3_SIZE];
        for (const step &st : steps) {
            SCOPED_TRACE(st.what);
            g_ztdm9_script.tag = st.tag;
            g_ztdm9_script.name = st.name;
            g_ztdm9_script.fail = st.fail;
            g_ztdm9_script.value = st.value;
            g_ztdm9_script.second_type = st.second_type;
            EXPECT_EQ(st.fail, vqx_test::device_poll(device, wiring) != 0);
            if (st.fail) continue;
            ztdm9_script_info(info.get());
            ztdm9_script_status(status.get());
            ztdm9_script_general(general);
            std::memset(slots.get(), 0, sizeof *slots);
            ztdm9_device_fill_record(*info, *status, general, 8, *slots, expected.get());
            ASSERT_EQ(0, vqx_test::device_snapshot_decode(device, vqxs_ztdm9_data_serialize,
                                                          VQXS_ZTDM9_RECORD_VERSION, got.get()));
            for (uint32_t at = 0; at < VQXS_ZTDM9_RECORD_SIZE; ++at)
                ASSERT_EQ(expected->bytes[at], got->bytes[at]) << "at " << at;
        }
        device.query(VQXS_QUERY_STOP, nullptr);
        device.close_driver();
    }
}

// A module's answers as the class keeps them, cleared (too large for the stack).
struct ztdm9_answers {
    std::unique_ptr<ztdm9_info_t> info = std::make_unique<ztdm9_info_t>();
    std::unique_ptr<ztdm9_model_status_t> status = std::make_unique<ztdm9_model_status_t>();
    std::unique_ptr<ztdm9_slots_t> slots = std::make_unique<ztdm9_slots_t>();
    ztdm9_answers() {
        std::memset(info.get(), 0, sizeof *info);
        std::memset(status.get(), 0, sizeof *status);
        std::memset(slots.get(), 0, sizeof *slots);
    }
};

// A record brought to a newer status in place is byte for byte the whole fill of that status,
// and tells whether a byte changed: state words, counts, port status, a value, an entry that
// comes and goes, a sensor entry, a port channel's name.
TEST(Ztdm9Class, RecordUpdatedInPlaceIsTheWholeFillOfTheNewStatus) {
    ztdm9_answers answers;
    auto &info = answers.info;
    auto &status = answers.status;
    auto &slots = answers.slots;
    info->serial = 438;
    slots->count = 6;
    slots->slot[0].kind = 16;
    std::strcpy(slots->slot[0].name, "ADC");
    slots->slot[1].kind = 5;
    uint8_t general[ZTDM9_BLOCK3_SIZE] = {};
    std::memcpy(general + 13, "Hala", 4);
    const uint8_t sensor[] = {2, 0x01, 0x12, 0x34, 0x05, 0x01, 0xF4, 0x00, 0xE6};
    struct change {
        const char *what;
        void (*apply)(ztdm9_model_status_t *s, const uint8_t *sensor);
        bool changes;
    } changes[] = {
        {"nothing", [](ztdm9_model_status_t *, const uint8_t *) {}, false},
        {"state word", [](ztdm9_model_status_t *s, const uint8_t *) { s->blocks.b0 = 7; }, true},
        {"counts", [](ztdm9_model_status_t *s, const uint8_t *) { s->counts[0] = 16; }, true},
        {"a value",
         [](ztdm9_model_status_t *s, const uint8_t *) {
             s->values.slots[0].type = 3;
             s->values.slots[0].s16 = 215;
             s->values.slots[0].main = 215;
         },
         true},
        {"the same value", [](ztdm9_model_status_t *, const uint8_t *) {}, false},
        {"a sensor",
         [](ztdm9_model_status_t *s, const uint8_t *sensor) {
             s->values.slots[2].type = 2;
             s->values.slots[2].valid = 1;
             ztdm9_decode_sensor(sensor, 9, &s->values.slots[2].sensor);
         },
         true},
        {"port status",
         [](ztdm9_model_status_t *s, const uint8_t *) {
             s->blocks.ports[1][2] = 99;
             s->blocks.slots[1].present = 1;
             s->blocks.slots[1].kind = 5;
             s->blocks.slots[1].size = 3;
             s->blocks.slots[1].data[2] = 0x5A;
         },
         true},
        {"port slot gone", [](ztdm9_model_status_t *s, const uint8_t *) { s->blocks.slots[1] = {}; },
         true},
        {"entry gone",
         [](ztdm9_model_status_t *s, const uint8_t *) { s->values.slots[0] = {}; }, true},
        {"channel name",
         [](ztdm9_model_status_t *s, const uint8_t *) {
             std::strcpy(s->slot_channels[1].name, "Poziom");
         },
         true},
        {"channel of a port without named channels",
         [](ztdm9_model_status_t *s, const uint8_t *) {
             std::strcpy(s->slot_channels[4].name, "x");
         },
         false},
        {"entry counts",
         [](ztdm9_model_status_t *s, const uint8_t *) { s->values.counts[5] = 2; }, true},
    };
    auto record = std::make_unique<vqxs_ztdm9_data_t>();
    auto whole = std::make_unique<vqxs_ztdm9_data_t>();
    uint64_t entries = 0;
    ztdm9_device_fill_record(*info, *status, general, 16, *slots, record.get(), &entries);
    EXPECT_EQ(0u, entries);
    for (const change &c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(status.get(), sensor);
        EXPECT_EQ(c.changes, ztdm9_device_update_record(*status, *slots, &entries, record.get()));
        uint64_t whole_entries = 0;
        ztdm9_device_fill_record(*info, *status, general, 16, *slots, whole.get(), &whole_entries);
        EXPECT_EQ(whole_entries, entries);
        EXPECT_EQ(0, std::memcmp(whole->bytes, record->bytes, VQXS_ZTDM9_RECORD_SIZE));
    }
}

TEST(Ztdm9Class, RecordCarriesPortsTheirChannelNamesAndASensorAsItsK480Record) {
    ztdm9_answers answers;
    auto &info = answers.info;
    auto &status = answers.status;
    auto &slots = answers.slots;
    std::memcpy(info->model, "ZT-438", 6);
    info->compatibility = 2;
    info->item24_high = 0x00112233;
    info->item24_low = 0x4455;
    slots->count = 6;
    slots->header[0] = 0x05;
    slots->header[1] = 0x04;
    struct port {
        uint8_t kind;
        const char *name;
        const char *channels[3];
    } ports[] = {{16, "ADC", {"Cisnien", "Poziom", ""}}, {5, "GPS", {"x", "y", "z"}},
                 {20, "PT", {"Woda", "", "Olej"}}};
    for (int k = 0; k < 3; ++k) {
        slots->slot[k].kind = ports[k].kind;
        std::strcpy(slots->slot[k].name, ports[k].name);
        for (int c = 0; c < 3; ++c)
            std::snprintf(status->slot_channels[3 * k + c].name,
                          sizeof status->slot_channels[0].name, "%s", ports[k].channels[c]);
    }
    // A ZT-652 reading on input 3 (value slot 2).
    const uint8_t sensor[] = {2, 0x01, 0x12, 0x34, 0x05, 0x01, 0xF4, 0x00, 0xE6};
    ztdm9_value_t &v = status->values.slots[2];
    v.type = 2;
    v.valid = 1;
    ASSERT_EQ(0, ztdm9_decode_sensor(sensor, sizeof sensor, &v.sensor));
    status->blocks.ports[0][0] = 9600;
    status->blocks.slots[0].present = 1;
    status->blocks.slots[0].kind = 16;
    status->blocks.slots[0].second = 0x83;
    status->blocks.slots[0].size = 4;
    status->blocks.slots[0].data[1] = 0xAB;
    uint8_t general[ZTDM9_BLOCK3_SIZE] = {};
    general[0] = 0x80; // the battery input exists

    auto r = std::make_unique<vqxs_ztdm9_data_t>();
    ztdm9_device_fill_record(*info, *status, general, 16, *slots, r.get());
    EXPECT_TRUE(ztdm9_rec_warning(r.get()));
    EXPECT_EQ(0x80, ztdm9_rec_u8(r.get(), ZTDM9_R_FLAGS));
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(0, std::memcmp(r->bytes + ZTDM9_R_MAC, mac, 6));
    EXPECT_EQ(6u, ztdm9_rec_u32(r.get(), ZTDM9_R_PORT_COUNT));
    EXPECT_EQ(0x05, ztdm9_rec_u8(r.get(), ZTDM9_R_PORT_PRESENT));
    EXPECT_EQ(0x04, ztdm9_rec_u8(r.get(), ZTDM9_R_PORT_FAULT));
    char text[32];
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ports[k].kind, ztdm9_rec_u32(r.get(), ztdm9_rec_port(k) + ZTDM9_P_KIND));
        ztdm9_rec_text(r.get(), ztdm9_rec_port(k) + ZTDM9_P_NAME, ZTDM9_R_NAME_SIZE, text);
        EXPECT_STREQ(ports[k].name, text);
        for (uint32_t c = 0; c < 3; ++c) {
            ztdm9_rec_text(r.get(), ztdm9_rec_port_channel(k, c), ZTDM9_R_NAME_SIZE, text);
            // Only the kinds with named channels carry their names.
            EXPECT_STREQ(ports[k].kind == 5 ? "" : ports[k].channels[c], text);
        }
    }
    // The first port's status: counters of block 16, then its slot's kind, status and fields.
    const uint32_t ps = ZTDM9_R_PORT_STATUS;
    EXPECT_EQ(9600u, ztdm9_rec_u32(r.get(), ps + 0));
    EXPECT_EQ(16u, ztdm9_rec_u32(r.get(), ps + ZTDM9_PS_KIND));
    EXPECT_EQ(0x83u, ztdm9_rec_u32(r.get(), ps + ZTDM9_PS_STATUS));
    EXPECT_EQ(0xAB, ztdm9_rec_u8(r.get(), ps + ZTDM9_PS_DATA + 1));
    EXPECT_EQ(0u, ztdm9_rec_u32(r.get(), ps + ZTDM9_R_PORT_STATUS_SIZE + ZTDM9_PS_KIND));

    // The sensor's entry: kind 2 and the K480 record of its reading in the value area.
    const uint32_t at = ztdm9_rec_entry(2);
    EXPECT_EQ(2u, ztdm9_rec_u32(r.get(), at + ZTDM9_E_SLOT));
    EXPECT_EQ(2u, ztdm9_rec_u32(r.get(), at + ZTDM9_E_KIND));
    k480_data_t expected{};
    ASSERT_EQ(0, ztdm9_sensor_to_k480(&v.sensor, &expected));
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(0, vqxs_k480_data_serialize(&pb, PBUF_MODE_ENCODE, &expected,
                                          VQXS_K480_RECORD_VERSION, nullptr));
    EXPECT_EQ(0, std::memcmp(r->bytes + at + ZTDM9_E_VALUE, pb.data, pb.length));
    pbuf_free(&pb);
    EXPECT_EQ(ZTDM9_PROGRESS_OFF, ztdm9_rec_u16(r.get(), ZTDM9_R_PROGRESS));
}

TEST(Ztdm9Class, VariableNamesOfTheValueSlots) {
    struct row {
        uint32_t inputs, ports, slot;
        const char *name; // nullptr: no variable
    } rows[] = {
        {8, 3, 0, "IN1"},   {8, 3, 7, "IN8"},    {8, 3, 8, nullptr}, {16, 6, 15, "IN16"},
        {8, 3, 16, "P1"},   {8, 3, 19, nullptr}, {16, 6, 21, "P6"},  {8, 3, 22, "P1-1"},
        {8, 3, 30, "P3-3"}, {8, 3, 31, nullptr}, {16, 6, 39, "P6-3"}, {8, 3, 40, "X1"},
        {16, 6, 47, "X8"},  {16, 6, 48, nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.slot);
        char name[16] = "?";
        ASSERT_EQ(r.name != nullptr, ztdm9_device_var_name(r.inputs, r.ports, r.slot, name, sizeof name));
        if (r.name != nullptr) {
            EXPECT_STREQ(r.name, name);
        }
    }
}

// The alarm outputs' keywords as bits of the outputs word of the module's own alarms, and those
// alarms read from the whole configuration: alarming on (block 4's flags) and an active alarm
// with the bit.
TEST(Ztdm9Class, OutputKeywordsAndTheModulesOwnAlarmsThatDriveThem) {
    const struct {
        const char *keyword;
        uint32_t ports;
        int bit;
    } bits[] = {
        {"dout1", 3, 0},  {"dout2", 3, 1},  {"r1a", 3, 2},     {"r1b", 3, 3},  {"r3b", 3, 7},
        {"r4a", 3, -1},   {"r4a", 6, 10},   {"r6b", 6, 15},    {"r7a", 6, -1}, {"r1c", 6, -1},
        {"relay", 6, -1}, {"buzzer", 6, -1}, {"dout3", 6, -1}, {"", 6, -1},
    };
    for (const auto &b : bits) {
        SCOPED_TRACE(std::string(b.keyword) + " " + std::to_string(b.ports));
        EXPECT_EQ(ztdm9_device_output_bit(b.keyword, b.ports), b.bit);
    }
    EXPECT_EQ(ztdm9_device_output_bit(nullptr, 6), -1);

    const struct {
        const char *what;
        uint32_t inputs;
        uint32_t flags;
        uint8_t control; // of alarm 31
        uint16_t outputs;
        int bit;
        bool drives;
    } rules[] = {
        {"active, its bit", 8, 1, 0x80, 0x0004, 2, true},
        {"the ZT438's place", 16, 1, 0xC1, 0x8000, 15, true},
        {"another bit", 8, 1, 0x80, 0x0008, 2, false},
        {"not active", 8, 1, 0x40, 0x0004, 2, false},
        {"alarming off", 8, 0xFFFFFFFE, 0x80, 0x0004, 2, false},
    };
    for (const auto &r : rules) {
        SCOPED_TRACE(r.what);
        // One place for both models: the alarm flags at 1616, the alarms from 1620.
        std::vector<uint8_t> config(ZTDM9_CONFIG_SIZE, 0);
        std::memcpy(config.data() + 1616, &r.flags, 4);
        uint8_t *alarm = config.data() + 1620 + 16 * (r.inputs == 8 ? 0 : 31);
        alarm[0] = r.control;
        std::memcpy(alarm + 4, &r.outputs, 2);
        EXPECT_EQ(ztdm9_device_rules_drive(config.data(), r.bit), r.drives);
    }
}

TEST(Ztdm9Class, SmsRecipientAndTextAreCheckedBeforeSending) {
    struct row {
        const char *recipient;
        size_t text_length;
        bool accepted;
    } rows[] = {
        {"+48600100200", 160, true}, {"600100200", 1, true},   {"*100#", 5, true},
        {"", 5, false},              {"+", 5, true},           {"48+600", 5, false},
        {"48 600", 5, false},        {"600-100", 5, false},    {"600100200", 161, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.recipient);
        vqxs_ztdm9_sms_t sms{};
        std::snprintf(sms.recipient, sizeof sms.recipient, "%s", r.recipient);
        std::memset(sms.text, 't', r.text_length);
        EXPECT_EQ(r.accepted, ztdm9_device_sms_check(sms) == 0);
    }
    vqxs_ztdm9_sms_t full{};
    std::memset(full.recipient, '1', sizeof full.recipient); // not terminated
    EXPECT_NE(0, ztdm9_device_sms_check(full));
}

} // namespace
