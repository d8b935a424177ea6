/*
 * Builds an RFC 5322 message from an email_message_t and its parameters and hands it to an SMTP
 * server through libcurl. Sending runs under email_lock from composing to the end of the transfer.
 * The message is first composed into one string, the stored body is then released, and libcurl
 * pulls that string through a read callback. The outcome is both returned and left in the
 * message's result_code and response. Composing can also be asked for alone, which sends nothing
 * and leaves the body pieces in place.
 */
#include "alarms/email_smtp.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

constexpr const char *kSmtpNoRecipients = "Recipients list is missing";
constexpr const char *kSmtpPayloadError = "Error during set payload text";
constexpr uint32_t kSmtpDefaultTimeoutSec = 60;
// Longest line the message carries (RFC 5322 allows 998 characters before CRLF).
constexpr size_t kSmtpLineMax = 998;

std::once_flag smtp_curl_once;
// Written once inside call_once and only read afterwards, so a failed libcurl start is remembered
// and makes each later send fail without another attempt.
CURLcode smtp_curl_global = CURLE_OK;

// A NULL text gives an empty response; a longer one is cut to the size of the field.
void smtp_set_result(email_message_t *m, uint32_t code, const char *text) {
    m->result_code = code;
    snprintf(m->response, sizeof m->response, "%s", text ? text : "");
}

// A header text on one line: CR, LF and other control characters become blanks.
std::string smtp_one_line(const char *text) {
    std::string out;
    if (!text) return out;
    for (const char *p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Without line breaks a configured name or subject can't start a header of its own:
        // "Hi\r\nBcc: x" becomes "Hi  Bcc: x".
        out.push_back(c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c));
    }
    return out;
}

// "=?" counts as not plain although it is ASCII, because a mail reader would take it for the start
// of an encoded word. An empty text is plain.
bool smtp_plain_ascii(const std::string &s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return s.find("=?") == std::string::npos;
}

// RFC 2047 encoded words ("=?UTF-8?B?...?=") of s, folded so no word passes 75 characters;
// chunks never split a UTF-8 sequence.
std::string smtp_encode_words(const std::string &s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        // 45 bytes give 60 base64 characters, which with the 12 of "=?UTF-8?B?" and "?=" make 72,
        // below the limit of 75. They also fit buf with the terminator. If a two-byte character
        // sits at bytes 44 and 45, n drops to 44 and the character opens the next word. The n > 1
        // bound keeps the loop advancing on malformed input.
        size_t n = std::min<size_t>(45, s.size() - i);
        // Back off to a character boundary (not before a continuation byte).
        while (n > 1 && i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
            --n;
        char buf[64];
        base64_encode(s.data() + i, static_cast<long>(n), buf);
        // Readers drop the white space between neighbouring encoded words, so the fold adds no
        // blank to the decoded text.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?";
        out += buf;
        out += "?=";
        i += n;
    }
    return out;
}

// The display name as a phrase: quoted when plain ASCII, else encoded words.
std::string smtp_phrase(const std::string &name) {
    if (!smtp_plain_ascii(name)) return smtp_encode_words(name);
    std::string out = "\"";
    for (char c : name) {
        // Inside a quoted string these two characters need a backslash, or the phrase would end
        // early.
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// A bare address: no blanks, controls or the characters that end or open an address.
bool smtp_address_ok(const std::string &a) {
    if (a.empty() || a.size() > 254) return false;
    for (unsigned char c : a)
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == '"' || c == ',' || c == ';')
            return false;
    return true;
}

// Splits at blanks, commas, semicolons, tabs and line ends. Runs of separators give no empty
// entries, so "a@x, b@x;" yields two addresses. Order and duplicates are kept, and NULL gives an
// empty list.
std::vector<std::string> smtp_split_recipients(const char *list) {
    std::vector<std::string> out;
    if (!list) return out;
    std::string cur;
    for (const char *p = list;; ++p) {
        char c = *p;
        // The terminator is handled as a separator too, so the last address is stored before the
        // loop ends.
        if (c == '\0' || c == ' ' || c == ',' || c == ';' || c == '\t' || c == '\r' || c == '\n') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (c == '\0') break;
        } else {
            cur.push_back(c);
        }
    }
    return out;
}

// A host name or address for the URL: letters, digits, '.', '-', '_' or a bracketed IPv6 address.
bool smtp_host_ok(const char *host) {
    if (!host || !*host || strlen(host) > 253) return false;
    if (host[0] == '[') {
        size_t n = strlen(host);
        if (host[n - 1] != ']') return false;
        for (size_t i = 1; i + 1 < n; ++i)
            if (!isxdigit(static_cast<unsigned char>(host[i])) && host[i] != ':' && host[i] != '.')
                return false;
        return true;
    }
    // ':', '/' and '@' are refused here, so the text can't add a port, a path or a login to the
    // URL it is pasted into; the port comes from its own parameter.
    for (const char *p = host; *p; ++p)
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '.' && *p != '-' && *p != '_')
            return false;
    return true;
}

