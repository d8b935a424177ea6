// dev_camera_driver: identity over SNMP or HTTP and snapshots over HTTP (see camera.h).
#include "camera/camera.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <curl/curl.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_camera_debug;
[[maybe_unused]] const int g_camera_category = sys_debug_trace_register(&g_camera_debug, "camera");

constexpr int camera_e_invalid = SYS_ERROR_INVALID_DATA;        // 13
constexpr int camera_e_transfer = SYS_ERROR_GEN_FAILURE;        // 31
constexpr int camera_e_path = SYS_ERROR_BAD_NET_NAME;           // 67
constexpr int camera_e_parameter = SYS_ERROR_INVALID_PARAMETER; // 87
constexpr uint32_t camera_snmp_values[] = {1, 2, 3, 4, 5, 6, 16, 17, 18, 19};
constexpr uint32_t camera_snmp_count = sizeof camera_snmp_values / sizeof camera_snmp_values[0];

camera_ctx_t *camera_context(void *ctx) { return static_cast<camera_ctx_t *>(ctx); }

void camera_copy(char *dst, size_t size, const char *src) {
    snprintf(dst, size, "%s", src != nullptr ? src : "");
}

// curl_global_init is not thread-safe: once per process, whichever comm group opens first.
int camera_curl_global() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_ALL); });
    return result == CURLE_OK ? 0 : SYS_E_INTERNAL;
}

size_t camera_picture_write(char *data, size_t size, size_t count, void *user) {
    camera_ctx_t *c = camera_context(user);
    const size_t n = size * count;
    size_t done = 0;
    while (done < n) {
        const ssize_t w = write(c->picture_fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            c->picture_write_failed = true;
            return 0; // libcurl ends the transfer with a write error
        }
        done += size_t(w);
    }
    return n;
}

// Keeps the first CAMERA_INFO_BUFFER_SIZE - 1 bytes of the body and drops the rest without
// ending the transfer.
size_t camera_info_write(char *data, size_t size, size_t count, void *user) {
    camera_ctx_t *c = camera_context(user);
    const size_t n = size * count;
    const size_t room = CAMERA_INFO_BUFFER_SIZE - 1 - c->info_count;
    const size_t take = n < room ? n : room;
    memcpy(c->info + c->info_count, data, take);
    c->info_count += uint32_t(take);
    c->info[c->info_count] = '\0';
    return n;
}

void camera_free_http(camera_ctx_t *c) {
    if (c->picture_curl != nullptr) curl_easy_cleanup(static_cast<CURL *>(c->picture_curl));
    if (c->info_curl != nullptr) curl_easy_cleanup(static_cast<CURL *>(c->info_curl));
    c->picture_curl = nullptr;
    c->info_curl = nullptr;
    free(c->picture_url);
    free(c->info_url);
    c->picture_url = nullptr;
    c->info_url = nullptr;
}

CURL *camera_easy(camera_ctx_t *c, const char *url, curl_write_callback write_fn,
                  uint32_t timeout_ms) {
    CURL *h = curl_easy_init();
    if (h == nullptr) return nullptr;
    const bool ok = curl_easy_setopt(h, CURLOPT_URL, url) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_USERNAME, c->username) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_PASSWORD, c->password) == CURLE_OK &&
                    // libcurl picks the safest scheme the camera offers.
                    curl_easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY)) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_fn) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_WRITEDATA, c) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(c->connect_timeout_ms)) ==
                        CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(timeout_ms)) == CURLE_OK;
    if (!ok) {
        curl_easy_cleanup(h);
        return nullptr;
    }
    return h;
}

// One transfer: 0, or 31 for a libcurl error or an answer other than 200. The texts of libcurl
// errors are not reported (they may quote the URL's parts).
int camera_perform(camera_ctx_t *c, CURL *h) {
    const CURLcode r = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    long offered = 0;
    if (curl_easy_getinfo(h, CURLINFO_HTTPAUTH_AVAIL, &offered) == CURLE_OK &&
        offered == long(CURLAUTH_BASIC) && !c->basic_warned) {
        c->basic_warned = true;
        sys_log_print(NULL, SYS_LOG_WARNING, "camera",
                      "camera %s accepts only Basic authentication over plain HTTP: its password "
                      "crosses the network readable",
                      c->name);
    }
    if (r != CURLE_OK || status != 200) {
        SYS_LOG_TRACE(g_camera_debug.number, "camera", "camera %s: transfer result %d, HTTP %ld",
                      c->name, int(r), status);
        return camera_e_transfer;
    }
    return 0;
}

