// The text-display classes: step times by font and speed, the unit as shown, the list record,
// the list from the configuration keys, and polls on a scripted board that show the variables
// in turn until an alarm message takes their place.
#include "devices/display_class.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "channels.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/fault.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "devices/device_status.h"
#include "devices/meter_class.h"
#include "devices/registry.h"
#include "display/display.h"
#include "fake_channel.h"
#include "records/device_records.h"
#include "support_class_calls.h"
#include "support_device_wiring.h"

namespace display_class_test {

TEST(DisplayClass, StepTimesFollowFontAndSpeed) {
    struct step_case {
        display_model_t model;
        uint32_t options[3];
        size_t label, unit, value;
        uint32_t seconds;
    };
    const step_case cases[] = {
        // font 2: (11 + 2 + 4 + 12) / 3.6 = 8
        {DISPLAY_DWK, {2, 1, 0}, 11, 2, 4, 8},
        // font 1: (10 + 14) / 5 = 4.8 -> 4; an unknown font: (10 + 10) / 4 = 5
        {DISPLAY_DWK, {1, 1, 0}, 6, 1, 3, 4},
        {DISPLAY_DWK, {9, 1, 0}, 6, 1, 3, 5},
        // font 164, speed 195: d = 4.6, c = 20 -> (20 - 9.2) / 4.6 + 12 = 14
        {DISPLAY_ASC105, {195, 178, 164}, 15, 2, 2, 14},
        // speed 192 multiplies d by 5: 2d = 92 is above c: 12
        {DISPLAY_ASC105, {192, 178, 162}, 15, 2, 2, 12},
        // font 165 and speed 199: d = 2.5 / 7; c = 10 -> (10 - 0.714) / 0.357 + 12 = 38
        {DISPLAY_ASC105, {199, 178, 165}, 5, 2, 2, 38},
        {DISPLAY_MML16R, {0, 0, 0}, 30, 5, 10, 12},
    };
    for (const step_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.options[0] << "/" << c.options[2]);
        EXPECT_EQ(display_step_seconds(c.model, c.options, c.label, c.unit, c.value), c.seconds);
    }
}

TEST(DisplayClass, UnitsKeepSevenCharactersAndMarkTheDegree) {
    struct unit_case {
        display_model_t model;
        const char *unit;
        std::string shown;
    };
    const unit_case cases[] = {
        {DISPLAY_DWK, "°C", "'C"},
        {DISPLAY_ASC105, "°C", "°C"}, // the driver writes it as the board's 0xEE
        {DISPLAY_MML16R, "°C", " C"},
        {DISPLAY_DWK, "m³/h", "m³/h"},         // a UTF-8 character counts once
        {DISPLAY_DWK, "µg/m³abcd", "µg/m³ab"}, // seven characters, nine bytes
        {DISPLAY_DWK, "kPa°", "kPa°"},         // only a leading degree sign is replaced
        {DISPLAY_DWK, "", ""},
    };
    for (const unit_case &c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(display_unit(c.model, c.unit), c.shown);
    }
    // The step times count characters: a Polish label is as long as it reads.
    EXPECT_EQ(display_chars("Ciśnienie"), 9u);
    EXPECT_EQ(display_chars("°C"), 2u);
    EXPECT_EQ(display_chars(""), 0u);
}

