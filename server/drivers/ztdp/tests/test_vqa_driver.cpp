// The VQA and VOYAGE-LOGGER-B receivers on a real "udps:" socket against the mobile-app logger
// emulator (tests/peers/zt_logger/voyage.py), each case for both models: two loggers read in
// full (every log, its inputs and positions), a quick reading from the data packet's events,
// configuration and texts read again only when the logger's counter changed, loggers of levels
// the model does not serve, a restart of the logger's numbering, pending logs read again, a
// hidden logger shown again by its next service, the reading positions restored through the
// class block, and a logger behind the relay on "proxy:". Also the unit record at the offsets
// clients read.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "channels.h"
#include "common/byteorder.h"
#include "common/comm/inet.h"
#include "common/comm/udps.h"
#include "peers.h"
#include "request_case.h"
#include "vqx_test.h"
#include "ztdp/vqa.h"
#include "ztdp/ztdp_proxy.h"
#include "ztlog_test_device.h"
#include "ztlog_test_relay.h"

namespace vqa_driver_tests {

using vqx::get_le16;
using vqx::get_le32;

size_t count_of(const std::string &text, const std::string &needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        n++;
    return n;
}

// What a case needs to know of a model.
struct model_case {
    const char *name; // the emulator's --model
    const dev_driver_t *driver;
    const vqa_model_t *model;
    const char *type_item;
    int unserved_level;
};

const model_case kModels[] = {
    {"vqa", &dev_vqa_driver, &vqa_model_vqa, "VQX-ANDROID", 6},
    {"vgb", &dev_vgb_driver, &vqa_model_vgb, "VGB", 4},
};

std::string rx(uint32_t serial, unsigned type, uint32_t first) {
    return "rx " + std::to_string(serial) + " " + std::to_string(type) + " " +
           std::to_string(first) + "\n";
}

// Samples of a report per input (N latitude, N+1 longitude).
std::vector<size_t> per_input(const vqa_report_t &r, const vqa_model_t *m) {
    std::vector<size_t> n(m->inputs + 2, 0);
    for (const vqa_sample_t &s : r.samples) n.at(s.input)++;
    return n;
}

class VoyageEmulated : public ::testing::TestWithParam<model_case> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_udps}));
        port_ = vqx_test::free_loopback_port(SOCK_DGRAM);
        ASSERT_NE(0, port_);
        open();
    }
    void open() {
        device_.reset();
        device_ = std::make_unique<ztlog_test::driver_on_path>(
            GetParam().driver, "udps:127.0.0.1/" + std::to_string(port_));
        ASSERT_TRUE(device_->ok());
    }
    std::string run(std::vector<std::string> extra, uint16_t port = 0) {
        std::vector<std::string> argv = {vqx_test::peer_program("voyage"),
                                         "--model",
                                         GetParam().name,
                                         "--udp",
                                         "127.0.0.1:" + std::to_string(port ? port : port_),
                                         "--awake",
                                         "1.5",
                                         "--start",
                                         std::to_string(start_)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        vqx_test::child_process emulator(argv, true);
        EXPECT_TRUE(emulator.ok());
        EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
        return emulator.output();
    }
    vqa_logger_list_t loggers() {
        vqa_logger_list_t list;
        EXPECT_EQ(0, device_->call(dev_request_make<vqa_data_request>(&list)));
        return list;
    }
    std::vector<vqa_report_set_t> take() {
        std::vector<vqa_report_set_t> sets;
        EXPECT_EQ(0, device_->call(dev_request_make<vqa_reports_request>(&sets)));
        std::vector<vqa_report_set_t> ack = sets;
        EXPECT_EQ(0, device_->call(dev_request_make<vqa_reports_taken_request>(&ack)));
        return sets;
    }
    const vqa_unit_layout_t &L() const { return *GetParam().model->unit; }

    uint16_t port_ = 0;
    // A fixed clock: every run of a case names the same record times.
    uint32_t start_ = uint32_t(time(nullptr)) - 600;
    std::unique_ptr<ztlog_test::driver_on_path> device_;
};