bool camera_host_char(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '.' || ch == '-';
}

// The host and port of the text after "inet:"; port 0 when none is given.
bool camera_split_host(const char *rest, char *host, size_t size, unsigned *port) {
    const char *end = nullptr;
    *port = 0;
    if (rest[0] == '[') {
        end = strchr(rest, ']');
        if (end == nullptr || end == rest + 1) return false;
        for (const char *p = rest + 1; p < end; ++p)
            if (!(isxdigit(uint8_t(*p)) || *p == ':' || *p == '.')) return false;
        ++end;
    } else {
        end = rest;
        while (camera_host_char(*end)) ++end;
        if (end == rest) return false;
    }
    if (size_t(end - rest) >= size) return false;
    memcpy(host, rest, size_t(end - rest));
    host[end - rest] = '\0';
    if (*end == '\0') return true;
    if (*end != '/' && *end != ':') return false;
    const char *p = end + 1;
    unsigned v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 6) v = v * 10 + unsigned(*p++ - '0'), ++digits;
    if (*p != '\0' || digits == 0 || v == 0 || v > 65535) return false;
    *port = v;
    return true;
}

// The value's text of an OCTET STRING binding, cut to size - 1.
void camera_octets_text(const snmp_binding_t *b, char *out, size_t size) {
    const size_t n = b->value.octets.length < size - 1 ? b->value.octets.length : size - 1;
    if (n > 0) memcpy(out, b->value.octets.data, n);
    out[n] = '\0';
}

int camera_snmp_exchange(camera_ctx_t *c, uint32_t length, uint32_t *answer_length) {
    int r = SYS_ERROR_TIMEOUT;
    for (uint32_t attempt = 0; attempt < c->snmp_attempts; ++attempt) {
        uint32_t n = length;
        r = comm_device_write(c->channel, &n, c->request, c->snmp_timeout_ms);
        if (r != 0) continue;
        n = CAMERA_BUFFER_SIZE;
        r = comm_device_read(c->channel, &n, c->answer, c->snmp_timeout_ms);
        // A datagram is read whole: a short read that ends in a time-out still holds it.
        if (r == 0 || (r == SYS_ERROR_TIMEOUT && n > 0)) {
            *answer_length = n;
            return 0;
        }
    }
    return r;
}