TEST(DisplayClass, ListRecordTravelsPerModel) {
    struct list_case {
        display_model_t model;
        std::string wire;
    };
    const list_case cases[] = {
        {DISPLAY_DWK, std::string("\x01\x00\x04\x00\x00\x00"
                                  "A/T\x00\x02\x05",
                                  12)},
        {DISPLAY_ASC105, std::string("\x01\x00\x04\x00\x00\x00"
                                     "A/T\x00\xC3\x00\x00\x00\xB2\x00\x00\x00\xA4\x00\x00\x00",
                                     22)},
        {DISPLAY_MML16R, std::string("\x01\x00\x04\x00\x00\x00"
                                     "A/T\x00",
                                     10)},
    };
    for (const list_case &c : cases) {
        SCOPED_TRACE(c.model);
        display_list_t list;
        list.model = c.model;
        display_entry_t e;
        e.name = "A/T";
        e.options[0] = c.model == DISPLAY_DWK ? 2 : 195;
        e.options[1] = c.model == DISPLAY_DWK ? 5 : 178;
        e.options[2] = c.model == DISPLAY_DWK ? 0 : 164;
        if (c.model == DISPLAY_MML16R) e.options[0] = e.options[1] = e.options[2] = 0;
        list.entries.push_back(e);
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(display_list_serialize(&pb, PBUF_MODE_ENCODE, &list, 1, nullptr), 0);
        std::string wire(reinterpret_cast<const char *>(pb.data), pb.length);
        pbuf_free(&pb);
        // The string form of the packet buffer: its length with the NUL, then the bytes.
        EXPECT_EQ(wire.size(), c.wire.size());
        display_list_t back;
        back.model = c.model;
        pbuf_init(&pb);
        pbuf_assign(&pb, wire.data(), uint32_t(wire.size()));
        ASSERT_EQ(display_list_serialize(&pb, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
        ASSERT_EQ(back.entries.size(), 1u);
        EXPECT_EQ(back.entries[0].name, "A/T");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(back.entries[0].options[i], e.options[i]);
        // Cut short: refused, the list left as it was.
        pbuf_rewind(&pb);
        pbuf_assign(&pb, wire.data(), uint32_t(wire.size() - 1));
        EXPECT_NE(display_list_serialize(&pb, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
        EXPECT_EQ(back.entries.size(), 1u);
        pbuf_free(&pb);
    }
}

// ---- polls on a scripted board ----

struct board {
    std::vector<std::string> shown; // "V:label|unit|value", "A:text", "C" (cleared), "N" (notice)
    int fail = 0;
    bool plain = false; // the MML16R's records (no options, request 2 clears the board)
    bool zt145 = false; // the ZT145's open record and request 3 (the brightness)
    int opened_luminance = -1;
} g_board;

int board_open(void *, const dev_driver_open_t *open) {
    if (g_board.zt145 && open != nullptr && open->param != nullptr)
        g_board.opened_luminance = static_cast<const zt145_param_t *>(open->param)->luminance;
    return 0;
}
int board_close(void *) {
    return 0;
}
int board_call(void *, dev_driver_request_t *r) {
    if (g_board.fail != 0) return g_board.fail;
    if (g_board.zt145 && r->code == ZT145_SET_LUMINANCE) {
        g_board.shown.push_back("L" + std::to_string(*static_cast<const uint8_t *>(r->param1)));
        return 0;
    }
    if (r->code == DISPLAY_NOTICE) {
        g_board.shown.push_back("N");
        return 0;
    }
    if (g_board.plain && r->code == DISPLAY_CLEAR) {
        g_board.shown.push_back(r->param1 == nullptr ? "C" : "C with a record");
        return 0;
    }
    if (g_board.plain && r->code == DISPLAY_SHOW_VALUE) {
        auto *v = static_cast<const display_value_t *>(r->param1);
        g_board.shown.push_back(std::string("V:") + v->label + "|" + v->unit + "|" + v->value);
        return 0;
    }
    if (r->code == DISPLAY_SHOW_VALUE) {
        auto *v = static_cast<const dwk_value_t *>(r->param1);
        g_board.shown.push_back(std::string("V:") + v->label + "|" + v->unit + "|" + v->value +
                                "|" + std::to_string(v->font));
        return 0;
    }
    if (r->code == DISPLAY_SHOW_ALARM) {
        auto *a = static_cast<const display_alarm_t *>(r->param1);
        g_board.shown.push_back(std::string("A:") + a->text);
        return 0;
    }
    return 87;
}
const dev_driver_t board_driver = vqx_test::stand_in_driver(board_open, board_close, board_call);

const vqxs_device_query_t dwk_on_board = vqx_test::class_on_driver<dwk_device_query, &board_driver>;
const vqxs_device_query_t mml16r_on_board =
    vqx_test::class_on_driver<mml16r_device_query, &board_driver>;
const vqxs_device_query_t zt140_on_board =
    vqx_test::class_on_driver<zt140_device_query, &board_driver>;
const vqxs_device_query_t zt145_on_board =
    vqx_test::class_on_driver<zt145_device_query, &board_driver>;

// The server's variables as the displays read them.
std::map<std::string, std::pair<std::string, int32_t>> g_vars;
int vars_read(void *, const char *name, bool, vqxs_device_var_reading_t *out) {
    auto it = g_vars.find(name);
    if (it == g_vars.end()) return VQXS_E_UNKNOWN;
    *out = vqxs_device_var_reading_t{};
    std::snprintf(out->info, sizeof out->info, "%s", it->second.first.c_str());
    vqx::put_le32(out->value, uint32_t(it->second.second));
    out->value_size = 4;
    out->valid = 1;
    return 0;
}

class DisplayDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&vqx_test::fake_transport}));
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        sys_fake_clock_install(1000000, 1700000000, 0);
        g_board = {};
        g_vars = {{"Hala/T", {"s9.1|°C|88888888.8|6|4|80000001|7fffffff|80000000|80000000|7", 215}},
                  {"Hala/RH", {"s9.0|%|88888888|5|4|80000001|7fffffff|80000000|80000000|7", 48}}};
        vqxs_device_set_var_reader(vars_read, nullptr);
        line_ = std::make_unique<vqx_test::channel>();
        ASSERT_EQ(line_->open("fake:board"), 0);
    }
    void TearDown() override {
        if (device_ != nullptr) {
            device_->query(VQXS_QUERY_STOP, nullptr);
            device_->close_driver();
        }
        device_.reset();
        vqxs_device_set_var_reader(nullptr, nullptr);
        sys_fake_clock_remove();
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        line_.reset();
        vqx_test::fake_channel_reset();
        comm_device_library_cleanup();
    }
    void make(vqxs_device_query_t query = dwk_on_board, const char *type = "DWK") {
        vqxs::config_hold hold(home_.cfg());
        cfg_node_t *tree = hold.tree();
        ASSERT_EQ(cfg_set_string_at(tree, "var/1", "name", "Hala/T"), 0);
        ASSERT_EQ(cfg_set_string_at(tree, "var/1", "alias", "Temperatura"), 0);
        ASSERT_EQ(cfg_set_string_at(tree, "var/2", "name", "Hala/RH"), 0);
        ASSERT_EQ(cfg_set_string_at(tree, "var/2", "alias", ""), 0);
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "var10", "Hala/T"), 0);
        ASSERT_EQ(cfg_set_int_at(tree, "device/1", "font10", 2), 0);
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "var", "Hala/X"), 0);     // no number
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "var3", ""), 0);          // empty
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "variant", "Hala/X"), 0); // no digit
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "var2", "Hala/RH"), 0);
        cfg_node_t *node = cfg_find_node(tree, nullptr, "device/1");
        ASSERT_NE(node, nullptr);
        device_ = std::make_unique<vqxs::device>(query, 7, home_.cfg(), tree, node, "Tablica",
                                                 type);
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), type, tree, "fake:board"), 0);
    }
    vqx_test::device_wiring wiring() { return {&line_->dev, &queue_, &node_, home_.cfg()}; }
    int poll() { return vqx_test::device_poll(*device_, wiring()); }
    int message(uint32_t id, bool active, const char *text) {
        display_message_t m{};
        m.active = active ? 1 : 0;
        std::snprintf(m.text, sizeof m.text, "%s", text);
        m.id = id;
        vqxs_device_request_t r;
        vqxs_device_request_init(&r, device_.get(), DISPLAY_CALL_MESSAGE, &m, nullptr);
        return device_->query(VQXS_QUERY_CALL, &r);
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(g_board.shown);
        return out;
    }

    vqx_test::config_home home_;
    access_queue_t queue_{};
    access_request_t node_{};
    std::unique_ptr<vqx_test::channel> line_;
    std::unique_ptr<vqxs::device> device_;
};

