// vqxtc: logs in to a running server over the client protocol and prints what the server
// granted, optionally followed by one request. For trying a server by hand; the tests use the
// same client code.
//
//   vqxtc [-t ms] [--raw] ADDRESS USER PASSWORD [COMMAND [HEX]]
//
// ADDRESS is HOST:PORT or a channel path (tool_common.h). The password is given in clear and
// sent as its MD5 digest (32 lowercase hexadecimal digits), as every client of the protocol
// sends it. COMMAND is a request number, sent after the login with the bytes of HEX as its
// data; the reply's status and size are printed, then its data: the variables table (command
// 10 of revision 0) as one line per variable with its reading, any other answer (and every
// answer with --raw) as hex. A COMMAND of letters is a text command ("list") sent on the
// logged-in connection; its status line and its text are printed ("list": with each device
// state's text beside its number).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/sys/error.h"
#include "tool_common.h"
#include "vqx_client.h"

namespace {

constexpr long k_vqxtc_variables = 10;

void vqxtc_usage() {
    fprintf(stderr,
            "usage: vqxtc [-t ms] [--raw] ADDRESS USER PASSWORD [COMMAND [HEX]]\n" TOOL_ADDRESS_HELP
            "  COMMAND  a request number, or a text command of letters (list)\n"
            "  --raw  the answer's bytes in hexadecimal, also for the variables (command 10)\n"
            "  examples: vqxtc 127.0.0.1:9060 demo \"$(cat run/demo-password)\" 10 00000000\n"
            "            vqxtc 127.0.0.1:9060 demo \"$(cat run/demo-password)\" list\n"
            "            vqxtc inet:tcp/127.0.0.1/9060 demo \"$(cat run/demo-password)\"\n");
}

std::string vqxtc_digest(const std::string &password) {
    uint8_t d[md5_digest_size];
    md5_digest(d, password.data(), password.size());
    std::string hex;
    char two[3];
    for (uint8_t b : d) {
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

bool vqxtc_unhex(const char *text, std::string *out) {
    size_t n = strlen(text);
    if (n % 2 != 0) return false;
    for (size_t i = 0; i < n; i += 2) {
        if (!isxdigit(static_cast<unsigned char>(text[i])) ||
            !isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        out->push_back(static_cast<char>(std::stoi(std::string(text + i, 2), nullptr, 16)));
    }
    return true;
}

// The reply's status as the server's code and its text.
void vqxtc_print_status(const char *what, const vqx_test::packet &reply) {
    uint32_t code = reply.header.parameter == 0 ? 0 : reply.header.parameter + 0x30000000u;
    if (code == 0) {
        printf("%s: ok", what);
        return;
    }
    printf("%s: %s", what, tool_code_text(static_cast<int>(code)).c_str());
    if (reply.header.system_error != 0)
        printf(", system code %s",
               tool_code_text(static_cast<int>(reply.header.system_error)).c_str());
}

} // namespace

int main(int argc, char **argv) {
    uint32_t timeout_ms = 5000;
    bool raw = false;
    int i = 1;
    for (;;) {
        if (i + 1 < argc && strcmp(argv[i], "-t") == 0) {
            timeout_ms = static_cast<uint32_t>(strtoul(argv[i + 1], nullptr, 10));
            i += 2;
        } else if (i < argc && strcmp(argv[i], "--raw") == 0) {
            raw = true;
            i++;
        } else {
            break;
        }
    }
    if (argc - i < 3 || argc - i > 5) {
        vqxtc_usage();
        return 2;
    }
    std::string address = argv[i], path, error;
    if (!tool_channel_path(argv[i], &path, &error)) {
        fprintf(stderr, "vqxtc: %s\n", error.c_str());
        vqxtc_usage();
        return 2;
    }
    std::string data, text_command;
    long command = 0;
    auto letters = [](const char *word) {
        for (const char *c = word; *c != '\0'; ++c)
            if (!isalpha(static_cast<unsigned char>(*c))) return false;
        return *word != '\0';
    };
    if (argc - i == 4 && letters(argv[i + 3])) {
        text_command = argv[i + 3];
    } else if (argc - i >= 4) {
        char *end = nullptr;
        command = strtol(argv[i + 3], &end, 10);
        if (*end != '\0' || command <= 0) {
            fprintf(stderr, "vqxtc: the command must be a request number\n");
            return 2;
        }
        if (argc - i == 5 && !vqxtc_unhex(argv[i + 4], &data)) {
            fprintf(stderr, "vqxtc: the data must be hexadecimal digits in pairs\n");
            return 2;
        }
    }

    if (comm_device_library_init() != 0 || comm_register_standard_transports() != 0) {
        fprintf(stderr, "vqxtc: cannot initialise the channel layer\n");
        return 1;
    }
    vqx_test::vqx_client client;
    client.timeout_ms = timeout_ms;
    int rc = client.connect(path);
    if (rc != 0) {
        fprintf(stderr, "vqxtc: cannot connect to %s: %s\n", address.c_str(), tool_code_text(rc).c_str());
        return 1;
    }
    vqx_test::packet reply;
    rc = client.login(argv[i + 1], vqxtc_digest(argv[i + 2]), &reply);
    if (rc != 0) {
        fprintf(stderr, "vqxtc: login request failed: %s\n", tool_code_text(rc).c_str());
        return 1;
    }
    vqxtc_print_status("login", reply);
    uint8_t rights = reply.data.empty() ? 0 : static_cast<uint8_t>(reply.data[0]);
    printf(", user '%s', rights %u\n", argv[i + 1], rights);
    if (reply.header.parameter != 0 || rights == 0) {
        client.request(3, 0, std::string(), &reply);
        return 1;
    }

    if (!text_command.empty()) {
        vqx_test::text_reply answer;
        rc = client.text(text_command, &answer);
        if (rc != 0) {
            fprintf(stderr, "vqxtc: %s failed: %s\n", text_command.c_str(),
                    tool_code_text(rc).c_str());
            return 1;
        }
        printf("%s: %u %zu %s\n", text_command.c_str(), answer.status, answer.data.size(),
               answer.word.c_str());
        // The device list shows each state's text beside its number.
        const std::string text = answer.status == 0 && text_command == "list"
                                     ? tool_device_list_text(answer.data)
                                     : answer.data;
        fwrite(text.data(), 1, text.size(), stdout);
        if (answer.status != 0) return 1;
    }
    if (command > 0) {
        rc = client.request(static_cast<uint32_t>(command), 0, data, &reply);
        if (rc != 0) {
            fprintf(stderr, "vqxtc: request %ld failed: %s\n", command, tool_code_text(rc).c_str());
            return 1;
        }
        char what[32];
        snprintf(what, sizeof what, "request %ld", command);
        vqxtc_print_status(what, reply);
        printf(", %zu bytes\n", reply.data.size());
        std::string lines;
        bool decoded = false;
        bool whole_table = data.empty() || data == std::string(4, '\0');
        if (!raw && command == k_vqxtc_variables && reply.header.parameter == 0 && whole_table) {
            rc = tool_variables_lines(reply.data, false, &lines);
            if (rc == 0) {
                fputs(lines.c_str(), stdout);
                decoded = true;
            } else {
                fprintf(stderr, "vqxtc: the variables answer cannot be read: %s\n",
                        tool_code_text(rc).c_str());
            }
        }
        for (size_t k = 0; !decoded && k < reply.data.size(); k++)
            printf("%02x%s", static_cast<uint8_t>(reply.data[k]),
                   (k + 1) % 32 == 0 || k + 1 == reply.data.size() ? "\n" : "");
        if (reply.header.parameter != 0) return 1;
    }
    // End of session, so that the server does not log a connection that broke off.
    client.request(3, 0, std::string(), &reply);
    return 0;
}
