// On a virtual X display: the report template's dialog with its sheet on the "Zmienne" page,
// two variables listed — each row drawn with its name, the rows below them empty, the two
// option boxes drawn, the first one ticked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTreeWidget>

#include "common/cfg.h"
#include "dialog_picture.h"
#include "logdata/report_sheet.h"
#include "picture_support.h"
#include "ui/dialog.h"

namespace {

// Answers the dialog with fixed values and leaves every output argument untouched, so the sheet on
// show is the one the test builds in its own tree.
class sheet_picture_server : public report_sheet_server {
public:
    bool ReadConfig(cfg_node_t *) override { return true; }
    void ClearConfigRevision() override {}
    bool CheckSheetRights(uint32_t) override { return true; }
    std::vector<device_t> RecentDevices() override { return {}; }
    int GetSheet(uint32_t, cfg_node_t *) override { return 0; }
    int SetSheet(const char *) override { return 0; }
    int DeleteSheet(uint32_t) override { return 0; }
    int ListImages(std::vector<std::string> *) override { return 0; }
    report_result_t MakeReport(const char *, const QString &) override { return REPORT_FAILED; }
    QString ChooseSaveFile(QWidget *, const QString &) override { return {}; }
    void OpenFile(QWidget *, const QString &) override {}
    QString DisplayName(const std::string &name) override { return QString::fromStdString(name); }
    CLogDataTables *Tables() override { return nullptr; }
    void ShowError() override {}
    void ShowHelp(QWidget *, unsigned) override {}
};

} // namespace

TEST(ReportSheetPicture, VariablesPage)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    sheet_picture_server server;
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_node_t *node = cfg_add_node(&tree, cfg_add_node(&tree, nullptr, "sheet"), "1");
    cfg_set_uint(&tree, node, "id", 70001);
    cfg_set_string(&tree, node, "name", "Raport dzienny");
    SheetSetVars(&tree, node, {{"Zaklad/Kocioł/temperatura", 2, 0}, {"Zaklad/Kocioł/ciśnienie", 2, 1}});
    // Takes the server and the address of the tree, so both are declared ahead of it.
    CDialogSheet dialog(server, &tree, false);
    bool checked = false;
    // The script has to exist before DoModal, because its callback works on the dialog while that
    // is open.
    vqxw::dialog_script script{dialog_picture_run("report_sheet_vars_picture.png", [&](vqxw::dialog &d, const QImage &) {
        // The cast holds because the only dialog this test opens is the CDialogSheet above.
        CDialogSiteSheetConfig *sheet = static_cast<CDialogSheet &>(d).Sheet();
        ASSERT_TRUE(sheet->SetActivePage(3));
        auto *list = d.Control<QTreeWidget>(CDialogSiteSheetVars::IDC_LIST);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        QImage shot, previous;
        // Waits until two grabs in a row are equal, so a half-painted screen is not measured. The
        // first pass cannot succeed: previous is still a null image then. The last grab stays in
        // shot for the pixel counts below.
        ASSERT_TRUE(vqxc_test::picture_serve([&] {
            previous = shot;
            shot = vqxc_test::picture_grab_screen("report_sheet_vars_picture.png");
            return list->isVisible() && !shot.isNull() && shot == previous;
        }));
        for (int i = 0; i < 2; ++i) {
            // Item rectangles are relative to the viewport, while the shot is of the screen, hence
            // the conversion.
            const QRect row = dialog_picture_global(list->viewport(), list->visualItemRect(list->topLevelItem(i)));
            EXPECT_GT(vqxc_test::picture_count(shot, row, dialog_picture_dark), 15) << i;
        }
        const QRect last = list->visualItemRect(list->topLevelItem(1));
        // Starts 4 pixels under the last row and covers two row heights: with rows 20 high from y
        // 0, last.bottom() is 39 and the strip runs from 43 to 82.
        const QRect below = dialog_picture_global(
            list->viewport(), QRect(0, last.bottom() + 4, list->viewport()->width(), last.height() * 2));
        EXPECT_LT(vqxc_test::picture_count(shot, below, dialog_picture_dark), 3) << "no row drawn below";
        for (unsigned id : {CDialogSiteSheetVars::IDC_STATISTICS, CDialogSiteSheetVars::IDC_DB}) {
            auto *box = d.Control<QCheckBox>(id);
            const QRect r = dialog_picture_global(box, box->rect());
            EXPECT_GT(vqxc_test::picture_count(shot, r, dialog_picture_dark), 20) << id;
        }
        EXPECT_TRUE(d.Control<QCheckBox>(CDialogSiteSheetVars::IDC_STATISTICS)->isChecked());
        // A failed ASSERT returns from the lambda only, not from the test. The flag then stays
        // false and the check after DoModal fails, as it does when the callback never runs.
        checked = true;
    })};
    dialog.DoModal();
    EXPECT_TRUE(checked);
    cfg_destroy(&tree);
}
