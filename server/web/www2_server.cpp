// The web server's life cycle, the civetweb callbacks with the request router, the HTTPS and
// login redirects, static files, the maintenance thread and the cleaning of chart images.
#include <cerrno>
#include <civetweb.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <locale.h>
#include <mutex>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "base/warnings.h"
#include "base/watchdog.h"
#include "common/cfg.h"
#include "common/convert.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "web/www2.h"
#include "web/www2_check.h"
#include "web/www2_internal.h"
#include "www2_screen.h"

namespace {

// TLS 1.2 suites; TLS 1.3 uses OpenSSL's own.
const char *const k_cipher_list =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:"
    "ECDHE-RSA-CHACHA20-POLY1305:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-SHA384:ECDHE-RSA-AES256-SHA384:ECDHE-ECDSA-AES128-SHA256:"
    "ECDHE-RSA-AES128-SHA256";

// File name of the TLS shim: a small library with the soname "libssl.so" over OpenSSL 3 that
// gives civetweb the OpenSSL 1.1 names it looks up when it loads "libssl.so" at run time.
const char *const k_tls_shim = "libvqx_tls.so";

// The maintenance thread's round comes every 60 s of the engine's clock; it wakes every second
// to tell the watchdog it lives, as the engine's other worker threads do.
const uint64_t k_maintenance_sec = 60;
const uint32_t k_wake_ms = 1000;

// civetweb's connection handling: worker threads, the time a request's head may take to arrive
// (also a TLS handshake's), and the time a kept connection waits for its next request.
const char *const k_workers = "64";
const char *const k_request_timeout_ms = "3000";
const char *const k_keep_alive_timeout_ms = "2000";

// Stack a request needs (bytes); below it the request runs on a thread of its own.
const size_t k_stack_min = 4u << 20;

const char *const k_401 =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"TOVRAN VQX\"\r\n"
    "Content-Type: text/html\r\n\r\n<html><head><title>401 Unauthorized</title></head><body>"
    "<h1>Unauthorized</h1></body></html>";

// Held by create, destroy and the cleaning of charts, which the site thread runs whenever it
// likes: the cleaning never reads a half-made or half-ended object.
std::mutex g_life;

// Loads the shim once per process (it stays loaded: civetweb keeps its functions). True when
// it is loaded.
bool load_tls_shim() {
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        std::string dirs[2];
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(&vqxs_www2_create), &info) != 0 &&
            info.dli_fname != nullptr) {
            std::string f = info.dli_fname;
            size_t slash = f.rfind('/');
            if (slash != std::string::npos) dirs[0] = f.substr(0, slash);
        }
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            exe[n] = '\0';
            std::string f = exe;
            size_t slash = f.rfind('/');
            if (slash != std::string::npos) dirs[1] = f.substr(0, slash);
        }
        for (const std::string &d : dirs) {
            if (d.empty()) continue;
            std::string path = d + "/" + k_tls_shim;
            if (access(path.c_str(), R_OK) != 0) continue;
            if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) != nullptr) {
                loaded = true;
                return;
            }
            const char *e = dlerror();
            vqxs_log(SYS_LOG_ERROR, "www: cannot load %s: %s", path.c_str(), e ? e : "");
        }
        if (!loaded && dlopen(k_tls_shim, RTLD_NOW | RTLD_GLOBAL) != nullptr) loaded = true;
    });
    return loaded;
}

// The text of a key of section "www2", "" when missing.
std::string www2_text(const cfg_node_t *tree, const char *key) {
    const char *v = cfg_get_value_at(const_cast<cfg_node_t *>(tree), "www2", key);
    return v != nullptr ? std::string(v) : std::string();
}

void free_buffers(vqxs_www2_t *www) {
    vqxs_www2_user_screens_free(www);
    free(www->page);
    free(www->message);
    www->page = nullptr;
    www->message = nullptr;
    for (int i = 0; i < VQXS_WWW2_WORK_COUNT; ++i) {
        free(www->work[i]);
        www->work[i] = nullptr;
        www->work_used[i] = 0;
    }
}