TEST_F(DisplayDevice, ShowsVariablesInTurnThenMessagesInTheirPlace) {
    make();
    // The keys in their natural order: var2 (default font 3) under its own name (its alias is
    // empty), then var10 (font 2) with its alias.
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Hala/RH|%|48|3"});
    // (7 + 1 + 2 + 11) / 3.5 = 6 s until the next step.
    sys_fake_clock_advance(5000);
    ASSERT_EQ(poll(), 0);
    EXPECT_TRUE(take().empty());
    sys_fake_clock_advance(1000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Temperatura|'C|21.5|2"});

    // A variable that disappears shows "-" without a unit.
    g_vars.erase("Hala/T");
    sys_fake_clock_advance(60000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Hala/RH|%|48|3"});
    sys_fake_clock_advance(60000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Temperatura||-|2"});

    // A message takes the place of the variables at once, again every 30 s; re-sent alike it
    // stays; sent inactive it goes and the variables return.
    ASSERT_EQ(message(5, true, "Alarm: drzwi"), 0);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"A:Alarm: drzwi"});
    ASSERT_EQ(message(5, true, "Alarm: drzwi"), 0);
    sys_fake_clock_advance(29000);
    ASSERT_EQ(poll(), 0);
    EXPECT_TRUE(take().empty());
    sys_fake_clock_advance(1000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"A:Alarm: drzwi"});
    ASSERT_EQ(message(5, false, ""), 0);
    sys_fake_clock_advance(60000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Hala/RH|%|48|3"});

    // A failing board keeps its place: the same item again at the next poll (DWK retries at
    // every poll while its status is not 0).
    g_board.fail = 1460;
    sys_fake_clock_advance(60000);
    EXPECT_NE(poll(), 0);
    g_board.fail = 0;
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Temperatura||-|2"});
}

// MML16R: the first poll after a configuration identifies and clears the board before the
// first variable; a step every 12 s; no messages; the communication stop shows the notice, and
// a board that cannot show it is a communication error.
TEST_F(DisplayDevice, LetterBoardClearsFirstStepsEveryTwelveSecondsAndTakesNoMessages) {
    g_board.plain = true;
    make(mml16r_on_board, "MML16R");
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), (std::vector<std::string>{"C", "V:Hala/RH|%|48"}));
    sys_fake_clock_advance(11000);
    ASSERT_EQ(poll(), 0);
    EXPECT_TRUE(take().empty());
    sys_fake_clock_advance(1000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Temperatura| C|21.5"}); // the degree a space
    // The class leaves the message call to the device's plain driver request, which the board
    // refuses.
    EXPECT_NE(message(5, true, "Alarm"), 0);
    EXPECT_TRUE(take().empty());
    ASSERT_EQ(device_->query(VQXS_QUERY_COMM_STOP, nullptr), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"N"});
    g_board.fail = 1460;
    EXPECT_NE(device_->query(VQXS_QUERY_COMM_STOP, nullptr), 0);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_TIMEOUT));
}

