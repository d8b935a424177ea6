// The text command line of a client connection: the split into command and argument
// (vqxs_access_split_line), the table lookup (access_text_find) and the command's handler
// with its argument, as a connection runs them once its line has been read; and the lines of
// the device list (vqxs_access_device_line). No socket: the handler gets the context a
// connection would give it, over an access-point set that was never started.
//
// Input: a flags byte (bit 0: the connection has logged in, bit 1: a TCP endpoint, bit 2: the
// built-in local one, bit 3: the engine has a device manager), the monotonic seconds of the
// engine's open (u32), the line up to a NUL, then the devices the list shows, each: number and
// status (u32 each) and type, name and channel path (texts up to a NUL).
//
// Checked: the command is the line's first word (no blank or tab in it, blanks and tabs
// before it only) and the argument what follows the blanks after it; a row found is the
// command's own; a command the connection may not run yet is not run; "timeout" leaves a
// time-out above 0 and, before login, at most the pre-login bound; "tls" never starts without
// a TLS context; answers end with CR LF; a device line starts with its number and status and
// ends with a line feed, and the password of a relay path never shows.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "core/access.h"
#include "core/access_internal.h"
#include "core/clients.h"
#include "fuzz.h"

namespace {

struct device {
    uint32_t number = 0, status = 0;
    std::string type, name, path;
};

bool blank(char c) {
    return c == ' ' || c == '\t';
}

void check_split(const std::string &line, const std::string &command, const std::string &argument) {
    size_t i = 0;
    while (i < line.size() && blank(line[i]))
        i++;
    FUZZ_CHECK(line.compare(i, command.size(), command) == 0);
    for (char c : command)
        FUZZ_CHECK(!blank(c));
    i += command.size();
    FUZZ_CHECK(i == line.size() || blank(line[i]));
    while (i < line.size() && blank(line[i]))
        i++;
    FUZZ_CHECK(line.compare(i, std::string::npos, argument) == 0);
    FUZZ_CHECK(argument.empty() || !blank(argument[0]));
}

std::string content(const pbuf_t &pb) {
    return std::string(reinterpret_cast<const char *>(pb.data), pb.length);
}

// The line of one device: "<number>;<status>;<type>;<name>;<path as shown>\n".
void check_device_line(const device &d, const std::string &line) {
    std::string head = std::to_string(d.number) + ";" + std::to_string(d.status) + ";";
    FUZZ_CHECK(line.compare(0, head.size(), head) == 0);
    FUZZ_CHECK(!line.empty() && line.back() == '\n');
    // "proxy:" host "/" port "/" password "/" ...: the password is shown as "***".
    static const char proxy[] = "proxy:";
    if (d.path.compare(0, sizeof proxy - 1, proxy) != 0) return;
    size_t s1 = d.path.find('/', sizeof proxy - 1);
    size_t s2 = s1 == std::string::npos ? s1 : d.path.find('/', s1 + 1);
    if (s2 == std::string::npos || s2 > 400 || d.path.find('\0') != std::string::npos) return;
    std::string shown = d.path.substr(0, s2 + 1) + "***";
    FUZZ_CHECK(line.find(d.name + ";" + d.type + ";" + shown, head.size()) == head.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    uint8_t flags = in.u8();
    uint32_t opened = in.u32();
    std::string line = in.text();
    std::vector<device> devices;
    while (in.left() > 0 && devices.size() < 8) {
        device d;
        d.number = in.u32();
        d.status = in.u32();
        d.type = in.text();
        d.name = in.text();
        d.path = in.text();
        devices.push_back(d);
    }
    const bool logged_in = flags & 1;

    vqxs_clients_t clients;
    FUZZ_CHECK(vqxs_clients_init(&clients) == 0);
    {
        vqxs::access_identity id{"VQX server V1.2.3 P4.5", "VQX system", "PC", opened};
        vqxs::access_device_lister lister = nullptr;
        size_t listed = 0;
        if (flags & 8) {
            lister = [&](pbuf_t *out) {
                for (const device &d : devices) {
                    uint32_t before = out->length;
                    int rc = vqxs_access_device_line(out, d.number, d.status, d.name.c_str(),
                                                     d.type.c_str(), d.path.c_str());
                    if (rc != 0) return rc;
                    check_device_line(
                        d, std::string(reinterpret_cast<const char *>(out->data) + before,
                                       out->length - before));
                    listed++;
                }
                return 0;
            };
        }
        vqxs::access_points set("Hala 1", &clients, id, lister);
        vqxs::access_point endpoint;
        endpoint.set = &set;
        endpoint.tcp = flags & 2;
        endpoint.is_default = flags & 4;
        vqxs_client_t client;
        vqxs_client_init(&client, "192.0.2.7:40000", false, nullptr, nullptr);
        pbuf_t out;
        pbuf_init(&out);
        uint32_t timeout = VQXS_ACCESS_TIMEOUT_MS;

        std::string command, argument;
        vqxs_access_split_line(line, &command, &argument);
        check_split(line, command, argument);
        const vqxs::access_text_command *row = vqxs::access_text_find(command);
        if (row != nullptr) {
            FUZZ_CHECK(command == row->word && row->run != nullptr);
            if (logged_in || (row->flags & vqxs::ACCESS_TEXT_BEFORE_LOGIN)) {
                vqxs::access_text_ctx ctx{&set,     &endpoint, &client, &out,
                                          &timeout, logged_in, false};
                int rc = row->run(&ctx, argument);
                FUZZ_CHECK(out.length <= out.capacity);
                FUZZ_CHECK(timeout > 0);
                if (!logged_in) FUZZ_CHECK(timeout <= VQXS_ACCESS_PRELOGIN_TIMEOUT_MAX_MS);
                // No TLS context in this set: "tls" is refused.
                FUZZ_CHECK(!ctx.start_tls);
                std::string answer = content(out);
                if (rc == 0 && command != "list" && !answer.empty())
                    FUZZ_CHECK(answer.size() >= 2 &&
                               answer.compare(answer.size() - 2, 2, "\r\n") == 0);
                if (command == "list" && (flags & 8))
                    FUZZ_CHECK(rc != 0 || listed == devices.size());
                if (command == "tls") FUZZ_CHECK(rc != 0);
            }
        }
        pbuf_free(&out);
    }
    vqxs_clients_destroy(&clients);
    return 0;
}