int alloc_buffers(vqxs_www2_t *www) {
    www->page = static_cast<char *>(malloc(VQXS_WWW2_PAGE_SIZE));
    www->message = static_cast<char *>(malloc(VQXS_WWW2_MESSAGE_SIZE));
    bool ok = www->page != nullptr && www->message != nullptr;
    for (int i = 0; i < VQXS_WWW2_WORK_COUNT; ++i) {
        www->work[i] = static_cast<char *>(malloc(VQXS_WWW2_WORK_SIZE));
        if (www->work[i] == nullptr)
            ok = false;
        else
            www->work[i][0] = '\0';
        www->work_used[i] = 0;
    }
    if (!ok) {
        free_buffers(www);
        return vqxs_error_no_memory();
    }
    www->page[0] = '\0';
    www->message[0] = '\0';
    return 0;
}

// Raises or clears the site's warning of a web server left down for want of TLS.
void tls_warning(vqxs_www2_t *www, bool on) {
    vqxs::site *site = www->server != nullptr ? www->server->site() : nullptr;
    if (site == nullptr) return;
    if (on)
        vqxs_warnings_add(site->warnings(), VQXS_WARNING_ERROR, VQXS_WARNING_CAT_SERVER,
                          VQXS_WARNING_WEB_TLS, 0, 0);
    else
        vqxs_warnings_remove(site->warnings(), VQXS_WARNING_CAT_SERVER, VQXS_WARNING_WEB_TLS, 0, 0);
}

// Adds a name the server answers to (lower-case, without a trailing dot).
void add_host_name(vqxs_www2_t *www, std::string name) {
    for (char &c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    if (name.empty() || name.find(' ') != std::string::npos) return;
    if (www->host_names[0] == '\0') sys_strlcpy(www->host_names, " ", sizeof www->host_names);
    if (strstr(www->host_names, (" " + name + " ").c_str()) != nullptr) return;
    std::string all = std::string(www->host_names) + name + " ";
    if (all.size() < sizeof www->host_names)
        sys_strlcpy(www->host_names, all.c_str(), sizeof www->host_names);
}

// The names a browser may reach the server by: the listening address when it is a name, the
// names of key "names" (blanks, "," or ";" between them), this machine's host name (whole and
// its first label) and the names of the HTTPS certificate.
void collect_host_names(vqxs_www2_t *www, const std::string &address, const std::string &names,
                        const std::string &cert) {
    www->host_names[0] = '\0';
    add_host_name(www, "localhost");
    add_host_name(www, address);
    size_t pos = 0;
    while (pos < names.size()) {
        size_t end = names.find_first_of(" \t,;", pos);
        if (end == std::string::npos) end = names.size();
        if (end > pos) add_host_name(www, names.substr(pos, end - pos));
        pos = end + 1;
    }
    char host[256];
    if (gethostname(host, sizeof host) == 0) {
        host[sizeof host - 1] = '\0';
        add_host_name(www, host);
        std::string h = host;
        add_host_name(www, h.substr(0, h.find('.')));
    }
    if (!www->ssl) return;
    FILE *f = fopen(cert.c_str(), "r");
    if (f == nullptr) return;
    X509 *x = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (x == nullptr) return;
    auto *alt =
        static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(x, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; alt != nullptr && i < sk_GENERAL_NAME_num(alt); ++i) {
        const GENERAL_NAME *g = sk_GENERAL_NAME_value(alt, i);
        if (g->type != GEN_DNS) continue;
        const unsigned char *d = ASN1_STRING_get0_data(g->d.dNSName);
        add_host_name(www, std::string(reinterpret_cast<const char *>(d),
                                       static_cast<size_t>(ASN1_STRING_length(g->d.dNSName))));
    }
    GENERAL_NAMES_free(alt);
    char cn[256];
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(x), NID_commonName, cn, sizeof cn) > 0)
        add_host_name(www, cn);
    X509_free(x);
}