// ZT140: the variables in turn every 12 s with their plain record; its record is the list's
// revision, one more with every write of the list; the communication stop shows the notice with
// the board's own request (2).
TEST_F(DisplayDevice, Zt140CountsItsListRevisionsAndShowsTheNoticeAtTheStop) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT140");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 94u);
    EXPECT_EQ(row->size, 2u);
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("ZT140", &query), 0);
    EXPECT_EQ(query, &zt140_device_query);
    g_board.plain = true;
    make(zt140_on_board, "ZT140");
    auto revision = [&] {
        int16_t r = -1;
        EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &r), 0);
        return r;
    };
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Hala/RH|%|48"});
    EXPECT_EQ(revision(), 0);
    sys_fake_clock_advance(12000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Temperatura| C|21.5"});
    for (int16_t expected : {1, 2}) {
        display_list_t list;
        list.model = DISPLAY_ZT140;
        list.entries = {display_entry_t{"Hala/T", {}}};
        std::string bytes;
        {
            pbuf_t pb;
            pbuf_init(&pb);
            ASSERT_EQ(display_list_serialize(&pb, PBUF_MODE_ENCODE, &list, 1, nullptr), 0);
            bytes.assign(reinterpret_cast<char *>(pb.data), pb.length);
            pbuf_free(&pb);
        }
        ASSERT_EQ(vqx_test::run_command(*device_, DISPLAY_FUNC_WRITE_LIST, &bytes,
                                        VQXS_RIGHT_OPERATE),
                  0);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(take(), std::vector<std::string>{"V:Temperatura| C|21.5"});
        EXPECT_EQ(revision(), expected);
    }
    ASSERT_EQ(device_->query(VQXS_QUERY_COMM_STOP, nullptr), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"C"}); // request 2: the ZT140's notice
}

