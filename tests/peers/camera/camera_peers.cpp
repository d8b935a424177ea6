/*
 * Provides the servers that camera tests talk to on loopback: snmpd, lighttpd and socat as child
 * processes, and an SNMP responder on a thread of its own. The child-process peers pick a free
 * port, start the program on it and wait for a line that shows it is ready; only then do they set
 * port_. snmpd and lighttpd also get their configuration written to a private folder first, and
 * leave a message in error_ when they fail. The responder decodes each request, records it under a
 * mutex and bends its reply according to reply_ and drop_.
 */
#include "camera_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "camera/snmp.h"

namespace camera_test {

namespace fs = std::filesystem;

// Lets the system choose a port, then closes the socket so that a child process can bind that
// number itself. The type matters because UDP and TCP ports are separate: snmpd needs SOCK_DGRAM,
// lighttpd and socat SOCK_STREAM. Returns 0 when binding fails.
uint16_t camera_free_port(int type) {
    uint16_t port = 0;
    const int fd = vqx_test::bind_loopback(type, false, &port);
    if (fd < 0) return 0;
    ::close(fd);
    return port;
}

namespace {

void camera_write_file(const fs::path &path, const std::string &content, bool executable = false) {
    fs::create_directories(path.parent_path());
    {
        // The inner block closes the stream, so the content is written out before the permissions
        // change and before a child process reads the file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// The MD5 of text as 32 lower-case hexadecimal digits (htdigest's form), by md5sum.
std::string camera_md5(const fs::path &dir, const std::string &text) {
    // The text travels in a file, so no shell quoting touches it and no newline is added to the
    // hashed bytes. md5sum prints the digest first and the file name after it, hence the cut at 32
    // characters; without output the result is empty.
    camera_write_file(dir / "md5.in", text);
    vqx_test::child_process p({"md5sum", (dir / "md5.in").string()});
    p.wait_for_output("\n", 5000);
    fs::remove(dir / "md5.in");
    return p.output().substr(0, 32);
}

} // namespace

snmpd_peer::snmpd_peer(const std::string &community, const std::vector<camera_snmp_value> &values,
                       bool pass_script)
    : dir_("vqx-snmpd-") {
    // The pass script answers "-g OID" with the OID, the type and the value; anything else
    // with nothing (snmpd then reports noSuchName / noSuchObject).
    std::string script = "#!/bin/sh\n[ \"$1\" = \"-g\" ] || exit 0\ncase \"$2\" in\n";
    // Each value becomes one case arm. With n 5, type string and text abc, a request for
    // .1.3.6.1.4.1.39165.1.5.0 prints the OID, then string, then abc, on three lines. The text
    // stands in single quotes, so it must not contain one itself.
    for (const camera_snmp_value &v : values)
        script += ".1.3.6.1.4.1.39165.1." + std::to_string(v.n) + ".0) echo \"$2\"; echo " +
                  v.type + "; echo '" + v.text + "';;\n";
    script += "esac\n";
    camera_write_file(dir_.path() / "pass.sh", script, true);
    const uint16_t port = camera_free_port(SOCK_DGRAM);
    // Its own persistent folder: snmpd saves a file named snmpd.conf there.
    std::string conf = "[snmp] persistentDir " + (dir_.path() / "persist").string() +
                       "\nrocommunity " + community + " 127.0.0.1\n";
    // With the script, snmpd runs pass.sh for the whole subtree. Without it, fixed override lines
    // serve the values, and only those of type string; others, such as an ipaddress, are left out.
    if (pass_script) {
        conf += "pass .1.3.6.1.4.1.39165.1 " + (dir_.path() / "pass.sh").string() + "\n";
    } else {
        for (const camera_snmp_value &v : values)
            if (std::string(v.type) == "string")
                conf += "override .1.3.6.1.4.1.39165.1." + std::to_string(v.n) + ".0 octet_str \"" +
                        v.text + "\"\n";
    }
    camera_write_file(dir_.path() / "snmpd.conf", conf);
    // snmpd logs every request: to a file, so that it never blocks on a full pipe.
    const fs::path log = dir_.path() / "snmpd.log";
    // -f keeps snmpd in the foreground, so proc_ holds the server itself and not a parent that
    // exits. -C with -c makes it read this configuration alone, not the one installed on the
    // machine.
    proc_ = std::make_unique<vqx_test::child_process>(
        std::vector<std::string>{"snmpd", "-f", "-C", "-c", (dir_.path() / "snmpd.conf").string(),
                                 "-Lf", log.string(), "-p", (dir_.path() / "pid").string(),
                                 "udp:127.0.0.1:" + std::to_string(port)});
    if (!proc_->ok()) {
        error_ = "snmpd did not start";
        return;
    }
    // Ready once it has logged its version line (bounded: 10 s in steps of 20 ms).
    bool ready = false;
    // The log is opened afresh and read whole each round. A log that does not exist yet gives
    // empty text, which just counts as not ready.
    for (int i = 0; i < 500 && !ready; ++i) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        ready = text.str().find("NET-SNMP version") != std::string::npos;
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ready) {
        error_ = "snmpd did not get ready";
        return;
    }
    port_ = port;
}

// Two tries of 2 s each (-t 2, -r 1) take about 4 s when nobody answers, well within the 10 s
// wait. -On prints OIDs as numbers, so the output does not depend on installed MIB files.
std::string snmpd_peer::snmpget(const std::string &community, const std::vector<std::string> &oids) {
    std::vector<std::string> argv = {"snmpget", "-v1", "-c", community, "-On", "-t", "2", "-r", "1",
                                     "127.0.0.1:" + std::to_string(port_)};
    argv.insert(argv.end(), oids.begin(), oids.end());
    vqx_test::child_process p(argv, true);
    p.wait_exit(10000);
    p.wait_for_output("\x01", 200); // collect what is left
    return p.output();
}

lighttpd_peer::lighttpd_peer(const std::string &user, const std::string &password,
                             const std::map<std::string, std::string> &files, const std::string &method)
    : dir_("vqx-lighttpd-") {
    for (const auto &[path, content] : files) put(path, content);
    // Needed when files is empty, since put() is otherwise what creates the document root.
    fs::create_directories(dir_.path() / "root");
    const bool basic = method == "basic";
    // Basic stores user:password as plain text; any other method counts as digest and stores
    // user:realm:hash. The realm camera is part of the hash, so it must be the same here, in the
    // hashed text and in auth.require below, or no login succeeds.
    if (basic)
        camera_write_file(dir_.path() / "users", user + ":" + password + "\n");
    else
        camera_write_file(dir_.path() / "users",
                          user + ":camera:" + camera_md5(dir_.path(), user + ":camera:" + password) + "\n");
    const uint16_t port = camera_free_port(SOCK_STREAM);
    // The stat cache is off so that a file replaced by put() while the server runs is not judged
    // by remembered file data.
    camera_write_file(
        dir_.path() / "lighttpd.conf",
        "server.document-root = \"" + (dir_.path() / "root").string() +
            "\"\nserver.bind = \"127.0.0.1\"\nserver.port = " + std::to_string(port) +
            "\nserver.stat-cache-engine = \"disable\"\n"
            "server.modules = (\"mod_auth\", \"mod_authn_file\")\n" +
            std::string(basic ? "auth.backend = \"plain\"\nauth.backend.plain.userfile = \""
                   : "auth.backend = \"htdigest\"\nauth.backend.htdigest.userfile = \"") +
            (dir_.path() / "users").string() + "\"\nauth.require = (\"/\" => (\"method\" => \"" +
            (basic ? "basic" : "digest") +
            "\", \"realm\" => \"camera\", \"require\" => \"valid-user\"))\n");
    proc_ = std::make_unique<vqx_test::child_process>(
        std::vector<std::string>{"lighttpd", "-D", "-f", (dir_.path() / "lighttpd.conf").string()},
        true);
    // The output is added to the message only when the process exists, and then usually tells why
    // lighttpd gave up.
    if (!proc_->ok() || !proc_->wait_for_output("server started", 10000)) {
        error_ = "lighttpd did not start: " + (proc_->ok() ? proc_->output() : std::string());
        return;
    }
    port_ = port;
}

// url_path must begin with a slash, which is cut off because joining an absolute path would
// replace the root folder: /a/b.jpg becomes root/a/b.jpg. An empty url_path makes substr throw.
void lighttpd_peer::put(const std::string &url_path, const std::string &content) {
    camera_write_file(dir_.path() / "root" / url_path.substr(1), content);
}

std::string lighttpd_peer::curl_digest(const std::string &user, const std::string &password,
                                       const std::string &url_path) {
    vqx_test::child_process p({"curl", "-s", "--max-time", "10", "--digest", "-u",
                               user + ":" + password, "-w", "\n%{http_code}",
                               "http://127.0.0.1:" + std::to_string(port_) + url_path});
    p.wait_exit(15000);
    p.wait_for_output("\x01", 200);
    std::string out = p.output();
    // curl appends a newline and the status code, so the last newline parts the two even if the
    // body has its own. A body of "ok" and a newline with status 200 comes back unchanged; status
    // 401 gives "HTTP 401".
    const size_t nl = out.rfind('\n');
    if (nl == std::string::npos) return "HTTP ?";
    const std::string code = out.substr(nl + 1);
    if (code != "200") return "HTTP " + code;
    return out.substr(0, nl);
}

silent_peer::silent_peer() {
    const uint16_t port = camera_free_port(SOCK_STREAM);
    proc_ = std::make_unique<vqx_test::child_process>(
        // One way only: what a client sends goes to /dev/null and nothing ever comes back. Each
        // connection's child ends when the client closes it.
        std::vector<std::string>{"socat", "-d", "-d", "-u",
                                 "TCP-LISTEN:" + std::to_string(port) +
                                     ",bind=127.0.0.1,reuseaddr,fork",
                                 "OPEN:/dev/null"},
        true);
    // The two -d options make socat print the notice awaited here, so port_ is set only once
    // clients can connect.
    if (proc_->ok() && proc_->wait_for_output("listening on", 10000)) port_ = port;
}

snmp_responder::snmp_responder(std::vector<camera_snmp_value> values) : values_(std::move(values)) {
    fd_ = vqx_test::bind_loopback(SOCK_DGRAM, false, &port_);
    if (fd_ < 0 || pipe(stop_) != 0) {
        port_ = 0;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

snmp_responder::~snmp_responder() {
    if (thread_.joinable()) {
        (void)!write(stop_[1], "x", 1);
        // run() must have returned before its descriptors are closed below.
        thread_.join();
    }
    for (int fd : {fd_, stop_[0], stop_[1]})
        if (fd >= 0) ::close(fd);
}

// Returns a copy made under the lock, as run() may append while the caller reads.
std::vector<int32_t> snmp_responder::ids() const {
    std::lock_guard<std::mutex> lock(m_);
    return ids_;
}

std::vector<std::string> snmp_responder::communities() const {
    std::lock_guard<std::mutex> lock(m_);
    return communities_;
}

void snmp_responder::run() {
    auto q = std::make_unique<snmp_msg_t>();
    auto a = std::make_unique<snmp_msg_t>();
    // Bounded: the thread ends when the stop pipe is written, and every test ends in seconds.
    for (int round = 0; round < 100000; ++round) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // Ten seconds without a request end the thread as well, since poll() then returns 0.
        if (poll(fds, 2, 10000) <= 0 || (fds[1].revents & POLLIN) != 0) return;
        uint8_t in[2048];
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        const ssize_t n = recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr *>(&from), &from_len);
        if (n <= 0) continue;
        ber_buf_t b = {in, uint32_t(n)};
        uint32_t index = 0;
        if (snmp_msg_decode(&b, q.get(), &index) != SNMP_OK) continue;
        {
            // Recorded before the drop and silent checks, so a test can count the retries of a
            // client that got no reply. The lock ends here and is not held while replying.
            std::lock_guard<std::mutex> lock(m_);
            ids_.push_back(q->request_id);
            communities_.push_back(q->community);
        }
        const snmp_reply mode = reply_.load();
        // Takes precedence over the mode: with drop_ at 2, two decoded requests go unanswered and
        // the third is handled by mode.
        if (drop_.load() > 0) {
            --drop_;
            snmp_msg_release(q.get());
            continue;
        }
        if (mode == snmp_reply::silent) {
            snmp_msg_release(q.get());
            continue;
        }
        // The same message is reused each round, so it is cleared to bring binding_count back to 0
        // and remove earlier bindings.
        memset(a.get(), 0, sizeof *a);
        strcpy(a->community, q->community);
        a->version = q->version;
        a->pdu_type = SNMP_PDU_RESPONSE;
        // In this mode request 100 is answered with id 99, as a late reply to the request before
        // it would be.
        a->request_id = mode == snmp_reply::earlier_id ? q->request_id - 1 : q->request_id;
        a->error_status = mode == snmp_reply::error_status ? 2 : 0;
        const uint32_t count = mode == snmp_reply::nine_bindings ? 9 : q->binding_count;
        // Nine is an upper limit: a request for 12 values gets 9 bindings, one for 3 still gets 3.
        for (uint32_t i = 0; i < count && i < q->binding_count; ++i) {
            snmp_binding_t &out = a->bindings[i];
            out.name = q->bindings[i].name;
            // Counting from 0, part 8 of .1.3.6.1.4.1.39165.1.5.0 is the 5, the number that
            // camera_snmp_value keeps in n.
            const uint32_t n_value = q->bindings[i].name.sub[8];
            out.syntax = SNMP_SYNTAX_NO_SUCH_OBJECT;
            for (const camera_snmp_value &v : values_) {
                if (v.n != n_value) continue;
                // Leaving the loop here keeps the no-such-object syntax set above, so value 5
                // alone looks missing.
                if (mode == snmp_reply::no_such_object && v.n == 5) break;
                if (strcmp(v.type, "ipaddress") == 0)
                    snmp_value_from_text(v.text, SNMP_SYNTAX_IPADDRESS, &out);
                else
                    snmp_value_from_text(("\"" + std::string(v.text) + "\"").c_str(),
                                         SNMP_SYNTAX_OCTETS, &out);
            }
            // Counted even when no value was found, so binding i of the reply belongs to binding i
            // of the request.
            ++a->binding_count;
        }
        uint8_t out[2048];
        ber_buf_t ob = {out, sizeof out};
        // Encoding moves ob.p forward, so its distance from out is the length to send. A reply
        // that cannot be encoded is not sent, but both messages are released all the same.
        if (snmp_msg_encode(a.get(), &ob) == SNMP_OK)
            sendto(fd_, out, size_t(ob.p - out), 0, reinterpret_cast<sockaddr *>(&from), from_len);
        snmp_msg_release(a.get());
        snmp_msg_release(q.get());
    }
}

} // namespace camera_test