// Whether an IP address text is this machine's: a loopback one or an address of one of its
// interfaces.
bool own_address(const std::string &text) {
    unsigned char want[16];
    int family = AF_INET;
    if (inet_pton(AF_INET, text.c_str(), want) != 1) {
        if (inet_pton(AF_INET6, text.c_str(), want) != 1) return false;
        family = AF_INET6;
    }
    if (family == AF_INET && want[0] == 127) return true;
    static const unsigned char k_loop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (family == AF_INET6 && memcmp(want, k_loop6, 16) == 0) return true;
    struct ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (struct ifaddrs *a = list; a != nullptr && !found; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != family) continue;
        if (family == AF_INET)
            found = memcmp(&reinterpret_cast<sockaddr_in *>(a->ifa_addr)->sin_addr, want, 4) == 0;
        else
            found =
                memcmp(&reinterpret_cast<sockaddr_in6 *>(a->ifa_addr)->sin6_addr, want, 16) == 0;
    }
    freeifaddrs(list);
    return found;
}

// Whether the request's "Host" is one of the server's names or addresses: a page of another
// name that resolves here (a rebound name) reads nothing. A request without "Host" (HTTP/1.0)
// comes from no browser's page and passes.
bool host_allowed(vqxs_www2_t *www, struct mg_connection *conn) {
    const char *header = mg_get_header(conn, "Host");
    if (header == nullptr) return true;
    std::string name;
    if (!vqxs_www2_host_name(header, &name)) return false;
    if (strstr(www->host_names, (" " + name + " ").c_str()) != nullptr) return true;
    for (const char *n = strstr(www->host_names, " *."); n != nullptr; n = strstr(n + 1, " *.")) {
        // A certificate's "*.domain": one label before the domain.
        const char *end = strchr(n + 1, ' ');
        std::string domain(n + 2, end != nullptr ? static_cast<size_t>(end - n - 2) : 0);
        if (name.size() > domain.size() &&
            name.compare(name.size() - domain.size(), domain.size(), domain) == 0 &&
            name.find('.') == name.size() - domain.size())
            return true;
    }
    return own_address(name);
}

void answer_https_redirect(vqxs_www2_t *www, struct mg_connection *conn) {
    const char *host = mg_get_header(conn, "Host");
    if (host == nullptr) {
        vqxs_www2_send_plain(conn, "HTTP/1.1 500 Error\r\n\r\nHost: header is not set");
        return;
    }
    // The host without its port; an IPv6 literal keeps its brackets.
    size_t len;
    if (host[0] == '[') {
        const char *end = strchr(host, ']');
        len = end != nullptr ? static_cast<size_t>(end - host) + 1 : strlen(host);
    } else {
        const char *colon = strchr(host, ':');
        len = colon != nullptr ? static_cast<size_t>(colon - host) : strlen(host);
    }
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(host[i]);
        if (c <= 0x20 || c >= 0x7F) {
            vqxs_www2_send_plain(conn, "HTTP/1.1 400 Bad Request\r\n\r\n");
            return;
        }
    }
    vqxs_www2_printf(conn, "HTTP/1.1 302 Found\r\nLocation: https://%.*s:%u\r\n\r\n",
                     static_cast<int>(len), host, static_cast<unsigned>(www->ssl_port));
}

