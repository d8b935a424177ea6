// The text commands of a client connection, one row each: the word, its handler and whether
// it runs before login and in clear text where TLS is required. The connection reads the
// line, finds the row, applies the two flags and writes the reply (access_connection.cpp).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/status.h"
#include "common/sys/time.h"
#include "core/access_internal.h"

namespace vqxs {

namespace {

int answer(access_text_ctx *ctx, const std::string &data) {
    if (pbuf_assign(ctx->out, data.data(), static_cast<uint32_t>(data.size())) != 0)
        return vqxs_error_no_memory();
    return 0;
}

// Only a TCP endpoint of a set with a TLS context can start TLS; "id" announces it only there,
// and never on the built-in local endpoint.
bool tls_possible(const access_text_ctx *ctx) {
    return ctx->set->tls_available() && ctx->endpoint->tcp;
}

int text_none(access_text_ctx *, const std::string &) {
    return 0;
}

int text_quit(access_text_ctx *ctx, const std::string &) {
    ctx->client->stop.store(1);
    return 0;
}

int text_id(access_text_ctx *ctx, const std::string &) {
    const access_identity &id = ctx->set->identity();
    bool announce = !ctx->endpoint->is_default && tls_possible(ctx);
    return answer(ctx, id.banner + (announce ? " TLS" : "") + "\r\n" + id.system + "\r\n" +
                           id.hardware + "\r\n");
}

int text_ver(access_text_ctx *ctx, const std::string &) {
    return answer(ctx, ctx->set->identity().banner + "\r\n");
}

int text_sys(access_text_ctx *ctx, const std::string &) {
    return answer(ctx, ctx->set->identity().system + "\r\n");
}

int text_hw(access_text_ctx *ctx, const std::string &) {
    return answer(ctx, ctx->set->identity().hardware + "\r\n");
}

int text_uptime(access_text_ctx *ctx, const std::string &) {
    uint64_t up = sys_tick_sec() - ctx->set->identity().open_tick_sec;
    char text[96];
    snprintf(text, sizeof text, "%lu (up %u days %02u:%02u:%02u)\r\n",
             static_cast<unsigned long>(up), static_cast<unsigned>(up / 86400),
             static_cast<unsigned>(up / 3600 % 24), static_cast<unsigned>(up / 60 % 60),
             static_cast<unsigned>(up % 60));
    return answer(ctx, text);
}

int text_name(access_text_ctx *ctx, const std::string &) {
    return answer(ctx, ctx->set->site_name() + "\r\n");
}

int text_list(access_text_ctx *ctx, const std::string &) {
    if (!ctx->set->devices()) {
        return vqxs_error_set(SYS_LOG_INFO, VQXS_E_NOT_SUPPORTED,
                              "device list: no device manager in this engine");
    }
    return ctx->set->devices()(ctx->out);
}

int text_tls(access_text_ctx *ctx, const std::string &) {
    if (!tls_possible(ctx))
        return vqxs_error_set(SYS_LOG_INFO, VQXS_E_TLS_NOT_SUPPORTED, "TLS not supported");
    ctx->start_tls = true;
    return 0;
}

// 0, an empty or a non-numeric argument gives the default. Before login a longer wait than
// the bound (the infinite one among them) is cut to the bound, so that connections nobody has
// logged in on cannot hold their places for ever.
int text_timeout(access_text_ctx *ctx, const std::string &argument) {
    unsigned long ms = strtoul(argument.c_str(), nullptr, 10);
    if (argument.empty() || !isdigit(static_cast<unsigned char>(argument[0])) || ms == 0 ||
        ms > 0xFFFFFFFFul)
        ms = VQXS_ACCESS_TIMEOUT_MS;
    if (!ctx->logged_in && ms > VQXS_ACCESS_PRELOGIN_TIMEOUT_MAX_MS) {
        CLIENT_TRACE("time-out %lu ms cut to %u ms before login", ms,
                     VQXS_ACCESS_PRELOGIN_TIMEOUT_MAX_MS);
        ms = VQXS_ACCESS_PRELOGIN_TIMEOUT_MAX_MS;
    }
    *ctx->timeout_ms = static_cast<uint32_t>(ms);
    return 0;
}

constexpr uint8_t before_login = ACCESS_TEXT_BEFORE_LOGIN;
constexpr uint8_t before_tls = ACCESS_TEXT_BEFORE_TLS;

// "list" shows the channel paths, which tell where the instruments are: only for a logged-in
// user.
constexpr access_text_command commands[] = {
    {"", text_none, before_login | before_tls},
    {"quit", text_quit, before_login | before_tls},
    {"exit", text_quit, before_login | before_tls},
    {"bye", text_quit, before_login | before_tls},
    {"id", text_id, before_login | before_tls},
    {"ver", text_ver, before_login | before_tls},
    {"sys", text_sys, before_login},
    {"hw", text_hw, before_login},
    {"uptime", text_uptime, before_login},
    {"name", text_name, before_login},
    {"list", text_list, 0},
    {"tls", text_tls, before_login | before_tls},
    {"timeout", text_timeout, before_login},
};

} // namespace

const access_text_command *access_text_find(const std::string &word) {
    for (const access_text_command &c : commands) {
        if (word == c.word) return &c;
    }
    return nullptr;
}

} // namespace vqxs

void vqxs_access_split_line(const std::string &line, std::string *command, std::string *argument) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    while (i < line.size() && blank(line[i]))
        ++i;
    size_t start = i;
    while (i < line.size() && !blank(line[i]))
        ++i;
    *command = line.substr(start, i - start);
    while (i < line.size() && blank(line[i]))
        ++i;
    *argument = line.substr(i);
}

int vqxs_access_device_line(pbuf_t *out, uint32_t number, uint32_t status, const char *name,
                            const char *type, const char *path) {
    char shown[512];
    comm_path_for_log(path != nullptr ? path : "", shown, sizeof shown);
    char head[32];
    snprintf(head, sizeof head, "%u;%u;", number, status);
    std::string line =
        std::string(head) + (name ? name : "") + ";" + (type ? type : "") + ";" + shown + "\n";
    return pbuf_put_bytes(out, line.data(), static_cast<uint32_t>(line.size()));
}
