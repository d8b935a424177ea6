// vqxcl: the client library from a terminal. Connects a site to a server by its path (also
// "local_internal:" for the engine in this process, with -d giving the client's folder),
// logs in, shows the site's devices and then every changed variable and device state as the
// poll thread sees them; or calls one command or one device function and prints the answer in
// hex. A remote site's start fills its local cache database (below dir/cache).
//
//   vqxcl [-d dir] [-e engine-library] [-u login] [-p password] [-n seconds]
//         [-c command [-x hex-request]] [-f device:function [-x hex-request]] path
//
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

namespace {

class vqxcl_site : public vqxc::site {
  public:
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
                    std::string shown(e->valid ? "" : "invalid");
                    for (uint32_t i = 0; e->valid && i < e->width && i < sizeof e->value; ++i) {
                        char hex[4];
                        std::snprintf(hex, sizeof hex, "%02x", e->value[i]);
                        shown += hex;
                    }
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
            std::fprintf(stderr, "connection lost: 0x%08x (%d) %s\n", result, system_code,
                         text ? text : "");
        lost.store(true);
    }
    std::atomic<bool> lost{false};

  private:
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
    std::fprintf(stderr, "%s: 0x%08x (system %d) %s\n", what, rc, sys, text ? text : "");
    return 1;
}

void vqxcl_usage() {
    std::fprintf(stderr,
                 "usage: vqxcl [-d dir] [-e engine] [-u login] [-p password] [-n seconds]\n"
                 "             [-c command | -f device:function] [-x hex] path\n");
}

} // namespace

int main(int argc, char **argv) {
    std::string dir = ".", login, password, engine, hex;
    const char *env = std::getenv("VQXCL_PASSWORD");
    if (env) password = env;
    long seconds = 10, command = -1;
    long device = -1, function = -1;
    int opt;
    while ((opt = getopt(argc, argv, "d:e:u:p:n:c:f:x:h")) != -1) {
        switch (opt) {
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
    const char *path = argv[optind];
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
    vqxcl_site site;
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
    std::printf("server: %s | %s | %s\n", ch->version_line.c_str(), ch->server_system.c_str(),
                ch->server_hardware.c_str());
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
            if (rc != 0) status = vqxcl_fail("call", rc);
            else vqxcl_dump(&reply);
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

// Sanitizer builds: the in-process engine's libraries (ICU, the embedded database engine) keep
// process-lifetime allocations they never free.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n"
           "leak:_dlerror_run\nleak:libkrb5support.so\nleak:libgssapi_krb5.so\n"
           "leak:_dl_map_object_deps\n";
}