void answer_static(vqxs_www2_t *www, struct mg_connection *conn, const char *path) {
    const char *screen_dir = nullptr;
    bool refused = false;
    const char *referer = mg_get_header(conn, "Referer");
    std::string rest = path + 1;
    bool image_path = string_starts_with(rest.c_str(), "temp\\") || string_starts_with(rest.c_str(), "temp/");
    size_t pn = strlen(www->image_prefix);
    if (pn > 0 && rest.compare(0, pn, www->image_prefix) == 0 && rest.size() > pn &&
        (rest[pn] == '\\' || rest[pn] == '/'))
        image_path = true;
    if (referer != nullptr && !image_path) {
        char page[256];
        vqxs_www2_get_param(www, "page", referer, page, sizeof page, 0, '&');
        if (page[0] != '\0') {
            // Files a user screen names relatively come from that screen's folder only.
            screen_dir = vqxs_www2_user_screen_dir(www, page);
            if (screen_dir == nullptr) refused = true;
        }
    }
    std::string file;
    if (refused ||
        !vqxs_www2_static_resolve(path, www->images_dir, www->image_prefix, screen_dir, &file)) {
        // A refused name gets no answer at all.
        vqxs_log(SYS_LOG_DEBUG, "www: static file refused");
        return;
    }
    // civetweb writes the file's head itself, its dates in the thread's locale: the C one for
    // the file, the site's language again for the rest of the request.
    vqxs_www2_answer_flush(conn);
    locale_t language = uselocale(static_cast<locale_t>(0));
    vqxs_www2_c_locale();
    mg_send_file(conn, file.c_str());
    uselocale(language);
}

void answer_data(vqxs_www2_t *www, struct mg_connection *conn, const mg_request_info *ri) {
    char user[VQXS_WWW2_USER_SIZE] = "";
    if (www->login_required) {
        // Credentials never travel in clear when HTTPS is there: refused before they are read.
        if (www->ssl && !ri->is_ssl) {
            vqxs_www2_printf(conn,
                             "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\n\r\nVQX server "
                             "error: credentials are accepted only over HTTPS, port %u",
                             static_cast<unsigned>(www->ssl_port));
            return;
        }
        if (!vqxs_www2_basic_auth(www, conn, user)) {
            vqxs_www2_send_plain(conn, k_401);
            return;
        }
    }
    sys_mutex_lock(&www->lock);
    www->message_mode = 0;
    sys_strlcpy(www->basic_user, user, sizeof www->basic_user);
    vqxs_www2_api(www, conn, ri);
    www->basic_user[0] = '\0';
    www->message_mode = 1;
    sys_mutex_unlock(&www->lock);
}

// What a request writes is held and sent with its length at the end (the connection then
// stays for the next request), and the thread goes back to the C locale civetweb's own answers
// are written in.
class answer_scope {
  public:
    explicit answer_scope(struct mg_connection *conn) : conn_(conn) {
        vqxs_www2_answer_begin(conn);
    }
    ~answer_scope() {
        vqxs_www2_answer_end(conn_);
        vqxs_www2_c_locale();
    }
    answer_scope(const answer_scope &) = delete;
    answer_scope &operator=(const answer_scope &) = delete;

  private:
    struct mg_connection *conn_;
};

