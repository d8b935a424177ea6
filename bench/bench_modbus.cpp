// Modbus, ours beside libmodbus in the same run (run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 so the pairs
// interleave):
// - TCP master: reads of 10 holding registers from the libmodbus slave on loopback, through
//   the Modbus driver on an "inet:" channel and through libmodbus's own client. The ratio is
//   the cost of the driver and the channel layer.
// - TCP slave: libmodbus's master reads 10 and 100 input registers from the engine's Modbus/TCP
//   slave (one register per variable, in a table of 1,000 other variables) and from the
//   libmodbus slave.
// - RTU master at 115200 baud on a socat pseudo-terminal pair: reads of 10 holding registers
//   from the libmodbus slave on the other end, through the driver (with its 3.5-character gap
//   after each answer) and through libmodbus's RTU client.
#include "bench_comm.h"
#include "base/config.h"
#include "common/comm/comm.h"
#include "common/comm/inet.h"
#include "core/modbus_slave.h"
#include "core/vars.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"

#include <benchmark/benchmark.h>
// libmodbus by its own folder: "modbus/modbus.h" above is the driver's header.
#include <modbus.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

constexpr int k_registers = 10;
constexpr int k_slave_registers_max = 100;
constexpr int k_rtu_baud = 115200;

vqx_test::modbus_slave &bench_modbus_slave() {
    static vqx_test::modbus_slave slave(1);
    static std::once_flag once;
    std::call_once(once, [] {
        for (int a = 0; a < k_slave_registers_max; a++) {
            slave.set_holding(a, uint16_t(a * 11));
            slave.set_input(a, uint16_t(a * 11));
        }
        slave.start_tcp();
    });
    return slave;
}

void bench_modbus_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        bench_comm::library_once();
        (void)inet_path_kind("tcp/", nullptr); // links the module in, so its row is present
        comm_device_register_transport(&comm_transport_inet);
    });
}

// Times reads of the first k_registers holding registers through the driver opened on path;
// setup(ctx) prepares the open driver before the timing.
template <typename Setup>
void bench_driver_reads(benchmark::State &state, const std::string &path, Setup setup) {
    comm_device_t ch;
    comm_device_init(&ch);
    void *ctx = nullptr;
    dev_driver_open_t open{&ch, path.c_str(), modbus_open_param(1)};
    if (comm_device_create(&ch, path.c_str()) != 0 ||
        driver_object_create(&ctx, &modbus_driver) != 0 || modbus_open(ctx, &open) != 0 ||
        comm_device_open(&ch, path.c_str(), 0) != 0) {
        state.SkipWithError("driver open failed");
    } else {
        setup(ctx);
        modbus_range_t range{0, k_registers};
        modbus_block_t block{};
        dev_driver_request_t r =
            dev_request_make<modbus_read_holding_registers_request>(&range, &block);
        for (auto _ : state) {
            if (modbus_call(ctx, &r) != 0) {
                state.SkipWithError("read failed");
                break;
            }
            benchmark::DoNotOptimize(block.values[9]);
        }
    }
    driver_object_destroy(&ctx, &modbus_driver);
    comm_device_destroy(&ch);
    state.SetItemsProcessed(state.iterations());
}

void BM_ModbusTcpRead10_Driver(benchmark::State &state) {
    bench_modbus_library();
    const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(bench_modbus_slave().port());
    bench_driver_reads(state, path, [](void *) {});
}
BENCHMARK(BM_ModbusTcpRead10_Driver)->UseRealTime();

// libmodbus's master: reads of `count` registers (input registers when input) until the state
// ends.
void bench_libmodbus_reads(benchmark::State &state, modbus_t *ctx, int count, bool input) {
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        state.SkipWithError("libmodbus connect failed");
    } else {
        modbus_set_slave(ctx, 1);
        modbus_set_response_timeout(ctx, 2, 0);
        uint16_t regs[k_slave_registers_max];
        for (auto _ : state) {
            int n = input ? modbus_read_input_registers(ctx, 0, count, regs)
                          : modbus_read_registers(ctx, 0, count, regs);
            if (n != count) {
                state.SkipWithError("read failed");
                break;
            }
            benchmark::DoNotOptimize(regs[count - 1]);
        }
        modbus_close(ctx);
    }
    if (ctx != nullptr) modbus_free(ctx);
    state.SetItemsProcessed(state.iterations());
}

