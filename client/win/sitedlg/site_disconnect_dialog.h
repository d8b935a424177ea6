// CDialogSiteDisconnect: the notice that the server is about to disconnect this client or the
// other users, while a user holds the server's exclusive configuration lease. It does not count
// down itself: at its start and on each tick of its timer it takes a snapshot of the site's
// notice (the caller's function, which copies the poll thread's fields under the site's lock)
// and shows the seconds left, who asked for the disconnection and who aborted it. "Przerwij
// rozłączanie" runs the caller's abort (the lease's release, command 38).
#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogSiteDisconnect;
}

// The site's notice as one tick sees it.
struct site_disconnect_snapshot_t {
    bool connected = false;
    int state = 0;         // 1 the countdown runs, 2 aborted
    int seconds = 0;       // left while it runs
    bool others = false;   // the notice concerns the other users (this client holds the lease)
    QString holder;        // who asked for the disconnection
    QString releaser;      // who aborted it
};

class CDialogSiteDisconnect : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 651;
    static constexpr unsigned IDC_TEXT = 1876;
    static constexpr unsigned IDC_ABORT = 2696;
    static constexpr unsigned IDC_HOLDER = 2763;
    static constexpr unsigned kTimerId = 1026;
    static constexpr int kTimerPeriod = 500; // ms

    explicit CDialogSiteDisconnect(QWidget *parent = nullptr);
    ~CDialogSiteDisconnect() override;

    // The notice's text for a snapshot and the site's display name; *abort: whether the abort
    // button is enabled.
    static QString NoticeText(const site_disconnect_snapshot_t &notice, const QString &name,
                              bool *abort);

    // Set by the caller before DoModal.
    QString m_name;                                      // the site's display name
    std::function<site_disconnect_snapshot_t()> m_snapshot;
    std::function<void()> m_abort;

    // One refresh from a fresh snapshot (the timer's tick).
    void Refresh();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnDestroy() override;

private:
    void OnAbort();
    std::unique_ptr<Ui::CDialogSiteDisconnect> form_;
    QTimer timer_;
    QString text_, holder_;
    bool abort_ = false;
};
