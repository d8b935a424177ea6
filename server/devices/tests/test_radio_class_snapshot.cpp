// The radio logger classes (ZT516, ZT529) hand the status set only what changed in their
// record: the list's items brought up to date in place, the snapshot patched with the header
// and the changed items, or kept when nothing changed. Whatever the polls before, the snapshot
// the clients read is the whole encoding of the device's record, and the list revision moves
// only with a change.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "devices/device.h"
#include "devices/zt516.h"
#include "devices/zt529.h"
#include "radio/zt516.h"
#include "radio/zt529.h"
#include "records/radio_logger_records.h"
#include "support_class_calls.h"
#include "support_device_wiring.h"

namespace {

// What the stand-in base station's loggers answer: per address a temperature, or silence.
struct radio_script_t {
    // An address that was never set reads as 0, because the handlers look it up with operator[];
    // the steps set 101, 102 and 103 before each poll.
    std::map<uint16_t, int16_t> temperature;
    std::map<uint16_t, bool> silent;
};
// Shared by the handlers of both models, since the context they are handed is empty.
// radio_snapshot_steps clears it first, so nothing set for the ZT516 carries over to the ZT529.
radio_script_t g_radio_script;

struct radio_script_ctx {};
using radio_script_rows = dev_requests<radio_script_ctx>;

// Looking up an address that is not in the map inserts it as false, so a logger answers unless a
// step has silenced it.
int radio_script_silent(uint16_t address) {
    return g_radio_script.silent[address] ? VQXS_E_DEVICE_TIMEOUT : 0;
}

int radio_script_open(void *, const dev_driver_open_t *) { return 0; }

// A silenced logger returns the timeout before the output is touched. The output pointer may be
// null, in which case the return code is the whole answer.
int zt516_script_status(radio_script_ctx *, const uint16_t &address, zt516_status_t *s) {
    if (const int rc = radio_script_silent(address); rc != 0) return rc;
    if (s != nullptr) {
        *s = {};
        s->identifier = address;
        s->temperature_node = true;
        s->humidity_sensor = true;
    }
    return 0;
}

// The temperature is the one value here that a step can vary; flags and humidity stay constant. A
// changed list can therefore be traced to the temperature or to silence.
int zt516_script_values(radio_script_ctx *, const uint16_t &address, radio_read_all_t *v) {
    if (const int rc = radio_script_silent(address); rc != 0) return rc;
    if (v != nullptr) {
        *v = {};
        v->identifier = address;
        v->temperature_node = true;
        v->humidity_sensor = true;
        v->temperature = g_radio_script.temperature[address];
        v->humidity = 455;
    }
    return 0;
}

// Takes no notice of the silent flag: a silenced logger still reports 900 if asked. Serves both
// request tables.
int radio_script_quality(radio_script_ctx *, const uint16_t &, uint16_t &quality) {
    quality = 900;
    return 0;
}

constexpr dev_request_row_t k_zt516_script_rows[] = {
    radio_script_rows::row<zt516_get_status_request, zt516_script_status>(),
    radio_script_rows::row<zt516_read_all_request, zt516_script_values>(),
    radio_script_rows::row<zt516_link_quality_request, radio_script_quality>(),
};
// The address of this table is a template argument of radio_script_call, so it has to be an object
// of static storage, not a local one.
constexpr dev_request_table_t k_zt516_script_requests =
    dev_request_table("script zt516", k_zt516_script_rows);

// The ZT529 has no status handler in its table; what marks a reading as usable, valid and
// humidity_values, comes with the values themselves.
int zt529_script_values(radio_script_ctx *, const uint16_t &address, radio_read_all_lr_t *v) {
    if (const int rc = radio_script_silent(address); rc != 0) return rc;
    if (v != nullptr) {
        *v = {};
        v->identifier = address;
        v->temperature = g_radio_script.temperature[address];
        v->humidity = 455;
        v->humidity_values = true;
        v->valid = true;
    }
    return 0;
}

// Does not check for silence, so the name of logger 101 stays "hall 101" through the steps in
// which its values time out.
int zt529_script_name(radio_script_ctx *, const uint16_t &address, radio_lr_text_t *t) {
    if (t != nullptr) {
        *t = {};
        std::snprintf(t->text, sizeof t->text, "hall %u", unsigned(address));
        t->valid = true;
    }
    return 0;
}

constexpr dev_request_row_t k_zt529_script_rows[] = {
    radio_script_rows::row<zt529_read_all_request, zt529_script_values>(),
    radio_script_rows::row<zt529_get_user_text_request, zt529_script_name>(),
    radio_script_rows::row<zt529_link_quality_request, radio_script_quality>(),
};
constexpr dev_request_table_t k_zt529_script_requests =
    dev_request_table("script zt529", k_zt529_script_rows);

// The driver's call has no parameter that could name a table, so each table gets its own
// instantiation. The context lives on the stack for one request, which is enough because it holds
// nothing.
template <const dev_request_table_t *Table> int radio_script_call(void *, dev_driver_request_t *r) {
    radio_script_ctx ctx;
    return dev_request_call(Table, &ctx, r);
}

const dev_driver_t k_zt516_script_driver =
    vqx_test::stand_in_driver(radio_script_open, nullptr, radio_script_call<&k_zt516_script_requests>);
const dev_driver_t k_zt529_script_driver =
    vqx_test::stand_in_driver(radio_script_open, nullptr, radio_script_call<&k_zt529_script_requests>);

// The snapshot after its total-length word, and the device's record encoded whole, under the
// device lock.
void radio_snapshot_and_record(vqxs::device &device, std::vector<uint8_t> *snapshot,
                               std::vector<uint8_t> *whole) {
    // One lock spans both the copy of the snapshot and the fresh encoding, so a poll cannot change
    // the record between them and make the two differ.
    vqxs_device_lock(&device);
    const pbuf_t *s = device.snapshot();
    // With fewer than four bytes, begin and end coincide and the copy is empty: a length of 2
    // gives data + 2 to data + 2 instead of a start past the end.
    snapshot->assign(s->data + (s->length >= 4 ? 4 : s->length), s->data + s->length);
    pbuf_t pb;
    pbuf_init(&pb);
    const int rc = device.data_serializer()(&pb, PBUF_MODE_ENCODE, device.data_record(),
                                            device.data_version, nullptr);
    // A failed encoding gives an empty vector, which the caller rejects. The bytes are copied out
    // before pbuf_free releases the buffer.
    whole->assign(pb.data, pb.data + (rc == 0 ? pb.length : 0));
    pbuf_free(&pb);
    vqxs_device_unlock(&device);
}

struct radio_model {
    const char *type;
    vqxs_device_query_t query;
    // Counted in bytes after the total-length word: 0 for the ZT516, 4 for the ZT529, whose data
    // revision fills the first four bytes.
    size_t revision_at; // of the list revision in the encoding
    bool data_revision; // the ZT529's, first, moves at every check
};

// A failing ASSERT here returns from this function alone, so the loop in the test still goes on to
// the next model.
void radio_snapshot_steps(const radio_model &m) {
    g_radio_script = {};
    vqx_test::stand_in_rig rig;
    ASSERT_TRUE(rig.ok);
    // Writes address1 to address3 with the values 101 to 103, the addresses the script is keyed
    // by. This has to be done before the device is wired with the tree.
    for (int k = 1; k <= 3; ++k)
        cfg_set_string_at(&rig.tree, "device/1", ("address" + std::to_string(k)).c_str(),
                          std::to_string(100 + k).c_str());
    {
        vqxs::device device(m.query, 1, nullptr, nullptr, nullptr, "r1", m.type);
        const vqx_test::device_wiring wiring = rig.wiring();
        ASSERT_EQ(0, vqx_test::device_wire(device, wiring, m.type, &rig.tree, ""));
        // Each step after the first changes one input or none: logger 102 goes from 210 to 225 in
        // the third, 101 falls silent in the fifth and answers again in the seventh. The steps in
        // between repeat their predecessor and must leave the list revision where it was.
        struct step {
            const char *what;
            int16_t t102;
            bool silent101;
            bool list_changes;
        } steps[] = {
            {"first check", 210, false, true},
            {"the same answers", 210, false, false},
            {"a value changed", 225, false, true},
            {"the same again", 225, false, false},
            {"a logger silent", 225, true, true},
            {"still silent", 225, true, false},
            {"answering again", 225, false, true},
        };
        // Starting from 0 makes the first step a real check: the list revision must have left 0
        // and the ZT529's data revision must be 1.
        uint32_t revision = 0, data_revision = 0;
        for (const step &st : steps) {
            SCOPED_TRACE(st.what);
            // Set ahead of the poll, because the handlers read the script at the moment they are
            // asked.
            g_radio_script.temperature[101] = 200;
            g_radio_script.temperature[102] = st.t102;
            g_radio_script.temperature[103] = 230;
            g_radio_script.silent[101] = st.silent101;
            ASSERT_EQ(0, vqx_test::run_command(device, 1003, nullptr, VQXS_RIGHT_READ));
            ASSERT_EQ(0, vqx_test::device_poll(device, wiring));
            std::vector<uint8_t> snapshot, whole;
            radio_snapshot_and_record(device, &snapshot, &whole);
            // Without this, a failed encoding and a snapshot too short to hold anything would
            // compare equal as two empty vectors.
            ASSERT_FALSE(whole.empty());
            // Fatal, since the reads that follow take fixed offsets into the snapshot without
            // checking its length.
            ASSERT_EQ(whole, snapshot);
            const uint32_t now = vqx::get_le32(snapshot.data() + m.revision_at);
            // Tests whether the revision moved, not by how much.
            EXPECT_EQ(st.list_changes, now != revision);
            revision = now;
            if (m.data_revision) {
                // Goes up by exactly one at each poll, also in the steps where the list stays the
                // same, so it reads 7 after the last step.
                EXPECT_EQ(data_revision + 1, vqx::get_le32(snapshot.data()));
                data_revision = vqx::get_le32(snapshot.data());
            }
        }
        device.query(VQXS_QUERY_STOP, nullptr);
        device.close_driver();
    }
}

TEST(RadioClassSnapshot, EverySnapshotIsTheWholeEncodingAndTheRevisionMovesWithAChange) {
    const radio_model models[] = {
        {"ZT516", vqx_test::class_on_driver<zt516_device_query, &k_zt516_script_driver>, 0, false},
        {"ZT529", vqx_test::class_on_driver<zt529_device_query, &k_zt529_script_driver>, 4, true},
    };
    for (const radio_model &m : models) {
        SCOPED_TRACE(m.type);
        radio_snapshot_steps(m);
    }
}

// A ZT516 entry made over the entry of an earlier check is the entry made afresh, whether the
// derived values could be kept (same temperature and humidity) or not.
TEST(RadioClassSnapshot, Zt516EntryOverAnEarlierOneIsTheEntryMadeAfresh) {
    zt516_status_t status{};
    status.humidity_sensor = true;
    // Builds a reading with both sensors present; the cases differ in temperature, humidity and
    // the invalid flag.
    auto values = [](int16_t t, uint16_t rh, bool t_invalid) {
        radio_read_all_t v{};
        v.temperature_node = true;
        v.humidity_sensor = true;
        v.temperature = t;
        v.humidity = rh;
        v.temperature_invalid = t_invalid;
        return v;
    };
    const struct {
        const char *what;
        radio_read_all_t earlier, now;
    } rows[] = {
        {"same values", values(215, 455, false), values(215, 455, false)},
        {"other temperature", values(215, 455, false), values(216, 455, false)},
        {"other humidity", values(215, 455, false), values(215, 600, false)},
        {"earlier invalid", values(215, 455, true), values(215, 455, false)},
        {"now invalid", values(215, 455, false), values(215, 455, true)},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        // Both start zeroed, so a byte that the fill leaves alone is equal in the two unless the
        // earlier reading put something there.
        vqxc_zt516_logger_t over{}, fresh{};
        zt516_device_fill_logger(101, status, r.earlier, 900, &over);
        // Second fill on the same entry: whatever is left of the earlier reading must be either
        // still right or overwritten. A value derived from 215 that survived the fill with 216
        // would show in the comparison.
        zt516_device_fill_logger(101, status, r.now, 900, &over);
        zt516_device_fill_logger(101, status, r.now, 900, &fresh);
        EXPECT_EQ(0, std::memcmp(over.bytes, fresh.bytes, sizeof fresh.bytes));
    }
}

} // namespace