TEST_P(VoyageEmulated, TwoLoggersReadInFullThenQuicklyFromTheirEvents) {
    const vqa_model_t *m = GetParam().model;
    std::string out = run({"--logger", "32", "--logger", "31"});
    for (uint32_t sn : {31u, 32u}) {
        EXPECT_NE(std::string::npos, out.find("close " + std::to_string(sn))) << out;
        // Metadata from id 0 on: logs 1 and 2, then the end.
        for (uint32_t id : {0u, 2u, 3u})
            EXPECT_NE(std::string::npos, out.find(rx(sn, m->t_metadata, id))) << out;
        EXPECT_EQ(1u, count_of(out, rx(sn, m->t_config, 0))) << out;
    }
    // Sorted by serial whatever the order the loggers first came in.
    vqa_logger_list_t list = loggers();
    ASSERT_EQ(2u, list.loggers.size());
    EXPECT_EQ(31u, list.loggers[0].serial);
    EXPECT_EQ(32u, list.loggers[1].serial);
    const std::vector<uint8_t> &u = list.loggers[0].record;
    ASSERT_EQ(L().size, u.size());
    EXPECT_EQ(31u, get_le32(u.data()));
    EXPECT_EQ(1, u[L().kind]);
    EXPECT_EQ(3, u[L().kind + 1]);
    EXPECT_EQ(VQA_KIND_LATITUDE, u[L().kind + m->inputs]);
    EXPECT_EQ(1, u[L().valid]);
    EXPECT_EQ(1, u[L().data_valid]);
    EXPECT_EQ(1, u[L().texts_valid]);
    EXPECT_EQ(2u, get_le32(u.data() + L().log_id));
    EXPECT_EQ("VQ 31", std::string(reinterpret_cast<const char *>(u.data() + L().dev_name)));
    EXPECT_EQ("Sensor 1", std::string(reinterpret_cast<const char *>(u.data() + L().names + 64)));
    EXPECT_EQ(0, u[L().reading]);

    // Log 1 (5 records, closed) and log 2 (3 records, open), each input read and a position
    // every two minutes.
    std::vector<vqa_report_set_t> sets = take();
    ASSERT_EQ(2u, sets.size());
    for (const vqa_report_set_t &set : sets) {
        ASSERT_EQ(2u, set.reports.size()) << set.serial;
        EXPECT_EQ(1u, set.reports[0].meta.id);
        EXPECT_EQ(5u, set.reports[0].meta.records);
        EXPECT_EQ(0xFFFFu, set.reports[1].meta.records);
        std::vector<size_t> a = per_input(set.reports[0], m), b = per_input(set.reports[1], m);
        EXPECT_EQ(5u, a[0]);
        EXPECT_EQ(5u, a[1]);
        EXPECT_EQ(3u, a[m->inputs]);
        EXPECT_EQ(3u, a[m->inputs + 1]);
        EXPECT_EQ(3u, b[0]);
        EXPECT_EQ(2u, b[m->inputs]);
        EXPECT_EQ(2u, set.positions.last_log);
        EXPECT_EQ("Trip 1", std::string(set.reports[0].meta.text_a));
    }
    EXPECT_TRUE(take().empty());

    // The same logs and counts again, with two readings of input 1 after the last record: no
    // metadata, configuration or texts; input 2 has no event and its window is asked; the
    // events become samples of the current log.
    out = run({"--logger", "31", "--fresh", "2"});
    EXPECT_NE(std::string::npos, out.find("close 31")) << out;
    EXPECT_EQ(0u, count_of(out, "rx 31 " + std::to_string(m->t_metadata) + " ")) << out;
    EXPECT_EQ(0u, count_of(out, "rx 31 " + std::to_string(m->t_config) + " ")) << out;
    EXPECT_EQ(0u, count_of(out, "rx 31 " + std::to_string(m->t_text16) + " ")) << out;
    EXPECT_EQ(1u, count_of(out, "rx 31 " + std::to_string(m->t_report) + " 2")) << out;
    EXPECT_EQ(0u, count_of(out, "rx 31 " + std::to_string(m->t_positions) + " ")) << out;
    sets = take();
    ASSERT_EQ(1u, sets.size());
    ASSERT_EQ(1u, sets[0].reports.size());
    std::vector<size_t> q = per_input(sets[0].reports[0], m);
    EXPECT_EQ(2u, q[0]);
    EXPECT_EQ(1u, q[m->inputs]);
    EXPECT_EQ(2u, sets[0].reports[0].meta.id);

    // A changed configuration counter reads the configuration and the texts again.
    out = run({"--logger", "31", "--config-counter", "4"});
    EXPECT_EQ(1u, count_of(out, rx(31, m->t_config, 0))) << out;
    EXPECT_EQ(m->sensor_names, count_of(out, "rx 31 " + std::to_string(m->t_sensor_name) + " "))
        << out;
}

