// The e-mail output kind ("email"): one message per notice over SMTP, each send recorded in
// "Wysłane e-maile" (table type 10). Keys and per-alarm keys: see alarm_out.h.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "alarms/alarm_out_kind.h"
#include "alarms/email_smtp.h"
#include "alarms/report.h"
#include "base/status.h"
#include "common/email_message.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/record.h"
#include "db/vqxdb.h"

namespace {

constexpr const char *kAlarmOutEmailTable = "Wysłane e-maile";
constexpr const char *kAlarmOutDefaultSubject = "vqx: alarm";

// An e-mail output's settings, copied from its section at open.
struct alarm_out_email : alarm_out_settings {
    std::string host, user, password, from_name, from_email, recipient, subject, ca_file;
    int security = VQXS_EMAIL_SECURITY_PLAIN;
    uint16_t port = 25;
};

std::unique_ptr<alarm_out_settings> alarm_out_read_email(const cfg_node_t *tree,
                                                         const cfg_node_t *node,
                                                         std::string *error) {
    auto settings = std::make_unique<alarm_out_email>();
    alarm_out_email &e = *settings;
    const char *mode = cfg_get_value(tree, node, "mode");
    if (mode && *mode && strcmp(mode, "smtp") != 0)
        *error = std::string("e-mail mode \"") + mode + "\" is not supported (smtp only)";
    e.host = alarm_out_value(tree, node, "smtp_host");
    e.user = alarm_out_value(tree, node, "smtp_user");
    e.password = alarm_out_value(tree, node, "smtp_password");
    e.ca_file = alarm_out_value(tree, node, "smtp_ca_file");
    std::string conn = alarm_out_value(tree, node, "smtp_connection");
    if (conn == "ssl")
        e.security = VQXS_EMAIL_SECURITY_SMTPS;
    else if (conn == "starttls")
        e.security = VQXS_EMAIL_SECURITY_STARTTLS;
    else
        e.security = VQXS_EMAIL_SECURITY_PLAIN;
    int port = cfg_get_int(tree, node, "smtp_port", -1);
    if (port < 0)
        e.port = e.security == VQXS_EMAIL_SECURITY_SMTPS ? 0 : 25;
    else if (port > 65535)
        *error = "invalid smtp_port";
    else
        e.port = uint16_t(port);
    e.from_name = alarm_out_value(tree, node, "from_name");
    e.from_email = alarm_out_value(tree, node, "from_email");
    if (e.from_email.empty()) e.from_email = alarm_out_value(tree, node, "sender");
    e.recipient = alarm_out_value(tree, node, "default_recipient");
    e.subject = alarm_out_value(tree, node, "default_subject");
    if (e.subject.empty()) e.subject = kAlarmOutDefaultSubject;
    if (error->empty() && e.host.empty()) *error = "smtp_host is missing";
    return settings;
}

void alarm_out_record(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t sent, int status,
                      const std::string &recipient, const std::string &subject,
                      const std::string &body) {
    const vqxs_alarm_out_hooks_t &h = o->pool->hooks;
    if (!h.write_record) return;
    uint8_t rec[435];
    int rc = vqxdb_record_encode(VQXDB_TYPE_EMAIL, rec, sizeof rec,
                                 {{"t", int64_t(n->time > 0 ? n->time : sent)},
                                  {"t_sent", int64_t(sent)},
                                  {"device_id", int64_t(o->device_id)},
                                  {"status", int64_t(status)},
                                  {"recipient", alarm_out_cut(recipient, 80).c_str()},
                                  {"subject", alarm_out_cut(subject, 80).c_str()},
                                  {"body", alarm_out_cut(body, 256).c_str()}});
    if (rc == 0)
        rc = h.write_record(h.user, VQXDB_TYPE_EMAIL, kAlarmOutEmailTable, rec, sizeof rec);
    if (rc != 0)
        vqxs_log(SYS_LOG_ERROR, "alarm output %u: e-mail record not written (0x%x)", o->id,
                 unsigned(rc));
}

// The PDF of a report notice's sheet (empty: none), rendered for this attempt into a file of
// its own (created exclusively, mode 0600) that is gone again before it returns.
std::vector<uint8_t> alarm_out_report_pdf(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n) {
    std::vector<uint8_t> pdf;
    const vqxs_alarm_out_hooks_t &h = o->pool->hooks;
    if (n->kind != VQXS_ALARM_NOTICE_REPORT || n->report_sheet_id == 0 || !h.report_pdf)
        return pdf;
    char path[SYS_PATH_MAX + 1];
    if (sys_temp_file_name(path, sizeof path, "vqx_report") != 0) {
        vqxs_log(SYS_LOG_ERROR, "report <%s>: no temporary file for its PDF", n->action_name);
        return pdf;
    }
    bool made = false;
    int rc = h.report_pdf(h.user, n->report_sheet_id, path, &made);
    if (rc != 0)
        vqxs_log(SYS_LOG_ERROR, "report <%s>: PDF of sheet %d not made (0x%x)", n->action_name,
                 n->report_sheet_id, unsigned(rc));
    else if (!made)
        vqxs_log(SYS_LOG_WARNING, "report <%s>: no sheet %d, sent without PDF", n->action_name,
                 n->report_sheet_id);
    if (rc == 0 && made) {
        std::ifstream in(path, std::ios::binary);
        pdf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    unlink(path);
    return pdf;
}

// One delivery attempt of an e-mail notice; its status (0 delivered). Records it.
int alarm_out_deliver_email(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t code) {
    const alarm_out_email &e = o->as<alarm_out_email>();
    const char *own_rcpt = alarm_out_own(n, "email_recipient");
    const char *own_subject = alarm_out_own(n, "email_subject");
    std::string recipient = own_rcpt ? own_rcpt : e.recipient;
    std::string subject = own_subject ? own_subject : e.subject;
    // A device event's body as its class words it; another alarm's its active alarm's text.
    std::string generated = alarm_out_event_text(o, n, VQXS_ALARM_TEXT_EMAIL);
    std::string body = alarm_out_message(n, "email_body", "email_add_default_body", "\n\n",
                                         !generated.empty() ? generated : n->text);
    int32_t now = int32_t(sys_time_now());
    if (!o->error.empty()) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: %s", o->id, o->name.c_str(),
                 o->error.c_str());
        alarm_out_record(o, n, now, VQXS_ALARM_OUT_CONFIG_ERROR, recipient, subject,
                         "[" + o->error + "] " + body);
        return VQXS_ALARM_OUT_CONFIG_ERROR;
    }
    alarm_out_watch watch(code, o->id, o->name.c_str());
    // A report with its sheet's PDF goes as multipart/mixed: the text, then the attachment.
    std::string entity;
    const std::vector<uint8_t> pdf = alarm_out_report_pdf(o, n);
    if (!pdf.empty())
        entity = vqxs_report_mime(body, pdf, vqxs_report_attachment_name(n->action_name, n->time),
                                  "=_vqx_report_" + std::to_string(n->action_id) + "_" +
                                      std::to_string(n->time));
    email_message_t m;
    email_message_init(&m, EMAIL_MODE_SMTP);
    int status = 0;
    if (email_message_add_text(&m, body.c_str()) != 0) {
        status = VQXS_EMAIL_PAYLOAD_FAILED;
        alarm_out_copy(m.response, sizeof m.response, "Error during set payload text");
    } else {
        vqxs_email_params_t p{};
        p.host = e.host.c_str();
        p.user = e.user.c_str();
        p.password = e.password.c_str();
        p.port = e.port;
        p.security = e.security;
        p.from_email = e.from_email.c_str();
        p.from_name = e.from_name.c_str();
        p.recipients = recipient.c_str();
        p.subject = subject.c_str();
        p.ca_file = e.ca_file.empty() ? nullptr : e.ca_file.c_str();
        p.timeout_sec = o->pool->options.send_timeout_sec;
        p.date = now;
        p.mime_entity = entity.empty() ? nullptr : entity.c_str();
        uint32_t code_out = 0;
        const char *response = nullptr;
        int rc = email_message_send(&m, &p, &code_out, &response);
        status = code_out != 0 ? int(code_out) : rc;
    }
    int32_t sent = int32_t(sys_time_now());
    if (status == 0) {
        // The server took it: forgotten before its record is written.
        alarm_out_confirm(o, n, VQXS_ALARM_OUT_WHOLE);
        vqxs_log(SYS_LOG_INFO, "alarm output %u: e-mail <%s> sent to %s", o->id, subject.c_str(),
                 recipient.c_str());
        alarm_out_record(o, n, sent, 0, recipient, subject, body);
    } else {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u: e-mail <%s> to %s failed (%d): %s", o->id,
                 subject.c_str(), recipient.c_str(), status, m.response);
        alarm_out_record(o, n, sent, status, recipient, subject,
                         std::string("[") + m.response + "] " + body);
    }
    email_message_destroy(&m);
    return status;
}

} // namespace

const alarm_out_kind_t alarm_out_kind_email = {"email", alarm_out_read_email,
                                               alarm_out_deliver_email};
