// The real application object started offscreen against an engine child: the main menu's
// "Kreator konfiguracji" exports the client configuration into a folder,
// then, run again, leads to the import's files page for that folder, where the client row holds
// the exported "vqxc.cfg" ticked and the two server rows are empty and cleared. Under Xvfb the
// files page is grabbed ("config_wizard_import_app.png" beside the test program) and checked:
// the pages' colour band, the path drawn in the client row's field, and the client row's tick
// against the cleared server row's box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <string>

#include "controls/folder_dialog.h"
#include "shell/app.h"
#include "shell/config_wizard.h"
#include "shell/config_wizard_transfer.h"
#include "shell/main_frame.h"
#include "shell/shell_command_ids.h"
#include "ui/message_box.h"
#include "app_engine_start.h"
#include "picture_support.h"
#include "shown_dialog_look.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

using namespace clientwin_test;
using run = vqxw::dialog_script::run;

std::function<void(vqxw::dialog &)> appimp_on_page(unsigned id, bool tick)
{
    return [id, tick](vqxw::dialog &d) {
        auto *button = static_cast<CDialogConfigWizard &>(d).GetActivePage()->Control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        if (tick && !button->isChecked())
            button->click();
        if (!tick)
            button->click();
    };
}

run appimp_folder(const fs::path &folder)
{
    return run().fill(QString::fromLatin1(CPathDialog::kPathEdit), QString::fromStdString(folder.string())).press(vqxw::IDOK);
}

// Under Xvfb: the files page shown over the main frame, grabbed and checked.
void appimp_shot(vqxw::dialog &d)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        GetApp()->MainFrame()->setGeometry(screen->availableGeometry());
    const vqxc_test::shown_beside_script shown(d, QPoint(120, 120));
    ASSERT_TRUE(shown.exposed());
    const QImage shot = vqxc_test::picture_grab_screen("config_wizard_import_app.png");
    ASSERT_FALSE(shot.isNull());
    CNewWizPage *page = static_cast<CDialogConfigWizard &>(d).GetActivePage();
    auto rect = [](const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    auto dark = [](QColor c) { return c.lightness() < 100; };
    // The band of the pages' picture.
    const QColor band = shot.pixelColor(rect(page->Control<QWidget>(672)).center());
    EXPECT_TRUE(vqxc_test::picture_near(band, QColor(0x1f, 0x4e, 0x8c))) << band.name().toStdString();
    // The client row's path is drawn; the server row's field is empty.
    auto *client_path = page->Control<QLineEdit>(CDialogConfigWizardStepImportDir::kPath[0]);
    auto *server_path = page->Control<QLineEdit>(CDialogConfigWizardStepImportDir::kPath[1]);
    EXPECT_GT(vqxc_test::picture_count(shot, rect(client_path).intersected(shot.rect()), dark), 20);
    EXPECT_LT(vqxc_test::picture_count(shot, rect(server_path).adjusted(3, 3, -3, -3).intersected(shot.rect()), dark), 5);
    // The ticked box's indicator holds more dark pixels than the cleared one's.
    auto indicator = [&](unsigned id) {
        auto *box = page->Control<QCheckBox>(id);
        const QRect r(box->mapToGlobal(QPoint(0, 0)), QSize(box->height(), box->height()));
        return vqxc_test::picture_count(shot, r.intersected(shot.rect()), dark);
    };
    EXPECT_GT(indicator(CDialogConfigWizardStepImportDir::kCheck[0]), indicator(CDialogConfigWizardStepImportDir::kCheck[1]));
}

