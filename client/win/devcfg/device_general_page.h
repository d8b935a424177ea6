// CDialogConfigDeviceGeneral: the general page, the first page of the device sheet: the device
// kind (from the device-kind table, with a text filter), the device's descriptive name and the
// connection kind. The choices decide the pages the sheet shows after it: the connection page
// of the connection kind and the model page of the kind (devcfg/device_kind.h).
//
// CDeviceGeneralForm is the page without its widgets: the kind list and the connection list as
// the page fills them, the name, and the checks made when the page is left forward or the
// sheet finishes (Validate: the refusal's message id and its field). The page is its thin view
// (form device_general_page.ui: 1181 the filter, 1182 the kind list, 1183 the name, 1184 the
// connection list) on the sheet's link (devcfg/device_pages.h).
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ui/property_sheet.h"

class CDeviceSheetLink;
class CSiteConfig;

namespace Ui {
class CDialogConfigDeviceGeneral;
}

class CDeviceGeneralForm {
public:
    // Loads the sheet's values: the kind list (selecting the kind key's row), the name and the
    // stored name, the connection list (preselected by the path). edit: the kind cannot change.
    void Load(const std::string &kind_key, const std::string &name, const std::string &connection_path, bool edit);

    // The kind list: the table rows listed (indexes into DeviceKinds()), the chosen row (-1 none).
    const std::vector<int> &Kinds() const { return m_kinds; }
    int Kind() const { return m_kind; }
    void ChooseKind(int row) { m_kind = row; }
    // Refills the kind list around current (the list's shown text, else the kind key): a row is
    // listed when its display name or model key is current, the filter is empty, or its
    // upper-cased display name holds the filter; the row of current is chosen.
    void FillDeviceKinds(const QString &current);
    // A new filter text (upper-cased and trimmed): true, and the list refilled around the
    // chosen kind, when it differs from the stored filter.
    bool SetFilter(const QString &text);
    const QString &Filter() const { return m_filter; }

    // The chosen row's model key, empty when none is chosen.
    std::string KindKey() const;
    // The form id of the chosen kind's model page, 0 when it has none.
    unsigned ModelPageId() const;

    // The connection list: the bits of the chosen kind's mask in order, the chosen bit (-1 none).
    const std::vector<unsigned> &Connections() const { return m_connections; }
    int GetConnectionKind() const { return m_connection; }
    void ChooseConnection(int bit) { m_connection = bit; }
    // Refills the connection list keeping the chosen bit when the kind allows it; with none
    // chosen, the bit whose prefix begins the path ("inet:udps/" over "inet:").
    void FillConnectionKinds(const std::string &connection_path);
    // The form id of the chosen connection's page, 0 for none (also demonstration, Bluetooth).
    unsigned ConnectionPageId() const;
    // The path of a connection without a page: "demo:", "ble:", else empty.
    std::string PagelessPath() const;

    const QString &Name() const { return m_name; }
    const QString &StoredName() const { return m_storedName; }
    bool IsEdit() const { return m_edit; }

    // What refused the page: the message to show (0: none, or the configuration's own name
    // check, which shows its box when asked) and the control of the refused field.
    struct refusal_t {
        unsigned message = 0;
        unsigned field = 0;
        bool by_name_check = false;
        bool refused() const { return message != 0 || by_name_check; }
    };
    // The checks in order: a kind (1277), the name typed (trimmed; checked by the configuration
    // with section as the entry edited when it is empty or differs from the stored name; its
    // box only with show_name_box), a connection (1311). Passed: the name is taken.
    refusal_t Validate(const CSiteConfig *config, const std::string &section, const QString &typed_name,
                       bool show_name_box);

private:
    std::vector<int> m_kinds;
    int m_kind = -1;
    std::vector<unsigned> m_connections;
    int m_connection = -1;
    QString m_filter;
    QString m_name;
    QString m_storedName;
    bool m_edit = false;
};

class CDialogConfigDeviceGeneral : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 261;
    static constexpr unsigned IDC_FILTER = 1181, IDC_KIND = 1182, IDC_NAME = 1183, IDC_CONNECTION = 1184;

    explicit CDialogConfigDeviceGeneral(CDeviceSheetLink &sheet, QWidget *parent = nullptr);
    ~CDialogConfigDeviceGeneral() override;

    const CDeviceGeneralForm &Form() const { return m_form; }

    // The lists refilled from the form (their signals held).
    void FillDeviceKinds();
    void FillConnectionKinds();
    // The kind key from the chosen row, the sheet's model page, the pages behind this one,
    // the connection list and the buttons.
    void SelectModelPage();
    // The sheet's connection page from the chosen bit, the pages behind this one.
    void SelectConnectionPage();
    // Finish while the sheet has fewer than two pages, otherwise Next; never Back.
    void UpdateWizardButtons();

protected:
    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnWizardFinish() override { return true; } // checked as the page is left

private:
    void OnKindChanged();
    void OnConnectionChanged();
    void OnFilterChanged();

    CDeviceSheetLink &m_sheet;
    std::unique_ptr<Ui::CDialogConfigDeviceGeneral> form_;
    CDeviceGeneralForm m_form;
    bool m_initialising = true;
};
