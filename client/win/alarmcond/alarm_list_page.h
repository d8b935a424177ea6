// CDialogConfigAlarmsList: the base of the list pages of the alarm sheet (CDialogConfigAlarms,
// alarm_sheet.h): a report list (control 1700, in the place of 2685) of the alarms of one kind
// (or of the alarm groups), the filter edit 3020 and the buttons "Testuj" (1870), "Testuj jeden"
// (1872), "Dodaj zestaw" (1704), "Kopiuj zestaw" (3405), "Dodaj" (1702), "Edytuj" (1703) and
// "Usuń" (1769). Every row's item data is the alarm's section (a child of "alarm/action").
//
// The pages change the sheet's configuration copy at once; a page's modified flag is set by every
// add, edit, copy or delete that changed it and cleared by the sheet's successful Apply, and the
// sheet's caller sends the copy when a flag is set after OK. A page whose last fill showed an
// alarm marked invalid posts itself message 1034 when it is activated (at most once in 5 seconds
// per page), whose handler shows warning 310.
//
// The dialogs that add and edit alarms are the event dialogs, reached through the slots of
// alarm_event_dialogs.h: while one is empty the buttons that would open it are disabled.
//
// The user-interface thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "ui/message.h"
#include "ui/property_sheet.h"

namespace Ui {
class CDialogConfigAlarmsList;
}
class CDialogConfigAlarms;
class CReportCtrl;
class CSite;
class CSiteConfig;

// The message a list page posts itself to show the configuration-error warning.
constexpr unsigned WM_ALARMS_CONFIG_ERROR = 1034;

// Builds a page's framed report list in front of the hidden placeholder that marks its place and size; the
// list takes the layout's spare room.
CReportCtrl *alarm_list_in_place(QWidget *page, QWidget *place, unsigned id, uint32_t style);

class CDialogConfigAlarmsList : public vqxw::window<vqxw::property_page> {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 330;
    static constexpr unsigned IDC_LIST = 1700;
    static constexpr unsigned IDC_ADD = 1702;
    static constexpr unsigned IDC_EDIT = 1703;
    static constexpr unsigned IDC_ADD_SET = 1704;
    static constexpr unsigned IDC_DELETE = 1769;
    static constexpr unsigned IDC_TEST = 1870;
    static constexpr unsigned IDC_TEST_ONE = 1872;
    static constexpr unsigned IDC_FILTER = 3020;
    static constexpr unsigned IDC_PLACE = 2685;
    static constexpr unsigned IDC_COPY_SET = 3405;

    // The page's form id and tab caption (string id); the report control's style.
    CDialogConfigAlarmsList(unsigned template_id, unsigned caption_id, uint32_t list_style,
                            QWidget *parent = nullptr);
    ~CDialogConfigAlarmsList() override;

    // The sheet's copy and site (set by the sheet before the page is made).
    CSiteConfig *m_config = nullptr;
    CSite *m_site = nullptr;

    int m_errorFlag = 0;
    int m_showTest = 1;
    int m_modified = 0;
    uint32_t m_lastWarning = 0; // seconds since 1970 of the last warning 310
    QString m_filter;           // upper case, trimmed

    CReportCtrl *List() const { return list_; }
    // The alarm sections of the selected rows, in list order.
    std::vector<cfg_node_t *> SelectedAlarms() const;
    // Marks the page changed (its flag and the sheet's Apply button).
    void MarkModified();
    // The sheet's successful Apply: the flag and the mark cleared.
    void ClearModified();

    // The page's operations (the Part's order of slots), run by its buttons and list keys.
    virtual void DefineColumns() {}
    virtual void FillList() {}
    virtual bool AddAlarm() { return false; }
    virtual bool AddAlarmSet() { return false; }
    virtual bool EditAlarm() { return false; }
    virtual bool CopyAlarmSet() { return false; }
    virtual bool DeleteAlarms();
    virtual void TestAlarm() {}
    virtual void TestAlarmOne() {}
    // Enables "Edytuj", "Kopiuj zestaw", "Usuń" and "Testuj" while a row is selected (the
    // buttons whose dialog is not there stay disabled).
    virtual void UpdateButtons();

    // Button handlers (public for the tests; the buttons and keys call them).
    void OnAdd();
    void OnAddSet();
    void OnCopySet();
    void OnEdit();
    void OnDelete();
    void OnTest();
    void OnTestOne();
    void OnFilterChanged(const QString &text);

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    void OnInitDialog() override;
    bool OnSetActive() override;
    // The copy is the sheet's: nothing of the page's own to take, and the flags stay for the
    // caller until the sheet's Apply sends the copy.
    bool OnApply() override { return true; }

    // Whether the dialog of an operation is there (its button's enabling).
    virtual bool CanAdd() const { return false; }
    virtual bool CanEdit() const { return false; }
    virtual bool CanAddSet() const { return false; }
    virtual bool CanCopySet() const { return false; }

    // Column helpers of DefineColumns: column n (its title's string id, width, centred); a
    // width of -1 is the rest of the list's width (at least 70).
    struct column_t {
        unsigned title;
        int width;
        bool centred;
    };
    void SetColumns(const std::vector<column_t> &columns);
    void ShowSetButtons(bool shown);
    // Keeps the list's scroll position across an operation and its refill.
    void KeepScroll(const std::function<void()> &run);
    // The name text of an alarm: "alarm_name", or "<brak>" (string 90).
    static QString AlarmNameText(const cfg_node_t *tree, const cfg_node_t *alarm);
    // Shown by the filter: no filter, the name, or one of the extra texts contains it.
    bool PassesFilter(const QString &name, const std::vector<QString> &extra) const;

    std::unique_ptr<Ui::CDialogConfigAlarmsList> form_;
    CReportCtrl *list_ = nullptr;

private:
    void OnListNotify(int code, uint32_t keys);
};