// The router proper; runs on a thread with a full stack (begin_request).
void route(struct mg_connection *conn) {
    answer_scope answer(conn);
    vqxs_www2_t *www = vqxs_www2_get();
    const mg_request_info *ri = mg_get_request_info(conn);
    if (www == nullptr || ri == nullptr) return;
    // The decoded local path as the browser sent it (civetweb's cleaned form would hide "..").
    const char *path = ri->local_uri_raw != nullptr ? ri->local_uri_raw : ri->local_uri;
    if (path == nullptr || path[0] != '/') return;
    // Texts of the engine's messages in the site's language.
    vqxs_set_thread_language();
    if (!host_allowed(www, conn)) {
        vqxs_www2_send_plain(conn, "HTTP/1.1 421 Misdirected Request\r\nContent-Type: "
                                   "text/plain\r\n\r\nVQX server error: unknown host name");
        return;
    }

    if (string_starts_with(path, "/json/") || string_starts_with(path, "/xml/")) {
        answer_data(www, conn, ri);
        return;
    }
    if (www->ssl && !ri->is_ssl) {
        answer_https_redirect(www, conn);
        return;
    }
    if (strcmp(path, "/authorize") == 0) {
        // The password check runs before the lock is taken.
        if (www->login_required)
            vqxs_www2_login(www, conn, ri, 1);
        else
            vqxs_www2_login_open(www, conn, ri);
        return;
    }

    sys_mutex_lock(&www->lock);
    www->message_mode = 1;
    if (!vqxs_www2_check_session(www, conn, ri)) {
        vqxs_www2_redirect_login(www, conn, ri, 0);
    } else if (strcmp(path, "/set_user_data") == 0) {
        sys_mutex_unlock(&www->lock);
        vqxs_www2_set_user_data(www, conn, ri);
        return;
    } else if (string_starts_with(path, "/login.html")) {
        if (www->login_required) {
            vqxs_www2_page_login(www, conn, ri, 0);
        } else {
            sys_mutex_unlock(&www->lock);
            if (!vqxs_www2_login_open(www, conn, ri)) {
                sys_mutex_lock(&www->lock);
                vqxs_www2_page_login(www, conn, ri, 1);
                sys_mutex_unlock(&www->lock);
            }
            return;
        }
    } else if (strcmp(path, "/logout.html") == 0) {
        vqxs_www2_logout(www, conn);
        vqxs_www2_redirect_login(www, conn, ri, 0);
    } else if (strstr(path, ".html") != nullptr || strchr(path, '.') == nullptr) {
        vqxs_www2_page_renderer(www, conn, ri);
    } else {
        answer_static(www, conn, path);
    }
    sys_mutex_unlock(&www->lock);
}

// civetweb's worker threads have small stacks (the library's build fixes their size), too small
// for the measurement database's engine that pages, logins and the data interface reach: each
// request is routed on the worker's request stack, or, without one, on a thread of the
// process's default stack size, which the worker waits for.
int begin_request(struct mg_connection *conn) {
    pthread_attr_t attr;
    size_t stack = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    }
    if (stack >= k_stack_min) {
        route(conn);
        return 1;
    }
    if (vqxs_www2_run_on_request_stack([](void *c) { route(static_cast<mg_connection *>(c)); },
                                       conn))
        return 1;
    try {
        std::thread t(route, conn);
        t.join();
    } catch (...) {
        vqxs_log(SYS_LOG_ERROR, "www: no thread for a request");
    }
    return 1;
}

int log_message(const struct mg_connection *, const char *message) {
    if (message != nullptr) vqxs_log(3, "www: error: %s", message);
    return 1;
}

int maintenance_thread(void *arg) {
    auto *www = static_cast<vqxs_www2_t *>(arg);
    sys_thread_set_name("vqxs_www_thread");
    vqxs_log(SYS_LOG_DEBUG, "thread start");
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    if (wd != nullptr && vqxs_watchdog_add_thread(wd, "www") != 0) {
        vqxs_log(6, "www thread end");
        return VQXS_E_SYSTEM;
    }
    vqxs_set_thread_language();
    int rc = 0;
    uint64_t last_round = 0;
    for (;;) {
        if (wd != nullptr) vqxs_watchdog_update_thread(wd, 0);
        uint64_t now = sys_tick_sec();
        if (last_round == 0 || now - last_round >= k_maintenance_sec || now < last_round) {
            last_round = now;
            sys_mutex_lock(&www->lock);
            vqxs_www2_purge_sessions(www);
            sys_mutex_unlock(&www->lock);
        }
        int signalled = 0;
        if (sys_semaphore_wait_with_timeout(&www->stop, k_wake_ms, &signalled) != 0) {
            rc = vqxs_error_resources(errno);
            break;
        }
        if (signalled) {
            rc = VQXS_E_LOCKED;
            break;
        }
    }
    if (wd != nullptr) vqxs_watchdog_remove_thread(wd);
    vqxs_log(6, "www thread end");
    return rc;
}

