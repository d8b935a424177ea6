/*
 * Covers alarm e-mail over SMTP at two levels. The compose tests write a message out as text and
 * check mostly its header block, with no network involved. The send tests go first to destinations
 * that must fail, then to a local catcher server, plain or with TLS, whose stored messages show
 * what really arrived. A failed send frees the body, so a test that sends again adds its text
 * again first, while the message itself is initialised once and destroyed once.
 */
#include "alarms/email_smtp.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "peers.h"
#include "smtp_catcher.h"

namespace {

// A loopback port with nothing listening.
uint16_t email_smtp_dead_port() {
    uint16_t port = 0;
    // Binding makes the system pick a free port number; closing the socket again leaves nobody
    // behind it, so a later connect fails.
    int fd = vqx_test::bind_loopback(SOCK_STREAM, false, &port);
    if (fd >= 0) ::close(fd);
    return port;
}

// The zeroed struct leaves user, password, ca_file and security unset for a test to fill in.
// Recipients and subject are kept as bare pointers, so the caller's strings must outlive the use
// of the result.
vqxs_email_params_t email_smtp_params(uint16_t port, const char *recipients, const char *subject) {
    vqxs_email_params_t p{};
    p.host = "127.0.0.1";
    p.port = port;
    p.from_email = "serwer@vqx.test";
    p.from_name = "Serwer VQX";
    p.recipients = recipients;
    p.subject = subject;
    p.timeout_sec = 20;
    return p;
}

std::string email_smtp_compose(const char *body, const vqxs_email_params_t &p) {
    email_message_t m;
    email_message_init(&m, EMAIL_MODE_SMTP);
    email_message_add_text(&m, body);
    char *out = nullptr;
    EXPECT_EQ(vqxs_email_compose(&m, &p, &out), 0);
    // The text is copied before the heap buffer is freed. If composing fails with out still null,
    // the failure is recorded and the caller gets an empty string to check instead of a null
    // pointer.
    std::string text = out ? out : "";
    free(out);
    email_message_destroy(&m);
    return text;
}

// Header lines of a composed message (up to the blank line), each unfolded line on its own.
std::string email_smtp_headers(const std::string &text) {
    size_t at = text.find("\r\n\r\n");
    // Adding 2 keeps the CRLF of the last header line and drops the blank line, so a caller can
    // expect a CRLF after the last line too.
    return at == std::string::npos ? text : text.substr(0, at + 2);
}

TEST(EmailSmtpCompose, HeadersNeverCarryLineBreaksFromTheirTexts) {
    const struct {
        const char *subject;
        const char *from_name;
    } cases[] = {
        {"Alarm\r\nBcc: ukryty@vqx.test", "Serwer"},
        {"Alarm\nX-Evil: 1", "Serwer\r\nReply-To: zly@vqx.test"},
        {"Alarm\r", "Serwer\n\nbody"},
    };
    for (const auto &c : cases) {
        auto p = email_smtp_params(25, "a@vqx.test", c.subject);
        p.from_name = c.from_name;
        std::string h = email_smtp_headers(email_smtp_compose("treść", p));
        // Every header line starts with a known name or is a folded continuation.
        size_t start = 0;
        while (start < h.size()) {
            size_t end = h.find("\r\n", start);
            // Must stop the test here: with end at npos, end + 2 would wrap round to 1 and the
            // loop would start over without end.
            ASSERT_NE(end, std::string::npos);
            std::string line = h.substr(start, end - start);
            bool known = line.rfind("Date: ", 0) == 0 || line.rfind("From: ", 0) == 0 ||
                         line.rfind("To: ", 0) == 0 || line.rfind("Subject: ", 0) == 0 ||
                         line.rfind("MIME-Version: ", 0) == 0 ||
                         line.rfind("Content-Type: ", 0) == 0 ||
                         line.rfind("Content-Transfer-Encoding: ", 0) == 0 || line[0] == ' ';
            EXPECT_TRUE(known) << "<" << line << "> from " << c.subject;
            // The line was cut at a CRLF pair, so this catches a lone CR. A raw "Alarm\r" would be
            // written as "Alarm\r\r\n" and leave its own CR in the line.
            EXPECT_EQ(line.find('\r'), std::string::npos);
            EXPECT_EQ(line.find('\n'), std::string::npos);
            start = end + 2;
        }
        // The pattern includes the line break because the words may well survive inside the
        // subject's text; only at the start of a line would they be a header.
        EXPECT_EQ(h.find("\r\nBcc"), std::string::npos);
        EXPECT_EQ(h.find("\r\nX-Evil"), std::string::npos);
        EXPECT_EQ(h.find("\r\nReply-To"), std::string::npos);
    }
}

TEST(EmailSmtpCompose, NonAsciiSubjectAndNameAreEncodedWords) {
    auto p = email_smtp_params(25, "a@vqx.test", "Przekroczenie progu: żółć");
    p.from_name = "Serwer Łódź";
    std::string h = email_smtp_headers(email_smtp_compose("x", p));
    char expected[256];
    const char *subject = "Przekroczenie progu: żółć";
    // strlen counts UTF-8 bytes, not letters: 21 for the ASCII part and 8 for the last word make
    // 29, which base64 turns into 40 characters. With 12 characters of framing that is 52, so the
    // subject fits one encoded word and can be matched whole.
    base64_encode(subject, long(strlen(subject)), expected);
    EXPECT_NE(h.find(std::string("Subject: =?UTF-8?B?") + expected + "?="), std::string::npos) << h;
    const char *name = "Serwer Łódź";
    base64_encode(name, long(strlen(name)), expected);
    EXPECT_NE(h.find(std::string("From: =?UTF-8?B?") + expected + "?= <serwer@vqx.test>"),
              std::string::npos)
        << h;
    EXPECT_NE(h.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos);
    // A long subject folds into several words, none longer than 75 characters, and no
    // character is split between two words.
    std::string longer;
    // Sixty letters of two bytes are 120 bytes, or 160 base64 characters. A 75-character word has
    // room for 63 beside its framing, so one word cannot hold them.
    for (int i = 0; i < 30; ++i)
        longer += "ąę";
    auto q = email_smtp_params(25, "a@vqx.test", longer.c_str());
    std::string hl = email_smtp_headers(email_smtp_compose("x", q));
    size_t words = vqx_test::count_of(hl, "=?UTF-8?B?");
    EXPECT_GE(words, 2u);
    size_t at = 0;
    while ((at = hl.find("=?UTF-8?B?", at)) != std::string::npos) {
        // 10 is the length of the opening "=?UTF-8?B?". Base64 has no question mark, so the next
        // "?=" is the end of this word.
        size_t end = hl.find("?=", at + 10);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end + 2 - at, 75u);
        // A length divisible by 4 means the word is complete base64 and decodes without its
        // neighbours.
        EXPECT_EQ((end - at - 10) % 4, 0u);
        at = end;
    }
    // Plain ASCII stays readable; a name is quoted.
    auto r = email_smtp_params(25, "a@vqx.test", "vqx: alarm");
    // Quotes inside the name must come out with a backslash, or they would end the quoted name
    // early.
    r.from_name = "Serwer \"A\"";
    std::string hr = email_smtp_headers(email_smtp_compose("x", r));
    EXPECT_NE(hr.find("Subject: vqx: alarm\r\n"), std::string::npos);
    EXPECT_NE(hr.find("From: \"Serwer \\\"A\\\"\" <serwer@vqx.test>"), std::string::npos);
}

