// CDialogAbout: the about box of the "O programie" command: the program's title in bold, its
// version line ("Wersja %s" with FormatVersion of the client's version), the maker's web page
// and support e-mail address as links, a notice on copying the program and the maker's logo.
// The two addresses are the installation's (the settings file "vqxcwin.ini", shell/
// client_settings.h); a missing one shows no link. A link opens through the desktop's handler
// (AppDesktop().open_url: QDesktopServices, xdg-open), the mail link as a "mailto:" address.
//
// Form: about_dialog.ui (178 the logo, 1124 the title, 1078 the version, 1001 the web link,
// 1002 the mail link, 1125 the notice, 1 "Zamknij").
#pragma once

#include <QString>
#include <memory>

#include "ui/dialog.h"

struct app_version_t;

namespace Ui {
class CDialogAbout;
}

class CDialogAbout : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 100;
    static constexpr unsigned IDB_LOGO = 178;
    static constexpr unsigned IDC_LOGO = 178;
    static constexpr unsigned IDC_TITLE = 1124;
    static constexpr unsigned IDC_VERSION = 1078;
    static constexpr unsigned IDC_WEB = 1001;
    static constexpr unsigned IDC_MAIL = 1002;
    static constexpr unsigned IDC_NOTICE = 1125;

    explicit CDialogAbout(QWidget *parent = nullptr);
    ~CDialogAbout() override;

    // Before the run: the addresses (the settings file's when not set) and the version (the
    // client's when not set).
    void SetAddresses(const QString &web, const QString &mail);
    void SetVersion(const app_version_t &version);

    // The targets the links open ("" when none).
    QString WebTarget() const;
    QString MailTarget() const;

    // The logo: bitmap 178, our own picture unless one is registered.
    static QPixmap Logo();

protected:
    void OnInitDialog() override;

private:
    void OpenLink(const QString &target);

    std::unique_ptr<Ui::CDialogAbout> form_;
    bool addresses_set_ = false;
    QString web_;
    QString mail_;
    QString version_;
};