TEST(AppConfigWizardImport, TheMenuExportsAndLeadsToTheImportOfTheExportedFolder)
{
    const bool picture = vqxc_test::picture_in_process();
    if (picture)
        vqxc_test::picture_fixed_look();
    vqxc_test::server_options options;
    options.rows = {{"site", "name", "Zaklad"}};
    app_engine_start start("clapp-wizimp-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    const fs::path out = start.dir.path() / "eksport";
    fs::create_directories(out);

    // Export of the client configuration (the server list has no local server: the other two
    // boxes are off).
    int export_end = 0;
    bool server_box_on = true;
    QString info;
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        vqxw::dialog_script script{
            run()
                .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_EXPORT], true)
                .press(CDialogConfigWizard::IDC_NEXT)
                .look([&](vqxw::dialog &d) {
                    CNewWizPage *page = static_cast<CDialogConfigWizard &>(d).GetActivePage();
                    server_box_on = page->Control<QWidget>(CDialogConfigWizardStepExportData::IDC_SERVER)->isEnabled();
                    info = page->Control<QLabel>(CDialogConfigWizardStepExportData::IDC_INFO)->text();
                })
                .look(appimp_on_page(CDialogConfigWizardStepExportData::IDC_CLIENT, true))
                .press(CDialogConfigWizard::IDC_NEXT)
                .look(appimp_on_page(CDialogConfigWizardStepExport::IDC_CHOOSE, false))
                .press(CDialogConfigWizard::IDC_NEXT)
                .look([&](vqxw::dialog &d) { export_end = static_cast<CDialogConfigWizard &>(d).GetActivePage()->Id(); })
                .press(CDialogConfigWizard::IDC_FINISH),
            appimp_folder(out)};
        ASSERT_TRUE(app_engine_menu(*app, vqxw::ID_CONFIG_WIZARD));
        EXPECT_EQ(script.left(), 0u);
        ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.boxes().back().text.toStdString();
    }
    EXPECT_FALSE(server_box_on);
    EXPECT_EQ(info, QStringLiteral("Zostanie wykonana kopia konfiguracji lokalnego klienta. Nie wykryto lokalnego serwera."));
    EXPECT_EQ(export_end, CONFIG_WIZARD_PAGE_EXPORT_SUMMARY);
    EXPECT_EQ(vqx_test::read_file(out / "vqxc.cfg"), vqx_test::read_file(app->ClientConfigPath().toStdString()));
    EXPECT_FALSE(fs::exists(out / "cache_fdb.dat"));

    // The import from that folder, up to its files page; cancelled there.
    QString paths[3];
    bool ticked[3] = {};
    int files_page = 0;
    {
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{
            run()
                .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_IMPORT], true)
                .press(CDialogConfigWizard::IDC_NEXT)
                .look(appimp_on_page(CDialogConfigWizardStepImport::IDC_CHOOSE, false))
                .press(CDialogConfigWizard::IDC_NEXT)
                .look([&](vqxw::dialog &d) {
                    CNewWizPage *page = static_cast<CDialogConfigWizard &>(d).GetActivePage();
                    files_page = page->Id();
                    for (int r = 0; r < 3; ++r) {
                        paths[r] = page->Control<QLineEdit>(CDialogConfigWizardStepImportDir::kPath[r])->text();
                        ticked[r] = page->Control<QCheckBox>(CDialogConfigWizardStepImportDir::kCheck[r])->isChecked();
                    }
                    if (picture)
                        appimp_shot(d);
                })
                .press(vqxw::IDCANCEL),
            appimp_folder(out)};
        ASSERT_TRUE(app_engine_menu(*app, vqxw::ID_CONFIG_WIZARD));
        EXPECT_EQ(script.left(), 0u);
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    }
    EXPECT_EQ(files_page, CONFIG_WIZARD_PAGE_IMPORT_DIR);
    EXPECT_EQ(paths[0], QString::fromStdString((out / "vqxc.cfg").string()));
    EXPECT_TRUE(ticked[0]);
    for (int r = 1; r < 3; ++r) {
        EXPECT_TRUE(paths[r].isEmpty()) << r;
        EXPECT_FALSE(ticked[r]) << r;
    }
    app->ExitInstance();
}

} // namespace