TEST_P(VoyageEmulated, ALoggerOfALevelTheModelDoesNotServeGetsNoServiceSteps) {
    const std::string level = std::to_string(GetParam().unserved_level);
    std::string out = run({"--logger", "41", "--level", level});
    // Only "set close".
    EXPECT_EQ(1u, count_of(out, "rx 41 ")) << out;
    EXPECT_NE(std::string::npos, out.find("close 41")) << out;
    vqa_logger_list_t list = loggers();
    ASSERT_EQ(1u, list.loggers.size());
    const std::vector<uint8_t> &u = list.loggers[0].record;
    EXPECT_EQ(1, u[L().version_valid]);
    EXPECT_EQ(GetParam().unserved_level, get_le16(u.data() + L().level));
    EXPECT_EQ(0, u[L().data_valid]);
}

TEST_P(VoyageEmulated, RestartedNumberingIsReadFromTheStartAndPendingLogsAgain) {
    const vqa_model_t *m = GetParam().model;
    run({"--logger", "31"});
    ASSERT_EQ(1u, take().size());
    // The logger starts again with one log of 2 records: its id lies below the last log read.
    std::string out = run({"--logger", "31", "--logs", "1:2"});
    EXPECT_NE(std::string::npos, out.find(rx(31, m->t_metadata, 0))) << out;
    std::vector<vqa_report_set_t> sets = take();
    ASSERT_EQ(1u, sets.size());
    ASSERT_EQ(1u, sets[0].reports.size());
    EXPECT_EQ(2u, per_input(sets[0].reports[0], m)[0]);

    // Back to two logs; log 1 (5 records) named incomplete with 3: a new report counter reads it
    // again, all inputs from its start.
    run({"--logger", "31"});
    take();
    vqa_pending_set_t pending;
    pending.serial = 31;
    pending.logs.push_back({1, 3});
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_pending_request>(&pending)));
    out = run({"--logger", "31", "--report-counter", "2"});
    EXPECT_NE(std::string::npos, out.find(rx(31, m->t_metadata, 1))) << out;
    EXPECT_EQ(2u, count_of(out, "rx 31 " + std::to_string(m->t_report) + " 1")) << out;
    sets = take();
    ASSERT_EQ(1u, sets.size());
    ASSERT_EQ(1u, sets[0].reports.size());
    EXPECT_EQ(1u, sets[0].reports[0].meta.id);
    EXPECT_EQ(5u, per_input(sets[0].reports[0], m)[1]);
}

TEST_P(VoyageEmulated, AHiddenLoggerIsShownAgainByItsNextService) {
    run({"--logger", "31"});
    uint32_t serial = 31, unknown = 99;
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_hide_request>(&serial)));
    EXPECT_EQ(13, device_->call(dev_request_make<vqa_hide_request>(&unknown)));
    vqa_logger_list_t list = loggers();
    ASSERT_EQ(1u, list.loggers.size());
    EXPECT_EQ(1, list.loggers[0].record[L().hidden]);
    const uint32_t visible = list.visible_changes;
    run({"--logger", "31"});
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_data_request>(&list)));
    EXPECT_EQ(0, list.loggers[0].record[L().hidden]);
    EXPECT_GT(list.visible_changes, visible);
}

