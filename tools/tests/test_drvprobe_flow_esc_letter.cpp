// drvprobe's rows of the air-flow probe and transmitters, the ZT681 recorder and the
// letter-command panels, each run as the tool runs it (words parsed, driver opened, prepare,
// the one request, the answer printed) against its emulator: the air-flow and panel emulators
// on a socat pty pair, the recorder's on loopback TCP.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "drvprobe.h"
#include "flow_emu.h"
#include "letter_emu.h"
#include "pty_pair.h"
#include "zt681_emu.h"

// A const object at namespace scope is private to its source file by default, so extern is needed
// to reach the rows' definitions.
extern const drvprobe_row_t drvprobe_row_zt548ser;
extern const drvprobe_row_t drvprobe_row_zt702ser;
extern const drvprobe_row_t drvprobe_row_zt704ser;
extern const drvprobe_row_t drvprobe_row_zt681;
extern const drvprobe_row_t drvprobe_row_zt643;
extern const drvprobe_row_t drvprobe_row_zt674;

namespace {

// One emulator behind a channel path, started for one case.
class probe_peer {
  public:
    // Peers are deleted through a probe_peer pointer; without a virtual destructor the derived
    // ones would not stop their emulators.
    virtual ~probe_peer() = default;
    // False when the emulator cannot be started. path() has its value after a successful start,
    // not before.
    virtual bool start() = 0;
    const std::string &path() const { return path_; }

  protected:
    std::string path_;
};

// The emulator serves the first end of the pty pair and the driver opens the second as a serial
// line.
class flow_peer : public probe_peer {
  public:
    flow_peer(flow_emu::model kind, uint16_t protocol) : kind_(kind), protocol_(protocol) {}
    // Stops the server before any member goes away; emu_ is declared after pair_, so it is also
    // destroyed first and the pty outlives it.
    ~flow_peer() override { emu_.stop(); }
    bool start() override {
        // Model and protocol are set before the emulator starts serving, so the very first answer
        // already belongs to the chosen device.
        emu_.with_device([&](flow_emu::emu_flow &d) {
            d.kind = kind_;
            d.protocol = protocol_;
        });
        if (!pair_.ok() || !emu_.start_tty(pair_.first())) return false;
        path_ = "serial:" + pair_.second();
        return true;
    }

  private:
    flow_emu::model kind_;
    uint16_t protocol_;
    vqx_test::pty_pair pair_;
    flow_emu::emu_server emu_;
};

// One emulator plays both letter-command panels: the identification text is all that this class
// changes between them.
class panel_peer : public probe_peer {
  public:
    explicit panel_peer(const char *ident) : ident_(ident) {}
    ~panel_peer() override { emu_.stop(); }
    bool start() override {
        emu_.with_panel([&](letter_emu::emu_zt643 &p) { p.ident = ident_; });
        if (!pair_.ok() || !emu_.start_tty(pair_.first())) return false;
        path_ = "serial:" + pair_.second();
        return true;
    }

  private:
    std::string ident_;
    vqx_test::pty_pair pair_;
    letter_emu::emu_server emu_;
};

class recorder_peer : public probe_peer {
  public:
    ~recorder_peer() override { emu_.stop(); }
    bool start() override {
        // Input 2 gets known values before the server starts; the case "reading 2" looks for its
        // 4321 in the printed line.
        emu_.with_recorder([](zt681_emu::emu_recorder &r) {
            r.inputs[2] = zt681_emu::emu_input{'Y', 0x80, 4321, 455, 213, 0};
        });
        if (!emu_.start_tcp()) return false;
        path_ = "inet:127.0.0.1/" + std::to_string(emu_.port());
        return true;
    }