// ZT145: each variable for its change period, opened at its brightness; a list write with a
// period outside 5..30 s or a brightness outside 1..49 is refused before anything changes; a
// good one raises the revision, sends the brightness at once and is read back equal.
TEST_F(DisplayDevice, Zt145TakesPeriodAndBrightnessWithItsList) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT145");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 95u);
    g_board.plain = true;
    g_board.zt145 = true;
    {
        vqxs::config_hold hold(home_.cfg());
        ASSERT_EQ(cfg_set_int_at(hold.tree(), "device/1", "change_period", 7), 0);
        ASSERT_EQ(cfg_set_int_at(hold.tree(), "device/1", "brightness", 30), 0);
    }
    make(zt145_on_board, "ZT145");
    EXPECT_EQ(g_board.opened_luminance, 30);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Hala/RH|%|48"});
    sys_fake_clock_advance(6000);
    ASSERT_EQ(poll(), 0);
    EXPECT_TRUE(take().empty());
    sys_fake_clock_advance(1000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Temperatura| C|21.5"});

    auto write = [&](uint16_t period, uint8_t brightness) {
        display_list_t list;
        list.model = DISPLAY_ZT145;
        list.entries = {display_entry_t{"Hala/RH", {}}};
        list.period = period;
        list.brightness = brightness;
        pbuf_t pb;
        pbuf_init(&pb);
        EXPECT_EQ(display_list_serialize(&pb, PBUF_MODE_ENCODE, &list, 1, nullptr), 0);
        std::string bytes(reinterpret_cast<char *>(pb.data), pb.length);
        pbuf_free(&pb);
        EXPECT_EQ(bytes.size(), 2u + 1u + 2u + 4u + 8u); // period, brightness, count, the name
        return vqx_test::run_command(*device_, DISPLAY_FUNC_WRITE_LIST, &bytes,
                                     VQXS_RIGHT_OPERATE);
    };
    for (auto bad : {std::pair<uint16_t, uint8_t>{4, 20}, {31, 20}, {10, 0}, {10, 50}})
        EXPECT_EQ(write(bad.first, bad.second), VQXS_E_VQXC_DATA) << bad.first << " " << int(bad.second);
    EXPECT_TRUE(take().empty());
    ASSERT_EQ(write(20, 40), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"L40"});
    int16_t revision = -1;
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"V:Hala/RH|%|48"});
    ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &revision), 0);
    EXPECT_EQ(revision, 1);
    std::string answer;
    ASSERT_EQ(vqx_test::run_command(*device_, DISPLAY_FUNC_READ_LIST, nullptr, VQXS_RIGHT_READ,
                                    &answer),
              0);
    display_list_t back;
    back.model = DISPLAY_ZT145;
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(pbuf_assign(&pb, answer.data() + 4, uint32_t(answer.size() - 4)), 0);
    ASSERT_EQ(display_list_serialize(&pb, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
    pbuf_free(&pb);
    EXPECT_EQ(back.period, 20);
    EXPECT_EQ(back.brightness, 40);
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries[0].name, "Hala/RH");
    // The next variable after the new period.
    sys_fake_clock_advance(19000);
    ASSERT_EQ(poll(), 0);
    EXPECT_TRUE(take().empty());
    ASSERT_EQ(device_->query(VQXS_QUERY_COMM_STOP, nullptr), 0);
    EXPECT_EQ(take(), std::vector<std::string>{"C"}); // request 2: the ZT145's notice
}

