// A picture of the watering entry dialog under Xvfb: the controllers' sections listed, one moved
// into the chosen list and drawn there, the amount edit its radio enabled drawn with its text.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTreeWidget>

#include "climate/col_water_dialog.h"
#include "climate/col_water_plan.h"
#include "picture_support.h"
#include "ui/dialog.h"

namespace {

using ColWaterPicture = vqxc_test::picture_in_process_test;

// A host with fixed sections and no schedule or last waterings, so nothing suggests an ending and
// the script has to press the amount radio button itself.
class cwp_host : public CColWaterHost {
public:
    std::vector<col_water_controller> Controllers() override
    {
        return {{"Hala A", 11, 55, {1, 0, 1, 0}}, {"Hala B", 13, 55, {1, 1, 0, 0}}};
    }
    std::vector<vqx_water_plan_entry_t> Schedule() override { return {}; }
    int ReadDoneRows(int32_t, int32_t, std::vector<std::vector<uint8_t>> *rows) override
    {
        rows->clear();
        return 0;
    }
    int Send(QWidget *, uint8_t, const std::vector<vqx_water_plan_entry_t> &) override { return 0; }
};

// Lightness runs from 0 to 255; the bound of 100 counts dark strokes and leaves a light background
// out.
bool cwp_dark(QColor c) { return c.lightness() < 100; }

int cwp_ink(const QImage &shot, QWidget *w)
{
    return vqxc_test::picture_count(shot, vqxc_test::picture_global(w, w->rect()), cwp_dark);
}

} // namespace

TEST_F(ColWaterPicture, TheChosenSectionIsDrawnInItsList)
{
    using W = CDialogColWaterAddSet;
    cwp_host host;
    // Filled by the script's steps through references, which stay valid because the steps run
    // inside DoModal. A step that gives up early leaves -1, so the lower bounds at the end can't
    // be met.
    int empty_chosen = -1, chosen = -1, available = -1, amount = -1;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            const QImage shot = vqxc_test::picture_settled_grab("col_water_empty_picture.png");
            ASSERT_FALSE(shot.isNull());
            // The viewport is where the rows are painted, so the list's frame and header don't add
            // to the count.
            empty_chosen = cwp_ink(shot, d.Control<QTreeWidget>(W::IDC_CHOSEN)->viewport());
        })
        .look([&](vqxw::dialog &d) {
            auto *tree = d.Control<QTreeWidget>(W::IDC_AVAILABLE);
            ASSERT_NE(tree, nullptr);
            // Sets the state of each row, so a selection left from before is cleared as well.
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                tree->topLevelItem(i)->setSelected(tree->topLevelItem(i)->text(0) == "Hala B: sekcja 2");
        })
        .press(W::IDC_RIGHT)
        .press(W::IDC_BY_AMOUNT)
        .fill(W::IDC_AMOUNT, "2,5")
        .look([&](vqxw::dialog &d) {
            const QImage shot = vqxc_test::picture_settled_grab("col_water_picture.png");
            ASSERT_FALSE(shot.isNull());
            chosen = cwp_ink(shot, d.Control<QTreeWidget>(W::IDC_CHOSEN)->viewport());
            available = cwp_ink(shot, d.Control<QTreeWidget>(W::IDC_AVAILABLE)->viewport());
            amount = cwp_ink(shot, d.Control<QLineEdit>(W::IDC_AMOUNT));
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    // Must exist before DoModal, which blocks until the script's cancel closes the dialog.
    vqxw::dialog_script script{user};
    CDialogColWaterAddSet dialog;
    dialog.m_host = &host;
    dialog.DoModal();
    EXPECT_LT(empty_chosen, 10) << "nothing chosen yet";
    EXPECT_GT(chosen, 30) << "\"Hala B: sekcja 2\" drawn in the chosen list";
    // Five rows stay offered against the one chosen: three of Hala A, and Hala B's wszystko and
    // sekcja 1.
    EXPECT_GT(available, chosen) << "the other sections stay offered";
    EXPECT_GT(amount, 10) << "\"2,5\" drawn in the enabled amount edit";
}
