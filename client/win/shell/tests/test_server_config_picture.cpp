// The server list and the configuration wizard on a virtual X display (picture.sh), each
// grabbed once it is shown and checked at chosen pixels: the wizard's first page, the action
// page of an empty server list (plain pages in the places of the other paths' pages), with its
// picture band, its white page, its bold title and the quick start chosen
// ("config_wizard_picture.png"); the server list with the local service set
// and two remote servers, the first selected ("site_manager_picture.png").
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>

#include "common/cfg.h"
#include "controls/client_config.h"
#include "picture_support.h"
#include "shown_dialog_look.h"
#include "shell/config_wizard.h"
#include "shell/site_manager_dialog.h"
#include "site/site_list.h"
#include "test_guards.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "vqx_test.h"
#include "wizard_host_fake.h"

namespace {

bool srvpic_dark(QColor c) { return c.lightness() < 100; }

// The rectangle of a widget on the screen.
QRect srvpic_rect(const QWidget *w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }

// The dark pixels in a radio button's indicator.
int srvpic_indicator_dark(const QImage &shot, QRadioButton *radio)
{
    QStyleOptionButton option;
    option.initFrom(radio);
    const QRect r = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    return vqxc_test::picture_count(shot, QRect(radio->mapToGlobal(r.topLeft()), r.size()), srvpic_dark);
}

} // namespace

TEST(ServerConfigPicture, TheWizardsActionPageAndTheServerList)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    clientwin_test::scripted_dialogs scripted; // the test ends the dialogs itself
    vqxc_test::picture_fixed_look();

    {
        vqx_test::temp_dir dir("srvpic-");
        const std::string file = (dir.path() / "vqxc.cfg").string();
        {
            CClientConfig c;
            ASSERT_EQ(c.Load(file.c_str(), false), 0);
            ASSERT_EQ(c.Save(true), 0);
        }
        QColor band, page;
        int title_dark = 0, chosen_dark = 0, other_dark = 0;
        bool back_enabled = true;
        vqxc_test::shown_dialog_look runner([&](vqxw::dialog &d) {
            const QImage shot = vqxc_test::picture_grab_screen("config_wizard_picture.png");
            ASSERT_FALSE(shot.isNull());
            auto &wizard = static_cast<CDialogConfigWizard &>(d);
            CNewWizPage *action = wizard.GetActivePage();
            ASSERT_NE(action, nullptr);
            QWidget *picture = action->Control<QWidget>(CDialogConfigWizardStepAction::IDC_PICTURE);
            band = shot.pixelColor(srvpic_rect(picture).center());
            // Below the last radio, right of the picture: the page's own white.
            QWidget *last = action->Control<QWidget>(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_ACTION_COUNT - 1]);
            page = shot.pixelColor(srvpic_rect(last).bottomRight() + QPoint(-4, 6));
            title_dark = vqxc_test::picture_count(
                shot, srvpic_rect(action->Control<QWidget>(CDialogConfigWizardStepAction::IDC_TITLE)), srvpic_dark);
            chosen_dark = srvpic_indicator_dark(
                shot, action->Control<QRadioButton>(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_QUICK_START]));
            other_dark = srvpic_indicator_dark(
                shot, action->Control<QRadioButton>(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_IMPORT]));
            back_enabled = wizard.BackButton()->isEnabled();
        });
        // Plain pages in the places of the other paths' pages, so that every action is offered.
        std::vector<std::pair<int, config_wizard_page_maker_t>> registered;
        for (int id : config_wizard_page_order)
            if (id != CONFIG_WIZARD_PAGE_ACTION) {
                registered.emplace_back(id, ConfigWizardPageMaker(id));
                ConfigWizardSetPageMaker(id, [id](CDialogConfigWizard &) { return std::make_unique<CNewWizPage>(id); });
            }
        {
            CDialogConfigWizard wizard(nullptr, clientwin_test::wizard_host_without_sites(), file);
            wizard.DoModal();
        }
        // The program's own pages back.
        for (auto &[id, maker] : registered)
            ConfigWizardSetPageMaker(id, maker);
        ASSERT_TRUE(runner.shown());
        EXPECT_TRUE(vqxc_test::picture_near(band, QColor(0x1f, 0x4e, 0x8c))) << band.name().toStdString();
        EXPECT_TRUE(vqxc_test::picture_near(page, Qt::white)) << page.name().toStdString();
        EXPECT_GT(title_dark, 60); // "WYBÓR AKCJI" in bold
        EXPECT_GT(chosen_dark, other_dark + 3) << chosen_dark << " " << other_dark;
        EXPECT_FALSE(back_enabled);
    }

    {
        CSiteList sites;
        CDialogConfigSiteManager dialog(&sites);
        const char *rows[][3] = {{"site/1", "path", "local:"},
                                 {"site/2", "path", "inet:tcp/10.0.0.5/3000"},
                                 {"site/2", "alias", "Hala"},
                                 {"site/2", "connect", "1"},
                                 {"site/3", "path", "inet:tcp/10.0.0.6"},
                                 {"site/3", "alias", "Magazyn"}};
        for (const auto &r : rows)
            ASSERT_EQ(cfg_set_string_at(dialog.Config().Tree(), r[0], r[1], r[2]), 0);
        int selected_highlight = 0, other_highlight = 0, check_dark = 0, heading_dark = 0;
        QColor highlight;
        vqxc_test::shown_dialog_look runner([&](vqxw::dialog &d) {
            auto &list = static_cast<CDialogConfigSiteManager &>(d);
            list.SelectRow(0);
            const QImage shot = vqxc_test::picture_grab_screen("site_manager_picture.png");
            ASSERT_FALSE(shot.isNull());
            auto *tree = d.Control<QTreeWidget>(CDialogConfigSiteManager::IDC_LIST);
            highlight = tree->palette().color(QPalette::Active, QPalette::Highlight);
            auto row_rect = [&](int row) {
                const QRect r = tree->visualItemRect(tree->topLevelItem(row));
                return QRect(tree->viewport()->mapToGlobal(r.topLeft()), r.size());
            };
            auto is_highlight = [&](QColor c) { return vqxc_test::picture_near(c, highlight, 12); };
            selected_highlight = vqxc_test::picture_count(shot, row_rect(0), is_highlight);
            other_highlight = vqxc_test::picture_count(shot, row_rect(1), is_highlight);
            auto *check = d.Control<QCheckBox>(CDialogConfigSiteManager::IDC_LOCAL);
            QStyleOptionButton option;
            option.initFrom(check);
            const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
            check_dark = vqxc_test::picture_count(shot, QRect(check->mapToGlobal(box.topLeft()), box.size()), srvpic_dark);
            heading_dark = vqxc_test::picture_count(
                shot, srvpic_rect(d.Control<QWidget>(CDialogConfigSiteManager::IDC_REMOTE_HEADING)), srvpic_dark);
        });
        dialog.DoModal();
        ASSERT_TRUE(runner.shown());
        ASSERT_EQ(dialog.RowCount(), 2);
        // The selected row is drawn in the highlight, across its width; the other one is not.
        EXPECT_GT(selected_highlight, 2000) << highlight.name().toStdString();
        EXPECT_LT(other_highlight, 20);
        EXPECT_GT(check_dark, 8); // the tick of the local server
        EXPECT_GT(heading_dark, 40);
    }
}