void BM_ModbusTcpRead10_Libmodbus(benchmark::State &state) {
    bench_libmodbus_reads(state, modbus_new_tcp("127.0.0.1", bench_modbus_slave().port()),
                          k_registers, false);
}
BENCHMARK(BM_ModbusTcpRead10_Libmodbus)->UseRealTime();

// ---- the engine's Modbus/TCP slave ---------------------------------------------------------

// A scratch folder with the configuration store, the variables table and the running slave.
class bench_mbs_world {
  public:
    bench_mbs_world() {
        bench_modbus_library();
        char dir[] = "/tmp/vqx_bench_mbs_XXXXXX";
        if (mkdtemp(dir) == nullptr) return;
        dir_ = dir;
        const char *ptrs[VQXS_PATH_COUNT];
        for (int i = 0; i < VQXS_PATH_COUNT; ++i) {
            texts_[i] = dir_ + "/d" + std::to_string(i);
            if (i != VQXS_PATH_CONFIG) std::filesystem::create_directories(texts_[i]);
            ptrs[i] = texts_[i].c_str();
        }
        texts_[VQXS_PATH_CONFIG] = dir_ + "/vqxs.cfg";
        ptrs[VQXS_PATH_CONFIG] = texts_[VQXS_PATH_CONFIG].c_str();
        vqxs_config_create_t args{};
        args.paths = ptrs;
        config_ = std::make_unique<vqxs::config>(args);
        if (vqxs_vars_init(&vars_, nullptr) != 0) return;
        vars_ok_ = true;
        // Other variables of a site around the mapped ones.
        uint8_t cell[VQXS_VAR_VALUE_SIZE] = {10};
        vqxs_var_lock(&vars_);
        for (int i = 0; i < 1000; i++) {
            std::string name = "dev" + std::to_string(i / 20) + "/in" + std::to_string(i % 20);
            vqxs_var_set(&vars_, nullptr, uint32_t(i / 20 + 1), name.c_str(), nullptr, 0,
                         "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7", cell, true,
                         VQXS_VAR_KIND_DEVICE);
        }
        for (int i = 0; i < k_slave_registers_max; i++) {
            std::string name = "plc/r" + std::to_string(i);
            cell[0] = uint8_t(i);
            vqxs_var_set(&vars_, nullptr, 0, name.c_str(), nullptr, 0,
                         "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7", cell, true,
                         VQXS_VAR_KIND_USER);
        }
        vqxs_var_unlock(&vars_);
        cfg_node_t *tree = vqxs_config_lock(config_.get());
        for (int i = 0; i < k_slave_registers_max; i++)
            cfg_set_string_at(tree, VQXS_MBS_SECTION, (std::to_string(i) + ":1").c_str(),
                              ("plc/r" + std::to_string(i)).c_str());
        cfg_set_int_at(tree, VQXS_MBS_SECTION, "enable", 1);
        vqxs_config_unlock(config_.get());
        for (int attempt = 0; attempt < 20 && port_ == 0; ++attempt) {
            uint16_t port = free_port();
            tree = vqxs_config_lock(config_.get());
            cfg_set_int_at(tree, VQXS_MBS_SECTION, "port", port);
            vqxs_config_unlock(config_.get());
            if (port != 0 && vqxs_mbs_start(config_.get(), &vars_) == 0) port_ = port;
        }
    }
    ~bench_mbs_world() {
        vqxs_mbs_stop();
        if (vars_ok_) vqxs_vars_destroy(&vars_);
        config_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    uint16_t port() const { return port_; }

  private:
    static uint16_t free_port() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        uint16_t port = 0;
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        close(fd);
        return port;
    }

    std::string dir_;
    std::string texts_[VQXS_PATH_COUNT];
    std::unique_ptr<vqxs::config> config_;
    vqxs_vars_t vars_;
    bool vars_ok_ = false;
    uint16_t port_ = 0;
};

bench_mbs_world &bench_mbs() {
    static bench_mbs_world world;
    return world;
}