// Reads the bound ports back (a port 0 in the configuration asks the system for one).
void read_bound_ports(vqxs_www2_t *www) {
    struct mg_server_port ports[4];
    int n = mg_get_server_ports(www->context, 4, ports);
    for (int i = 0; i < n; ++i) {
        if (ports[i].is_ssl)
            www->ssl_port = static_cast<uint16_t>(ports[i].port);
        else
            www->port = static_cast<uint16_t>(ports[i].port);
    }
}

} // namespace

vqxs_www2_t *vqxs_www2_object(void) {
    static vqxs_www2_t *object = [] {
        auto *w = static_cast<vqxs_www2_t *>(calloc(1, sizeof(vqxs_www2_t)));
        if (w != nullptr) vqxs_www2_init(w);
        return w;
    }();
    return object;
}

int32_t vqxs_www2_mono_now(void) {
    return static_cast<int32_t>(sys_tick_sec());
}

void vqxs_www2_send_plain(struct mg_connection *conn, const char *text) {
    vqxs_www2_write(conn, text, strlen(text));
}

void vqxs_www2_redirect_login(vqxs_www2_t *, struct mg_connection *conn,
                              const struct mg_request_info *request, int show_users) {
    const char *target = show_users == VQXS_WWW2_LOGIN_REFUSED ? "/login.html?status=1"
                         : show_users                         ? "/login.html?show_users=1"
                                                              : "/login.html";
    // The wanted address; kept only when it is a plain local path (no blanks, CR or LF that
    // civetweb decoded from the request, no other host), so the cookie and the redirect that
    // follows it can name nothing else.
    std::string wanted = request->local_uri_raw != nullptr ? request->local_uri_raw : "";
    if (request->query_string != nullptr && request->query_string[0] != '\0') {
        wanted += "?";
        wanted += request->query_string;
    }
    if (wanted.size() > 255) wanted.resize(255);
    bool keep = wanted.find("login.html") == std::string::npos &&
                wanted.find("logout.html") == std::string::npos &&
                wanted.find("authorize") == std::string::npos &&
                wanted.find("favicon.ico") == std::string::npos &&
                vqxs_www2_local_url(wanted.c_str());
    if (!keep) {
        vqxs_www2_printf(conn, "HTTP/1.1 302 Found\r\nLocation: %s\r\n\r\n", target);
        return;
    }
    vqxs_www2_printf(
        conn,
        "HTTP/1.1 302 Found\r\nSet-Cookie: original_url=%s; %sHttpOnly\r\nLocation: %s\r\n\r\n",
        wanted.c_str(), request->is_ssl ? "Secure; " : "", target);
}