  private:
    zt681_emu::emu_server emu_;
};

// What a run of the tool gave: the first code that was not 0, and what the row printed.
struct probe_run {
    // -1 means that no step has run yet, which differs from both success and the 87 of refused
    // words.
    int code = -1;
    // The row's parse fills error; a failure of the driver or the line shows in code alone.
    std::string error, printed;
};

// Carries one request through the whole path. Each step runs only if the code is still 0, so
// run.code keeps the first failure while the clean-up below still happens.
probe_run probe(const drvprobe_row_t &row, const std::string &path,
                std::vector<std::string> words) {
    probe_run run;
    // The parse takes writable char pointers, which is why the words arrive by value; they must
    // live until the answer is printed, since a request may point into them.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    drvprobe_request_t request;
    request.path = path.c_str();
    run.code = row.parse(int(argv.size()), argv.data(), &request, &run.error);
    // Refused words end the run before a device exists, so nothing can reach the emulator.
    if (run.code != 0) return run;
    comm_device_t dev;
    // Initialised before anything can fail, because the destroy at the end runs in every case from
    // here on.
    comm_device_init(&dev);
    void *ctx = nullptr;
    run.code = comm_device_create(&dev, path.c_str());
    if (run.code == 0) run.code = driver_object_create(&ctx, row.driver);
    if (run.code == 0) {
        // A row may name a path of its own for the driver; otherwise the driver gets the channel's
        // path.
        dev_driver_open_t open{&dev,
                               request.open_path != nullptr ? request.open_path : path.c_str(),
                               request.open_param};
        run.code = row.driver->open(ctx, &open);
        // The driver is opened on a device that is created but not yet open; the line itself opens
        // afterwards, before prepare and the request need it.
        if (run.code == 0) run.code = comm_device_open(&dev, nullptr, 0);
        if (run.code == 0 && row.prepare != nullptr) run.code = row.prepare(ctx, &request);
        if (run.code == 0) {
            // Made after prepare, so the call sees whatever prepare changed in the request.
            dev_driver_request_t call = drvprobe_call_record(request);
            run.code = row.driver->call(ctx, &call);
        }
        if (run.code == 0) {
            char *text = nullptr;
            size_t size = 0;
            // open_memstream collects the row's output in memory; text and size are final only
            // after the fclose.
            FILE *out = open_memstream(&text, &size);
            if (out != nullptr) {
                row.print(&request, out);
                std::fclose(out);
                run.printed.assign(text, size);
            }
            // The stream's buffer belongs to the caller; if no stream was made, text is still null
            // and free accepts that.
            std::free(text);
        }
        // Reached after a failed open or call too, since the object exists by then. It goes before
        // the device, which the driver was given by address.
        row.driver->close(ctx);
        driver_object_destroy(&ctx, row.driver);
    }
    comm_device_destroy(&dev);
    return run;
}

// Library, transports and fake clock are global state, set up and taken down around each test.
class DrvprobeFlowEscLetter : public ::testing::Test {
  protected:
    void SetUp() override {
        // Spacing and pauses pass at once on the fake clock; reads wait in real time.
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
    }
    void TearDown() override {
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
};

// Each case starts a fresh emulator, runs one request and looks for a piece of the printed answer.
TEST_F(DrvprobeFlowEscLetter, EachRowReachesItsInstrument) {
    using flow_emu::model;
    using make_peer = std::function<std::unique_ptr<probe_peer>()>;
    // Factories rather than peers: a case builds its own emulator, so no state passes from one
    // case to the next.
    const make_peer zt548 = [] { return std::make_unique<flow_peer>(model::zt548, 20); };
    const make_peer zt702 = [] { return std::make_unique<flow_peer>(model::zt702, 21); };
    // The same model with three protocols: 19 and 21 are polled, while for 22 the row prints the
    // number and goes no further.
    const make_peer zt702_old = [] { return std::make_unique<flow_peer>(model::zt702, 19); };
    const make_peer zt702_new = [] { return std::make_unique<flow_peer>(model::zt702, 22); };
    const make_peer zt704 = [] { return std::make_unique<flow_peer>(model::zt704, 19); };
    const make_peer zt681 = [] { return std::make_unique<recorder_peer>(); };
    const make_peer zt643 = [] { return std::make_unique<panel_peer>("ZT-643 V1.24"); };
    const make_peer zt674 = [] { return std::make_unique<panel_peer>("ZT-674 V1.05"); };
    struct probe_case {
        const drvprobe_row_t *row;
        // Points at one of the factories above, which live until the end of the test.
        const make_peer *peer;
        std::vector<std::string> words;
        int code;
        const char *printed; // a line the answer shows
    };
    const probe_case cases[] = {
        {&drvprobe_row_zt548ser, &zt548, {"poll"}, 0, "temperatures 215 -40\n"},
        {&drvprobe_row_zt548ser, &zt548, {"factor"}, 0, "letter K probe 291 date 2024-06\n"},
        {&drvprobe_row_zt702ser, &zt702, {"poll"}, 0, "protocol 21\n"},
        {&drvprobe_row_zt702ser, &zt702_old, {"poll"}, 0, "temperatures 215 -40\n"},
        {&drvprobe_row_zt702ser, &zt702_new, {"poll"}, 0, "protocol 22 (not polled further)\n"},
        {&drvprobe_row_zt704ser, &zt704, {"poll"}, 0, "serial 4660"},
        {&drvprobe_row_zt681, &zt681, {"ident"}, 0, "firmware 1.21"},
        {&drvprobe_row_zt681, &zt681, {"reading", "2"}, 0, "sensor 4321 ("},
        {&drvprobe_row_zt643, &zt643, {"values"}, 0, "T1 -1230"},
        {&drvprobe_row_zt643, &zt643, {"interval"}, 0, " minutes\n"},
        {&drvprobe_row_zt674, &zt674, {"info"}, 0, "firmware 1.05"},
        // Words the row cannot read are refused before the instrument is reached.
        {&drvprobe_row_zt681, &zt681, {"reading", "16"}, 87, ""},
        {&drvprobe_row_zt548ser, &zt548, {"mode"}, 87, ""},
        {&drvprobe_row_zt643, &zt643, {"set-interval", "x"}, 87, ""},
    };
    for (const probe_case &c : cases) {
        SCOPED_TRACE(std::string(c.row->name) + " " + c.words[0]);
        std::unique_ptr<probe_peer> peer = (*c.peer)();
        // Must come before path() is used; a failure here ends the test with the remaining cases
        // unrun.
        ASSERT_TRUE(peer->start());
        probe_run run = probe(*c.row, peer->path(), c.words);
        EXPECT_EQ(run.code, c.code) << run.error;
        EXPECT_NE(run.printed.find(c.printed), std::string::npos) << run.printed;
        if (c.code != 0) {
            EXPECT_FALSE(run.error.empty());
        }
    }
}

} // namespace