TEST(EmailSmtpCompose, RecipientsSplitOnBlanksCommasAndSemicolons) {
    // The list mixes separators, doubles a comma and has blanks at its start; the empty pieces
    // must not turn into empty addresses.
    auto p = email_smtp_params(25, " a@vqx.test;b@vqx.test,, c@vqx.test\t;", "s");
    std::string h = email_smtp_headers(email_smtp_compose("x", p));
    EXPECT_NE(h.find("To: <a@vqx.test>,\r\n <b@vqx.test>,\r\n <c@vqx.test>\r\n"), std::string::npos)
        << h;
    // Addresses that would break out of the envelope are dropped.
    auto q = email_smtp_params(25, "<x@vqx.test>;ok@vqx.test", "s");
    std::string hq = email_smtp_headers(email_smtp_compose("x", q));
    EXPECT_NE(hq.find("To: <ok@vqx.test>\r\n"), std::string::npos) << hq;
}

TEST(EmailSmtpSend, MissingRecipientsAndDeadServer) {
    email_message_t m;
    email_message_init(&m, EMAIL_MODE_SMTP);
    // Three ways to end up with nobody: an empty list, separators alone, and a single address
    // dropped for its brackets. The caller must see the same error for all of them.
    for (const char *list : {"", " ;, ", "<zly>"}) {
        email_message_add_text(&m, "x");
        auto p = email_smtp_params(25, list, "s");
        EXPECT_EQ(vqxs_email_send(&m, &p), 87) << list;
        EXPECT_EQ(m.result_code, 7u);
        EXPECT_STREQ(m.response, "Recipients list is missing");
        EXPECT_EQ(m.body_length, 0u); // the body is freed in every case
    }
    email_message_add_text(&m, "x");
    auto p = email_smtp_params(email_smtp_dead_port(), "a@vqx.test", "s");
    EXPECT_EQ(vqxs_email_send(&m, &p), 2);
    EXPECT_EQ(m.result_code, 2u);
    EXPECT_NE(m.response[0], '\0');
    EXPECT_EQ(m.body_length, 0u);
    // A host that would change the URL is refused before any transfer.
    email_message_add_text(&m, "x");
    p.host = "127.0.0.1/x?y";
    // The dead port is still set and both failures return 2, so only the response text proves that
    // the host itself was refused.
    EXPECT_EQ(vqxs_email_send(&m, &p), 2);
    EXPECT_STREQ(m.response, "invalid SMTP server host");
    email_message_destroy(&m);
}

class EmailSmtpCatcher : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, here and in the TLS fixture
        // derived from this one.
        if (!vqx_test::smtp_catcher::available()) GTEST_SKIP() << "python3 aiosmtpd missing";
    }
};