// Date header value in UTC with English names whatever the locale. A time of zero or below stands
// for now.
std::string smtp_date(int32_t when) {
    static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    uint32_t t = when > 0 ? static_cast<uint32_t>(when) : sys_time_now();
    struct tm tm {};
    sys_gmtime(&tm, &t);
    char buf[64];
    snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday % 7],
             tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
             tm.tm_sec);
    return buf;
}

// Appends the body text with every line ending as CRLF and no line past the limit.
void smtp_append_body(std::string &out, const char *text) {
    size_t column = 0;
    for (const char *p = text; *p; ++p) {
        char c = *p;
        if (c == '\r') {
            // CR LF is taken as one line end; a lone CR or a lone LF also becomes CRLF.
            if (p[1] == '\n') ++p;
            out += "\r\n";
            column = 0;
            continue;
        }
        if (c == '\n') {
            out += "\r\n";
            column = 0;
            continue;
        }
        // Checked only before a further character is added: a line of exactly 998 bytes stays
        // whole, one of 1000 is broken into 998 and 2.
        if (column == kSmtpLineMax) {
            out += "\r\n";
            column = 0;
        }
        out.push_back(c);
        ++column;
    }
}

// The whole message: headers, a blank line, the body pieces. False when a recipient or the
// sender is missing or unusable (the reason in *why).
bool smtp_compose(const email_message_t *m, const vqxs_email_params_t *p, std::string &out,
                  std::vector<std::string> &rcpt, std::string &why) {
    rcpt.clear();
    for (auto &r : smtp_split_recipients(p->recipients)) {
        // An unusable recipient is skipped and the others still get the mail, so why can be set
        // even when the function returns true.
        if (!smtp_address_ok(r)) {
            why = "invalid recipient address";
            continue;
        }
        rcpt.push_back(r);
    }
    if (rcpt.empty()) return false;
    // A control character turned into a blank here is then refused by the address check.
    std::string from = smtp_one_line(p->from_email);
    if (!smtp_address_ok(from)) {
        why = "invalid sender address";
        return false;
    }
    out.clear();
    out += "Date: " + smtp_date(p->date) + "\r\n";
    std::string name = smtp_one_line(p->from_name);
    if (!name.empty())
        out += "From: " + smtp_phrase(name) + " <" + from + ">\r\n";
    else
        out += "From: <" + from + ">\r\n";
    out += "To: ";
    // One address per folded line, which keeps a long list within the line limit.
    for (size_t i = 0; i < rcpt.size(); ++i)
        out += (i ? ",\r\n <" : "<") + rcpt[i] + ">";
    out += "\r\n";
    std::string subject = smtp_one_line(p->subject);
    out +=
        "Subject: " + (smtp_plain_ascii(subject) ? subject : smtp_encode_words(subject)) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    // The entity brings its own content headers, blank line and body, and the message's pieces are
    // then ignored.
    if (p->mime_entity != nullptr) {
        out += p->mime_entity;
        if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
        return true;
    }
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n";
    out += "\r\n";
    list_node_t *node = list_first(&m->pieces);
    while (node)
        smtp_append_body(out, static_cast<const char *>(list_next(&m->pieces, &node)));
    // With no pieces the text already ends in the CRLF of the blank line, and nothing is added.
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    return true;
}

// Read position in the composed text. The text is borrowed and must stay unchanged until the
// transfer ends.
struct smtp_upload {
    const std::string *text;
    size_t offset;
};

// libcurl calls this until it returns 0, which marks the end. A text of 100 bytes with room for 64
// is delivered as 64, 36 and 0.
size_t smtp_read(char *buffer, size_t size, size_t count, void *user) {
    auto *u = static_cast<smtp_upload *>(user);
    size_t room = size * count;
    size_t left = u->text->size() - u->offset;
    size_t n = left < room ? left : room;
    memcpy(buffer, u->text->data() + u->offset, n);
    u->offset += n;
    return n;
}

} // namespace