// A request whose records are not those of its code's row is refused before the driver looks
// at them: a hide of another size leaves the logger shown, a reading switch of another size
// leaves the reading on.
TEST_P(VoyageEmulated, RequestsOfOtherSizesAreRefusedUntouched) {
    run({"--logger", "31"});
    uint32_t serial = 31;
    uint8_t off = 0;
    vqa_logger_list_t list;
    vqa_report_sets_t sets;
    vqa_pending_set_t pending;
    const vqx_test::request_case cases[] = {
        {"hide of two bytes", VQA_REQ_HIDE, &serial, 2, nullptr, 0},
        {"hide without the serial", VQA_REQ_HIDE, nullptr, 0, nullptr, 0},
        {"reading switch as a word", VQA_REQ_READING, &off, 4, nullptr, 0},
        {"data into nothing", VQA_REQ_DATA, nullptr, 0, nullptr, 0},
        {"data given as the request", VQA_REQ_DATA, &list, sizeof list, nullptr, 0},
        {"reports into a smaller record", VQA_REQ_REPORTS, nullptr, 0, &sets, sizeof sets - 1},
        {"pending with an answer", VQA_REQ_PENDING, &pending, sizeof pending, &sets, sizeof sets},
        {"a code without a row", 2, nullptr, 0, nullptr, 0},
    };
    for (const auto &c : cases) {
        dev_driver_request_t r = c.request();
        EXPECT_EQ(87, device_->call(r)) << c.what;
    }
    EXPECT_EQ(1, static_cast<vqa_ctx_t *>(device_->ctx())->reading_enabled);
    list = loggers();
    ASSERT_EQ(1u, list.loggers.size());
    EXPECT_EQ(0, list.loggers[0].record[L().hidden]);
}

TEST_P(VoyageEmulated, RestoredRecordsGoOnWhereTheStoredReportsEnd) {
    const vqa_model_t *m = GetParam().model;
    run({"--logger", "31"});
    std::vector<vqa_report_set_t> sets = take();
    ASSERT_EQ(1u, sets.size());
    vqa_logger_list_t list = loggers();
    ASSERT_EQ(1u, list.loggers.size());
    // The class's saved record: the unit with the positions of the stored reports in its block.
    std::vector<vqa_logger_t> saved = list.loggers;
    vqa_positions_put(m, &sets[0].positions, 0, saved[0].record.data() + L().class_block);
    open();
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_restore_request>(&saved)));
    list = loggers();
    ASSERT_EQ(1u, list.loggers.size());
    EXPECT_EQ(1, list.loggers[0].record[L().valid]);
    // Only the current log's metadata (its report was not kept) and no samples.
    std::string out = run({"--logger", "31"});
    EXPECT_EQ(1u, count_of(out, "rx 31 " + std::to_string(m->t_metadata) + " ")) << out;
    EXPECT_EQ(1u, count_of(out, rx(31, m->t_metadata, 2))) << out;
    EXPECT_EQ(0u, count_of(out, "rx 31 " + std::to_string(m->t_report) + " ")) << out;
    EXPECT_EQ(0u, count_of(out, "rx 31 " + std::to_string(m->t_config) + " ")) << out;
    for (const vqa_report_set_t &set : take()) EXPECT_TRUE(set.reports.empty());
}

