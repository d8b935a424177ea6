// vqxcl: the client library from a terminal. Connects a site to a server by its path (also
// "local_internal:" for the engine in this process, with -d giving the client's folder),
// logs in, shows the site's devices and then every changed variable and device state as the
// poll thread sees them (readings with their units, or the value's bytes with --raw); or calls
// one command or one device function and prints the answer in hex (the variables table of
// command 10 as readings). A remote site's start fills its local cache database (below
// dir/cache).
//
//   vqxcl [-d dir] [-e engine-library] [-u login] [-p password] [-n seconds] [--raw]
//         [-c command [-x hex-request]] [-f device:function [-x hex-request]] address
//
// The address is HOST:PORT or a site's path (tool_common.h).
// The password is read from VQXCL_PASSWORD when -p is not given (it never needs to appear in
// the process list); it is sent as its digest, never shown or logged.
#include <getopt.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "client/inprocess.h"
#include "client/last_error.h"
#include "client/site.h"
#include "client/site_exchange.h"
#include "tool_common.h"
#include "common/sys/leak_check.h"

namespace {

// The variables table: shown as readings when the whole table was asked for (revision 0).
constexpr long k_vqxcl_variables = 10;

class vqxcl_site : public vqxc::site {
  public:
    explicit vqxcl_site(bool raw) : raw_(raw) {}
    // Prints every variable whose value or validity changed and every device whose state
    // changed since the last pass.
    int OnSiteChanged(int flags) override {
        auto &tx = dynamic_cast<vqxc::table_exchange &>(exchange());
        if (flags & VQXC_CHANGED_VARIABLES) {
            vqxc_vars_t *vars = &tx.tables().vars;
            if (vqxc_vars_lock(vars) == 0) {
                vqxc_vars_iter_t it;
                for (const vqxc::var_entry *e = vqxc_vars_first(vars, &it); e;
                     e = vqxc_vars_next(vars, &it)) {
                    std::string shown =
                        tool_value_text(e->info, e->valid, e->value, e->width, raw_);
                    auto &old = vars_[e->name];
                    if (old != shown) std::printf("variable %s = %s\n", e->name.c_str(), shown.c_str());
                    old = shown;
                }
                vqxc_vars_unlock(vars);
            }
        }
        for (auto &[number, d] : tx.device_map()) {
            int32_t code = 0, dflags = 0;
            d->get_state(&code, &dflags);
            auto &old = states_[number];
            if (old != code) std::printf("device %u %s: state %d\n", number, d->name().c_str(), code);
            old = code;
        }
        std::fflush(stdout);
        return 0;
    }
    void OnConnectionLost(int result, int system_code, const char *text) override {
        if (result != 0)
            std::fprintf(stderr, "connection lost: %s, system %s: %s\n",
                         tool_code_text(result, tool_code_family::client).c_str(),
                         tool_client_system_text(result, system_code).c_str(),
                         text ? text : "");
        lost.store(true);
    }
    std::atomic<bool> lost{false};

  private:
    bool raw_;
    std::map<std::string, std::string> vars_;
    std::map<uint16_t, int32_t> states_;
};

std::string vqxcl_digest(const char *password) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(password, std::strlen(password), md, &len, EVP_md5(), nullptr);
    std::string out;
    char hex[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", md[i]);
        out += hex;
    }
    return out;
}

bool vqxcl_hex(const char *text, pbuf_t *out) {
    std::string t;
    for (const char *c = text; *c; ++c)
        if (!std::isspace(static_cast<unsigned char>(*c))) t += *c;
    if (t.size() % 2 != 0) return false;
    for (size_t i = 0; i < t.size(); i += 2) {
        char *end = nullptr;
        std::string two = t.substr(i, 2);
        long v = std::strtol(two.c_str(), &end, 16);
        if (*end != '\0' || pbuf_put_u8(out, static_cast<uint8_t>(v)) != 0) return false;
    }
    return true;
}

