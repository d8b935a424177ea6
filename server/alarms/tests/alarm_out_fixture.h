// The pool fixture of the alarm output tests: a pool stepped by the test on the fake clock,
// its outputs given as configuration text, and a sink for what its hooks are told.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "alarms/alarm_out.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "peers.h"

namespace alarm_out_test {

// One "Wysłane e-maile" record as the hook received it.
struct alarm_out_row {
    std::string table;
    int32_t t, t_sent, device_id, status;
    std::string recipient, subject, body;
};

inline int32_t alarm_out_i32(const uint8_t *p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

struct alarm_out_sink {
    std::mutex lock;
    std::vector<alarm_out_row> rows;
    std::vector<int> host_events;
    int sent_calls = 0;
    // Records of other table types, as bytes.
    struct other_row {
        int type;
        std::string table;
        std::vector<uint8_t> bytes;
    };
    std::vector<other_row> others;
    // Every attempt the sent hook was told of.
    struct attempt {
        uint32_t output, action, alarm;
        int32_t when;
        int status;
    };
    std::vector<attempt> attempts;
    // Every message the outcome hook was told of.
    struct outcome_row {
        uint32_t output;
        int32_t when;
        int status;
        std::string what;
    };
    std::vector<outcome_row> outcomes;
    // Every attempt of an output test the tested hook was told of.
    struct tested_row {
        uint32_t output;
        std::string name, action, user;
        int status;
    };
    std::vector<tested_row> tests;
    // The device's event texts by output kind (none: the class has no text); the kinds asked.
    std::map<int, std::string> event_texts;
    std::vector<int> text_kinds;
    // A device call made by an output; answer gives its status (0 when unset).
    struct device_call_row {
        int32_t device_id;
        std::string type;
        uint32_t code;
        std::vector<uint8_t> param1;
    };
    std::vector<device_call_row> device_calls;
    std::function<int(const device_call_row &, void *param1, void *param2)> answer;
    // The general events raised (+device) and cleared (-device).
    std::vector<int64_t> general_events;
    static void general_event(void *user, int32_t event, uint32_t device, int active) {
        auto *s = static_cast<alarm_out_sink *>(user);
        std::lock_guard<std::mutex> g(s->lock);
        EXPECT_EQ(event, VQXS_ALARM_OUT_GENERAL_COLLISION);
        s->general_events.push_back(active ? int64_t(device) : -int64_t(device));
    }

    static int write(void *user, int type, const char *table, const void *record, size_t size) {
        auto *s = static_cast<alarm_out_sink *>(user);
        const auto *r = static_cast<const uint8_t *>(record);
        std::lock_guard<std::mutex> g(s->lock);
        if (type != 10) {
            s->others.push_back({type, table, std::vector<uint8_t>(r, r + size)});
            return 0;
        }
        EXPECT_EQ(size, 435u);
        alarm_out_row row{table,
                          alarm_out_i32(r),
                          alarm_out_i32(r + 4),
                          alarm_out_i32(r + 8),
                          alarm_out_i32(r + 12),
                          reinterpret_cast<const char *>(r + 16),
                          reinterpret_cast<const char *>(r + 97),
                          reinterpret_cast<const char *>(r + 178)};
        s->rows.push_back(row);
        return 0;
    }
    static void event(void *user, int event, uint32_t, const void *) {
        auto *s = static_cast<alarm_out_sink *>(user);
        std::lock_guard<std::mutex> g(s->lock);
        s->host_events.push_back(event);
    }
    static void sent(void *user, uint32_t output, uint32_t action, uint32_t alarm, int32_t when,
                     int status) {
        auto *s = static_cast<alarm_out_sink *>(user);
        std::lock_guard<std::mutex> g(s->lock);
        ++s->sent_calls;
        s->attempts.push_back({output, action, alarm, when, status});
    }
    static void outcome(void *user, uint32_t output, const vqxs_alarm_notice_t *, int32_t when,
                        int status, const char *what) {
        auto *s = static_cast<alarm_out_sink *>(user);
        std::lock_guard<std::mutex> g(s->lock);
        s->outcomes.push_back({output, when, status, what});
    }
    static void tested(void *user, uint32_t output, const char *name,
                       const vqxs_alarm_notice_t *n, int32_t, int status) {
        auto *s = static_cast<alarm_out_sink *>(user);
        std::lock_guard<std::mutex> g(s->lock);
        s->tests.push_back({output, name, n->action_name, n->user, status});
    }
    static int event_text(void *user, const vqxs_alarm_notice_t *n, int kind, char *buffer,
                          size_t size) {
        auto *s = static_cast<alarm_out_sink *>(user);
        std::lock_guard<std::mutex> g(s->lock);
        s->text_kinds.push_back(kind);
        auto it = s->event_texts.find(kind);
        if (n->device_id == 0 || it == s->event_texts.end()) return 0x30000025;
        snprintf(buffer, size, "%s", it->second.c_str());
        return 0;
    }
    static int device_call(void *user, int32_t device_id, const char *type, uint32_t code,
                           void *param1, uint32_t size1, void *param2, uint32_t,
                           dev_progress_callback_t, void *) {
        auto *s = static_cast<alarm_out_sink *>(user);
        const auto *p = static_cast<const uint8_t *>(param1);
        device_call_row row{device_id, type, code, std::vector<uint8_t>(p, p + size1)};
        std::function<int(const device_call_row &, void *, void *)> answer;
        {
            std::lock_guard<std::mutex> g(s->lock);
            s->device_calls.push_back(row);
            answer = s->answer;
        }
        return answer ? answer(row, param1, param2) : 0;
    }
    // The notices the settled hook was told of (pending id, status), and the messages
    // part_delivered was (pending id, index).
    std::vector<std::pair<uint32_t, int>> settled;
    std::vector<std::pair<uint32_t, uint32_t>> parts;
    static void settle(void *user, uint32_t, const vqxs_alarm_notice_t *n, int status) {
        auto *s = static_cast<alarm_out_sink *>(user);
        std::lock_guard<std::mutex> g(s->lock);
        s->settled.emplace_back(n->pending_id, status);
    }
    static void part(void *user, uint32_t, const vqxs_alarm_notice_t *n, uint32_t index) {
        auto *s = static_cast<alarm_out_sink *>(user);
        std::lock_guard<std::mutex> g(s->lock);
        s->parts.emplace_back(n->pending_id, index);
    }
    // The statuses of the attempts told so far.
    std::vector<int> statuses() {
        std::lock_guard<std::mutex> g(lock);
        std::vector<int> v;
        for (auto &a : attempts)
            v.push_back(a.status);
        return v;
    }
    size_t row_count() {
        std::lock_guard<std::mutex> g(lock);
        return rows.size();
    }
};

inline vqxs_alarm_notice_t alarm_out_notice(int kind, uint32_t action, uint32_t alarm) {
    vqxs_alarm_notice_t n{};
    n.kind = uint8_t(kind);
    n.alarm_type = 1;
    n.action_id = action;
    n.alarm_id = alarm;
    n.time = int32_t(sys_time_now());
    snprintf(n.action_name, sizeof n.action_name, "T za wysoka");
    snprintf(n.text, sizeof n.text, "Serwer: demo\nZmienna: T\nZdarzenie: %s",
             kind == VQXS_ALARM_NOTICE_OFF ? "koniec" : "poczatek");
    return n;
}

// A notice of a device event's alarm: the communication loss of device 3 (event -1), on
// unless it is an "off" notice.
inline vqxs_alarm_notice_t alarm_out_device_notice(int kind, uint32_t action, uint32_t alarm) {
    vqxs_alarm_notice_t n = alarm_out_notice(kind, action, alarm);
    n.alarm_type = 2;
    n.device_id = 3;
    n.device_event = -1;
    n.device_state = kind == VQXS_ALARM_NOTICE_OFF ? 0 : 1;
    return n;
}

inline uint16_t alarm_out_dead_port() {
    uint16_t port = 0;
    int fd = vqx_test::bind_loopback(SOCK_STREAM, false, &port);
    if (fd >= 0) ::close(fd);
    return port;
}

// A pool stepped by the test on the fake clock, its outputs given as configuration text.
class AlarmOut : public ::testing::Test {
  protected:
    void SetUp() override { sys_fake_clock_install(1000, 1700000000, 0); }
    void TearDown() override {
        vqxs_alarm_out_pool_close(pool_);
        pool_ = nullptr;
        cfg_destroy(&tree_);
        sys_fake_clock_remove();
    }
    void open(const std::string &text, uint8_t threads = 0) {
        cfg_init(&tree_);
        ASSERT_EQ(cfg_parse_text(&tree_, text.c_str()), 0);
        vqxs_alarm_out_hooks_t h{};
        h.user = &sink_;
        h.write_record = alarm_out_sink::write;
        h.host_event = alarm_out_sink::event;
        h.sent = alarm_out_sink::sent;
        h.outcome = alarm_out_sink::outcome;
        h.tested = alarm_out_sink::tested;
        h.event_text = alarm_out_sink::event_text;
        h.device_call = alarm_out_sink::device_call;
        h.general_event = alarm_out_sink::general_event;
        h.settled = alarm_out_sink::settle;
        h.part_delivered = alarm_out_sink::part;
        vqxs_alarm_out_options_t o;
        vqxs_alarm_out_options_init(&o);
        o.threads = threads;
        o.retry_count = 2;
        o.retry_delay_sec = 60;
        o.send_timeout_sec = 20;
        o.run_timeout_ms = run_timeout_ms_;
        ASSERT_EQ(vqxs_alarm_out_pool_open(&pool_, &tree_, &h, &o), 0);
    }
    static std::string email_output(uint32_t id, uint16_t port, const std::string &extra = "") {
        return "/alarm/out/" + std::to_string(id) + "\ntype email\nname poczta" +
               std::to_string(id) + "\nid " + std::to_string(id) +
               "\nmode smtp\nsmtp_host 127.0.0.1\nsmtp_port " + std::to_string(port) +
               "\nfrom_email serwer@vqx.test\nfrom_name \"Serwer VQX\"\n"
               "default_recipient dyzurny@vqx.test\n" +
               extra;
    }
    // Steps once; the wait until the next step.
    uint32_t step(int *attempts = nullptr) {
        uint32_t wait = 0;
        int n = vqxs_alarm_out_pool_step(pool_, &wait);
        if (attempts) *attempts = n;
        return wait;
    }

    // The calls the outputs made, each checked to go to device `device_id` as `code` with one T
    // as its first parameter, as row(call, parameter) gives them; emptied.
    template <class T, class Row>
    std::vector<Row> device_calls(
        int32_t device_id, uint32_t code,
        const std::function<Row(const alarm_out_sink::device_call_row &, const T &)> &row) {
        std::lock_guard<std::mutex> g(sink_.lock);
        std::vector<Row> v;
        for (auto &c : sink_.device_calls) {
            EXPECT_EQ(c.device_id, device_id);
            EXPECT_EQ(c.code, code);
            T p{};
            EXPECT_EQ(c.param1.size(), sizeof p);
            memcpy(&p, c.param1.data(), std::min(sizeof p, c.param1.size()));
            v.push_back(row(c, p));
        }
        sink_.device_calls.clear();
        return v;
    }

    cfg_node_t tree_{};
    vqxs_alarm_out_pool_t *pool_ = nullptr;
    uint32_t run_timeout_ms_ = 120000;
    alarm_out_sink sink_;
};

} // namespace alarm_out_test