// Request 1 brings a copy it made up to date by the parts the record changed in since (and
// the last activity the class writes over), taking the class's edits of its block back part by
// part; the copy is then the whole record, as a new copy is. A copy it did not make at the
// last revision it copied (a second list) takes the whole record.
TEST_P(VoyageEmulated, AKeptCopyTakesTheChangedPartsAndIsTheWholeRecord) {
    const vqa_model_t *m = GetParam().model;
    auto *ctx = static_cast<vqa_ctx_t *>(device_->ctx());
    for (uint32_t serial : {5u, 6u, 7u}) ASSERT_NE(nullptr, vqa_test_client(ctx, serial));
    vqa_logger_list_t kept = loggers(), stale = loggers();
    ASSERT_EQ(3u, kept.loggers.size());
    for (const vqa_logger_t &l : kept.loggers) EXPECT_EQ(~uint64_t(0), l.parts);
    for (vqa_logger_t &l : kept.loggers) l.parts = 0;
    // Logger 5 gets a name and an activity, 7 is hidden, 6 stays; the class edits a byte of
    // 6's block and writes over the last activity of the two that changed.
    std::vector<vqa_logger_t> saved(1);
    saved[0].serial = 5;
    saved[0].record = kept.loggers[0].record;
    std::memcpy(saved[0].record.data() + L().dev_name, "Van", 3);
    vqx::put_le32(saved[0].record.data() + L().last_activity, 777);
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_restore_request>(&saved)));
    uint32_t hide = 7;
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_hide_request>(&hide)));
    const uint32_t edit_at = L().class_block + L().class_block_size - 1;
    kept.loggers[1].record[edit_at] = 0x5C;
    kept.loggers[1].class_edits++;
    kept.loggers[1].class_parts = vqa_unit_parts_of(m, edit_at, 1);
    for (size_t i : {0u, 2u}) vqx::put_le32(kept.loggers[i].record.data() + L().last_activity, 1);
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_data_request>(&kept)));
    const vqa_logger_list_t fresh = loggers();
    ASSERT_EQ(3u, fresh.loggers.size());
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(fresh.loggers[i].serial);
        EXPECT_EQ(fresh.loggers[i].record, kept.loggers[i].record);
    }
    EXPECT_EQ(0x5C, fresh.loggers[1].record[edit_at]);
    EXPECT_EQ(777u, get_le32(kept.loggers[0].record.data() + L().last_activity));
    // What changed went in by its parts: the name's and the hide flag's, not the first part.
    const uint64_t name = vqa_unit_parts_of(m, L().dev_name, 3);
    const uint64_t hidden = vqa_unit_parts_of(m, L().hidden, 1);
    const uint64_t first = vqa_unit_parts_of(m, 0, 1);
    EXPECT_EQ(name, kept.loggers[0].parts & name);
    EXPECT_EQ(hidden, kept.loggers[2].parts & hidden);
    EXPECT_EQ(0u, kept.loggers[2].parts & name & ~hidden);
    for (const vqa_logger_t &l : kept.loggers) EXPECT_EQ(0u, l.parts & first);
    // The second list's copies were made before: they take the whole records.
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_data_request>(&stale)));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(fresh.loggers[i].serial);
        if (i == 1) continue; // its block went back from the second list's copy
        EXPECT_EQ(fresh.loggers[i].record, stale.loggers[i].record);
        EXPECT_EQ(~uint64_t(0), stale.loggers[i].parts);
    }
}

// A class that guards its list: request 1 writes it only inside the guard, runs the class's
// step on each record it renewed in the same hold (the logger at that place of the list, its
// record whole by then), and leaves the guard released; a logger that did not change gets no
// step.
TEST_P(VoyageEmulated, RenewedRecordsAreWrittenAndSteppedInsideTheClassesGuard) {
    auto *ctx = static_cast<vqa_ctx_t *>(device_->ctx());
    for (uint32_t serial : {5u, 6u, 7u}) ASSERT_NE(nullptr, vqa_test_client(ctx, serial));
    struct watch {
        int depth = 0, entered = 0;
        std::vector<std::pair<uint32_t, int>> steps; // serial, the guard's depth
        std::vector<bool> placed;                    // the list's logger at the step's index
        std::vector<bool> whole;                     // the record the driver's, serial first
        vqa_logger_list_t *list = nullptr;
        uint32_t size = 0;
    } w;
    vqa_logger_list_t list;
    w.list = &list;
    w.size = L().size;
    list.guard_user = &w;
    list.guard = [](void *user, bool enter) {
        auto *w = static_cast<watch *>(user);
        w->depth += enter ? 1 : -1;
        if (enter) w->entered++;
    };
    list.renewed_user = &w;
    list.renewed = [](void *user, vqa_logger_t *l, size_t index) {
        auto *w = static_cast<watch *>(user);
        w->steps.emplace_back(l->serial, w->depth);
        w->placed.push_back(index < w->list->loggers.size() && &w->list->loggers[index] == l);
        w->whole.push_back(vqa_logger_sized(*l, w->size) &&
                           get_le32(vqa_logger_data(*l)) == l->serial && l->revision != 0);
    };
    const std::vector<std::pair<uint32_t, int>> all = {{5, 1}, {6, 1}, {7, 1}};
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_data_request>(&list)));
    EXPECT_EQ(all, w.steps);
    EXPECT_EQ(std::vector<bool>(3, true), w.placed);
    EXPECT_EQ(std::vector<bool>(3, true), w.whole);
    EXPECT_EQ(0, w.depth);
    EXPECT_GE(w.entered, 1);
    // Only logger 6 changes.
    std::vector<vqa_logger_t> saved(1);
    saved[0].serial = 6;
    saved[0].record = list.loggers[1].record;
    std::memcpy(saved[0].record.data() + L().dev_name, "Van", 3);
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_restore_request>(&saved)));
    w.steps.clear();
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_data_request>(&list)));
    const std::vector<std::pair<uint32_t, int>> one = {{6, 1}};
    EXPECT_EQ(one, w.steps);
    EXPECT_EQ(0, std::memcmp(list.loggers[1].record.data() + L().dev_name, "Van", 3));
    EXPECT_EQ(0, w.depth);
    // Nothing changed: no step.
    w.steps.clear();
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_data_request>(&list)));
    EXPECT_TRUE(w.steps.empty());
    EXPECT_EQ(0, w.depth);
}

