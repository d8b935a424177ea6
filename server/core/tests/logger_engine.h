// A whole engine with one logger device (id 5, by default on a "udps:" path on a free loopback
// port) for the logger classes' end-to-end tests: the engine opened as a service with a client
// logged in, the device events the alarm manager gets, the emulator run once, the device's
// current-data record (command 9), its device functions (command 8) and the rows of a series
// in the main database.
#pragma once

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "channels.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/services.h"
#include "core/site.h"
#include "db/fdb/fdb.h"
#include "devices/device_manager.h"
#include "devices/device_status.h"
#include "engine_home.h"
#include "engine_calls.h"
#include "isql.h"
#include "peers.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace logger_engine {

// Device events as the alarm manager gets them: (event, parameter, state), since the fixture's
// set-up.
inline std::mutex events_lock;
inline std::vector<std::tuple<int32_t, int32_t, int32_t>> events;

inline int event_sink(vqxs_device_t *device, int32_t event, int32_t param, int32_t state) {
    {
        std::lock_guard<std::mutex> lock(events_lock);
        events.emplace_back(event, param, state);
    }
    return vqxs_alarm_device_event(device, event, param, state);
}

inline bool event_seen(int32_t event, int32_t param, int32_t state) {
    std::lock_guard<std::mutex> lock(events_lock);
    for (const auto &e : events)
        if (e == std::make_tuple(event, param, state)) return true;
    return false;
}

// The first group of every match of pattern in text.
inline std::vector<std::string> matches(const std::string &text, const std::string &pattern) {
    std::vector<std::string> found;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1].str());
    return found;
}

class fixture : public ::testing::Test {
  protected:
    // The device's path: a "udps:" path on a free port unless a fixture has its own.
    virtual std::string device_path() {
        port_ = vqx_test::free_loopback_port(SOCK_DGRAM);
        return port_ != 0 ? "udps:127.0.0.1/" + std::to_string(port_) : "";
    }
    // Writes the engine's configuration (engine_test::write_config) with the device on path_.
    virtual void write_config() = 0;

    // The engine binds the port the fixture chose free a moment before; another program may
    // take it in between (the emulators would then reach that program). The device polls as
    // soon as its channel is bound and stays opening without a poll when the port was taken:
    // the engine is then started again on another port, a few times at most. A device on a
    // path of its fixture's own (no port chosen here) is started once.
    void SetUp() override {
        for (int start_no = 0; start_no < 3; ++start_no) {
            start_once();
            const uint32_t bound = bound_device_id();
            if (HasFatalFailure() || bound == 0) return;
            if (vqx_test::wait_until(
                    [&] {
                        vqxs::device *d = device_with_id(bound);
                        return d != nullptr && d->poll_count > 0;
                    },
                    std::chrono::seconds(30)))
                return;
            stop();
        }
        FAIL() << "the device's port was taken at every start";
    }
    void start_once() {
        {
            std::lock_guard<std::mutex> lock(events_lock);
            events.clear();
        }
        port_ = 0;
        path_ = device_path();
        ASSERT_FALSE(path_.empty());
        write_config();
        start();
    }
    void TearDown() override {
        stop();
        vqxs_device_set_event_sink(nullptr);
    }
    void start() {
        srv_ = std::make_unique<vqxs::main>();
        ports_ = engine_test::open_service(*srv_, home_);
        ASSERT_FALSE(ports_.empty());
        vqxs_device_set_event_sink(event_sink);
        client_ = engine_test::logged_in(ports_[0], "anna");
    }
    void stop() {
        client_.reset();
        if (srv_) srv_->close(nullptr);
        srv_.reset();
    }
    vqxs::device *device() { return device_with_id(5); }
    vqxs::device *device_with_id(uint32_t id) {
        vqxs::device_manager *m =
            srv_->site() != nullptr ? srv_->site()->device_manager() : nullptr;
        return m != nullptr ? m->find_device(id) : nullptr;
    }
    // The device whose channel the engine binds on a port the fixture chose free (0: none):
    // the fixture's own device on its "udps:" port.
    virtual uint32_t bound_device_id() { return port_ != 0 ? 5 : 0; }

    // The text command "list" once the device has communicated: until its first poll has
    // ended it shows "establishing communication".
    std::string listed() {
        EXPECT_TRUE(vqx_test::wait_until([&] {
            vqxs::device *d = device();
            return d != nullptr && d->status == VQXS_DEVICE_STATUS_OK;
        }));
        vqx_test::text_reply list;
        EXPECT_EQ(client_->text("list", &list), 0);
        return list.data;
    }

    // Runs an emulator once (args: the peer program's name, then its arguments) until it is
    // done: its output.
    std::string run_peer(std::vector<std::string> args) {
        args[0] = vqx_test::peer_program(args[0].c_str());
        vqx_test::child_process emulator(args, true);
        EXPECT_TRUE(emulator.ok());
        EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
        return emulator.output();
    }