void vqxcl_dump(const pbuf_t *pb) {
    for (uint32_t i = 0; i < pb->length; ++i)
        std::printf("%02x%s", pb->data[i], (i % 32 == 31 || i + 1 == pb->length) ? "\n" : " ");
}

int vqxcl_fail(const char *what, int rc) {
    int code = 0, sys = 0;
    const char *text = nullptr;
    vqxc_error_get(&code, &sys, &text);
    std::fprintf(stderr, "%s: %s", what, tool_code_text(rc, tool_code_family::client).c_str());
    if (sys != 0) std::fprintf(stderr, ", system %s", tool_client_system_text(rc, sys).c_str());
    std::fprintf(stderr, ": %s\n", text ? text : "");
    return 1;
}

void vqxcl_usage() {
    std::fprintf(
        stderr,
        "usage: vqxcl [-d dir] [-e engine] [-u login] [-p password] [-n seconds] [--raw]\n"
        "             [-c command | -f device:function] [-x hex] address\n" TOOL_ADDRESS_HELP
        "  or a site's path: local_internal: (the engine in this process, folders below -d),\n"
        "  local: (the local service)\n"
        "  -d dir     the client's folder (cache, pinned certificates in dir/keys); default .\n"
        "  -u, -p     login and password (or the password in VQXCL_PASSWORD)\n"
        "  -n seconds how long to show the changes (default 10)\n"
        "  --raw      values as the bytes the server sent, in hexadecimal\n"
        "  -c, -f, -x one command, or one device's function, with its request in hex\n"
        "  examples: VQXCL_PASSWORD=\"$(cat run/demo-password)\" vqxcl -u demo 127.0.0.1:9060\n"
        "            VQXCL_PASSWORD=\"$(cat run/demo-password)\" vqxcl -u demo inet:tcp/127.0.0.1/9060\n");
}

} // namespace

