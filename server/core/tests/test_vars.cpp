// The variables table: creation and change counters, value conversions, follower and buddy
// writes through a fake device layer, client writes, command 10's reply and the configuration.
#include "core/vars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "core/device_var_ops.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "vqx_test.h"

namespace {

// The device layer as the table sees it: devices by name with their availability, and every
// write (device query 10) they were asked for.
struct vars_fake_devices {
    // One recorded write. It holds copies of what the pointers referred to, so a test can inspect
    // it long after the call returned and its buffers were reused.
    struct write_t {
        std::string device, var, info;
        std::vector<uint8_t> data;
        uint8_t value[VQXS_VAR_VALUE_SIZE];
    };
    // A name may stand in both lists, and the unavailable one decides, because state() looks there
    // first. VarsBuddies uses this: it puts "dev" into unavailable for a while without taking it
    // out of present.
    std::vector<std::string> present, unavailable;
    std::vector<write_t> writes;
    // The result write() hands back once it has recorded the call. A failing answer therefore
    // still adds an entry to writes, which lets a test tell a refused write from one that was not
    // attempted.
    int answer = 0;

    // Gives three distinct answers: a timeout for a device that exists but cannot be reached, 0
    // for a usable one, and "unknown" for a name in neither list. The order of the two loops
    // matters for a name that is in both.
    static int state(void *ctx, const char *device) {
        auto *f = static_cast<vars_fake_devices *>(ctx);
        for (auto &d : f->unavailable)
            if (d == device) return VQXS_E_DEVICE_TIMEOUT;
        for (auto &d : f->present)
            if (d == device) return 0;
        return VQXS_E_UNKNOWN;
    }
    // ctx is the fake that init() registered together with the operations. The value arrives in
    // the target variable's own format, so the tests decode it with that variable's type.
    static int write(void *ctx, const vqxs_var_modified_t *target, const char *info,
                     const uint8_t value[VQXS_VAR_VALUE_SIZE]) {
        auto *f = static_cast<vars_fake_devices *>(ctx);
        // The value array starts as zeros and is filled by the memcpy below, since an array member
        // cannot be initialised from a pointer.
        write_t w{target->device, target->name, info, target->data, {}};
        std::memcpy(w.value, value, VQXS_VAR_VALUE_SIZE);
        f->writes.push_back(w);
        return f->answer;
    }
};
const vqxs_var_device_ops_t vars_fake_ops = {vars_fake_devices::state, vars_fake_devices::write};

// Builds a value cell from a raw number: the low four bytes in little-endian order, the rest zero.
// For 215 the cell starts D7 00 00 00, so a one-byte, two-byte or four-byte type reads its number
// from the same start.
std::vector<uint8_t> vars_cell(uint32_t raw) {
    std::vector<uint8_t> c(VQXS_VAR_VALUE_SIZE, 0);
    vqx::put_le32(c.data(), raw);
    return c;
}

// A configuration store over a file written by the test.
class vars_config {
  public:
    // The constructor writes the text behind a fixed version header and then opens it as a
    // configuration. Callers pass only the sections they care about.
    explicit vars_config(const std::string &text) {
        path_ = (dir_.path() / "vqxs.cfg").string();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the configuration is created from it below.
        std::ofstream(path_) << "/version\nrevision 8\n" << text;
        dirs_ = dir_.path().string();
        // The first path is the file itself and the remaining ones point at the temporary
        // directory, so no entry is left null. The pointers refer to the strings held in members,
        // not to locals.
        const char *paths[VQXS_PATH_COUNT] = {path_.c_str()};
        for (int i = 1; i < VQXS_PATH_COUNT; i++)
            paths[i] = dirs_.c_str();
        cfg_ = std::make_unique<vqxs::config>(vqxs_config_create_t{paths, nullptr, nullptr, nullptr});
    }
    vqxs::config *get() { return cfg_.get(); }

  private:
    // Members are destroyed in reverse order, so the configuration goes first, while the directory
    // object and the path strings still exist. Keep dir_ declared before the others.
    vqx_test::temp_dir dir_{"vqxs_vars_"};
    std::string path_, dirs_;
    std::unique_ptr<vqxs::config> cfg_;
};

// The shared fixture: a table without a configuration, wired to the fake devices. A derived
// fixture that needs a configuration overrides SetUp and calls init() with its own, instead of
// calling this SetUp first, so the table is initialised once.
class VarsTable : public ::testing::Test {
  protected:
    void SetUp() override { init(nullptr); }
    void TearDown() override { vqxs_vars_destroy(&t_); }
    // Also called in the middle of a test to make the table anew. The table must have been
    // destroyed before that, as init() itself does not do it. TearDown then destroys the latest
    // one.
    void init(vqxs::config *cfg) {
        ASSERT_EQ(vqxs_vars_init(&t_, cfg), 0);
        vqxs_vars_set_device_ops(&t_, &vars_fake_ops, &dev_);
    }
    // Stores through an empty slot, so the table has to go by the name, and returns what the table
    // put into that slot. The owner is fixed at 7, which is why variables made here with the same
    // kind share one default device input.
    vqxs_var_t *make(const char *name, const char *info, uint32_t raw, uint8_t kind,
                     bool valid = true) {
        vqxs_var_t *v = nullptr;
        auto cell = vars_cell(raw);
        // A non-fatal check, because the fatal one cannot be used in a function that returns a
        // value. Callers that dereference the result should test it for null first.
        EXPECT_EQ(vqxs_var_set(&t_, &v, 7, name, nullptr, 0, info, cell.data(), valid, kind), 0);
        return v;
    }

