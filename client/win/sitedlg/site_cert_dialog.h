// CDialogSiteCert: the server's TLS certificate, shown for viewing (mode 0: one "OK" button) or
// as the question whether to accept it (mode 1: "Zaakceptuj" ends with IDOK, "Odrzuć" with
// IDCANCEL). The caller fills the texts of the certificate before DoModal: the verification
// status, the SHA-1 fingerprint ("SHA1 XX:XX:...") with the SHA-256 one below it, the issuer and
// subject names and the printed certificate, which shows in a fixed-pitch font.
#pragma once

#include <QString>
#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogSiteCert;
}

// The texts of one certificate.
struct site_cert_texts_t {
    QString status, sha1, sha256, issuer, subject, content;
};

class CDialogSiteCert : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4632;
    static constexpr unsigned IDC_STATUS = 2407;
    static constexpr unsigned IDC_FINGERPRINT = 2408;
    static constexpr unsigned IDC_ISSUER = 1806;
    static constexpr unsigned IDC_SUBJECT = 2052;
    static constexpr unsigned IDC_CONTENT = 3869;
    static constexpr const char *kSha256 = "sha256";
    enum mode_t { kView = 0, kQuestion = 1 };

    explicit CDialogSiteCert(QWidget *parent = nullptr);
    ~CDialogSiteCert() override;

    int m_mode = kView;
    site_cert_texts_t m_cert;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogSiteCert> form_;
};
