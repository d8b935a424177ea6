// CDialogConfigSiteODBC: the page "Dodatkowa baza danych" (form 625) of the advanced server
// sheet: the server's copy of its measurements into another database through ODBC (or into the
// maker's measurement cloud over the same link), its data source, formats and optional login,
// and the server's test of those settings. CDialogConfigODBCVars (form 780) chooses the
// variables exported. Both edit the section "odbc" and the children of "odbc_var" of the
// sheet's configuration copy. The data sources are those of the server's computer: the list
// and the test are asked of the server through the site link (config_site_link.h).
//
// The password edit is masked; a masked value the server sent in place of the stored one is
// written back as it came, which the server takes as "unchanged".
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/property_sheet.h"

class CSite;
class CSiteConfig;
class QRadioButton;

namespace Ui {
class CDialogConfigSiteODBC;
class CDialogConfigODBCVars;
} // namespace Ui

class CDialogConfigSiteODBC : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 625;
    static constexpr unsigned IDC_ENABLE = 6250;
    static constexpr unsigned IDC_DSN = 6251;
    static constexpr unsigned IDC_ADMIN = 6252;
    static constexpr unsigned IDC_REFRESH = 6253;
    static constexpr unsigned IDC_VARIABLES = 6254;
    static constexpr unsigned IDC_SUMMARY = 6255;
    static constexpr unsigned IDC_CLOUD = 6256;
    static constexpr unsigned IDC_SEP_POINT = 6257; // ... 6259 the system's
    static constexpr unsigned IDC_TIME_TIMESTAMP = 6260; // 6261 DATETIME
    static constexpr unsigned IDC_LOGIN = 6262;
    static constexpr unsigned IDC_PASSWORD = 6263;
    static constexpr unsigned IDC_HOST = 6264;
    static constexpr unsigned IDC_DB = 6265;
    static constexpr unsigned IDC_CONNECTION = 6266;
    static constexpr unsigned IDC_SINGLE_INSERT = 6267;
    static constexpr unsigned IDC_PREFIX = 6268;
    static constexpr unsigned IDC_INTERVAL_CHECK = 6269;
    static constexpr unsigned IDC_INTERVAL = 6270;
    static constexpr unsigned IDC_TEST = 6272;

    CDialogConfigSiteODBC(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigSiteODBC() override;

    // The server's data sources into the list ("Odśwież").
    void RefreshSources();
    // The server's test of the settings shown ("Test ustawień").
    void TestSettings();
    // The variable choice, then the summary again.
    void ChooseVariables();

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    // The values of the page as they will be written; false (the warning shown) when the page
    // may not be left.
    struct values_t {
        int dec_sep = 0;
        int time_format = 0;
        int interval = 0;
        std::string dsn;
    };
    bool Validate(values_t *out);
    void ShowVariableSummary();
    void OnExport();
    void OnInterval();
    void OnCloud();
    void StartAdministrator();
    std::vector<QRadioButton *> Separators() const;
    std::vector<QRadioButton *> TimeFormats() const;

    std::unique_ptr<Ui::CDialogConfigSiteODBC> form_;
    CSiteConfig *config_;
    CSite *site_;
    int var_count_ = 0;
};

class CDialogConfigODBCVars : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 780;
    static constexpr unsigned IDC_ALL = 7800;
    static constexpr unsigned IDC_LIST = 7801;

    CDialogConfigODBCVars(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigODBCVars() override;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    std::unique_ptr<Ui::CDialogConfigODBCVars> form_;
    CSiteConfig *config_;
    CSite *site_;
    std::vector<std::string> names_;
};