    vqxs_vars_t t_;
    vars_fake_devices dev_;
};

TEST_F(VarsTable, CreationCountsInTheTableStoresOnlyInTheVariable) {
    vqxs_var_t *v = make("dev/t1", "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7", 215, 0);
    ASSERT_NE(v, nullptr);
    // Two description changes from one call. The table's counter tells clients that descriptions
    // moved, so the value stored by the same call adds nothing to it.
    EXPECT_EQ(t_.change_counter, 2u); // the variable and its default device input
    EXPECT_EQ(v->number, 1u);
    EXPECT_EQ(v->change_counter, 2u); // creation, then the value
    EXPECT_EQ(v->description, "dev/t1");
    EXPECT_EQ(v->group_name, "Pomiary");
    EXPECT_EQ(v->value_size, 2u);
    EXPECT_EQ(v->device_input->title, VQXS_VAR_INPUT_TITLE_OTHER);
    EXPECT_EQ(t_.device_vars.size(), 1u);

    // The bytes 10 01 are 0x0110, or 272, and the one decimal of "x3.1" turns that into the 27.2
    // checked below.
    uint8_t cell[5] = {0x10, 0x01};
    // Here the variable is given by name with a null pointer; the store further down gives the
    // pointer and a null name. Both ways reach the same variable.
    ASSERT_EQ(vqxs_var_set_value(&t_, nullptr, "dev/t1", cell, true), 0);
    EXPECT_EQ(t_.change_counter, 2u);
    EXPECT_EQ(v->change_counter, 3u);
    EXPECT_DOUBLE_EQ(vqxs_var_get_double(v), 27.2);
    // Not valid: the flag changes, the old value stays.
    ASSERT_EQ(vqxs_var_set_value(&t_, v, nullptr, nullptr, false), 0);
    EXPECT_FALSE(v->valid);
    EXPECT_EQ(v->change_counter, 4u);

    // A new info string changes the description and the value size.
    ASSERT_EQ(vqxs_var_set(&t_, &v, 7, "dev/t1", nullptr, 0, "s4.2||||||", cell, true, 0), 0);
    EXPECT_EQ(t_.change_counter, 3u);
    EXPECT_EQ(v->value_size, 4u);
    EXPECT_EQ(vqxs_vars_count(&t_), 1u);

    // Creating needs both an info text and a name, and lacking either gives the same error. The
    // two calls after these show the other code, which is for naming a variable that does not
    // exist.
    EXPECT_EQ(vqxs_var_set(&t_, nullptr, 0, "x", nullptr, 0, "", cell, true, 1), VQXS_E_SYSTEM);
    EXPECT_EQ(vqxs_var_set(&t_, nullptr, 0, nullptr, nullptr, 0, "b", cell, true, 1), VQXS_E_SYSTEM);
    EXPECT_EQ(vqxs_var_set_value(&t_, nullptr, "none", cell, true), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_var_set_log_period(&t_, "none", 10), VQXS_E_INTERNAL);
}

// A float reading that is no number or infinite is no value, whoever stores it; every finite
// float is one, up to the largest.
TEST_F(VarsTable, AFloatThatIsNoNumberIsNoValue) {
    const char *const info = "f6.1|°C|888888.8|6|4|C9742400|49742400|49742410|49742410|7";
    // Bit patterns rather than float literals, so that NaN payloads and signs reach the table
    // exactly. An exponent of all ones marks the refused ones: with a zero fraction it is an
    // infinity, otherwise a NaN. 0x7F7FFFFF is one step below that and still counts.
    const struct {
        uint32_t bits;
        bool valid;
    } cases[] = {
        {0x41AC0000u, true},  // 21.5
        {0xC1AC0000u, true},  // -21.5
        {0x7F7FFFFFu, true},  // the largest float
        {0xFF7FFFFFu, true},  // the most negative
        {0x00000001u, true},  // the smallest subnormal
        {0x7FC00000u, false}, // quiet NaN
        {0xFFC00000u, false}, // negative NaN
        {0x7F800001u, false}, // signalling NaN
        {0x7F800000u, false}, // +inf
        {0xFF800000u, false}, // -inf
    };
    // The variable starts with a valid 10.0, so the first case already has a value to replace.
    vqxs_var_t *v = make("dev/f", info, 0x41200000u, 0); // 10.0
    ASSERT_NE(v, nullptr);
    for (const auto &c : cases) {
        // Adds the bits, printed as a decimal number, to a failure message, since the checks in
        // the loop do not say which case they belong to.
        SCOPED_TRACE(c.bits);
        auto cell = vars_cell(c.bits);
        ASSERT_EQ(vqxs_var_set_value(&t_, v, nullptr, cell.data(), true), 0);
        EXPECT_EQ(v->valid, c.valid);
        // Bytes are compared just for accepted readings. For a refused one the test checks the
        // flag and makes no claim about the bytes.
        if (c.valid) {
            EXPECT_EQ(vqx::get_le32(v->value), c.bits);
        }
        // The same through a device's store of its variable.
        ASSERT_EQ(vqxs_var_set(&t_, &v, 7, "dev/f", nullptr, 0, info, cell.data(), true, 0), 0);
        EXPECT_EQ(v->valid, c.valid);
    }
    // Other types keep every bit pattern as a value.
    vqxs_var_t *u = make("dev/u", "u5||88888|0|4|00000000|fffffffe|ffffffff|ffffffff|7",
                         0x7FC00000u, 0);
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(u->valid);
}

// A store that gives the info text the variable has keeps it and the description; any other
// text replaces it, whether it is short or longer than what a variable keeps beside its value,
// and whether it differs early, late or only in its length.
TEST_F(VarsTable, AStoreReplacesTheInfoTextOnlyWhenItDiffers) {
    // The suffix alone has VQXS_VAR_INFO_HELD characters, so the whole text is certainly longer
    // than that. long_b differs from it in the last character only, which a comparison limited to
    // the held start would miss.
    const std::string long_a = "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7|" +
                               std::string(VQXS_VAR_INFO_HELD, 'a');
    const std::string long_b = long_a.substr(0, long_a.size() - 1) + "b";
    // The steps depend on their order: "replaces" is relative to the text the previous step left
    // behind. The first one repeats the text the variable is made with, so it replaces nothing.
    const struct {
        const char *info;
        bool replaces;
        // Follows from the type letter of the text in force after the step: 4 for s, 2 for x, 1
        // for b. In the steps with an empty or null text it stays at 1, from the "b" still held.
        uint32_t value_size;
    } steps[] = {
        {"s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7", false, 4},
        {"s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|8", true, 4},
        {"s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|8", false, 4},
        {"s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|", true, 4},
        {"x3.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|", true, 2},
        {long_a.c_str(), true, 4},
        {long_a.c_str(), false, 4},
        {long_b.c_str(), true, 4},
        {"b", true, 1},
        {"bc", true, 1}, // the held text is its start
        {"b", true, 1},
        {"", false, 1}, // none given: the text stays
        {nullptr, false, 1},
        {"b", false, 1},
    };
    vqxs_var_t *v = make("dev/t1", steps[0].info, 215, 0);
    ASSERT_NE(v, nullptr);
    std::string expected = steps[0].info;
    for (const auto &step : steps) {
        const uint32_t table = t_.change_counter, stores = v->change_counter;
        auto cell = vars_cell(7);
        // The call gets a copy of the pointer, while the checks below read through v. They would
        // fail if a store put the new text into a different variable.
        vqxs_var_t *slot = v;
        ASSERT_EQ(vqxs_var_set(&t_, &slot, 7, "dev/t1", nullptr, 0, step.info, cell.data(), true, 0),
                  0);
        if (step.replaces) expected = step.info;
        const std::string shown = step.info != nullptr ? step.info : "(none)";
        EXPECT_EQ(v->info, expected) << shown;
        // The two counters part here: the table's moves when the description changes, the
        // variable's on each store, even one that repeats the same value and text.
        EXPECT_EQ(t_.change_counter, table + (step.replaces ? 1u : 0u)) << shown;
        EXPECT_EQ(v->change_counter, stores + 1) << shown; // every store counts
        EXPECT_EQ(v->value_size, step.value_size) << shown;
    }
}

// A device's publishing through the engine's operations: the first store makes the variable
// and fills the device's slot; the stores after it go straight into the variable the slot
// holds, and still count every store, replace a different info text and attach a group.
int vars_test_class(vqxs_device_t *, int32_t code, void *) {
    return code == VQXS_QUERY_DESCRIPTOR ? 0 : VQXS_E_NOT_SUPPORTED;
}

TEST_F(VarsTable, ADeviceStoresIntoTheVariableItsSlotHolds) {
    // The setter takes neither a device nor a table, so the choice reaches beyond this test. That
    // is why the test ends by setting it back to null.
    vqxs_device_set_var_ops(vqxs_device_var_ops_engine());
    // The device's number 4 becomes the variable's owner and its name "dev" the first part of the
    // path, so publishing "t1" creates "dev/t1".
    vqxs::device dev(vars_test_class, 4, nullptr, nullptr, nullptr, "dev", "TEST");
    const char *a = "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7", *b = "s4.2||||||";
    const char *other = VQXS_DEVICE_VAR_GROUP_DEFAULT;
    const uint16_t none = VQXS_DEVICE_VAR_POSITION_NONE;
    // The steps build on each other through the one slot. Each gives the text, the raw reading and
    // the group, and then how far the table's counter has to move for exactly that step.
    const struct {
        const char *info;
        uint32_t raw;
        const char *group;
        uint16_t position;
        uint32_t described; // table change counter moves
        uint32_t value_size;
        const char *title;
    } steps[] = {
        {a, 215, other, none, 2, 2, VQXS_VAR_INPUT_TITLE_OTHER}, // made, with its default input
        {a, 216, other, none, 0, 2, VQXS_VAR_INPUT_TITLE_OTHER},
        {b, 70000, other, none, 1, 4, VQXS_VAR_INPUT_TITLE_OTHER},
        {b, 70001, "Pomiary A", 3, 2, 4, "Pomiary A"}, // a new input, the variable moved to it
        {b, 70002, "Pomiary A", 3, 0, 4, "Pomiary A"},
        {a, 217, nullptr, 3, 1, 2, "Pomiary A"},
    };
    // Starts empty, so the first store has to go by path. From then on the slot holds the variable
    // itself.
    void *slot = nullptr;
    uint32_t stores = 0;
    for (const auto &step : steps) {
        const uint32_t table = t_.change_counter;
        auto cell = vars_cell(step.raw);
        ASSERT_EQ(vqxs_device_add_var(&dev, &t_, &slot, true, cell.data(), "t1", "T1", step.group,
                                      step.position, 0, step.info),
                  0);
        vqxs_var_t *v = vqxs_var_find(&t_, "dev/t1");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(slot, v);
        // The first store leaves the counter at 2, one for the creation and one for the value.
        // After that it must grow by exactly one a step, whatever else the step changes. A zero in
        // stores marks the first round.
        EXPECT_EQ(v->change_counter, stores == 0 ? 2u : stores + 1) << step.raw;
        stores = v->change_counter;
        EXPECT_EQ(v->info, step.info) << step.raw;
        EXPECT_EQ(v->value_size, step.value_size) << step.raw;
        // The divisor follows the format in use: "x3.1" has two bytes and one decimal, so 215
        // reads 21.5, while "s4.2" has four bytes and two decimals, so 70000 reads 700.
        EXPECT_EQ(vqxs_var_get_double(v), double(step.raw) / (step.value_size == 2 ? 10 : 100))
            << step.raw;
        EXPECT_EQ(t_.change_counter - table, step.described) << step.raw;
        EXPECT_EQ(v->device_input->title, step.title) << step.raw;
        EXPECT_EQ(v->owner, 4u);
    }
    // A store without the slot finds the same variable by its path.
    auto cell = vars_cell(218);
    // With no slot to go by, the path must lead to the existing variable, or the count below would
    // become 2. Storing as not valid gives a visible effect to check.
    ASSERT_EQ(vqxs_device_add_var(&dev, &t_, nullptr, false, cell.data(), "t1", "T1", other,
                                  none, 0, a),
              0);
    EXPECT_EQ(vqxs_vars_count(&t_), 1u);
    EXPECT_FALSE(vqxs_var_find(&t_, "dev/t1")->valid);
    vqxs_device_set_var_ops(nullptr);
}

// A device whose list of variables shifts between polls (a unit added before the others, one
// gone, an input of another kind) keeps handing its slots out in list order: each value still
// lands in the variable of its own name, with and without a display group, and the variable a
// slot let go keeps its own last value.
TEST_F(VarsTable, ASlotGivenAnotherNameStoresIntoThatNamesVariable) {
    vqxs_device_set_var_ops(vqxs_device_var_ops_engine());
    vqxs::device dev(vars_test_class, 4, nullptr, nullptr, nullptr, "dev", "TEST");
    const char *info = "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7";
    struct store {
        const char *name;
        uint32_t raw;
    };
    // Between the polls a slot meets another name. In the second poll slot 0 goes from 31/T to
    // 20/T, slot 1 from 31/RH to 31/T, and slot 2, still empty, has to find the existing 31/RH.
    const struct {
        const char *what;
        std::vector<store> list; // in slot order
    } polls[] = {
        {"first", {{"31/T", 215}, {"31/RH", 650}}},
        {"a unit before the others", {{"20/T", 101}, {"31/T", 216}, {"31/RH", 651}}},
        {"the first unit gone", {{"31/T", 217}, {"31/RH", 652}}},
        {"an input of another kind", {{"31/T", 218}, {"31/P", 9990}}},
    };
    // Runs the whole sequence twice, without a display group and with one. The second round starts
    // with empty slots but with the variables of the first still in the table.
    const struct {
        const char *group;
        uint16_t position;
    } places[] = {{VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE}, {"Pomiary", 1}};
    for (const auto &[group, position] : places) {
        std::vector<void *> slots(4, nullptr);
        // Collects the last raw value stored under each name and is not emptied between polls.
        // After the third poll it still holds 20/T with 101, so a later store that leaked through
        // the old slot would show up as something other than 10.1.
        std::map<std::string, uint32_t> expected;
        for (const auto &poll : polls) {
            for (size_t i = 0; i < poll.list.size(); ++i) {
                auto cell = vars_cell(poll.list[i].raw);
                ASSERT_EQ(vqxs_device_add_var(&dev, &t_, &slots[i], true, cell.data(),
                                              poll.list[i].name, poll.list[i].name, group,
                                              position, 0, info),
                          0);
                expected[std::string("dev/") + poll.list[i].name] = poll.list[i].raw;
            }
            // Goes over the names seen so far in this round, not just those of the current poll,
            // to catch a write into a variable that a slot has let go.
            for (const auto &[name, raw] : expected) {
                const vqxs_var_t *v = vqxs_var_find(&t_, name.c_str());
                ASSERT_NE(v, nullptr) << poll.what << ": " << name;
                EXPECT_EQ(vqxs_var_get_double(v), double(raw) / 10) << poll.what << ": " << name;
            }
            // Slots beyond the length of the current list are left out. In the third poll slot 2
            // was not handed out, so what it holds is not checked.
            for (size_t i = 0; i < poll.list.size(); ++i)
                EXPECT_EQ(slots[i], vqxs_var_find(&t_, (std::string("dev/") +
                                                        poll.list[i].name).c_str()))
                    << poll.what << ": slot " << i;
        }
    }
    vqxs_device_set_var_ops(nullptr);
}

// A table made again in the same place, with the same variables and the same change counter,
// has another life number, so what is kept outside it (the web answer's texts) is made again.
TEST_F(VarsTable, ATableMadeAgainInThePlaceOfAnotherHasANewLife) {
    // Both lives are given identical content, so the change counter ends up the same and cannot
    // tell them apart. The generation has to do it.
    make("dev/t1", "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7", 215, 0);
    const uint32_t life = t_.generation, counter = t_.change_counter;
    // A valid generation is not zero, here and for the second life below, so zero stays free to
    // mean "no table seen yet" for whoever remembers one.
    EXPECT_NE(life, 0u);
    vqxs_vars_destroy(&t_);
    init(nullptr);
    make("dev/t1", "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7", 215, 0);
    EXPECT_EQ(t_.change_counter, counter);
    EXPECT_NE(t_.generation, life);
    EXPECT_NE(t_.generation, 0u);
}

TEST_F(VarsTable, NamesAreInNaturalOrderAndFoundByPrefixAndFromOutside) {
    // Added out of order on purpose. In natural order a run of digits counts as a number, so "a2"
    // comes before "a10", where a plain character comparison would put "a10" first.
    for (const char *n : {"a10", "a2", "b/x", "site/a1", "a1"})
        make(n, "b", 1, 1);
    std::vector<std::string> order;
    vqxs_var_iter_t it;
    for (vqxs_var_t *v = vqxs_var_first(&t_, &it); v != nullptr; v = vqxs_var_iter_next(&it))
        order.push_back(v->name);
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "a2", "a10", "b/x", "site/a1"}));

    // Both "a1" and "a10" start with the prefix, and the search gives the first in name order. It
    // also sets the iterator there, so the next step yields "a2", which no longer has the prefix:
    // the caller must check for the end of its range itself.
    vqxs_var_t *v = vqxs_var_find_prefix(&t_, "a1", &it);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->name, "a1");
    EXPECT_EQ(vqxs_var_iter_next(&it)->name, "a2"); // the caller goes on in name order
    // The iterator may be left out when just the first match matters.
    EXPECT_EQ(vqxs_var_find_prefix(&t_, "zz", nullptr), nullptr);

    // Set directly in the table, as this fixture has no configuration to supply them.
    t_.site_name = "site";
    t_.site_alias = "Hala";
    // An outside name may begin with the site's alias instead of its name: "Hala/a1" gives
    // "site/a1", not the plain "a1" that also exists. "site/a2" gives nothing although "a2" is
    // there, and "a2x" shows that a matching start is not enough.
    struct {
        const char *name, *found;
    } cases[] = {{"a1", "a1"},          {"Hala/a1", "site/a1"}, {"site/a2", nullptr},
                 {"b/x", "b/x"},        {"a2x", nullptr},       {"Hala/zz", nullptr}};
    for (auto &c : cases) {
        vqxs_var_t *f = vqxs_var_find_external(&t_, c.name);
        EXPECT_EQ(f != nullptr ? f->name : "(none)", c.found != nullptr ? c.found : "(none)")
            << c.name;
    }
}