int main(int argc, char **argv) {
    std::string dir = ".", login, password, engine, hex;
    const char *env = std::getenv("VQXCL_PASSWORD");
    if (env) password = env;
    long seconds = 10, command = -1;
    long device = -1, function = -1;
    bool raw = false;
    static const option long_options[] = {{"raw", no_argument, nullptr, 'r'},
                                          {nullptr, 0, nullptr, 0}};
    int opt;
    while ((opt = getopt_long(argc, argv, "d:e:u:p:n:c:f:x:h", long_options, nullptr)) != -1) {
        switch (opt) {
        case 'r': raw = true; break;
        case 'd': dir = optarg; break;
        case 'e': engine = optarg; break;
        case 'u': login = optarg; break;
        case 'p': password = optarg; break;
        case 'n': seconds = std::strtol(optarg, nullptr, 10); break;
        case 'c': command = std::strtol(optarg, nullptr, 10); break;
        case 'f':
            if (std::sscanf(optarg, "%ld:%ld", &device, &function) != 2 || device < 0 ||
                device > 0xffff || function < 0 || function > 0xffff) {
                vqxcl_usage();
                return 2;
            }
            break;
        case 'x': hex = optarg; break;
        default: vqxcl_usage(); return 2;
        }
    }
    if (optind + 1 != argc || seconds < 0 || seconds > 86400 || (command >= 0 && device >= 0)) {
        vqxcl_usage();
        return 2;
    }
    std::string site_path, error;
    if (!tool_channel_path(argv[optind], &site_path, &error)) {
        std::fprintf(stderr, "vqxcl: %s\n", error.c_str());
        vqxcl_usage();
        return 2;
    }
    const char *path = site_path.c_str();
    if (!engine.empty()) vqxc_engine_library_set(engine.c_str());

    // The client's folders: dir/etc/vqxs.cfg and the 14 folders below dir.
    const char *names[VQXS_PATH_COUNT] = {nullptr, "etc",  "lib",    "log",    "cache",
                                          "data",  "keys", "sounds", "backup", "screens",
                                          "spool", "www",  "images", "camera", "locale"};
    std::string texts[VQXS_PATH_COUNT];
    const char *ptrs[VQXS_PATH_COUNT];
    texts[VQXS_PATH_CONFIG] = dir + "/etc/vqxs.cfg";
    for (int i = 1; i < VQXS_PATH_COUNT; ++i) texts[i] = dir + "/" + names[i];
    for (int i = 0; i < VQXS_PATH_COUNT; ++i) ptrs[i] = texts[i].c_str();
    std::error_code ec;
    std::filesystem::create_directories(texts[VQXS_PATH_KEYS], ec);

    std::string digest = password.empty() ? std::string() : vqxcl_digest(password.c_str());
    vqxcl_site site(raw);
    site.set_exchange(std::make_unique<vqxc::table_exchange>(std::getenv("USER")));
    int rc = site.vqxc_site_create(false, "vqxcl", path, ptrs, nullptr, false);
    if (rc != 0) return vqxcl_fail("site", rc);
    if (site.kind() == VQXC_SITE_IN_PROCESS) {
        vqxs_open_params_t p{};
        p.paths = ptrs;
        p.user = login.empty() ? nullptr : login.c_str();
        p.password = digest.empty() ? nullptr : digest.c_str();
        rc = site.vqxc_site_connect_local(nullptr, &p);
    } else {
        rc = site.vqxc_site_connect_remote(nullptr, login.c_str(), digest.c_str());
    }
    if (rc != 0) return vqxcl_fail("connect", rc);
    vqxc_server_t *ch = site.channel();
    std::printf("server: %s | %s | %s%s\n", ch->version_line.c_str(), ch->server_system.c_str(),
                ch->server_hardware.c_str(), ch->tls_used ? " | TLS" : "");
    std::printf("site: %s (%s), rights 0x%02x\n", site.name().c_str(), site.alias().c_str(),
                site.rights());
    for (const auto &d : site.devices())
        std::printf("device %u: %s %s %s\n", d.first, d.second.name.c_str(),
                    d.second.type.c_str(), d.second.path.c_str());
    std::fflush(stdout);

    int status = 0;
    if (command >= 0 || device >= 0) {
        pbuf_t request, reply;
        pbuf_init(&request);
        pbuf_init(&reply);
        if (!hex.empty() && !vqxcl_hex(hex.c_str(), &request)) {
            std::fprintf(stderr, "bad hex request\n");
            status = 2;
        } else {
            pbuf_t *req = hex.empty() ? nullptr : &request;
            rc = command >= 0 ? vqxc_server_call(ch, nullptr, static_cast<uint32_t>(command), req,
                                                 &reply, VQXC_PRIORITY_FOREGROUND)
                              : vqxc_server_device_call(ch, nullptr, req, &reply,
                                                        static_cast<uint32_t>(device),
                                                        static_cast<uint32_t>(function));
            std::string lines;
            bool whole_table = request.length == 0 || (request.length == 4 &&
                                                       std::memcmp(request.data, "\0\0\0\0", 4) == 0);
            if (rc != 0) {
                status = vqxcl_fail("call", rc);
            } else if (!raw && command == k_vqxcl_variables && whole_table &&
                       tool_variables_lines(std::string(reinterpret_cast<const char *>(reply.data),
                                                        reply.length),
                                            false, &lines) == 0) {
                std::fputs(lines.c_str(), stdout);
            } else {
                vqxcl_dump(&reply);
            }
        }
        vqxc_server_free_reply(ch, &reply);
        pbuf_free(&request);
    } else {
        // Watch the poll for the given time.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!site.lost.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (site.lost.load()) status = 1;
    }
    site.vqxc_site_disconnect(nullptr);
    return status;
}
// Sanitizer builds: the in-process engine's libraries keep process-lifetime allocations they
// never free (common/sys/leak_check.h).
extern "C" const char *__lsan_default_suppressions() {
    return VQX_LSAN_ENGINE_SUPPRESSIONS;
}

// Thread-local storage is not walked (common/sys/leak_check.h says why: the walk faults in
// the table the database engine leaves behind when the program ends).
extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
