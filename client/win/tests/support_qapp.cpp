// Every test program of the client's windows runs without a display: Qt's offscreen platform,
// and one QApplication for the whole run (made before the first test, ended after the last).
// The guard against windows nobody answers (test_guards.h) is put in place with it; the guard
// of the local service's runner comes with the shell (support_shell_guard.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "test_guards.h"
#include "ui/registration.h"

namespace {

int g_scripted = 0;
int g_refused = 0;

// Refuses every window that waits for the user's answer while no test answers it.
class modal_guard : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const bool menu = qobject_cast<QMenu *>(w) != nullptr;
        if (!w->isWindow() || (!w->isModal() && !menu))
            return false;
        // The wait dialog ends with its operation; nobody answers it.
        if (w->inherits("CDialogProgress") || g_scripted > 0)
            return false;
        ++g_refused;
        QString text = w->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(w))
            text = box->text();
        ADD_FAILURE() << "a " << (menu ? "menu" : "modal window") << " ("
                      << w->metaObject()->className() << " \"" << text.toStdString()
                      << "\") was shown with nobody to answer it; it is refused";
        // After the window's own event loop has started, so that ending it ends that loop.
        QPointer<QWidget> guarded(w);
        QMetaObject::invokeMethod(
            w,
            [guarded] {
                if (guarded.isNull())
                    return;
                if (auto *dialog = qobject_cast<QDialog *>(guarded.data()))
                    dialog->reject();
                else
                    guarded->close();
            },
            Qt::QueuedConnection);
        return false;
    }
};

class qapp_environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "vqxcwin_tests";
        static char *argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        // What the folders under test register, as the client does at start.
        vqxw::run_registrations();
        guard_ = std::make_unique<modal_guard>();
        app_->installEventFilter(guard_.get());
    }
    void TearDown() override
    {
        app_->removeEventFilter(guard_.get());
        guard_.reset();
        app_.reset();
    }

private:
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<modal_guard> guard_;
};

const bool qapp_registered = [] {
    // A display given by the caller (xvfb-run) is used for the picture tests only.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::AddGlobalTestEnvironment(new qapp_environment);
    return true;
}();

} // namespace

namespace clientwin_test {

scripted_dialogs::scripted_dialogs() { ++g_scripted; }
scripted_dialogs::~scripted_dialogs() { --g_scripted; }

int refused_windows() { return g_refused; }

} // namespace clientwin_test