TEST(VarsValues, DoublesByTypeWithDecimalsAndTruncation) {
    // Storing multiplies by ten for each decimal and cuts off the rest. 21.57 with one decimal
    // becomes 215.7, is stored as 215 and reads back as 21.5. -2.19 becomes -21 and reads -2.1, so
    // the cut goes toward zero for negative numbers too.
    struct {
        const char *info;
        double in;
        uint32_t raw; // the stored bytes 0-3
        double out;
    } cases[] = {
        {"x3.1|C", 21.57, 215, 21.5},          {"x3.1|C", -2.19, uint16_t(-21), -2.1},
        {"s4.2|", 12.345, 1234, 12.34},        {"u", 4000000000.0, 4000000000u, 4e9},
        {"b", 255.9, 255, 255},                {"c", -5.5, uint8_t(-5), -5},
        {"w2.3", 1.2345, 1234, 1.234},         {"D", 90061, 90061, 90061},
        {"T", 1700000000, 1700000000u, 1.7e9}, {"r3.1", 10.07, 100, 10.0},
    };
    for (auto &c : cases) {
        // A variable on its own, without a table: the conversions need just the info text and the
        // value bytes.
        vqxs_var_t v;
        v.info = c.info;
        ASSERT_EQ(vqxs_var_set_double(&v, c.in), 0) << c.info;
        uint32_t raw = vqx::get_le32(v.value);
        // Limits the comparison to the bytes the type uses, one for b and c, two for w and x, four
        // for the others. A stored c of -5 is thus compared as 0xFB.
        uint32_t mask = c.info[0] == 'b' || c.info[0] == 'c'   ? 0xFF
                        : c.info[0] == 'w' || c.info[0] == 'x' ? 0xFFFF
                                                               : 0xFFFFFFFF;
        EXPECT_EQ(raw & mask, c.raw) << c.info;
        EXPECT_DOUBLE_EQ(vqxs_var_get_double(&v), c.out) << c.info;
    }
    // A float is checked apart from the table, since its raw bytes are not a scaled integer. 1.25
    // has an exact binary form, so no rounding blurs the result.
    vqxs_var_t f;
    f.info = "f3.2";
    ASSERT_EQ(vqxs_var_set_double(&f, 1.25), 0);
    EXPECT_DOUBLE_EQ(vqxs_var_get_double(&f), 1.25);
    // An unknown type letter makes storing fail, while reading has no way to report an error and
    // gives 0.0. A caller that must tell this from a real zero has to look at the type.
    vqxs_var_t bad;
    bad.info = "?";
    EXPECT_EQ(vqxs_var_set_double(&bad, 1), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_var_get_double(&bad), 0.0);
    bad.info = "s";
    EXPECT_EQ(vqxs_var_set_double(&bad, 1e300), VQXS_E_INTERNAL); // not a value of 32 bits
}