// The class's edits of its block that request 1 took back stay in the record through the
// logger's later changes (a hide, then a service): the driver's working state takes them
// before it writes the record again.
TEST_P(VoyageEmulated, TheClassesEditsOfItsBlockOutliveTheLoggersLaterChanges) {
    const vqa_model_t *m = GetParam().model;
    auto *ctx = static_cast<vqa_ctx_t *>(device_->ctx());
    ASSERT_NE(nullptr, vqa_test_client(ctx, 31));
    vqa_logger_list_t kept = loggers();
    ASSERT_EQ(1u, kept.loggers.size());
    struct edit {
        uint32_t at;
        uint8_t value;
    };
    const edit edits[] = {
        {L().class_block, 0xA1},                            // the first byte
        {L().class_block + vqa_positions_end(m), 0xA2},     // after the positions
        {L().class_block + L().class_block_size - 1, 0xA3}, // the last byte
    };
    vqa_logger_t &l = kept.loggers[0];
    // Taken back one by one, each in a request 1 of its own.
    for (const edit &e : edits) {
        l.record[e.at] = e.value;
        l.class_edits++;
        l.class_parts = vqa_unit_parts_of(m, e.at, 1);
        ASSERT_EQ(0, device_->call(dev_request_make<vqa_data_request>(&kept)));
    }
    auto expect_edits = [&](const char *after) {
        SCOPED_TRACE(after);
        vqa_logger_list_t fresh = loggers();
        ASSERT_EQ(1u, fresh.loggers.size());
        for (const edit &e : edits)
            EXPECT_EQ(e.value, fresh.loggers[0].record[e.at]) << e.at;
        ASSERT_EQ(0, device_->call(dev_request_make<vqa_data_request>(&kept)));
        EXPECT_EQ(fresh.loggers[0].record, kept.loggers[0].record);
    };
    uint32_t serial = 31;
    ASSERT_EQ(0, device_->call(dev_request_make<vqa_hide_request>(&serial)));
    expect_edits("hidden");
    EXPECT_EQ(1, kept.loggers[0].record[L().hidden]);
    run({"--logger", "31"});
    expect_edits("served");
    EXPECT_EQ(0, kept.loggers[0].record[L().hidden]);
}

