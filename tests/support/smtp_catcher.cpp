/*
 * Runs aiosmtpd as a child process and turns its Maildir folder into an ordered list of raw
 * messages. The constructor sets port_ only once the child has reported that it listens, so each
 * earlier return leaves ok() false. messages() reads the folder afresh on each call, and
 * wait_messages() polls it. The two free functions take a raw message apart and keep no state.
 */
#include "smtp_catcher.h"

#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

namespace vqx_test {

namespace {

constexpr const char *kSmtpCatcherPython = "/usr/bin/python3";

std::string smtp_catcher_read(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

bool smtp_catcher::available() {
    // Looking for the interpreter first spares starting a child that can't run; the import then
    // exits with a nonzero code if the module is missing.
    if (access(kSmtpCatcherPython, X_OK) != 0) return false;
    child_process p({kSmtpCatcherPython, "-c", "import aiosmtpd"});
    return p.ok() && p.wait_exit(20000) == 0;
}

smtp_catcher::smtp_catcher(tls_mode mode, const test_certificate *cert) : dir_("vqx_smtp_") {
    // The TLS branches below dereference cert, so a missing or failed certificate has to stop
    // here.
    if (mode != tls_mode::none && (!cert || !cert->ok())) return;
    uint16_t port = 0;
    int fd = bind_loopback(SOCK_STREAM, false, &port);
    if (fd < 0) return;
    ::close(fd); // the port is free again for the catcher to take
    std::string mail_dir = (dir_.path() / "mail").string();
    std::vector<std::string> argv = {kSmtpCatcherPython,
                                     "-m",
                                     "aiosmtpd",
                                     "-n",
                                     "-d",
                                     "-l",
                                     "127.0.0.1:" + std::to_string(port)};
    if (mode == tls_mode::smtps) {
        argv.insert(argv.end(), {"--smtpscert", cert->cert(), "--smtpskey", cert->key()});
    } else if (mode == tls_mode::starttls) {
        argv.insert(argv.end(), {"--tlscert", cert->cert(), "--tlskey", cert->key()});
    }
    argv.insert(argv.end(), {"-c", "aiosmtpd.handlers.Mailbox", mail_dir});
    proc_ = std::make_unique<child_process>(argv, true);
    if (!proc_->ok()) return;
    if (proc_->wait_for_output("Server is listening on", 20000)) port_ = port;
}

smtp_catcher::~smtp_catcher() {
    // proc_ is null when the constructor returned early. As members are destroyed in reverse
    // order, the child object goes before dir_ removes the folder it writes to.
    if (proc_) proc_->kill();
}

std::vector<std::string> smtp_catcher::messages() {
    // Keeps the child's log pipe drained so it never blocks on a full pipe.
    if (proc_) proc_->wait_for_output("\x01", 1);
    std::vector<std::filesystem::path> files;
    // Maildir's third folder, "tmp", is left out because it holds messages still being written.
    for (const char *sub : {"new", "cur"}) {
        std::error_code ec;
        auto folder = dir_.path() / "mail" / sub;
        if (!std::filesystem::is_directory(folder, ec)) continue;
        for (auto &e : std::filesystem::directory_iterator(folder, ec))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    // Maildir names are "<seconds>.M<microseconds>P<pid>Q<count>.<host>", the numbers unpadded:
    // arrival order is the numeric order of seconds, microseconds and count, not name order.
    auto key = [](const std::filesystem::path &f) {
        std::string n = f.filename().string();
        size_t m = n.find(".M");
        // The search starts at ".M", so "1700000000.M5P42Q3.host" gives the key 1700000000, 5, 3
        // and the name. It sorts before "M12" of the same second, which plain text order would put
        // first. Without ".M" both numbers are 0 and the name decides among equal seconds.
        auto number_after = [&n, m](const char *mark) -> unsigned long long {
            size_t at = m == std::string::npos ? m : n.find(mark, m);
            return at == std::string::npos
                       ? 0
                       : std::strtoull(n.c_str() + at + std::strlen(mark), nullptr, 10);
        };
        return std::make_tuple(std::strtoull(n.c_str(), nullptr, 10), number_after(".M"),
                               number_after("Q"), n);
    };
    std::sort(files.begin(), files.end(),
              [&key](const auto &a, const auto &b) { return key(a) < key(b); });
    std::vector<std::string> out;
    for (auto &f : files)
        out.push_back(smtp_catcher_read(f));
    return out;
}

bool smtp_catcher::wait_messages(size_t count, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The count is checked before the clock, so even a timeout of 0 looks at the folder once.
    for (int i = 0; i < 100000; ++i) {
        if (messages().size() >= count) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The child's output is the only thing to wait on: a short bounded read of it.
        if (proc_) proc_->wait_for_output("\x01", 20);
    }
    return false;
}

std::string smtp_header(const std::string &message, const std::string &name) {
    std::istringstream in(message);
    std::string line, value;
    bool found = false;
    std::string want = name + ":";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The blank line ends the headers, so body text that looks like a header is never matched.
        if (line.empty()) break;
        if (found) {
            // A folded line keeps its leading white space and loses only the line break: "Subject:
            // one" followed by " two" gives "one two". Any other line after the match ends the
            // value.
            if (line[0] == ' ' || line[0] == '\t') {
                value += line;
                continue;
            }
            break;
        }
        // The colon is part of the comparison, so "To" doesn't match "Topic:"; case is ignored.
        if (line.size() >= want.size() &&
            strncasecmp(line.c_str(), want.c_str(), want.size()) == 0) {
            found = true;
            value = line.substr(want.size());
        }
    }
    size_t start = value.find_first_not_of(" \t");
    return start == std::string::npos ? "" : value.substr(start);
}

// "\r\n\r\n" doesn't contain "\n\n", so each kind of blank line needs its own search. The earlier
// one wins, which keeps a later blank line of the other kind inside the body. With no blank line
// the result is empty.
std::string smtp_body(const std::string &message) {
    size_t at = message.find("\n\n");
    size_t skip = 2;
    size_t crlf = message.find("\r\n\r\n");
    if (crlf != std::string::npos && (at == std::string::npos || crlf < at)) {
        at = crlf;
        skip = 4;
    }
    return at == std::string::npos ? "" : message.substr(at + skip);
}

} // namespace vqx_test
