// CZT620Page: the page base of the ZT620 controllers' settings sheets. A page is a form whose
// value edits (CZT620ValueEdit), check boxes and radio groups are its members: the opener
// fills the edits (SetRange) and the check and radio members before the run and reads them
// back after OK, so a page the user never opened gives back what it was given. The radios of
// one group share a parent widget in the form; a group's member is the index of its checked
// radio (an index outside the group checks none, and saving with none checked keeps it).
//
// When the page is made it loads its controls, shows its titles in bold and applies its
// enabling rules (ApplyRules); a rule bound to clicks runs again on every click of those
// controls. Leaving the page saves the controls with the value edits' checks, then runs the
// page's own checks (Check), whose first failure shows its error box and keeps the page.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "controls/value_edit.h"
#include "controls/wnd_attr.h"
#include "ui/property_sheet.h"

class QAbstractButton;
class QRadioButton;

class CZT620Page : public vqxw::property_page {
    Q_OBJECT
public:
    explicit CZT620Page(unsigned template_id, QWidget *parent = nullptr);
    ~CZT620Page() override;

    // The value edit, check box or any control of that id on this page (null when it has none).
    CZT620ValueEdit *Edit(unsigned id) const;
    QAbstractButton *Button(unsigned id) const;
    // The check box's member (0 or 1) and the radio group's member, the group named by any of
    // its radios.
    int &CheckValue(unsigned id);
    int &RadioIndex(unsigned id);

protected:
    // Once the form is set up: finds the page's edits, check boxes and radio groups, and the
    // titles to show in bold.
    void Collect(std::initializer_list<unsigned> bold_titles);
    // rule runs on every click of these controls.
    void OnClicks(std::initializer_list<unsigned> ids, std::function<void()> rule);
    void Enable(std::initializer_list<unsigned> ids, bool on);
    // Whether the button of that id shows checked now.
    bool IsChecked(unsigned id) const;
    // An error box with the text of that string id; false, so a check can return it.
    bool Refuse(unsigned message);

    void OnInitDialog() override;
    void DoDataExchange(vqxw::data_exchange &dx) override;
    bool OnKillActive() override;
    virtual void ApplyRules() {}
    // The page's checks after its controls were saved; false keeps the page.
    virtual bool Check() { return true; }

private:
    struct radio_group {
        std::vector<QRadioButton *> radios;
        int index = 0;
    };
    radio_group *GroupOf(unsigned id);

    std::vector<CZT620ValueEdit *> edits_;
    std::map<unsigned, int> checks_;
    std::vector<radio_group> radios_;
    std::vector<QWidget *> bold_;
    std::vector<std::unique_ptr<CWndAttr>> attrs_;
};