TEST_P(VoyageEmulated, ALoggerBehindTheRelayIsServedThroughTheTunnel) {
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_proxy}));
    ztlog_test::logger_relay relay(GetParam().type_item);
    relay.answer_greeting = true;
    device_ = std::make_unique<ztlog_test::driver_on_path>(
        GetParam().driver,
        "proxy:127.0.0.1/" + std::to_string(relay.tunnel_port()) + "/pw/user/7/first/second",
        true);
    ASSERT_TRUE(device_->ok());
    vqa_logger_list_t list;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return device_->call(dev_request_make<vqa_data_request>(&list)) == 0; }));
    std::string out = run({"--logger", "41"}, relay.logger_port());
    EXPECT_NE(std::string::npos, out.find("close 41")) << out;
    EXPECT_GT(relay.targets_seen.load(), 0);
    std::vector<vqa_report_set_t> sets = take();
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ(41u, sets[0].serial);
    EXPECT_EQ(2u, sets[0].reports.size());
}

INSTANTIATE_TEST_SUITE_P(Models, VoyageEmulated, ::testing::ValuesIn(kModels),
                         [](const auto &info) { return std::string(info.param.name); });

// The VOYAGE-LOGGER-B of level 1: served, its positions never asked.
TEST(VgbLevelOne, PositionsAreNotAsked) {
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_udps}));
    const uint16_t port = vqx_test::free_loopback_port(SOCK_DGRAM);
    ASSERT_NE(0, port);
    ztlog_test::driver_on_path device(&dev_vgb_driver, "udps:127.0.0.1/" + std::to_string(port));
    ASSERT_TRUE(device.ok());
    vqx_test::child_process emulator({vqx_test::peer_program("voyage"), "--model", "vgb", "--udp",
                                      "127.0.0.1:" + std::to_string(port), "--awake", "1.5",
                                      "--logger", "51", "--level", "1"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    ASSERT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    const std::string out = emulator.output();
    EXPECT_NE(std::string::npos, out.find("close 51")) << out;
    EXPECT_EQ(0u, count_of(out, "rx 51 139 ")) << out;
    EXPECT_NE(0u, count_of(out, "rx 51 131 ")) << out;
}

// The record at the offsets clients read (a field of each part of the record, both models).
TEST(VqaUnit, FieldsStandWhereClientsReadThem) {
    struct row {
        const vqa_model_t *m;
        uint32_t serial, kind, valid, fw, value0, events, latitude, dev_name, hidden, last;
    } rows[] = {
        {&vqa_model_vqa, 0, 4, 92, 96, 166, 200, 1584, 2156, 2694, 2708},
        {&vqa_model_vgb, 0, 4, 473, 476, 798, 936, 3816, 6744, 8946, 8960},
    };
    for (const row &r : rows) {
        auto *s = new vqa_state_t();
        s->serial = 0x01020304;
        s->config.kind[0] = 3;
        s->config.valid = 1;
        s->version[0] = 1;
        s->current.value[0] = -215;
        s->current.events = 7;
        s->current.latitude = 52.25;
        std::memcpy(s->dev_name, "Truck", 6);
        s->hidden = 1;
        s->last_activity = 0xA1B2C3D4;
        std::vector<uint8_t> u(r.m->unit->size, 0xEE);
        vqa_unit_encode(r.m, s, u.data());
        EXPECT_EQ(0x01020304u, get_le32(u.data() + r.serial));
        EXPECT_EQ(3, u[r.kind]);
        EXPECT_EQ(1, u[r.valid]);
        EXPECT_EQ(1, u[r.fw]);
        EXPECT_EQ(int16_t(-215), int16_t(get_le16(u.data() + r.value0)));
        EXPECT_EQ(7, u[r.events]);
        double lat = 0;
        const uint64_t bits = vqx::get_le64(u.data() + r.latitude);
        std::memcpy(&lat, &bits, 8);
        EXPECT_EQ(52.25, lat);
        EXPECT_STREQ("Truck", reinterpret_cast<const char *>(u.data() + r.dev_name));
        EXPECT_EQ(1, u[r.hidden]);
        EXPECT_EQ(0xA1B2C3D4u, get_le32(u.data() + r.last));
        // And back.
        auto *back = new vqa_state_t();
        vqa_unit_decode(r.m, u.data(), back);
        std::vector<uint8_t> again(r.m->unit->size, 0);
        vqa_unit_encode(r.m, back, again.data());
        EXPECT_EQ(u, again);
        delete back;
        delete s;
    }
}

} // namespace vqa_driver_tests