TEST_F(DisplayDevice, ListCommandChecksEverythingBeforeTouchingTheConfiguration) {
    make();
    auto command = [&](int32_t code, const display_list_t *in, display_list_t *out) {
        pbuf_t input, output;
        pbuf_init(&input);
        pbuf_init(&output);
        if (in != nullptr) {
            display_list_t copy = *in;
            uint32_t size = 0;
            display_list_serialize(nullptr, PBUF_MODE_SIZE, &copy, 1, &size);
            pbuf_put_u32(&input, 4 + size);
            display_list_serialize(&input, PBUF_MODE_ENCODE, &copy, 1, nullptr);
            pbuf_rewind(&input);
        }
        vqxs_device_command_t cmd{};
        cmd.code = code;
        cmd.input = &input;
        cmd.output = &output;
        cmd.rights = 3;
        cmd.user_name = "anna";
        int rc = device_->query(VQXS_QUERY_COMMAND, &cmd);
        if (out != nullptr && rc == 0) {
            pbuf_rewind(&output);
            uint32_t total = 0;
            pbuf_get_u32(&output, &total);
            out->model = DISPLAY_DWK;
            EXPECT_EQ(display_list_serialize(&output, PBUF_MODE_DECODE, out, 1, nullptr), 0);
        }
        pbuf_free(&input);
        pbuf_free(&output);
        return rc;
    };
    display_list_t read;
    ASSERT_EQ(command(DISPLAY_FUNC_READ_LIST, nullptr, &read), 0);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].name, "Hala/RH");
    EXPECT_EQ(read.entries[0].options[0], 3u);
    EXPECT_EQ(read.entries[1].name, "Hala/T");
    EXPECT_EQ(read.entries[1].options[0], 2u);
    EXPECT_EQ(read.entries[1].options[1], 1u);

    // A list with one bad name changes nothing.
    display_list_t bad;
    bad.model = DISPLAY_DWK;
    bad.entries.resize(2);
    bad.entries[0].name = "Hala/RH";
    bad.entries[1].name = "";
    EXPECT_NE(command(DISPLAY_FUNC_WRITE_LIST, &bad, nullptr), 0);
    {
        vqxs::config_hold hold(home_.cfg());
        EXPECT_STREQ(cfg_get_value_at(hold.tree(), "device/1", "var10"), "Hala/T");
    }

    display_list_t good;
    good.model = DISPLAY_DWK;
    good.entries.resize(1);
    good.entries[0].name = "Hala/RH";
    good.entries[0].options[0] = 5;
    good.entries[0].options[1] = 7;
    ASSERT_EQ(command(DISPLAY_FUNC_WRITE_LIST, &good, nullptr), 0);
    {
        vqxs::config_hold hold(home_.cfg());
        EXPECT_EQ(cfg_get_value_at(hold.tree(), "device/1", "var10"), nullptr);
        EXPECT_EQ(cfg_get_value_at(hold.tree(), "device/1", "variant"), nullptr);
        EXPECT_STREQ(cfg_get_value_at(hold.tree(), "device/1", "var1"), "Hala/RH");
        EXPECT_EQ(cfg_get_int_at(hold.tree(), "device/1", "font1", 0), 5);
        EXPECT_EQ(cfg_get_int_at(hold.tree(), "device/1", "effect1", 0), 7);
    }
    ASSERT_EQ(command(DISPLAY_FUNC_READ_LIST, nullptr, &read), 0);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].name, "Hala/RH");
    // The new list shows at once.
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(take().back(), "V:Hala/RH|%|48|5");
}