TEST_F(EmailSmtpCatcher, PlainSendArrivesWithItsHeadersAndBody) {
    vqx_test::smtp_catcher catcher;
    ASSERT_TRUE(catcher.ok());
    email_message_t m;
    email_message_init(&m, EMAIL_MODE_SMTP);
    email_message_add_text(&m, "Serwer: demo\nUrzadzenie: T1\n");
    // The first text ends with a newline, so this dot stands alone on its line, which in SMTP ends
    // the message unless the sender doubles it.
    email_message_add_text(&m, ".\nkoniec\r\n");
    auto p =
        email_smtp_params(catcher.port(), "a@vqx.test, b@vqx.test", "Próg\r\nBcc: ukryty@vqx.test");
    p.user = "alarmy";
    p.password = "tajne-haslo-1"; // over a plain connection: warned, never logged
    ASSERT_EQ(vqxs_email_send(&m, &p), 0) << m.response;
    EXPECT_EQ(m.result_code, 0u);
    EXPECT_STREQ(m.response, "");
    ASSERT_TRUE(catcher.wait_messages(1));
    auto msgs = catcher.messages();
    ASSERT_EQ(msgs.size(), 1u);
    const std::string &raw = msgs[0];
    // These are the envelope recipients as the server recorded them. The address hidden in the
    // subject is not among them, so it became neither a header nor a recipient.
    EXPECT_EQ(vqx_test::smtp_header(raw, "X-RcptTo"), "a@vqx.test, b@vqx.test");
    EXPECT_EQ(vqx_test::smtp_header(raw, "Bcc"), "");
    EXPECT_NE(vqx_test::smtp_header(raw, "Subject").find("=?UTF-8?B?"), std::string::npos);
    std::string body = vqx_test::smtp_body(raw);
    EXPECT_NE(body.find("Urzadzenie: T1"), std::string::npos) << body;
    // A line of a single dot does not end the message early.
    EXPECT_NE(body.find("\n.\nkoniec"), std::string::npos) << body;
    email_message_destroy(&m);
}

// Pairs the way the server offers TLS with the client setting that must match it.
struct email_smtp_tls_case {
    vqx_test::smtp_catcher::tls_mode mode;
    int security;
};

class EmailSmtpTls : public EmailSmtpCatcher,
                     public ::testing::WithParamInterface<email_smtp_tls_case> {};

TEST_P(EmailSmtpTls, TrustedCertificateOnlyIsAccepted) {
    if (!vqx_test::openssl_available()) GTEST_SKIP() << "openssl missing";
    vqx_test::test_certificate cert;
    ASSERT_TRUE(cert.ok());
    // The catcher is given a pointer to the certificate, so the certificate is declared first and
    // destroyed last.
    vqx_test::smtp_catcher catcher(GetParam().mode, &cert);
    ASSERT_TRUE(catcher.ok());
    email_message_t m;
    email_message_init(&m, EMAIL_MODE_SMTP);
    auto p = email_smtp_params(catcher.port(), "a@vqx.test", "tls");
    p.host = "localhost"; // the certificate's name
    p.security = GetParam().security;
    // The system's store does not trust the throwaway certificate: refused, nothing sent.
    email_message_add_text(&m, "nie");
    EXPECT_EQ(vqxs_email_send(&m, &p), 2);
    EXPECT_EQ(m.result_code, 2u);
    // Trusting it by its CA file lets the message through.
    std::string ca = cert.cert();
    p.ca_file = ca.c_str();
    // The body differs from the refused one, and the single message counted below shows that the
    // refused one did not arrive.
    email_message_add_text(&m, "tak");
    EXPECT_EQ(vqxs_email_send(&m, &p), 0) << m.response;
    ASSERT_TRUE(catcher.wait_messages(1));
    auto msgs = catcher.messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(vqx_test::smtp_body(msgs[0]).find("tak"), std::string::npos);
    email_message_destroy(&m);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EmailSmtpTls,
    ::testing::Values(email_smtp_tls_case{vqx_test::smtp_catcher::tls_mode::smtps,
                                          VQXS_EMAIL_SECURITY_SMTPS},
                      email_smtp_tls_case{vqx_test::smtp_catcher::tls_mode::starttls,
                                          VQXS_EMAIL_SECURITY_STARTTLS}));

TEST_F(EmailSmtpCatcher, StarttlsRequiredRefusesAServerWithoutTls) {
    vqx_test::smtp_catcher catcher;
    ASSERT_TRUE(catcher.ok());
    email_message_t m;
    email_message_init(&m, EMAIL_MODE_SMTP);
    email_message_add_text(&m, "x");
    auto p = email_smtp_params(catcher.port(), "a@vqx.test", "s");
    p.security = VQXS_EMAIL_SECURITY_STARTTLS;
    // When STARTTLS is asked for and the server does not offer it, the send must fail rather than
    // go on in plain text.
    EXPECT_EQ(vqxs_email_send(&m, &p), 2);
    EXPECT_EQ(m.result_code, 2u);
    EXPECT_TRUE(catcher.messages().empty());
    email_message_destroy(&m);
}

} // namespace
