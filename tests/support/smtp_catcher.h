// An SMTP catcher on loopback for the e-mail tests: python3's aiosmtpd as a child process at a
// port chosen free, storing every message it receives as one file of a Maildir folder that the
// test reads. Plain, SMTPS (TLS from the start) or STARTTLS (required) with a certificate the
// test makes (test_certificate, CN=localhost: connect to "localhost" for the name to match).
//
// The catcher owns the child and the folder: the destructor kills and reaps the child and
// removes the folder. Every wait is bounded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "peers.h"
#include "vqx_test.h"

namespace vqx_test {

class smtp_catcher {
  public:
    enum class tls_mode { none, smtps, starttls };

    // Starts the catcher and waits (up to 20 s) for it to listen; ok() tells whether it does.
    // cert is needed for the TLS modes (it must outlive the catcher).
    explicit smtp_catcher(tls_mode mode = tls_mode::none, const test_certificate *cert = nullptr);
    ~smtp_catcher();
    smtp_catcher(const smtp_catcher &) = delete;
    smtp_catcher &operator=(const smtp_catcher &) = delete;

    // True when python3 with aiosmtpd can be run.
    static bool available();

    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    // The raw messages received so far (headers and body as stored, "\n" line ends), oldest
    // first.
    std::vector<std::string> messages();
    // Waits up to timeout_ms for at least count messages; true when they are there.
    bool wait_messages(size_t count, int timeout_ms = 20000);

  private:
    temp_dir dir_;
    std::unique_ptr<child_process> proc_;
    uint16_t port_ = 0;
};

// The value of a header of a raw message (first occurrence, unfolded), or "".
std::string smtp_header(const std::string &message, const std::string &name);
// The body of a raw message (after the first blank line).
std::string smtp_body(const std::string &message);

} // namespace vqx_test