// Each type's edges: the last value it holds comes back (truncated toward zero), the next one
// is refused and the stored value stays as it was.
TEST(VarsValues, ValuesOutsideTheirTypeAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN serves as the marker for "refused" in the expected column. It cannot clash with a real
    // result, because no type accepts it.
    const double refused = nan; // read back: the value stored before (7)
    // The limits apply after scaling and truncation. For "b", -0.9 truncates to 0 and is taken
    // while -1 is refused. For "x3.1", 3276.75 becomes 32767 and just fits, whereas 4000 would
    // need 40000. "T" follows the signed 32-bit range, so 3e9 is refused there although "u" could
    // hold it.
    struct {
        const char *info;
        double in, out;
    } cases[] = {
        {"b", 255.9, 255},           {"b0", 300, refused},         {"b", 256, refused},
        {"b", -1, refused},          {"b", -0.9, 0},               {"c", -128, -128},
        {"c", 127, 127},             {"c", 128, refused},          {"c", -129, refused},
        {"w", 65535, 65535},         {"w", 65536, refused},        {"w", -1, refused},
        {"x", -32768, -32768},       {"x", 32767, 32767},          {"x", 32768, refused},
        {"x3.1", 3276.75, 3276.7},   {"x3.1", 4000.0, refused},    {"x3.1", -3277, refused},
        {"s", 2147483647, 2147483647}, {"s", 2147483648.0, refused}, {"s", -2147483648.0, -2147483648.0},
        {"s", -2147483649.0, refused}, {"s4.2", 4e7, refused},     {"u", 4294967295.0, 4294967295.0},
        {"u", 4294967296.0, refused}, {"u", -1, refused},          {"T", 2147483647, 2147483647},
        {"T", 3e9, refused},         {"D", -1, -1},                {"D", 2147483648.0, refused},
        {"r", 2147483648.0, refused}, {"s", nan, refused},         {"u", inf, refused},
        {"f", 3.25e38, 3.25e38f},    {"f", 1e39, refused},         {"f", -1e39, refused},
        {"f", nan, refused},         {"f", -inf, refused},
    };
    for (auto &c : cases) {
        vqxs_var_t v;
        v.info = c.info;
        // A known 7 is stored first, a number that fits each format in the list. If a refused
        // store damaged the bytes, reading back would no longer give 7.
        ASSERT_EQ(vqxs_var_set_double(&v, 7), 0) << c.info;
        // Needs isnan, as NaN compares unequal even to itself and a plain comparison with the
        // marker would be false for each case.
        const bool held = !std::isnan(c.out);
        EXPECT_EQ(vqxs_var_set_double(&v, c.in), held ? 0 : VQXS_E_INTERNAL)
            << c.info << " " << c.in;
        EXPECT_DOUBLE_EQ(vqxs_var_get_double(&v), held ? c.out : 7) << c.info << " " << c.in;
    }
}

TEST(VarsValues, EqualityAtTheCoarserScale) {
    // Builds a variable on its own through the normal conversion, so a fixed-point value is
    // already truncated before it is compared. It is returned by pointer, because vqxs_var_equal
    // takes pointers and accepts null for the second.
    auto var = [](const char *info, double value, bool valid = true) {
        auto v = std::make_unique<vqxs_var_t>();
        v->info = info;
        vqxs_var_set_double(v.get(), value);
        v->valid = valid;
        return v;
    };
    // Two fixed-point values meet at the smaller number of decimals by truncation: 1.25 at one
    // decimal is 12 and equals 1.2. A float is rounded to the other side's scale instead: 1.25
    // becomes 13 and equals 1.3, while 1.24 becomes 12 and does not. Two floats are allowed a
    // small difference: 0.00004 passes and 0.0002 does not.
    struct {
        const char *pi;
        double p;
        const char *si;
        double s;
        bool equal;
    } cases[] = {
        {"x3.1", 1.2, "s4.2", 1.20, true},  {"x3.1", 1.2, "s4.2", 1.25, true},
        {"x3.1", 1.2, "s4.2", 1.30, false}, {"s4.2", 1.25, "x3.1", 1.2, true},
        {"f", 1.25, "x3.1", 1.3, true},     {"f", 1.24, "x3.1", 1.3, false},
        {"x3.1", 1.3, "f", 1.25, true},     {"f", 1.00004, "f", 1.0, true},
        {"f", 1.0002, "f", 1.0, false},     {"b", 3, "w", 3, true},
    };
    for (auto &c : cases) {
        auto p = var(c.pi, c.p), s = var(c.si, c.s);
        EXPECT_EQ(vqxs_var_equal(p.get(), s.get()), c.equal)
            << c.pi << " " << c.p << " vs " << c.si << " " << c.s;
    }
    // The arguments are not interchangeable when validity comes in. A second variable that is
    // missing or not valid counts as equal, whatever the first holds, but a first one that is not
    // valid differs from a valid second.
    auto p = var("b", 1), s = var("b", 2, false);
    EXPECT_TRUE(vqxs_var_equal(p.get(), nullptr));
    EXPECT_TRUE(vqxs_var_equal(p.get(), s.get())); // s not valid
    p->valid = false;
    s->valid = true;
    EXPECT_FALSE(vqxs_var_equal(p.get(), s.get()));
}