int camera_info_snmp(camera_ctx_t *c, camera_info_t *info) {
    snmp_msg_t *q = c->request_msg.get();
    memset(q, 0, sizeof *q);
    camera_copy(q->community, sizeof q->community, c->community);
    q->version = SNMP_VERSION_1;
    q->pdu_type = SNMP_PDU_GET;
    q->request_id = c->request_counter++;
    for (uint32_t i = 0; i < camera_snmp_count; ++i) {
        char text[64];
        snprintf(text, sizeof text, "1.3.6.1.4.1.39165.1.%u.0", camera_snmp_values[i]);
        snmp_binding_t *b = &q->bindings[q->binding_count];
        if (snmp_value_from_text(text, SNMP_SYNTAX_OID, b) != 0) return SYS_E_INTERNAL;
        b->name = b->value.oid;
        b->syntax = SNMP_SYNTAX_NULL;
        ++q->binding_count;
    }
    ber_buf_t out = {c->request, CAMERA_BUFFER_SIZE};
    if (snmp_msg_encode(q, &out) != SNMP_OK) return SYS_E_INTERNAL;
    uint32_t answer_length = 0;
    int r = camera_snmp_exchange(c, uint32_t(out.p - c->request), &answer_length);
    if (r != 0) return r;

    snmp_msg_t *a = c->answer_msg.get();
    ber_buf_t in = {c->answer, answer_length};
    uint32_t index = 0;
    const snmp_result_t decoded = snmp_msg_decode(&in, a, &index);
    r = 0;
    if (decoded != SNMP_OK || a->request_id != q->request_id || a->error_status != 0 ||
        a->binding_count != camera_snmp_count) {
        SYS_LOG_TRACE(g_camera_debug.number, "camera",
                      "camera %s: answer refused (decode %d, id %d/%d, status %d, %u bindings)",
                      c->name, decoded, a->request_id, q->request_id, a->error_status,
                      a->binding_count);
        r = camera_e_invalid;
    }
    camera_info_t got;
    memset(&got, 0, sizeof got);
    // The i-th answer binding is the i-th value asked for; names are not compared.
    for (uint32_t i = 0; r == 0 && i < camera_snmp_count; ++i) {
        const snmp_binding_t *b = &a->bindings[i];
        const uint32_t n = camera_snmp_values[i];
        const bool address = n >= 16 && n <= 18;
        if (b->syntax != (address ? SNMP_SYNTAX_IPADDRESS : SNMP_SYNTAX_OCTETS)) {
            r = camera_e_invalid;
            break;
        }
        switch (n) {
        case 1: camera_octets_text(b, got.model, sizeof got.model); break;
        case 3: camera_octets_text(b, got.version, sizeof got.version); break;
        case 5: camera_octets_text(b, got.serial, sizeof got.serial); break;
        case 6: camera_octets_text(b, got.maker, sizeof got.maker); break;
        case 4: {
            char text[18];
            camera_octets_text(b, text, sizeof text);
            unsigned m[6];
            if (sscanf(text, "%2x-%2x-%2x-%2x-%2x-%2x", &m[0], &m[1], &m[2], &m[3], &m[4],
                       &m[5]) != 6) {
                r = camera_e_invalid;
                break;
            }
            for (int k = 0; k < 6; ++k) got.mac[k] = uint8_t(m[k]);
            break;
        }
        case 16: memcpy(got.ip, b->value.address, 4); break;
        case 17: memcpy(got.mask, b->value.address, 4); break;
        case 18: memcpy(got.gateway, b->value.address, 4); break;
        case 19: {
            char text[20];
            camera_octets_text(b, text, sizeof text);
            unsigned y, mo, d, h, mi, s;
            if (sscanf(text, "%u-%u-%u %u:%u:%u", &y, &mo, &d, &h, &mi, &s) != 6) {
                r = camera_e_invalid;
                break;
            }
            // The camera's clock is local time; daylight saving time is taken as off.
            struct tm t;
            memset(&t, 0, sizeof t);
            t.tm_year = int(y) - 1900;
            t.tm_mon = int(mo) - 1;
            t.tm_mday = int(d);
            t.tm_hour = int(h);
            t.tm_min = int(mi);
            t.tm_sec = int(s);
            t.tm_isdst = 0;
            got.clock = int32_t(mktime(&t));
            break;
        }
        default: break; // value 2 is asked for and checked, not kept
        }
    }
    snmp_msg_release(a);
    if (r == 0) *info = got;
    return r;
}