int vqxs_www2_create(vqxs_www2_t *www, vqxs::main *server) {
    std::lock_guard<std::mutex> life(g_life);
    vqxs_log(5, "www: create");
    www->server = server;
    vqxs::config *cfg = server != nullptr ? server->cfg() : nullptr;
    if (cfg == nullptr) return 0;
    cfg_node_t *tree = vqxs_config_lock(cfg);
    if (tree == nullptr) return VQXS_E_SYSTEM;
    int enable = cfg_get_int_at(tree, "www2", "enable", 0);
    int port = cfg_get_int_at(tree, "www2", "port", 80);
    int port_ssl = cfg_get_int_at(tree, "www2", "port_ssl", 443);
    int ssl = cfg_get_int_at(tree, "www2", "ssl", 0);
    // The address the ports listen on; all addresses when empty.
    std::string address = www2_text(tree, "address");
    // More names of this server than its host name and its certificate's, for "Host".
    std::string names = www2_text(tree, "names");
    vqxs_config_unlock(cfg);
    if (enable == 0) return 0;
    if (port < 0 || port > 65535 || port_ssl < 0 || port_ssl > 65535) {
        vqxs_log(SYS_LOG_ERROR, "www: create error: invalid port");
        return 0;
    }

    vqxs::site *site = server->site();
    www->login_required = site != nullptr && vqxs_users_web_account_exists(site->users()) ? 1 : 0;
    www->ssl = ssl > 0 ? 1 : 0;
    www->port = static_cast<uint16_t>(port);
    www->ssl_port = static_cast<uint16_t>(port_ssl);

    const vqxs_config_settings_t *st = vqxs_config_lock_paths(cfg);
    sys_strlcpy(www->www_dir, st->dir_www != nullptr ? st->dir_www : "", sizeof www->www_dir);
    sys_strlcpy(www->images_dir, st->dir_images != nullptr ? st->dir_images : "",
                sizeof www->images_dir);
    www->mkt_activation_energy = st->mkt_activation_energy;
    www->mkt_gas_constant = st->mkt_gas_constant;
    vqxs_config_unlock_paths(cfg);
    for (char *p = www->www_dir; *p; ++p)
        if (*p == '\\') *p = '/';
    for (char *p = www->images_dir; *p; ++p)
        if (*p == '\\') *p = '/';
    // The image prefix: the last component of the images directory.
    {
        std::string dir = www->images_dir;
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        size_t slash = dir.rfind('/');
        std::string last = slash == std::string::npos ? dir : dir.substr(slash + 1);
        sys_strlcpy(www->image_prefix, last.c_str(), sizeof www->image_prefix);
    }

    if (sys_mutex_init(&www->lock) != 0) return vqxs_error_no_resources(errno);
    int rc = alloc_buffers(www);
    if (rc != 0) {
        sys_mutex_destroy(&www->lock);
        return rc;
    }
    // The user screens are read once, here: changed files count from the next create.
    vqxs_www2_user_screens_load(www);
    www->message_mode = 1;
    if (RAND_bytes(www->token_key, sizeof www->token_key) != 1) {
        free_buffers(www);
        sys_mutex_destroy(&www->lock);
        return vqxs_error_set_auto(VQXS_E_SYSTEM, 0, "www: no random source");
    }

    // TLS: the shim first, then the library's TLS start, whose result decides.
    unsigned features = 0;
    if (www->ssl) {
        load_tls_shim();
        features = MG_FEATURES_TLS;
    }
    // The answer holds the features that started; only those count for the library's end.
    unsigned got = mg_init_library(features);
    www->tls_started = (got & MG_FEATURES_TLS) != 0 ? 1 : 0;
    if (www->ssl && !www->tls_started) {
        vqxs_log(SYS_LOG_ERROR,
                 "www: create error: HTTPS is configured but TLS is not available (OpenSSL "
                 "libssl.so or %s missing); the web server does not start",
                 k_tls_shim);
        tls_warning(www, true);
        free_buffers(www);
        sys_mutex_destroy(&www->lock);
        vqxs_www2_init(www);
        return 0;
    }
    tls_warning(www, false);
    if (!www->ssl && www->login_required)
        vqxs_log(SYS_LOG_WARNING, "www: HTTPS is off: Basic credentials of the data interface "
                                  "travel in clear");

    std::string host = address.empty() ? "" : address + ":";
    std::string ports = host + std::to_string(port);
    if (www->ssl) ports += "," + host + std::to_string(port_ssl) + "s";
    std::string cert = std::string(www->www_dir) + "/" + VQXS_WWW2_CERT_FILE;
    collect_host_names(www, address, names, cert);
    const char *options[32];
    int n = 0;
    // Workers enough that the connections one address may hold (www2_conn.cpp) leave most of
    // them free; a request's head must arrive within the request time-out, which also bounds a
    // TLS handshake; a kept connection waits that long for its next request.
    options[n++] = "num_threads";
    options[n++] = k_workers;
    options[n++] = "request_timeout_ms";
    options[n++] = k_request_timeout_ms;
    options[n++] = "keep_alive_timeout_ms";
    options[n++] = k_keep_alive_timeout_ms;
    options[n++] = "enable_keep_alive";
    options[n++] = "yes";
    options[n++] = "tcp_nodelay";
    options[n++] = "1";
    options[n++] = "listening_ports";
    options[n++] = ports.c_str();
    if (www->ssl) {
        options[n++] = "ssl_certificate";
        options[n++] = cert.c_str();
    }
    options[n++] = "ssl_cipher_list";
    options[n++] = k_cipher_list;
    options[n++] = nullptr;
    options[n++] = nullptr;

    struct mg_callbacks callbacks;
    memset(&callbacks, 0, sizeof callbacks);
    callbacks.begin_request = begin_request;
    callbacks.log_message = log_message;
    vqxs_www2_conn_callbacks(&callbacks);

    vqxs_www2_set_current(www);
    www->context = mg_start(&callbacks, nullptr, options);
    if (www->context == nullptr) {
        vqxs_log(5, "www: create error");
        vqxs_www2_set_current(nullptr);
        if (www->tls_started) mg_exit_library();
        free_buffers(www);
        sys_mutex_destroy(&www->lock);
        vqxs_www2_init(www);
        return 0;
    }
    read_bound_ports(www);
    vqxs_www2_conn_plain_port(www->port);
    vqxs_log(5, "www: listening on port %u%s%s", static_cast<unsigned>(www->port),
             www->ssl ? ", HTTPS port " : "",
             www->ssl ? std::to_string(www->ssl_port).c_str() : "");

    rc = sys_semaphore_create(&www->stop, 0, nullptr);
    if (rc == 0) rc = sys_thread_create(&www->thread, maintenance_thread, www, 1);
    if (rc != 0) {
        vqxs_log(5, "www: create thread error");
        return vqxs_error_no_resources(rc);
    }
    return 0;
}