// Takes no lock and keeps the message as it is. An unusable sender or recipient list still returns
// 0, with an empty string in *out. The string comes from strdup, so the caller frees it.
int vqxs_email_compose(const email_message_t *message, const vqxs_email_params_t *params,
                       char **out) {
    if (!out) return SYS_ERROR_INVALID_PARAMETER;
    *out = nullptr;
    if (!message || !params) return SYS_ERROR_INVALID_PARAMETER;
    std::string text, why;
    std::vector<std::string> rcpt;
    try {
        if (!smtp_compose(message, params, text, rcpt, why)) text.clear();
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    *out = strdup(text.c_str());
    return *out ? 0 : SYS_ERROR_NOT_ENOUGH_MEMORY;
}

// Once both pointers are checked, each way out empties the message's body, even when the lock
// can't be taken, so a retry has to fill the body again. Each return after a successful email_lock
// must unlock first.
int vqxs_email_send(email_message_t *message, const vqxs_email_params_t *params) {
    if (!message || !params) return SYS_ERROR_INVALID_PARAMETER;
    int lrc = email_lock();
    if (lrc != 0) {
        email_message_reset_body(message);
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "e-mail: unable to lock (%d)", lrc);
    }
    smtp_set_result(message, 0, "");
    int result = 0;
    std::string text, why;
    std::vector<std::string> rcpt;
    bool composed = false;
    try {
        composed = smtp_compose(message, params, text, rcpt, why);
    } catch (const std::bad_alloc &) {
        smtp_set_result(message, VQXS_EMAIL_PAYLOAD_FAILED, kSmtpPayloadError);
        email_message_reset_body(message);
        email_unlock();
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if (!composed) {
        // No usable recipient is told apart from a bad sender by rcpt, which is filled before the
        // sender is checked.
        if (rcpt.empty()) {
            smtp_set_result(message, VQXS_EMAIL_NO_RECIPIENTS, kSmtpNoRecipients);
            if (!why.empty()) vqxs_log(SYS_LOG_WARNING, "e-mail: %s", why.c_str());
        } else {
            smtp_set_result(message, VQXS_EMAIL_PAYLOAD_FAILED, kSmtpPayloadError);
            vqxs_log(SYS_LOG_WARNING, "e-mail: %s", why.c_str());
        }
        email_message_reset_body(message);
        email_unlock();
        return SYS_ERROR_INVALID_PARAMETER;
    }
    // Only possible after composing, since text now holds its own copy of the pieces.
    email_message_reset_body(message);

    // Global initialisation of libcurl must not run twice at once, hence the once flag.
    std::call_once(smtp_curl_once,
                   [] { smtp_curl_global = curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL *curl =
        smtp_curl_global == CURLE_OK && smtp_host_ok(params->host) ? curl_easy_init() : nullptr;
    if (!curl) {
        smtp_set_result(message, VQXS_EMAIL_TRANSFER_FAILED,
                        smtp_host_ok(params->host) ? "unable to start the transfer"
                                                   : "invalid SMTP server host");
        vqxs_log(SYS_LOG_ERROR, "e-mail: %s", message->response);
        email_unlock();
        return VQXS_EMAIL_TRANSFER_FAILED;
    }
    bool smtps = params->security == VQXS_EMAIL_SECURITY_SMTPS;
    bool tls = smtps || params->security == VQXS_EMAIL_SECURITY_STARTTLS;
    std::string url = std::string(smtps ? "smtps://" : "smtp://") + params->host;
    // Port 0 leaves the choice to libcurl, which uses the default of the URL's scheme.
    if (params->port) url += ":" + std::to_string(params->port);
    bool login = params->user && *params->user;
    if (!tls && params->password && *params->password)
        vqxs_log(SYS_LOG_WARNING,
                 "e-mail: the password for %s goes over a connection without encryption",
                 params->host);
    // The same limit covers connecting and the whole transfer, so a large message over a slow line
    // needs a higher value than the default.
    uint32_t timeout = params->timeout_sec ? params->timeout_sec : kSmtpDefaultTimeoutSec;
    // Starts empty so that an error without a detailed text can be recognised below.
    char errbuf[CURL_ERROR_SIZE] = "";
    struct curl_slist *rcpt_list = nullptr;
    for (auto &r : rcpt) {
        struct curl_slist *n = curl_slist_append(rcpt_list, ("<" + r + ">").c_str());
        if (!n) break;
        rcpt_list = n;
    }
    std::string mail_from = "<" + smtp_one_line(params->from_email) + ">";
    // libcurl keeps only pointers to upload, errbuf and rcpt_list; they have to outlive
    // curl_easy_perform.
    smtp_upload upload{&text, 0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeout));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, instead of going
    // on in plain text. With smtps the connection is encrypted from the start.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (params->ca_file && *params->ca_file)
        curl_easy_setopt(curl, CURLOPT_CAINFO, params->ca_file);
    // Without a user name no login is attempted, even if a password is set.
    if (login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, params->user);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, params->password ? params->password : "");
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mail_from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt_list);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, smtp_read);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
    // Composing guaranteed at least one recipient, so an empty list here means memory ran out, and
    // no connection is opened.
    CURLcode cc = rcpt_list ? curl_easy_perform(curl) : CURLE_OUT_OF_MEMORY;
    if (cc != CURLE_OK) {
        // Stays 0 when the server never answered, for example on a failed connect; otherwise the
        // reply code is added to the text, as in "(server reply 550)".
        long reply = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
        char buf[EMAIL_RESPONSE_SIZE];
        const char *what = errbuf[0] ? errbuf : curl_easy_strerror(cc);
        if (reply)
            snprintf(buf, sizeof buf, "%s (server reply %ld)", what, reply);
        else
            snprintf(buf, sizeof buf, "%s", what);
        smtp_set_result(message, VQXS_EMAIL_TRANSFER_FAILED, buf);
        vqxs_log(SYS_LOG_ERROR, "e-mail to %s via %s: %s", params->recipients, params->host, buf);
        result = VQXS_EMAIL_TRANSFER_FAILED;
    }
    curl_slist_free_all(rcpt_list);
    curl_easy_cleanup(curl);
    email_unlock();
    return result;
}

// Same as vqxs_email_send with the parameters as an untyped pointer, which must point to a
// vqxs_email_params_t.
int vqxs_email_sender(email_message_t *message, const void *params) {
    return vqxs_email_send(message, static_cast<const vqxs_email_params_t *>(params));
}
