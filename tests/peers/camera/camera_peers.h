// Peers of the camera tests on loopback:
//  - snmpd serving 1.3.6.1.4.1.39165.1.n.0 through a pass script, as a model-0 camera does;
//  - lighttpd serving both models' HTTP interfaces with digest authentication;
//  - a socat listener that accepts every connection and never answers (a silent camera);
//  - an SNMP responder of our own, built on the codec, that answers as told (wrong request
//    id, fewer bindings, noSuchObject, silence) and records the request ids it saw.
// Each object owns its process or thread and ends it in its destructor. Ports are chosen free.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peers.h"
#include "vqx_test.h"

namespace camera_test {

// A loopback port the system reports free (bound, then released).
uint16_t camera_free_port(int type);

// One value of the model-0 camera: n of 1.3.6.1.4.1.39165.1.n.0, snmpd's type word, the text.
struct camera_snmp_value {
    unsigned n;
    const char *type; // "string" or "ipaddress"
    const char *text;
};

class snmpd_peer {
  public:
    // pass_script false: the values are fixed in the configuration ("override", text values
    // only) so that an answer costs snmpd no process of its own (for timing).
    snmpd_peer(const std::string &community, const std::vector<camera_snmp_value> &values,
               bool pass_script = true);
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    const std::string &error() const { return error_; }
    // snmpget -v1 of the given OIDs; its output with numeric OIDs.
    std::string snmpget(const std::string &community, const std::vector<std::string> &oids);

  private:
    vqx_test::temp_dir dir_;
    std::unique_ptr<vqx_test::child_process> proc_;
    uint16_t port_ = 0;
    std::string error_;
};

class lighttpd_peer {
  public:
    // Files (URL path -> content) under a document root, every path behind authentication of
    // user/password in the realm "camera": "digest", or "basic" (Basic only).
    lighttpd_peer(const std::string &user, const std::string &password,
                  const std::map<std::string, std::string> &files, const std::string &method = "digest");
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    const std::string &error() const { return error_; }
    void put(const std::string &url_path, const std::string &content);
    // curl --digest of a URL path: the body, or "HTTP <code>" when not 200.
    std::string curl_digest(const std::string &user, const std::string &password,
                            const std::string &url_path);

  private:
    vqx_test::temp_dir dir_;
    std::unique_ptr<vqx_test::child_process> proc_;
    uint16_t port_ = 0;
    std::string error_;
};

class silent_peer {
  public:
    silent_peer();
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }

  private:
    std::unique_ptr<vqx_test::child_process> proc_;
    uint16_t port_ = 0;
};

// How the responder answers a GetRequest.
enum class snmp_reply { normal, earlier_id, nine_bindings, no_such_object, error_status, silent };

class snmp_responder {
  public:
    explicit snmp_responder(std::vector<camera_snmp_value> values);
    ~snmp_responder();
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    void set_reply(snmp_reply r) { reply_ = r; }
    // The first `n` requests are not answered (then the reply mode holds).
    void drop_first(int n) { drop_ = n; }
    std::vector<int32_t> ids() const;
    std::vector<std::string> communities() const;

  private:
    void run();
    std::vector<camera_snmp_value> values_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<snmp_reply> reply_{snmp_reply::normal};
    std::atomic<int> drop_{0};
    mutable std::mutex m_;
    std::vector<int32_t> ids_;
    std::vector<std::string> communities_;
    std::thread thread_;
};

} // namespace camera_test
