// What the device sheet's tests share: a configuration from rows, and a stand-in for the
// general page of the sheet (its own page comes with the device-kind pages), registered while
// the guard lives: its fields (edits made in code, by id) give the kind, the name, the
// connection and model pages and the path of a connection without a page; leaving it forward
// writes them into the sheet and rebuilds the list behind it, as the general page does.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>

#include <initializer_list>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "report_cell_check.h"
#include "devcfg/device_sheet.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

struct devtest_row_t {
    const char *section, *key, *value;
};

inline void devtest_fill(CSiteConfig &config, std::initializer_list<devtest_row_t> rows)
{
    for (const devtest_row_t &r : rows)
        cfg_set_string_at(config.Tree(), r.section, r.key, r.value);
}

inline std::string devtest_value(const CConfigTree &tree, const char *section, const char *key)
{
    const char *v = cfg_get_value_at(tree.Tree(), section, key);
    return v != nullptr ? v : "<none>";
}

// Selects the rows of a device list named `name` (first column), as a click does.
inline void devtest_select_row(CReportCtrl &list, const char *name)
{
    for (int item = 0; item < list.GetItemCount(); item++)
        if (list.GetItemText(item, 0) == name) {
            const int row = list.GetRowFromItem(item);
            list.SelectItems(row, row, true, false, false, true);
        }
}

class devtest_general_page : public vqxw::property_page {
public:
    static constexpr unsigned IDC_KIND = 1001, IDC_NAME = 1002, IDC_CONNECTION = 1003, IDC_MODEL = 1004,
                              IDC_PATH = 1005;

    explicit devtest_general_page(CDialogConfigDevice &sheet) : vqxw::property_page(DEVICE_PAGE_GENERAL), sheet_(sheet)
    {
        auto *layout = new QVBoxLayout(this);
        for (unsigned id : {IDC_KIND, IDC_NAME, IDC_CONNECTION, IDC_MODEL, IDC_PATH}) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(ControlName(id));
            layout->addWidget(edit);
            // As the general page's lists do: each choice rebuilds the pages behind it.
            QObject::connect(edit, &QLineEdit::textChanged, this, [this] {
                if (IsMade())
                    Choose();
            });
        }
    }
    QString text(unsigned id) const { return Control<QLineEdit>(id)->text(); }

protected:
    void OnInitDialog() override
    {
        Control<QLineEdit>(IDC_KIND)->setText(QString::fromStdString(sheet_.KindKey()));
        Control<QLineEdit>(IDC_NAME)->setText(QString::fromStdString(sheet_.DeviceName()));
    }
    bool OnSetActive() override
    {
        Buttons();
        return true;
    }
    bool OnKillActive() override
    {
        Choose();
        return true;
    }

private:
    void Buttons()
    {
        const bool alone = sheet_.GetPageCount() < 2;
        sheet_.SetWizardButtons(false, !alone, alone);
    }
    void Choose()
    {
        sheet_.SetKindKey(text(IDC_KIND).toStdString());
        sheet_.SetDeviceName(text(IDC_NAME).toStdString());
        sheet_.SetConnectionPage(text(IDC_CONNECTION).toUInt());
        if (sheet_.ConnectionPage() == DEVICE_PAGE_SERIAL)
            sheet_.SetSerialPortMode(true);
        sheet_.SetExtraPage(0);
        sheet_.SetModelPage(text(IDC_MODEL).toUInt());
        if (sheet_.ConnectionPage() == 0 && !text(IDC_PATH).isEmpty())
            sheet_.SetConnectionPath(text(IDC_PATH).toStdString());
        sheet_.RebuildPages(this);
        if (sheet_.GetActivePage() == this)
            Buttons();
    }
    CDialogConfigDevice &sheet_;
};

// The stand-in registered while it lives (the real one put back after).
class devtest_general_guard {
public:
    devtest_general_guard() : previous_(DeviceSheetPageMaker(DEVICE_PAGE_GENERAL))
    {
        DeviceSheetSetPageMaker(DEVICE_PAGE_GENERAL, [](CDialogConfigDevice &s) { return new devtest_general_page(s); });
    }
    ~devtest_general_guard() { DeviceSheetSetPageMaker(DEVICE_PAGE_GENERAL, previous_); }
    devtest_general_guard(const devtest_general_guard &) = delete;
    devtest_general_guard &operator=(const devtest_general_guard &) = delete;

private:
    device_page_maker_t previous_;
};

// A script run of the stand-in: the kind, the name, the connection and model pages and the
// page-less path, then Next (or Finish when it stays alone).
inline vqxw::dialog_script::run devtest_general(const char *kind, const char *name, unsigned connection,
                                                unsigned model, const char *path = "")
{
    vqxw::dialog_script::run r;
    r.fill(devtest_general_page::IDC_KIND, QString::fromUtf8(kind))
        .fill(devtest_general_page::IDC_NAME, QString::fromUtf8(name))
        .fill(devtest_general_page::IDC_CONNECTION, QString::number(connection))
        .fill(devtest_general_page::IDC_MODEL, QString::number(model))
        .fill(devtest_general_page::IDC_PATH, QString::fromUtf8(path));
    return r;
}

// Every dialog the script met had a run of its own (none cancelled at the script's end) and
// found every control its run names.
inline void devtest_expect_played(const vqxw::dialog_script &script)
{
    for (const auto &shown : script.dialogs()) {
        EXPECT_FALSE(shown.unanswered) << shown.dialog.toStdString();
        EXPECT_TRUE(shown.missing.isEmpty()) << shown.dialog.toStdString();
    }
}

// Plays `run` on the sheet, then "Zakończ" and Cancel should the sheet stay open: the sheet ends
// with OK unless a refusal is expected, its one dialog finds every control the run names, and no
// box shows unless a refusal is expected. `boxes`: the boxes shown. Call it through
// ASSERT_NO_FATAL_FAILURE.
inline void devtest_finish(CDialogConfigDevice &sheet, vqxw::dialog_script::run run, bool refused,
                           std::vector<vqxw::message_box_script::shown> &boxes)
{
    run.press(vqxw::ID_WIZFINISH).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{run};
    vqxw::message_box_script shown;
    EXPECT_EQ(sheet.DoModal(), refused ? vqxw::IDCANCEL : vqxw::IDOK);
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_TRUE(script.dialogs()[0].missing.isEmpty()) << script.dialogs()[0].missing.join(',').toStdString();
    boxes = shown.boxes();
    if (!refused)
        for (const auto &b : boxes)
            ADD_FAILURE() << b.text.toStdString();
}