void BM_ModbusSlaveRead_Ours(benchmark::State &state) {
    uint16_t port = bench_mbs().port();
    if (port == 0) {
        state.SkipWithError("slave start failed");
        return;
    }
    bench_libmodbus_reads(state, modbus_new_tcp("127.0.0.1", port), int(state.range(0)), true);
}
BENCHMARK(BM_ModbusSlaveRead_Ours)->Arg(10)->Arg(100)->UseRealTime();

void BM_ModbusSlaveRead_Libmodbus(benchmark::State &state) {
    bench_libmodbus_reads(state, modbus_new_tcp("127.0.0.1", bench_modbus_slave().port()),
                          int(state.range(0)), true);
}
BENCHMARK(BM_ModbusSlaveRead_Libmodbus)->Arg(10)->Arg(100)->UseRealTime();

// ---- RTU on a pseudo-terminal pair ---------------------------------------------------------

// Two connected pseudo terminals made by socat, with the libmodbus slave on the second end at
// 115200 baud.
class bench_rtu_line {
  public:
    bench_rtu_line() {
        char dir[] = "/tmp/vqx_bench_rtu_XXXXXX";
        if (mkdtemp(dir) == nullptr) return;
        dir_ = dir;
        first_ = dir_ + "/a";
        std::string second = dir_ + "/b";
        std::string end_a = "pty,raw,echo=0,link=" + first_;
        std::string end_b = "pty,raw,echo=0,link=" + second;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char *> argv = {const_cast<char *>("socat"), end_a.data(), end_b.data(),
                                    nullptr};
        int rc = posix_spawnp(&pid_, "socat", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) {
            pid_ = -1;
            return;
        }
        // Bounded: 5 s in steps of 10 ms.
        for (int i = 0; i < 500; i++) {
            struct stat st;
            if (stat(first_.c_str(), &st) == 0 && stat(second.c_str(), &st) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        char target[256] = {};
        ssize_t n = readlink(second.c_str(), target, sizeof target - 1);
        if (n <= 0) return;
        if (slave_.start_rtu(std::string(target, size_t(n)), k_rtu_baud, 'E') == 0) ok_ = true;
    }
    ~bench_rtu_line() {
        slave_.stop();
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    bool ok() const { return ok_; }
    const std::string &first() const { return first_; }
    vqx_test::modbus_slave &slave() { return slave_; }

  private:
    std::string dir_, first_;
    pid_t pid_ = -1;
    bool ok_ = false;
    vqx_test::modbus_slave slave_{1};
};

// One line per benchmark: each master opens the first end afresh. The argument is the gap in
// tenths of a character: 35 as the driver waits after each answer, 0 to show the share of that
// wait (libmodbus's master waits none).
void BM_ModbusRtuRead10_Driver(benchmark::State &state) {
    bench_modbus_library();
    static std::once_flag once;
    std::call_once(once, [] { comm_device_register_transport(&comm_transport_serial); });
    bench_rtu_line line;
    if (!line.ok()) {
        state.SkipWithError("pty pair or slave failed");
        return;
    }
    for (int a = 0; a < k_registers; a++) line.slave().set_holding(a, uint16_t(a * 11));
    const std::string path = "serial:" + line.first() + ":" + std::to_string(k_rtu_baud);
    bench_driver_reads(state, path, [&state](void *ctx) {
        int32_t gap = -int32_t(state.range(0));
        dev_driver_request_t set = dev_request_make<modbus_set_frame_gap_request>(&gap);
        if (modbus_call(ctx, &set) != 0) state.SkipWithError("frame gap refused");
    });
}
BENCHMARK(BM_ModbusRtuRead10_Driver)->ArgName("gap_tenths")->Arg(35)->Arg(0)->UseRealTime();

void BM_ModbusRtuRead10_Libmodbus(benchmark::State &state) {
    bench_rtu_line line;
    if (!line.ok()) {
        state.SkipWithError("pty pair or slave failed");
        return;
    }
    for (int a = 0; a < k_registers; a++) line.slave().set_holding(a, uint16_t(a * 11));
    bench_libmodbus_reads(state, modbus_new_rtu(line.first().c_str(), k_rtu_baud, 'E', 8, 1),
                          k_registers, false);
}
BENCHMARK(BM_ModbusRtuRead10_Libmodbus)->UseRealTime();

} // namespace
