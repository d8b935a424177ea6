// The guards every test of the client's windows runs under: a window that waits for an answer
// nobody gives fails the test and is refused at once, and the local service's runner in use
// finds no service and launches nothing.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QMenu>
#include <QPoint>

#include "shell/app.h"
#include "shell/local_service.h"
#include "sitedlg/login_dialog.h"
#include "test_guards.h"
#include "ui/message_box.h"

TEST(ClientTestGuards, AWindowNobodyAnswersFailsTheTestAndIsRefused)
{
    const int before = clientwin_test::refused_windows();
    int login = 0, box = 0;
    QAction *chosen = nullptr;
    EXPECT_NONFATAL_FAILURE(
        {
            CDialogLogin dialog;
            login = dialog.DoModal();
        },
        "CDialogLogin");
    EXPECT_NONFATAL_FAILURE(box = vqxw::message_box(nullptr, QStringLiteral("Kontynuować?"),
                                                    QString(), vqxw::MB_YESNO),
                            "Kontynuować?");
    EXPECT_NONFATAL_FAILURE(
        {
            QMenu menu;
            menu.addAction(QStringLiteral("Usuń"));
            chosen = menu.exec(QPoint(10, 10));
        },
        "QMenu");
    EXPECT_EQ(login, vqxw::IDCANCEL);
    EXPECT_EQ(box, vqxw::IDYES); // the default button's answer
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(clientwin_test::refused_windows(), before + 3);

    // A test that answers its dialogs itself says so.
    clientwin_test::scripted_dialogs scripted;
    CDialogLogin dialog;
    QMetaObject::invokeMethod(&dialog, [&dialog] { dialog.accept(); }, Qt::QueuedConnection);
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(clientwin_test::refused_windows(), before + 3);
}

TEST(ClientTestGuards, TheServiceRunnerInUseFindsNoServiceAndLaunchesNothing)
{
    CServiceRunner *runner = local_service_default_runner();
    ASSERT_NE(runner, local_service_system_runner());
    EXPECT_FALSE(runner->IsHostRunning());
    // The application objects take it: the one the site list asks (GetApp) and a test's own.
    EXPECT_EQ(GetApp()->Hooks().service_runner, runner);
    CApp app;
    EXPECT_EQ(app.Hooks().service_runner, runner);
    EXPECT_FALSE(app.IsHostRunning());
    int rc = 0;
    EXPECT_NONFATAL_FAILURE(rc = runner->Launch({"/usr/bin/systemctl", "start", "vqxd.service"}, {}),
                            "administrator rights");
    EXPECT_NE(rc, 0);
}