int vqxs_www2_destroy(vqxs_www2_t *www) {
    std::lock_guard<std::mutex> life(g_life);
    vqxs_log(5, "www: destroy");
    bool started = www->context != nullptr;
    if (started) {
        vqxs_www2_conn_plain_port(0);
        mg_stop(www->context);
        www->context = nullptr;
    }
    if (sys_thread_is_joinable(&www->thread)) {
        sys_semaphore_post(&www->stop);
        sys_thread_join(&www->thread, nullptr);
    }
    sys_thread_close(&www->thread);
    sys_semaphore_destroy(&www->stop);
    if (started) {
        vqxs_www2_set_current(nullptr);
        vqxs_www2_end_sessions(www);
        if (www->tls_started) mg_exit_library();
        sys_mutex_destroy(&www->lock);
    }
    free_buffers(www);
    vqxs_www2_init(www);
    vqxs_log(5, "www: destroyed");
    return 0;
}

int vqxs_www2_clean_temp(vqxs_www2_t *www) {
    std::lock_guard<std::mutex> life(g_life);
    if (www == nullptr || www->images_dir[0] == '\0') return 0;
    std::string dir = std::string(www->images_dir) + "/temp";
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return errno == ENOENT ? 0 : vqxs_error_resources(errno);
    uint32_t now = sys_time_now();
    int rc = 0;
    while (struct dirent *e = readdir(d)) {
        size_t len = strlen(e->d_name);
        if (len < 5 || strcmp(e->d_name + len - 4, ".png") != 0) continue;
        std::string file = dir + "/" + e->d_name;
        struct stat st;
        if (lstat(file.c_str(), &st) != 0) {
            rc = vqxs_error_resources(errno);
            break;
        }
        int64_t mtime = static_cast<int64_t>(st.st_mtime);
        // Older than a minute, or dated in the future (a clock set back).
        if (mtime < static_cast<int64_t>(now) - 60 || mtime > static_cast<int64_t>(now))
            unlink(file.c_str());
    }
    closedir(d);
    return rc;
}