int camera_info_http(camera_ctx_t *c, camera_info_t *info) {
    c->info_count = 0;
    c->info[0] = '\0';
    int r = camera_perform(c, static_cast<CURL *>(c->info_curl));
    if (r != 0) return r;
    camera_info_t got;
    memset(&got, 0, sizeof got);
    char mac[18];
    if (!camera_xml_tag_text(c->info, "<brand type=\"string\">", "</brand>", got.maker,
                             sizeof got.maker) ||
        !camera_xml_tag_text(c->info, "<model type=\"string\">", "</model>", got.model,
                             sizeof got.model) ||
        !camera_xml_tag_text(c->info, "<hardwareVersion type=\"string\">", "</hardwareVersion>",
                             got.version, sizeof got.version) ||
        !camera_xml_tag_text(c->info, "<mac type=\"string\">", "</mac>", mac, sizeof mac))
        return camera_e_invalid;
    unsigned m[6];
    if (sscanf(mac, "%2x:%2x:%2x:%2x:%2x:%2x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) == 6)
        for (int k = 0; k < 6; ++k) got.mac[k] = uint8_t(m[k]);
    got.clock = -1;
    *info = got;
    return 0;
}

int camera_take_picture(camera_ctx_t *c, char *out) {
    const uint32_t now = sys_time_now();
    struct tm t;
    int r = sys_gmtime(&t, &now);
    if (r != 0) return r;
    char reference[CAMERA_PATH_SIZE];
    char name[CAMERA_PATH_SIZE];
    camera_safe_name(c->reference[0] != '\0' ? c->reference : "none", reference, sizeof reference);
    camera_safe_name(c->name, name, sizeof name);
    char path[CAMERA_PATH_SIZE];
    const int n = snprintf(path, sizeof path, "%s/%s - %s - %04u%02u%02uT%02u%02u%02uZ.jpg",
                           c->folder, reference, name, unsigned(t.tm_year + 1900),
                           unsigned(t.tm_mon + 1), unsigned(t.tm_mday), unsigned(t.tm_hour),
                           unsigned(t.tm_min), unsigned(t.tm_sec));
    char temp[CAMERA_PATH_SIZE + 8];
    if (n < 0 || size_t(n) >= sizeof path) {
        sys_log_print(NULL, SYS_LOG_ERROR, "camera", "camera %s: picture path too long", c->name);
        return SYS_ERROR_FILENAME_EXCED_RANGE;
    }
    snprintf(temp, sizeof temp, "%s.part", path);
    c->picture_fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (c->picture_fd < 0) return sys_errno_to_code(errno);
    c->picture_write_failed = false;
    r = camera_perform(c, static_cast<CURL *>(c->picture_curl));
    if (c->picture_write_failed) r = camera_e_transfer;
    if (r == 0 && fsync(c->picture_fd) != 0) r = camera_e_transfer;
    if (close(c->picture_fd) != 0 && r == 0) r = camera_e_transfer;
    c->picture_fd = -1;
    if (r == 0 && rename(temp, path) != 0) r = camera_e_transfer;
    if (r != 0) {
        unlink(temp);
        return r;
    }
    snprintf(out, CAMERA_PATH_SIZE, "%s", path);
    return 0;
}

} // namespace

camera_ctx_t::~camera_ctx_t() { camera_free_http(this); }

bool camera_xml_tag_text(const char *body, const char *start_tag, const char *end_tag, char *out,
                         size_t size) {
    out[0] = '\0';
    const char *start = strstr(body, start_tag);
    if (start == nullptr) return false;
    start += strlen(start_tag);
    static const char cdata[] = "<![CDATA[";
    const char *end = nullptr;
    if (strncmp(start, cdata, sizeof cdata - 1) == 0) {
        start += sizeof cdata - 1;
        end = strstr(start, "]]");
    } else {
        end = strstr(start, end_tag);
    }
    if (end == nullptr) return false;
    size_t n = size_t(end - start);
    if (n > size - 1) n = size - 1;
    memcpy(out, start, n);
    out[n] = '\0';
    return true;
}

bool camera_url_host(const char *rest, char *out, size_t size) {
    char host[CAMERA_PATH_SIZE];
    unsigned port = 0;
    if (!camera_split_host(rest, host, sizeof host, &port)) return false;
    const int n = port != 0 ? snprintf(out, size, "%s:%u", host, port) : snprintf(out, size, "%s", host);
    return n > 0 && size_t(n) < size;
}

void camera_safe_name(const char *in, char *out, size_t size) {
    size_t n = 0;
    for (const char *p = in; *p != '\0' && n + 1 < size; ++p) {
        const uint8_t ch = uint8_t(*p);
        const bool bad = ch < 0x20 || ch == 0x7F || ch == '/' || ch == '\\' ||
                         (ch == '.' && (p[1] == '.' || (p > in && p[-1] == '.')));
        out[n++] = bad ? '_' : char(ch);
    }
    out[n] = '\0';
}

int camera_snmp_open_hook(comm_device_t *channel, const char *path, void *user) {
    (void)user;
    if (path == nullptr || strncmp(path, "inet:", 5) != 0) return camera_e_path;
    char host[CAMERA_PATH_SIZE];
    unsigned port = 0;
    if (!camera_split_host(path + 5, host, sizeof host, &port)) return camera_e_path;
    char text[CAMERA_PATH_SIZE + 32];
    snprintf(text, sizeof text, "inet:udp/%s/%u", host, port != 0 ? port : CAMERA_SNMP_PORT);
    return comm_device_open(channel, text, 0);
}

int dev_camera_open(void *ctx, const dev_driver_open_t *open) {
    camera_ctx_t *c = camera_context(ctx);
    if (c == nullptr || open == nullptr || open->param == nullptr) return SYS_E_INTERNAL;
    const char *path = open->path != nullptr ? open->path : "";
    if (strncmp(path, "inet:", 5) != 0) return camera_e_path;
    char host[CAMERA_PATH_SIZE];
    if (!camera_url_host(path + 5, host, sizeof host)) {
        sys_log_print(NULL, SYS_LOG_ERROR, "camera", "camera path %s is not host[:port]", path);
        return camera_e_path;
    }
    camera_free_http(c);
    camera_copy(c->path, sizeof c->path, path);
    c->channel = open->comm;
    if (c->channel != nullptr) comm_device_set_open_handler(c->channel, camera_snmp_open_hook, c);

    const camera_param_t *p = static_cast<const camera_param_t *>(open->param);
    if (p->model > 1) return camera_e_parameter;
    c->model = p->model;
    camera_copy(c->reference, sizeof c->reference, p->reference);
    camera_copy(c->name, sizeof c->name, p->name);
    camera_copy(c->username, sizeof c->username, p->username);
    camera_copy(c->password, sizeof c->password, p->password);
    camera_copy(c->community, sizeof c->community,
                p->community != nullptr && p->community[0] != '\0' ? p->community
                                                                   : CAMERA_DEFAULT_COMMUNITY);
    camera_copy(c->folder, sizeof c->folder, p->folder[0] != '\0' ? p->folder : ".");
    c->connect_timeout_ms = p->connect_timeout_ms != 0 ? p->connect_timeout_ms : CAMERA_CONNECT_TIMEOUT_MS;
    c->picture_timeout_ms = p->picture_timeout_ms != 0 ? p->picture_timeout_ms : CAMERA_PICTURE_TIMEOUT_MS;
    c->info_timeout_ms = p->info_timeout_ms != 0 ? p->info_timeout_ms : CAMERA_INFO_TIMEOUT_MS;
    if (!c->request_msg) c->request_msg = std::make_unique<snmp_msg_t>();
    if (!c->answer_msg) c->answer_msg = std::make_unique<snmp_msg_t>();

    const char *picture = c->model == 0 ? "/ISAPI/Streaming/channels/101/picture" : "/GetSnapshot/0";
    if (asprintf(&c->picture_url, "http://%s%s", host, picture) < 0) {
        c->picture_url = nullptr;
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (c->model == 1 && asprintf(&c->info_url, "http://%s/GetDeviceInfo", host) < 0) {
        c->info_url = nullptr;
        camera_free_http(c);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (camera_curl_global() != 0) {
        camera_free_http(c);
        return SYS_E_INTERNAL;
    }
    c->picture_curl = camera_easy(c, c->picture_url, camera_picture_write, c->picture_timeout_ms);
    if (c->picture_curl != nullptr && c->info_url != nullptr)
        c->info_curl = camera_easy(c, c->info_url, camera_info_write, c->info_timeout_ms);
    if (c->picture_curl == nullptr || (c->info_url != nullptr && c->info_curl == nullptr)) {
        camera_free_http(c);
        return SYS_E_INTERNAL;
    }
    return 0;
}

int dev_camera_close(void *ctx) {
    camera_ctx_t *c = camera_context(ctx);
    if (c != nullptr) camera_free_http(c);
    return 0;
}

namespace {

int camera_request_info(camera_ctx_t *c, camera_info_t &info) {
    if (!c->request_msg) return SYS_E_INTERNAL;
    return c->model == 0 ? camera_info_snmp(c, &info) : camera_info_http(c, &info);
}

int camera_request_picture(camera_ctx_t *c, camera_path_t &path) {
    if (c->picture_curl == nullptr) return SYS_E_INTERNAL;
    return camera_take_picture(c, path.text);
}

using camera_rows = dev_requests<camera_ctx_t>;
constexpr dev_request_row_t camera_request_rows[] = {
    camera_rows::row<camera_info_request, camera_request_info>(),
    camera_rows::row<camera_picture_request, camera_request_picture>(),
};
constexpr dev_request_table_t camera_requests = dev_request_table("camera", camera_request_rows);

} // namespace

int dev_camera_call(void *ctx, dev_driver_request_t *request) {
    camera_ctx_t *c = camera_context(ctx);
    if (c == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&camera_requests, c, request);
}

const dev_driver_t dev_camera_driver = {
    VQX_CONTEXT(camera_ctx_t),
    .open = dev_camera_open,
    .close = dev_camera_close,
    .call = dev_camera_call,
};
