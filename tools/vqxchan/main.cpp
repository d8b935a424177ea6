// vqxchan: opens a channel path (or HOST:PORT, a TCP connection) and copies standard input to it and the channel to standard
// output, until standard input ends and the channel falls silent, the channel ends, or an
// interrupt. With -s the path is served: every accepted client's bytes go to standard output
// and standard input goes to every connected client.
//
// Threads: the main thread reads the channel (or runs the server loop), one thread copies
// standard input, one waits for SIGINT/SIGTERM and aborts the channel.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "tool_common.h"

namespace {

const uint32_t k_default_timeout_ms = 1000;

struct tool_state {
    comm_device_t dev;
    uint32_t timeout_ms = k_default_timeout_ms;
    bool server = false;
    std::atomic<bool> input_ended{false};
    std::atomic<bool> stopping{false};
    std::mutex clients_mutex; // guards clients
    std::vector<comm_device_t *> clients;
};

tool_state g;

void usage() {
    fprintf(stderr,
            "usage: vqxchan [-t ms] [-s] ADDRESS\n" TOOL_ADDRESS_HELP
            "  -t ms  read time-out of the channel in milliseconds (default %u)\n"
            "  -s     serve ADDRESS: accept clients and copy for each of them\n"
            "  examples: printf 'id\\r\\nquit\\r\\n' | vqxchan 127.0.0.1:9060\n"
            "            printf 'id\\r\\nquit\\r\\n' | vqxchan inet:tcp/127.0.0.1/9060\n"
            "            vqxchan -s 127.0.0.1:9070\n",
            unsigned(k_default_timeout_ms));
}

void print_error(const char *what, int code) {
    char shown[512];
    comm_path_for_log(g.dev.path, shown, sizeof shown);
    fprintf(stderr, "vqxchan: %s <%s>: %s\n", what, shown, tool_code_text(code).c_str());
}

bool write_all(comm_device_t *dev, const char *data, size_t size) {
    while (size != 0) {
        uint32_t len = uint32_t(size);
        int r = comm_device_write(dev, &len, data, g.timeout_ms);
        if (r != 0 && r != SYS_ERROR_TIMEOUT) return false;
        if (len == 0 && r != 0) return false;
        data += len;
        size -= len;
    }
    return true;
}

void write_stdout(const char *data, size_t size) {
    while (size != 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n <= 0) return;
        data += n;
        size -= size_t(n);
    }
}

int copy_input(void *) {
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0 || g.stopping) break;
        if (g.server) {
            std::lock_guard<std::mutex> lock(g.clients_mutex);
            for (comm_device_t *client : g.clients)
                write_all(client, buf, size_t(n));
        } else if (!write_all(&g.dev, buf, size_t(n))) {
            break;
        }
    }
    g.input_ended = true;
    return 0;
}

// Copies one channel to standard output until it ends. Returns the ending code.
int copy_output(comm_device_t *dev, bool stop_when_silent) {
    char buf[4096];
    for (;;) {
        uint32_t len = sizeof buf;
        int r = comm_device_read(dev, &len, buf, g.timeout_ms);
        if (len != 0 && len <= sizeof buf) write_stdout(buf, len);
        if (r == SYS_ERROR_TIMEOUT) {
            if (len == 0 && stop_when_silent && g.input_ended) return 0;
            continue;
        }
        if (r != 0) return r;
    }
}

int serve_client(comm_device_t *client, void *) {
    {
        std::lock_guard<std::mutex> lock(g.clients_mutex);
        g.clients.push_back(client);
    }
    int r = copy_output(client, false);
    {
        std::lock_guard<std::mutex> lock(g.clients_mutex);
        std::erase(g.clients, client);
    }
    return r;
}

int wait_signal(void *arg) {
    auto *set = static_cast<sigset_t *>(arg);
    int sig = 0;
    sigwait(set, &sig);
    g.stopping = true;
    if (g.server) {
        comm_device_server_shutdown(&g.dev);
    } else {
        comm_device_control(&g.dev, COMM_CTL_ABORT, 0, nullptr);
        comm_device_abort(&g.dev);
    }
    return 0;
}

bool is_end(int r) {
    return r == 0 || r == SYS_E_CLOSING || r == SYS_ERROR_IO_DEVICE ||
           r == SYS_ERROR_GRACEFUL_DISCONNECT;
}

} // namespace

int main(int argc, char **argv) {
    int opt;
    while ((opt = getopt(argc, argv, "t:s")) != -1) {
        switch (opt) {
        case 't': {
            char *end = nullptr;
            unsigned long v = strtoul(optarg, &end, 10);
            if (end == optarg || *end != '\0' || v > 0x7FFFFFFFul || optarg[0] == '-') {
                usage();
                return 2;
            }
            g.timeout_ms = uint32_t(v);
            break;
        }
        case 's':
            g.server = true;
            break;
        default:
            usage();
            return 2;
        }
    }
    if (optind != argc - 1) {
        usage();
        return 2;
    }
    std::string channel_path, error;
    if (!tool_channel_path(argv[optind], &channel_path, &error)) {
        fprintf(stderr, "vqxchan: %s\n", error.c_str());
        usage();
        return 2;
    }
    const char *path = channel_path.c_str();

    // Signals are taken by one thread only, so the abort runs outside a signal handler.
    static sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int r = comm_device_library_init();
    if (r == 0) r = comm_register_standard_transports();
    if (r != 0) {
        print_error("cannot start the channel library for", r);
        return 1;
    }
    comm_device_init(&g.dev);
    r = comm_device_create(&g.dev, path);
    if (r != 0) {
        g.dev.path = const_cast<char *>(path); // shown by the message only
        print_error("cannot create", r);
        return 1;
    }

    sys_thread_t signal_thread, input_thread;
    sys_thread_init(&signal_thread);
    sys_thread_init(&input_thread);
    sys_thread_create(&signal_thread, wait_signal, &set, 0);

    int exit_code = 0;
    if (g.server) {
        sys_thread_create(&input_thread, copy_input, nullptr, 0);
        r = comm_device_server_run(&g.dev, path, serve_client, nullptr);
        if (r != 0 && !g.stopping) {
            print_error("server stopped on", r);
            exit_code = 1;
        }
        comm_device_server_shutdown(&g.dev);
        comm_device_server_close(&g.dev);
    } else {
        r = comm_device_open(&g.dev, path, 0);
        if (r != 0) {
            print_error("cannot open", r);
            comm_device_destroy(&g.dev);
            return 1;
        }
        sys_thread_create(&input_thread, copy_input, nullptr, 0);
        r = copy_output(&g.dev, true);
        if (!is_end(r) && !g.stopping) {
            print_error("channel ended on", r);
            exit_code = 1;
        }
        comm_device_close(&g.dev);
    }
    // The input and signal threads may still block in read and sigwait; the process ends them.
    sys_thread_close(&input_thread);
    sys_thread_close(&signal_thread);
    fflush(stdout);
    _exit(exit_code);
}
