// The ZT140 and ZT145 display boards showing a module's value end to end: an engine started by
// the test with a ZT826 gas analyser on the module emulator (Modbus in UDP datagrams on a free
// loopback port), a ZT140 on the board emulator (a pty pair) and a ZT145 on the stand-in of its
// controller's library, both listing the analyser's CO2 input. "list" shows them running, the
// boards' records (the list's revision) decode with the shared codec of their model rows, the
// boards show the value, and at the engine's stop they show the lost-data notice.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "core/server.h"
#include "core/site.h"
#include "display/display.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_run.h"
#include "engine_serial.h"
#include "engine_site.h"
#include "serial_emu.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt432_emu.h"

namespace {

// The stand-in library of the ZT145 controller, held loaded by the test: the driver unloads the
// library at its close, and the calls it logged must outlast that close to be read.
struct zt145_library {
    void *handle = nullptr;
    const char *(*log)(void) = nullptr;
    explicit zt145_library(const std::string &path) {
        handle = dlopen(path.c_str(), RTLD_NOW);
        if (handle == nullptr) return;
        log = reinterpret_cast<const char *(*)(void)>(dlsym(handle, "zt145_shim_log"));
        auto reset = reinterpret_cast<void (*)(void)>(dlsym(handle, "zt145_shim_reset"));
        if (reset != nullptr) reset();
        zt145_set_library(path.c_str());
    }
    ~zt145_library() {
        zt145_set_library(nullptr);
        if (handle != nullptr) dlclose(handle);
    }
    // The calls the driver made so far.
    std::string calls() const { return log != nullptr ? log() : ""; }
};

TEST(ModuleDisplayEngine, BoardShowsTheModulesValueThenTheNotice) {
    zt432_emu::module module826;
    module826.model = 826;
    module826.program_a = 1;
    module826.channel_data = {1, 0, 0, 0, 0, 0x03, 0x52}; // CO2 850 ppm
    zt432_emu::server emulator826(module826);
    ASSERT_EQ(0, emulator826.start_udp()) << emulator826.slave().error();
    const std::string path826 = "inet:127.0.0.1/" + std::to_string(emulator826.port());
    engine_test::serial_line board;
    ASSERT_TRUE(board.start(serial_emu::zt140, ""));
    const zt145_library library(vqx_test::peer_program("libzt145.so"));
    ASSERT_NE(library.log, nullptr) << dlerror();

    engine_test::engine_home home;
    const char *rows[][3] = {
        {"site", "name", "Lab"},          {"user/1", "login", "anna"},
        {"user/1", "rights", "s"},        {"device/1", "type", "ZT826"},
        {"device/1", "name", "Analizator"}, {"device/1", "id", "5"},
        {"device/1", "path", path826.c_str()}, {"device/2", "type", "ZT140"},
        {"device/2", "name", "Tablica"},  {"device/2", "id", "6"},
        {"device/2", "path", board.path.c_str()}, {"device/2", "var1", "Analizator/IN1"},
        {"device/3", "type", "ZT145"},    {"device/3", "name", "Ekran"},
        {"device/3", "id", "7"},          {"device/3", "path", "inet:10.0.0.9"},
        {"device/3", "var1", "Analizator/IN1"}, {"device/3", "change_period", "5"},
    };
    engine_test::write_config(home, rows, {"user/1"});
    vqxs::main srv;
    const std::vector<uint16_t> ports = engine_test::open_service(srv, home);
    ASSERT_FALSE(ports.empty());
    engine_test::close_at_end engine{srv};
    ASSERT_TRUE(engine_test::devices_answer(srv, {5, 6, 7}));
    auto client = engine_test::logged_in(ports[0], "anna");
    engine_test::expect_listed(*client, {"5;0;Analizator;ZT826;" + path826,
                                         "6;0;Tablica;ZT140;" + board.path,
                                         "7;0;Ekran;ZT145;inet:10.0.0.9"});
    for (uint32_t id : {6u, 7u}) {
        uint16_t revision = 0xFFFF;
        ASSERT_TRUE(engine_test::site_record_among(*client, {5, 6, 7}, id,
                                                   id == 6 ? "ZT140" : "ZT145", &revision));
        EXPECT_EQ(revision, 0) << id;
    }

    // The board's first step may come before the analyser's first reading; the next one, a
    // display step later, shows the value.
    auto shows_value = [&] { return board.heard_text("=850"); };
    ASSERT_TRUE(vqx_test::wait_until(shows_value) || vqx_test::wait_until(shows_value)) << [&] {
        std::string all;
        for (const serial_emu::heard_t &h : board.emu->heard())
            all += (h.good ? "+ " : "- ") + h.bytes.substr(0, 80) + "\n";
        return all;
    }();
    auto screen_shows = [&] { return library.calls().find("=850") != std::string::npos; };
    ASSERT_TRUE(vqx_test::wait_until(screen_shows) || vqx_test::wait_until(screen_shows))
        << library.calls();
    client.reset();
    engine.close();
    EXPECT_TRUE(board.heard_text("Brak komunikacji z VQX"));
    EXPECT_NE(library.calls().find("Brak komunikacji z VQX"), std::string::npos)
        << library.calls();
}

} // namespace