// A new list whose writing fails part way (each of its configuration stores in turn) leaves the
// section, the list the board shows and the list read back as they were; once no store fails
// the new list is there whole.
TEST_F(DisplayDevice, ListWriteFailingPartWayPutsTheOldListBack) {
    make();
    auto section = [&] {
        std::map<std::string, std::string> values;
        vqxs::config_hold hold(home_.cfg());
        cfg_iter_t it;
        if (cfg_values_begin(hold.tree(), "device/1", &it))
            while (const char *value = cfg_iter_next(&it))
                values[cfg_iter_key(&it)] = value;
        return values;
    };
    auto names = [&] {
        std::string answer;
        EXPECT_EQ(vqx_test::run_command(*device_, DISPLAY_FUNC_READ_LIST, nullptr,
                                        VQXS_RIGHT_READ, &answer),
                  0);
        display_list_t back;
        back.model = DISPLAY_DWK;
        pbuf_t pb;
        pbuf_init(&pb);
        EXPECT_EQ(pbuf_assign(&pb, answer.data() + 4, uint32_t(answer.size() - 4)), 0);
        EXPECT_EQ(display_list_serialize(&pb, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
        pbuf_free(&pb);
        std::vector<std::string> out;
        for (const display_entry_t &e : back.entries) out.push_back(e.name);
        return out;
    };
    display_list_t list;
    list.model = DISPLAY_DWK;
    list.entries = {display_entry_t{"Hala/T", {1, 2}}, display_entry_t{"Hala/RH", {3, 4}},
                    display_entry_t{"Hala/T", {5, 6}}};
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(display_list_serialize(&pb, PBUF_MODE_ENCODE, &list, 1, nullptr), 0);
    const std::string bytes(reinterpret_cast<char *>(pb.data), pb.length);
    pbuf_free(&pb);

    const auto old_section = section();
    const std::vector<std::string> old_names = names();
    ASSERT_EQ(old_names, (std::vector<std::string>{"Hala/RH", "Hala/T"}));
    bool written = false;
    for (uint32_t countdown = 0; countdown < 64 && !written; ++countdown) {
        std::string input = bytes;
        int rc;
        uint32_t failures;
        {
            sys::fault_scope fault(SYS_FAULT_ALLOC, countdown, false);
            rc = vqx_test::run_command(*device_, DISPLAY_FUNC_WRITE_LIST, &input,
                                       VQXS_RIGHT_OPERATE);
            failures = fault.failures();
        }
        if (failures == 0) {
            ASSERT_EQ(rc, 0) << countdown;
            written = true;
            break;
        }
        EXPECT_NE(rc, 0) << "store " << countdown << " failed";
        EXPECT_EQ(section(), old_section) << "store " << countdown << " failed";
        EXPECT_EQ(names(), old_names) << "store " << countdown << " failed";
    }
    ASSERT_TRUE(written);
    EXPECT_EQ(names(), (std::vector<std::string>{"Hala/T", "Hala/RH", "Hala/T"}));
    {
        vqxs::config_hold hold(home_.cfg());
        EXPECT_STREQ(cfg_get_value_at(hold.tree(), "device/1", "var3"), "Hala/T");
        EXPECT_EQ(cfg_get_value_at(hold.tree(), "device/1", "var10"), nullptr);
    }
}

} // namespace display_class_test
