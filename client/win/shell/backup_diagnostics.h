// The diagnostic package: one zip file that the user e-mails to the maker's support, holding
// each connected server's diagnostic archive (command 40, "vqx_<site number>.zip"), the
// server and client configurations and, with the engine inside the client, the server's logs.
//
// The configurations go into the package as copies in which every secret value (passwords and
// their digests, PINs, keys, relay and mail passwords, the administrator's digest) carries the
// placeholder the server's own archive uses; a configuration that cannot be read to hide its
// secrets is not packed at all. The servers' archives, the masked copies and a log's tail are
// written into a private folder (mode 0700) made for the package and removed with it.
//
// Threads: the user-interface thread; the servers are asked inside their wait dialogs.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSite;
class QWidget;

// Bytes of a log that go into the package: a longer log is cut to its last bytes.
constexpr uint64_t kDiagLogTail = 20000000;

// The file name of the server log by the value "out" of the section "log" of the server
// configuration: "vqxs.log" for none, an empty value, "@off", "@stderr" and "@syslog"; empty
// (no file) for "@debug"; else the value's last path component.
std::string diag_server_log_name(const char *out);

// The copy of a configuration file's text with every secret replaced by the placeholder: the
// common table of secret keys, and the administrator's digest of "vqxc.cfg". 0, or the
// parser's code with *out empty.
int diag_mask_config(const std::string &text, std::string *out);

// The filter of a save dialog ("text|pattern|...||") in the form of Qt's file dialog.
QString diag_dialog_filter(const QString &text);

// What a package is made of.
struct diag_env_t {
    QString zip_path; // the package
    QString etc_dir;       // "vqxs.cfg"
    QString client_config; // "vqxc.cfg"
    QString log_dir;  // the server's logs
    // The sites in site-list order.
    std::vector<CSite *> sites;
    // Some site runs the engine inside the client.
    bool engine_in_client = false;
    uint64_t log_tail = kDiagLogTail;
    // The support's mail address (none: no mail program is opened).
    QString support_address;
    // Where the private folder is made (empty: the temporary directory).
    QString scratch_parent;
    QWidget *parent = nullptr;
};

// Makes the package: true when it is complete, false after the message of the failing step or
// the user's "no" (the zip file is left as far as it was written).
bool app_diagnostic_package(const diag_env_t &env);

// The mail program with a new message to address (subject "VQX"); tests replace it. Null:
// the desktop's handler of "mailto:" links.
using diag_mail_opener_t = std::function<void(const QString &mailto)>;
void DiagSetMailOpener(diag_mail_opener_t opener);