// A device variable "dev/out" that follows the user variable "setpoint", and "dev/in" that
// follows the device variable "plc/level".
class VarsBuddies : public VarsTable {
  protected:
    // Replaces the base SetUp: the table gets the configuration from the start, as that is where
    // the pairs of follower and buddy come from.
    void SetUp() override {
        init(cfg_.get());
        dev_.present = {"dev", "plc"};
    }
    // The third entry names no buddy. The base fixture's table uses this configuration, and
    // TearDown destroys the table before the members of the test object go.
    vars_config cfg_{"/modified_var/1\nmodified_name dev/out\nbuddy setpoint\n"
                     "/modified_var/2\nmodified_name dev/in\nbuddy plc/level\n"
                     "/modified_var/3\nmodified_name dev/lost\n"};
    // Opaque bytes a device hands over when it registers a variable as writable. The tests expect
    // them back unchanged with each write.
    const uint8_t target_data_[3] = {1, 2, 3};
};

TEST_F(VarsBuddies, TheBuddysChangeIsWrittenIntoTheFollowersDevice) {
    vqxs_var_t *out = make("dev/out", "s4.2", 1250, 0); // 12.50
    // Registering makes the variable writable and looks up its buddy in the configuration. The
    // buddy does not exist in the table yet, so for now just its name is kept.
    ASSERT_EQ(vqxs_var_modify(&t_, out, "dev", target_data_, sizeof target_data_), 0);
    EXPECT_TRUE(out->writable);
    EXPECT_EQ(out->buddy, "setpoint");
    ASSERT_EQ(t_.modified.size(), 1u);
    EXPECT_EQ(t_.modified[0].data, std::vector<uint8_t>({1, 2, 3}));
    // A second registration does nothing.
    uint32_t counter = t_.change_counter;
    // The differing device name and data must not take over: the write checked further down still
    // goes to "dev" with the bytes 1, 2, 3.
    ASSERT_EQ(vqxs_var_modify(&t_, out, "other", nullptr, 0), 0);
    EXPECT_EQ(t_.change_counter, counter);

    // Creating the buddy links it to the follower that was waiting for it. 125 with one decimal
    // and 1250 with two are both 12.5, so the comparison at the coarser scale finds nothing to
    // send.
    vqxs_var_t *sp = make("setpoint", "x3.1", 125, 1); // 12.5: equal, nothing written
    EXPECT_EQ(sp->followers, std::vector<std::string>{"dev/out"});
    EXPECT_TRUE(dev_.writes.empty());

    auto cell = vars_cell(130); // 13.0
    // A plain store into the user variable is what sets off the device write, inside this call.
    // 13.0 is 130 in the buddy's format and has to be converted to 1300 for the follower.
    ASSERT_EQ(vqxs_var_set_value(&t_, sp, nullptr, cell.data(), true), 0);
    ASSERT_EQ(dev_.writes.size(), 1u);
    EXPECT_EQ(dev_.writes[0].device, "dev");
    EXPECT_EQ(dev_.writes[0].var, "dev/out");
    EXPECT_EQ(dev_.writes[0].info, "s4.2");
    EXPECT_EQ(dev_.writes[0].data, std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(int32_t(vqx::get_le32(dev_.writes[0].value)), 1300); // in the follower's format
    EXPECT_TRUE(out->written);
    // The write remembers where the follower's counter stood, which gives the table a starting
    // point for counting the stores that arrive while the change is unconfirmed.
    EXPECT_EQ(out->write_counter, out->change_counter);

    // The device confirms the value: the pending flag goes.
    auto confirmed = vars_cell(1300);
    // 1300 equals the buddy's 13.0, so this is taken as the confirmation and does not cause
    // another write.
    ASSERT_EQ(vqxs_var_set_value(&t_, out, nullptr, confirmed.data(), true), 0);
    EXPECT_FALSE(out->written);
    EXPECT_EQ(dev_.writes.size(), 1u);

    // An unavailable device is not asked; a failed write leaves no pending flag.
    dev_.unavailable = {"dev"};
    cell = vars_cell(140);
    vqxs_var_set_value(&t_, sp, nullptr, cell.data(), true);
    EXPECT_EQ(dev_.writes.size(), 1u);
    dev_.unavailable.clear();
    // Now the device is reachable but the write itself fails. It is recorded as the second one,
    // and written must stay false, or the table would wait for a confirmation that cannot come.
    dev_.answer = VQXS_E_DEVICE_TIMEOUT;
    cell = vars_cell(150);
    vqxs_var_set_value(&t_, sp, nullptr, cell.data(), true);
    EXPECT_EQ(dev_.writes.size(), 2u);
    EXPECT_FALSE(out->written);
}

// Here the buddy exists before the follower is registered, the opposite order to the test above.
// The link has to come about either way.
TEST_F(VarsBuddies, AFollowerChangedOnItsDeviceUpdatesItsUserBuddy) {
    vqxs_var_t *sp = make("setpoint", "x3.1", 125, 1);
    vqxs_var_t *out = make("dev/out", "s4.2", 1250, 0);
    ASSERT_EQ(vqxs_var_modify(&t_, out, "dev", nullptr, 0), 0);
    // Someone changed the value at the device: the user variable takes it.
    auto cell = vars_cell(1370);
    // No write of ours is pending, so the difference must come from the device. 13.70 goes into
    // the buddy as 137, after which the two are equal and nothing is sent back.
    ASSERT_EQ(vqxs_var_set_value(&t_, out, nullptr, cell.data(), true), 0);
    EXPECT_EQ(int16_t(vqx::get_le16(sp->value)), 137);
    EXPECT_TRUE(dev_.writes.empty());

    // Our own write, not confirmed yet: the follower's old value does not flow back.
    cell = vars_cell(200);
    ASSERT_EQ(vqxs_var_set_value(&t_, sp, nullptr, cell.data(), true), 0);
    ASSERT_EQ(dev_.writes.size(), 1u);
    ASSERT_TRUE(out->written);
    cell = vars_cell(1370);
    // The device still reports 13.70 after being told 20.0, as happens when a poll overtakes the
    // write. While the flag is set the buddy must keep 200, or the user's new setting would be
    // undone.
    ASSERT_EQ(vqxs_var_set_value(&t_, out, nullptr, cell.data(), true), 0);
    EXPECT_EQ(int16_t(vqx::get_le16(sp->value)), 200);
    // Still differing three stores later: the device's value wins.
    for (int i = 0; i < 2; i++)
        ASSERT_EQ(vqxs_var_set_value(&t_, out, nullptr, cell.data(), true), 0);
    EXPECT_EQ(int16_t(vqx::get_le16(sp->value)), 137);
}

// The buddy here belongs to a device, so the follower must not overwrite it as it would a user
// variable. The direction turns round: 41 reported by "dev/in" is answered by writing the buddy's
// 40 to the follower's device.
TEST_F(VarsBuddies, AFollowerOfADeviceVariableGetsItsValueBack) {
    vqxs_var_t *level = make("plc/level", "w", 40, 0);
    vqxs_var_t *in = make("dev/in", "w", 40, 0);
    ASSERT_EQ(vqxs_var_modify(&t_, in, "dev", nullptr, 0), 0);
    EXPECT_TRUE(dev_.writes.empty());
    auto cell = vars_cell(41);
    ASSERT_EQ(vqxs_var_set_value(&t_, in, nullptr, cell.data(), true), 0);
    ASSERT_EQ(dev_.writes.size(), 1u);
    EXPECT_EQ(dev_.writes[0].var, "dev/in");
    EXPECT_EQ(vqx::get_le16(dev_.writes[0].value), 40);
    EXPECT_EQ(vqx::get_le16(level->value), 40);
}

TEST_F(VarsTable, ClientWritesGoToTheDeviceOnlyWhenTheValueChanges) {
    dev_.present = {"dev"};
    dev_.unavailable = {"off"};
    vqxs_var_t *v = make("dev/sp", "x3.1", 100, 0);
    // Deliberately not registered with vqxs_var_modify, so it exists but cannot be written.
    make("dev/ro", "x3.1", 100, 0);
    vqxs_var_t *w = make("off/sp", "x3.1", 100, 0);
    // Registered for a device that is in neither list of the fake, so the state query answers
    // "unknown".
    vqxs_var_t *g = make("gone/sp", "x3.1", 100, 0);
    ASSERT_EQ(vqxs_var_modify(&t_, v, "dev", nullptr, 0), 0);
    ASSERT_EQ(vqxs_var_modify(&t_, w, "off", nullptr, 0), 0);
    ASSERT_EQ(vqxs_var_modify(&t_, g, "gone", nullptr, 0), 0);
    uint8_t same[5] = {100, 0}, other[5] = {101, 0};
    // The cases run in order and writes is the running total, not a count per case. It stays 0
    // until the last row, which shows that the refused ones never reached the device, and neither
    // did the unchanged value, though that one reports success.
    struct {
        const char *name;
        const uint8_t *value;
        int rc;
        size_t writes;
    } cases[] = {
        {"dev/sp", same, 0, 0},
        {"dev/ro", other, VQXS_E_NOT_SUPPORTED, 0},
        {"off/sp", other, VQXS_E_DEVICE_TIMEOUT, 0},
        {"gone/sp", other, VQXS_E_UNKNOWN, 0},
        {"nothing", other, VQXS_E_UNKNOWN, 0},
        {"dev/sp", other, 0, 1},
    };
    for (auto &c : cases) {
        EXPECT_EQ(vqxs_var_write(&t_, c.name, c.value), c.rc) << c.name;
        EXPECT_EQ(dev_.writes.size(), c.writes) << c.name;
    }
    EXPECT_EQ(vqx::get_le16(dev_.writes[0].value), 101);
    dev_.answer = VQXS_E_DEVICE_FAILURE;
    // The value has to differ from the one in the variable, otherwise the write would be skipped
    // and 0 returned. This way the device's own error reaches the client.
    other[0] = 102;
    EXPECT_EQ(vqxs_var_write(&t_, "dev/sp", other), VQXS_E_DEVICE_FAILURE);
}

TEST_F(VarsTable, DeviceInputsAreSharedByMatchingKey) {
    vqxs_var_t *a = make("d/a", "b", 1, 0), *b = make("d/b", "b", 1, 0);
    // Both have owner 7 and kind 0 and named no input, so they fall into the same default one.
    EXPECT_EQ(a->device_input, b->device_input);
    EXPECT_EQ(vqxs_vars_device_input_count(&t_), 1u);
    // A null title stands for the default title. The new input takes the next sequence number, and
    // "d/b" stays behind in the first one.
    ASSERT_EQ(vqxs_var_set_device_input(&t_, a, nullptr, 0, nullptr, nullptr, 3), 0);
    EXPECT_EQ(a->device_input->title, VQXS_VAR_INPUT_TITLE_DEFAULT);
    EXPECT_EQ(a->device_input->sequence, 2u);
    uint32_t counter = t_.change_counter;
    // The default title spelled out and an empty string must match the two nulls given above, so
    // "d/b" joins the input of "d/a" instead of getting a third.
    ASSERT_EQ(vqxs_var_set_device_input(&t_, nullptr, "d/b", 0, VQXS_VAR_INPUT_TITLE_DEFAULT, "",
                                        3),
              0);
    EXPECT_EQ(a->device_input, b->device_input);
    // Still two, although neither variable uses the first input any longer: an input is not
    // removed when its last variable leaves.
    EXPECT_EQ(vqxs_vars_device_input_count(&t_), 2u);
    EXPECT_EQ(t_.change_counter, counter + 1); // b moved, nothing created
    // The same input again changes nothing.
    ASSERT_EQ(vqxs_var_set_device_input(&t_, b, nullptr, 0, VQXS_VAR_INPUT_TITLE_DEFAULT, nullptr,
                                        3),
              0);
    EXPECT_EQ(t_.change_counter, counter + 1);
    // Another device's variables (owner) get their own group.
    vqxs_var_t *c = nullptr;
    uint8_t cell[5] = {};
    // Owner 9 instead of 7, with the other arguments the same as for "d/a". The owner alone has to
    // keep the inputs apart.
    ASSERT_EQ(vqxs_var_set(&t_, &c, 9, "e/c", nullptr, 0, "b", cell, true, 0), 0);
    ASSERT_EQ(vqxs_var_set_device_input(&t_, c, nullptr, 0, nullptr, nullptr, 3), 0);
    EXPECT_NE(c->device_input, a->device_input);
    EXPECT_EQ(vqxs_var_set_device_input(&t_, nullptr, "none", 0, nullptr, nullptr, 3),
              VQXS_E_INTERNAL);
}

TEST_F(VarsTable, AliasesFormulasAndLogPeriodsCountAsDescriptionChanges) {
    uint32_t c0 = t_.change_counter;
    ASSERT_EQ(vqxs_var_alias_set(&t_, "a", "Alfa"), 0);
    ASSERT_EQ(vqxs_var_alias_set(&t_, "a", "Alfa"), 0);
    ASSERT_EQ(vqxs_var_alias_set(&t_, "a", "Beta"), 0);
    // Three calls but two changes: the new alias and the changed text count, the repeated one does
    // not. Clients compare this counter, so counting repeats would make them fetch the
    // descriptions again for nothing.
    EXPECT_EQ(t_.change_counter, c0 + 2);
    EXPECT_STREQ(vqxs_var_alias_find(&t_, "a"), "Beta");
    EXPECT_EQ(vqxs_var_alias_find(&t_, "b"), nullptr);
    // An empty text is refused and does not remove the alias, as the count of one below shows.
    EXPECT_EQ(vqxs_var_alias_set(&t_, "a", ""), VQXS_E_SYSTEM);
    EXPECT_EQ(vqxs_vars_alias_count(&t_), 1u);

    make("plain", "b", 1, 1);
    make("calc", "f", 0, 2);
    c0 = t_.change_counter;
    // Kind 1 is an ordinary user variable. Formulas are accepted for computed ones, which "calc"
    // is through its kind 2.
    EXPECT_EQ(vqxs_var_set_formula(&t_, "plain", "1", {}), VQXS_E_INTERNAL);
    ASSERT_EQ(vqxs_var_set_formula(&t_, "calc", "A+1", {{"A", "plain"}}), 0);
    // Reports success yet changes nothing, so a caller cannot tell from the result that its
    // formula was passed over.
    ASSERT_EQ(vqxs_var_set_formula(&t_, "calc", "A+2", {}), 0); // the first formula stays
    EXPECT_EQ(vqxs_var_find(&t_, "calc")->formula, "A+1");
    ASSERT_EQ(vqxs_var_set_log_period(&t_, "calc", 60), 0);
    ASSERT_EQ(vqxs_var_set_log_period(&t_, "calc", 60), 0);
    // One for the first formula and one for the log period. The refused formula, the second one
    // and the repeated period add nothing.
    EXPECT_EQ(t_.change_counter, c0 + 2);
    EXPECT_EQ(t_.computed_vars.size(), 1u);
}

TEST_F(VarsTable, AlarmActionsPublishTheirStateAndThresholds) {
    // One action turns into four variables: its state under the plain name, and "/cond", "/enable"
    // and "/value" beside it.
    vqxs_var_alarm_action_t a{4, 1, "Temp", false, true, 1, true, 4, 25.5f};
    ASSERT_EQ(vqxs_var_table(&t_, &a), 0);
    EXPECT_EQ(vqxs_vars_count(&t_), 4u);
    struct {
        const char *name;
        uint8_t first;
    } cases[] = {{"Temp", 1}, {"Temp/cond", 4}, {"Temp/enable", 1}};
    for (auto &c : cases) {
        vqxs_var_t *v = vqxs_var_find(&t_, c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->value[0], c.first) << c.name;
        EXPECT_EQ(v->kind, VQXS_VAR_KIND_ALARM);
        EXPECT_EQ(v->owner, 4u);
        EXPECT_TRUE(v->valid);
    }
    EXPECT_DOUBLE_EQ(vqxs_var_get_double(vqxs_var_find(&t_, "Temp/value")), 25.5);
    // Calling again with the same name updates the four variables. With active off, "/enable"
    // drops to 0 at once, but the state stays 1 for as long as the test request lasts.
    a.active = false;
    a.test_request = true;
    ASSERT_EQ(vqxs_var_table(&t_, &a), 0);
    EXPECT_EQ(vqxs_var_find(&t_, "Temp")->value[0], 1); // the test request shows as on
    EXPECT_EQ(vqxs_var_find(&t_, "Temp/enable")->value[0], 0);
    a.test_request = false;
    ASSERT_EQ(vqxs_var_table(&t_, &a), 0);
    EXPECT_EQ(vqxs_var_find(&t_, "Temp")->value[0], 0);

    // Without a name there is nothing to build the variable names from, which is an error. The
    // action after it is different: it returns 0 yet publishes nothing under its name.
    vqxs_var_alarm_action_t unnamed{5, 1, "", false, true, 1, false, 0, 0};
    EXPECT_EQ(vqxs_var_table(&t_, &unnamed), VQXS_E_INTERNAL);
    vqxs_var_alarm_action_t kind5{6, 5, "Nic", false, true, 1, false, 0, 0};
    EXPECT_EQ(vqxs_var_table(&t_, &kind5), 0);
    EXPECT_EQ(vqxs_var_find(&t_, "Nic"), nullptr);
}

TEST_F(VarsTable, Command10SendsTheDescriptionOnlyToAClientWithAnotherCounter) {
    ASSERT_EQ(vqxs_var_alias_set(&t_, "dev/t", "Temperatura"), 0);
    vqxs_var_t *v = make("dev/t", "x3.1", 215, 0);
    // Registering makes the variable writable and counts as one more change in it, which is the 3
    // in the value part below.
    ASSERT_EQ(vqxs_var_modify(&t_, v, "dev", nullptr, 0), 0);
    make("u", "b", 3, 1, false);

    pbuf_t pb;
    pbuf_init(&pb);
    // A client counter of 0 differs from the table's, so the answer carries everything: the
    // counter, the aliases, the device inputs, the variables' descriptions and then the values.
    // The reads below follow that order field by field, and skipping one would shift the rest.
    ASSERT_EQ(vqxs_vars_serialize(&t_, 0, &pb), 0);
    pbuf_rewind(&pb);
    uint32_t u32;
    const char *s;
    int16_t i16;
    uint8_t u8;
    ASSERT_EQ(pbuf_get_u32(&pb, &u32), 0);
    EXPECT_EQ(u32, t_.change_counter);
    ASSERT_EQ(pbuf_get_u32(&pb, &u32), 0);
    EXPECT_EQ(u32, 1u);
    ASSERT_EQ(pbuf_get_string_ref(&pb, &s, nullptr), 0);
    EXPECT_STREQ(s, "dev/t");
    ASSERT_EQ(pbuf_get_string_ref(&pb, &s, nullptr), 0);
    EXPECT_STREQ(s, "Temperatura");
    ASSERT_EQ(pbuf_get_u32(&pb, &u32), 0);
    ASSERT_EQ(u32, 2u); // device inputs: one per owner and kind
    for (uint32_t i = 0; i < 2; i++) {
        ASSERT_EQ(pbuf_get_string_ref(&pb, &s, nullptr), 0);
        EXPECT_STREQ(s, VQXS_VAR_INPUT_TITLE_OTHER);
        ASSERT_EQ(pbuf_get_string_ref(&pb, &s, nullptr), 0);
        EXPECT_STREQ(s, "");
        ASSERT_EQ(pbuf_get_i16(&pb, &i16), 0);
        EXPECT_EQ(i16, -2);
        ASSERT_EQ(pbuf_get_u32(&pb, &u32), 0);
        EXPECT_EQ(u32, 0xFFFFFFFFu);
        ASSERT_EQ(pbuf_get_u32(&pb, &u32), 0);
        EXPECT_EQ(u32, 7u);
        ASSERT_EQ(pbuf_get_u8(&pb, &u8), 0);
        // The inputs come in the order they were created: kind 0 from "dev/t" first, then kind 1
        // from "u", with sequence numbers 1 and 2.
        EXPECT_EQ(u8, i == 0 ? 0 : 1);
        ASSERT_EQ(pbuf_get_u32(&pb, &u32), 0);
        EXPECT_EQ(u32, i + 1);
    }
    ASSERT_EQ(pbuf_get_u32(&pb, &u32), 0);
    ASSERT_EQ(u32, 2u);
    for (const char *name : {"dev/t", "u"}) {
        ASSERT_EQ(pbuf_get_string_ref(&pb, &s, nullptr), 0);
        EXPECT_STREQ(s, name);
        ASSERT_EQ(pbuf_get_string_ref(&pb, &s, nullptr), 0);
        ASSERT_EQ(pbuf_get_i16(&pb, &i16), 0);
        ASSERT_EQ(pbuf_get_u32(&pb, &u32), 0);
        EXPECT_EQ(u32, 7u);
        ASSERT_EQ(pbuf_get_u32(&pb, &u32), 0);
    }
    // Marks where the descriptions end. The rest of the buffer is compared as raw bytes, which
    // also shows that nothing follows the last value.
    uint32_t values_at = pbuf_cursor(&pb);
    // Values: valid, kind, raw value, change counter, writable.
    uint8_t expect_t[] = {1, 0, 215, 0, 3, 0, 0, 0, 1};
    uint8_t expect_u[] = {0, 1, 0, 2, 0, 0, 0, 0}; // not valid: no value stored
    std::vector<uint8_t> rest(pb.data + values_at, pb.data + pb.length);
    std::vector<uint8_t> expected(expect_t, expect_t + sizeof expect_t);
    expected.insert(expected.end(), expect_u, expect_u + sizeof expect_u);
    EXPECT_EQ(rest, expected);

    // A client with the current counter gets the counter and the values only.
    pbuf_t cur;
    pbuf_init(&cur);
    // With the current counter the answer shrinks to 4 + 17 bytes, and its value part must be
    // identical to the one in the long answer. This is the usual case for a client that polls.
    ASSERT_EQ(vqxs_vars_serialize(&t_, t_.change_counter, &cur), 0);
    ASSERT_EQ(cur.length, 4 + rest.size());
    EXPECT_EQ(std::vector<uint8_t>(cur.data + 4, cur.data + cur.length), rest);
    // The lock must be fully released after both kinds of answer.
    EXPECT_EQ(t_.mutex.count, 0u);
    pbuf_free(&cur);
    pbuf_free(&pb);
}

// The values part follows the table from answer to answer: a variable added after an answer
// takes its place in name order, a stored value shows in the next one, a cleared table has
// none. The answer goes after what the buffer holds.
TEST_F(VarsTable, Command10ValuesFollowTheTableAsItChanges) {
    make("v10", "b", 1, 1);
    make("v2", "b", 2, 1);
    // The value byte of each entry (valid, kind, one value byte, counter, writable).
    auto values = [&] {
        pbuf_t pb;
        pbuf_init(&pb);
        // Two bytes already in the buffer. The answer must be appended to them, so the counter
        // sits at offset 2 and the first entry at offset 6.
        EXPECT_EQ(pbuf_put_u16(&pb, 0xBEEF), 0);
        EXPECT_EQ(vqxs_vars_serialize(&t_, t_.change_counter, &pb), 0);
        std::vector<uint8_t> out;
        EXPECT_EQ(pb.cursor, pb.length);
        // With an empty table this is 6, and the loop below does not run, which gives the empty
        // list expected after the clear.
        EXPECT_EQ(pb.length, 2 + 4 + 8 * vqxs_vars_count(&t_));
        EXPECT_EQ(pb.data[0] | pb.data[1] << 8, 0xBEEF);
        for (uint32_t at = 6; at + 8 <= pb.length; at += 8) {
            EXPECT_EQ(pb.data[at], 1);     // valid
            EXPECT_EQ(pb.data[at + 1], 1); // kind
            out.push_back(pb.data[at + 2]);
        }
        pbuf_free(&pb);
        return out;
    };
    EXPECT_EQ(values(), (std::vector<uint8_t>{2, 1})); // "v2" before "v10"
    // Sorts before both existing names, so the value part has to be laid out anew and not just
    // extended at the end.
    make("a", "b", 3, 1);
    EXPECT_EQ(values(), (std::vector<uint8_t>{3, 2, 1}));
    // The remaining bytes are zero. A store changes no description, so this value has to get into
    // the next answer without the table's counter moving.
    uint8_t cell[5] = {9};
    ASSERT_EQ(vqxs_var_set_value(&t_, nullptr, "v2", cell, true), 0);
    EXPECT_EQ(values(), (std::vector<uint8_t>{3, 9, 1}));
    vqxs_vars_clear(&t_);
    EXPECT_EQ(values(), std::vector<uint8_t>{});
    EXPECT_EQ(t_.mutex.count, 0u);
}

// Several entries are incomplete on purpose: an alias without a name, a name without an alias, a
// user variable without a name and one without a type. Loading skips them and still returns 0,
// leaving one alias and the three variables calc, sp and plain.
TEST(VarsConfig, UserVariablesAndAliasesAreLoaded) {
    vars_config cfg(
        "/var/1\nname dev/t\nalias Temperatura\n/var/2\nalias Nic\n/var/3\nname x\n"
        "/user_var/1\nname calc\ninfo \"f3.2|C|888.88|6|4|0|0|0|0|0\"\ntype 2\nlog 60\n"
        "function \"A*2,5+B1\"\n"
        "/user_var1/a\nfunction_var A:dev/t\n/user_var1/b\nfunction_var B1:dev/u\n"
        "/user_var1/c\nfunction_var nocolon\n"
        "/user_var/2\nname sp\ninfo \"x3.1|C|888.8|6|4|f830|157c|7fff|d7|8\"\ntype 1\n"
        "/user_var/3\ninfo b\ntype 1\n/user_var/4\nname no_type\ninfo b\n"
        "/user_var/5\nname plain\ninfo \"b|||0|4|0|0|0|1|8\"\ntype 1\nfunction 1+1\n");
    vqxs_vars_t t;
    ASSERT_EQ(vqxs_vars_init(&t, cfg.get()), 0);
    // The tree belongs to the configuration and is read under its lock. Both loads happen in one
    // locked stretch, and the checks come after the unlock, since they look at the table alone.
    cfg_node_t *tree = vqxs_config_lock(cfg.get());
    EXPECT_EQ(vqxs_vars_load_aliases(&t, tree), 0);
    EXPECT_EQ(vqxs_vars_load_user_vars(&t, tree), 0);
    vqxs_config_unlock(cfg.get());

    EXPECT_EQ(vqxs_vars_alias_count(&t), 1u);
    EXPECT_STREQ(vqxs_var_alias_find(&t, "dev/t"), "Temperatura");
    EXPECT_EQ(vqxs_vars_count(&t), 3u);
    vqxs_var_t *calc = vqxs_var_find(&t, "calc");
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->kind, VQXS_VAR_KIND_COMPUTED);
    EXPECT_EQ(calc->formula, "A*2.5+B1"); // the decimal comma became a point
    // The third symbol entry has no colon between symbol and variable name and is left out.
    ASSERT_EQ(calc->formula_symbols.size(), 2u);
    EXPECT_EQ(calc->formula_symbols[0].symbol, "A");
    EXPECT_EQ(calc->formula_symbols[0].name, "dev/t");
    EXPECT_EQ(calc->formula_symbols[1].symbol, "B1");
    EXPECT_EQ(calc->log_period, 60u);
    EXPECT_FALSE(calc->valid);
    vqxs_var_t *sp = vqxs_var_find(&t, "sp");
    ASSERT_NE(sp, nullptr);
    EXPECT_TRUE(sp->valid); // flag 8: the initial value is a reading
    // The initial value is the hexadecimal d7 near the end of the info text. That is 215, and with
    // one decimal 21.5.
    EXPECT_DOUBLE_EQ(vqxs_var_get_double(sp), 21.5);
    // Its type is 1, so the function given in the configuration is ignored.
    EXPECT_EQ(vqxs_var_find(&t, "plain")->formula, "");
    // Destroyed by hand, as this test does not use the fixture, and while the configuration it was
    // made with still exists.
    vqxs_vars_destroy(&t);
}

} // namespace

