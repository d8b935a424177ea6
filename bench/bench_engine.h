// The engine as the host loads it, for the benchmarks that talk to it over loopback:
// libvqxs.so by dlopen (VQXS_LIBRARY, or the build tree's server/core/libvqxs.so beside this
// program's folder), opened with a configuration of one TCP endpoint on a free loopback port
// and the given log level, and one user (engine_user). Its folders live in a temporary directory removed at the end.
#pragma once

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <openssl/evp.h>

#include "common/cfg.h"

namespace vqx_bench {

// The exported functions the benchmarks call, with the engine's record layouts.
struct engine_open_params {
    void (*restart_callback)(void);
    const char *const *paths;
    const char *user;
    const char *password;
    uint8_t service;
};
using engine_open_fn = int (*)(void **, const void *, const engine_open_params *, uint8_t *);
using engine_close_fn = int (*)(void *, const void *);
constexpr int engine_path_count = 15;
constexpr int engine_path_log = 3;

inline uint16_t free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The engine's stored form of a password: the MD5 digest in lower-case hex.
inline std::string password_digest(const char *password) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(password, std::char_traits<char>::length(password), d, &n, EVP_md5(), nullptr);
    std::string s;
    char hex[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", d[i]);
        s += hex;
    }
    return s;
}

// The user every benchmark engine has, with the administrator's rights.
constexpr const char *engine_user = "adm";
constexpr const char *engine_password = "haslo";

inline std::string engine_library_path() {
    if (const char *env = getenv("VQXS_LIBRARY")) return env;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "server" / "core" / "libvqxs.so").string();
}

struct engine {
    void *lib = nullptr;
    void *handle = nullptr;
    engine_close_fn close = nullptr;
    std::filesystem::path home;
    std::filesystem::path log_dir;
    uint16_t port = 0;
    // When set, called with the home after its folders are made and before the open (files
    // the engine reads at its start go there).
    void (*prepare)(const std::filesystem::path &home) = nullptr;

    engine() = default;
    engine(const engine &) = delete;
    engine &operator=(const engine &) = delete;

    // log_level: a word of the "log" section's "level" key, or NULL for the default; configure,
    // when given, adds to the configuration before it is written.
    bool open(std::string *why, const char *log_level = nullptr,
              void (*configure)(cfg_node_t *tree) = nullptr) {
        namespace fs = std::filesystem;
        lib = dlopen(engine_library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) {
            *why = dlerror();
            return false;
        }
        auto open_engine = reinterpret_cast<engine_open_fn>(dlsym(lib, "vqxs_open"));
        close = reinterpret_cast<engine_close_fn>(dlsym(lib, "vqxs_close"));
        if (open_engine == nullptr || close == nullptr) {
            *why = "no vqxs_open/vqxs_close";
            return false;
        }
        char pattern[] = "/tmp/vqxs_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            *why = "cannot make a temporary directory";
            return false;
        }
        home = pattern;
        static std::string texts[engine_path_count];
        static const char *ptrs[engine_path_count];
        for (int i = 0; i < engine_path_count; ++i) {
            char name[16];
            snprintf(name, sizeof name, "d%d", i);
            texts[i] = (home / name).string();
            fs::create_directories(texts[i]);
            ptrs[i] = texts[i].c_str();
        }
        log_dir = texts[engine_path_log];
        if (prepare != nullptr) prepare(home);
        port = free_port();
        texts[0] = (home / "vqxs.cfg").string();
        ptrs[0] = texts[0].c_str();
        cfg_node_t tree;
        cfg_init(&tree);
        std::string endpoint = "inet:tcp/127.0.0.1/" + std::to_string(port);
        cfg_set_string_at(&tree, "server", endpoint.c_str(), "");
        if (log_level != nullptr) cfg_set_string_at(&tree, "log", "level", log_level);
        cfg_set_int_at(&tree, "rlog", "enable", 0);
        cfg_set_string_at(&tree, "user/1", "login", engine_user);
        cfg_set_string_at(&tree, "user/1", "rights", "a");
        cfg_set_string_at(&tree, "user/1", "password", password_digest(engine_password).c_str());
        if (configure != nullptr) configure(&tree);
        int saved = cfg_save(&tree, texts[0].c_str());
        cfg_destroy(&tree);
        if (saved != 0) {
            *why = "cannot write the configuration";
            return false;
        }
        engine_open_params p{nullptr, ptrs, nullptr, nullptr, 0};
        int rc = open_engine(&handle, nullptr, &p, nullptr);
        if (rc != 0) {
            handle = nullptr;
            *why = "vqxs_open failed";
            return false;
        }
        return true;
    }
    ~engine() {
        if (handle != nullptr) close(handle, nullptr);
        std::error_code ec;
        if (!home.empty()) std::filesystem::remove_all(home, ec);
        // The library stays loaded: its threads' destructors may still run at exit.
    }
};

} // namespace vqx_bench
