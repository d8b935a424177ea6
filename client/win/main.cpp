// vqxcwin: the desktop client. Runs the application's start-up, then Qt's event loop, then
// the application's shut-down. Lines of the client's log go to standard error.
#include <QApplication>

#include "common/log.h"
#include "shell/app.h"

int main(int argc, char **argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vqxcwin"));

    sys_log_t log;
    sys_log_init(&log);
    if (sys_log_open(&log, ":stderr", nullptr) == 0) {
        sys_log_set_level(&log, SYS_LOG_NOTICE);
        sys_log_set_default_first(&log);
    }

    CApp *app = GetApp();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    int result = 0;
    app->InstallStopSignals();
    if (app->InitInstance(arguments))
        result = QApplication::exec();
    else
        result = app->HandedOver() ? 0 : 1;
    result = app->ExitInstance(result);

    sys_log_set_default_first(nullptr);
    sys_log_close(&log);
    return result;
}