    // A device function of the device (command 8) from client, with record encoded by codec
    // (none: no data): its answer's code (and its data).
    uint32_t function(vqx_test::vqx_client *client, uint32_t code, vqxc_record_codec_t codec,
                      void *record, std::string *reply = nullptr) {
        std::string data;
        if (codec != nullptr) {
            uint32_t size = 4;
            codec(nullptr, PBUF_MODE_SIZE, record, 1, &size);
            pbuf_t pb;
            pbuf_init(&pb);
            pbuf_put_u32(&pb, size);
            codec(&pb, PBUF_MODE_ENCODE, record, 1, nullptr);
            data.assign(reinterpret_cast<char *>(pb.data), pb.length);
            pbuf_free(&pb);
        }
        vqx_test::packet rep;
        EXPECT_EQ(client->request(8, (code << 16) | 5u, data, &rep), 0);
        if (reply != nullptr) *reply = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }

    // The device's current-data record from the site data (command 9), decoded by codec with
    // the record version given; the raw answer in *raw when asked.
    bool site_record(void *out, vqxc_record_codec_t codec, int version = 1,
                     std::string *raw = nullptr) {
        vqx_test::packet rep;
        if (client_->request(9, 0, engine_test::site_data_request({5}), &rep) != 0 ||
            vqxs_packet_code(rep.header.parameter) != 0)
            return false;
        if (raw != nullptr) *raw = rep.data;
        return engine_test::closing_record(rep.data, 5, version, codec, out);
    }

    // An SQL query on a database file (the main database unless another is named): its output.
    std::string isql(const std::string &sql, std::string file = "") {
        if (file.empty()) file = (home_.path(VQXS_PATH_CACHE) / "cache_fdb.dat").string();
        return vqx_test::isql(file, sql, home_.root().string(), vqxdb_fdb_default_password());
    }
    // The backend's table number of a table of a type (-1: none or several).
    int table_id(int type, const std::string &name, const std::string &file = "") {
        auto ids = matches(isql("SELECT 'ID=' || id || '|' FROM tables WHERE type = " +
                                    std::to_string(type) + " AND name = '" + name + "';",
                                file),
                           "ID=([0-9]+)\\|");
        return ids.size() == 1 ? std::stoi(ids[0]) : -1;
    }
    // Rows of a table of a type, those meeting a condition when one is given (-1: no such
    // table), in the main database unless another file is named.
    int rows_in(int type, const std::string &name, const std::string &where = "",
                const std::string &file = "") {
        int id = table_id(type, name, file);
        if (id < 0) return -1;
        auto n = matches(isql("SELECT 'N=' || COUNT(*) || '|' FROM table" + std::to_string(id) +
                                  (where.empty() ? "" : " WHERE " + where) + ";",
                              file),
                         "N=([0-9]+)\\|");
        return n.size() == 1 ? std::stoi(n[0]) : -1;
    }

    // The rows of a series in the database image a device function answered (the answer's
    // bytes after its total length), written to a file of the home first.
    int image_rows(const std::string &reply, const std::string &series) {
        const std::string bytes = reply.size() > 4 ? reply.substr(4) : std::string();
        const std::filesystem::path image = home_.root() / "answered_image.fdb";
        {
            std::ofstream out(image, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        return rows_in(2, series, "", image.string());
    }

    // The configuration of a recorder: site "Lab", user "anna" (rights "s"), device 5 of type
    // named name on path_, polled every 200 ms, with its automatic reading and its clock
    // synchronisation ("1" on, "0" off).
    void write_recorder_config(const char *type, const char *name, const char *auto_log_read,
                               const char *auto_sync_clock) {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", type},
            {"device/1", "name", name},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "poll_period", "200"},
            {"device/1", "auto_log_read", auto_log_read},
            {"device/1", "auto_sync_clock", auto_sync_clock},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }

    engine_test::engine_home home_;
    std::unique_ptr<vqxs::main> srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    uint16_t port_ = 0;
    std::string path_;
};

// A fixture whose device is on a serial line with the emulator Emu (start_tty, stop) on the
// line's other end, given its contents by load_emulator before it starts.
template <typename Emu>
class serial_fixture : public fixture {
  protected:
    virtual void load_emulator() = 0;
    std::string device_path() override {
        if (!pair_.ok()) return "";
        load_emulator();
        if (!emu_.start_tty(pair_.first())) return "";
        return "serial:" + pair_.second();
    }
    void TearDown() override {
        fixture::TearDown();
        emu_.stop();
    }

    vqx_test::pty_pair pair_;
    Emu emu_;
};

} // namespace logger_engine
