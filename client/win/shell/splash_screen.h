// CSplashScreen: the picture with the program's version that the client shows for 2.5 s while
// it starts. The application enables it at start (unless the command line says "-nologo") and
// the main frame shows it once it exists. At most one splash exists at a time; it closes
// itself on its timer, repaints the main window and goes.
//
// The picture is bitmap 101 (the program's own picture, registered by SplashRegisterPicture
// unless another part gave one); without it no splash is made. The texts: the version line in
// DejaVu Sans 22 bold centred at the top 166, the notice line (two lines) in 13 from x 15,
// top 190, and the web address in 13 bold from x 15, top 217.
//
// Threads: user-interface thread only.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "shell/app.h"
#include "ui/message.h"

class CSplashScreen : public vqxw::window<QWidget> {
    Q_OBJECT
public:
    static constexpr unsigned kPictureId = 101;
    static constexpr unsigned kCloseTimer = 1;
    static constexpr unsigned kShowMs = 2500;

    // The enable flag.
    static void Enable(bool on);
    static bool IsEnabled();
    // Makes the splash over frame's window when enabled and none exists; false when none was
    // made (disabled, one exists, no picture).
    static bool Show(QWidget *frame);
    // The splash on the screen, or null.
    static CSplashScreen *Current();

    // "VQX 2022 wersja %u.%u.%u" with a third number that is not 0, else "VQX 2022 wersja
    // %u.%u".
    static QString VersionLine(const app_version_t &version);
    // The program's own picture as bitmap 101 when no part registered one.
    static void SplashRegisterPicture();

    ~CSplashScreen() override;
    const QString &Version() const { return version_; }
    const QString &Notice() const { return notice_; }
    void on_timer(unsigned id) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CSplashScreen(QWidget *frame, const QPixmap &picture);
    // The whole picture with its texts.
    QPixmap Compose() const;

    QPixmap picture_;
    QString version_;
    QString notice_;
    QWidget *frame_;
};