namespace {

// Works on a bare configuration tree, with no table or file. Both forms of the prefix are covered,
// the site's alias ("Hala/") and a number ("3/", "12/"). "dev/t" keeps its first part, so not just
// anything before a slash is cut off.
TEST(VarsConfig, RevisionTwoNamesLoseTheirSitePrefix) {
    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_EQ(cfg_parse_text(&tree,
                             "/site\nalias Hala\n/var/1\nname Hala/dev/t\nalias T\n/var/2\nalias X\n"
                             "/user_var/1\nname 3/calc\nfunction A+1\n"
                             "/user_var1/a\nfunction_var A:Hala/dev/t\n/user_var1/b\nfunction_var B\n"
                             "/user_var/2\nname keep\nfunction 1\n"
                             "/modified_var/1\nmodified_name Hala/dev/out\nbuddy 12/sp\n"
                             "/modified_var/2\nmodified_name other\nbuddy Hala/x\n"),
              0);
    ASSERT_EQ(vqxs_vars_config_convert(&tree), 0);
    // In a function_var the prefix stands behind the colon, so "A:Hala/dev/t" becomes "A:dev/t"
    // with its symbol intact. "B" has no colon and passes through unchanged, as does the alias
    // "T".
    struct {
        const char *path, *key, *value;
    } cases[] = {
        {"var/1", "name", "dev/t"},           {"var/1", "alias", "T"},
        {"user_var/1", "name", "calc"},       {"user_var1/a", "function_var", "A:dev/t"},
        {"user_var1/b", "function_var", "B"}, {"user_var/2", "name", "keep"},
        {"modified_var/1", "modified_name", "dev/out"},
        {"modified_var/1", "buddy", "sp"},
        // A name without a prefix ends the entry: its buddy stays as it was.
        {"modified_var/2", "modified_name", "other"},
        {"modified_var/2", "buddy", "Hala/x"},
    };
    for (auto &c : cases) {
        const char *v = cfg_get_value_at(&tree, c.path, c.key);
        EXPECT_STREQ(v, c.value) << c.path << " " << c.key;
    }
    cfg_destroy(&tree);
}

} // namespace
