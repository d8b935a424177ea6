// CDialogSiteInfo: the modal dialog that shows one site's connection, identity, rights, traffic
// and certificate, refreshed every second while it is open. The caller fills the texts it knows
// (address, name, user, rights, what the server said of itself, the certificate's text or "-")
// and, while connected, the connection's start time and the channel's two byte counters; the
// dialog computes the connection line and the counter texts at its start and on each tick of
// its timer. The counters are atomics the channel's thread writes; the dialog only loads them.
#pragma once

#include <QChar>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "sitedlg/site_cert_dialog.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogSiteInfo;
}

class CDialogSiteInfo : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 257;
    static constexpr unsigned IDC_ADDRESS = 1780;
    static constexpr unsigned IDC_CONNECTION = 1781;
    static constexpr unsigned IDC_NAME = 1782;
    static constexpr unsigned IDC_SENT = 1784;
    static constexpr unsigned IDC_RECEIVED = 1785;
    static constexpr unsigned IDC_USER = 1786;
    static constexpr unsigned IDC_RIGHTS = 1787;
    static constexpr unsigned IDC_SYSTEM = 1788;
    static constexpr unsigned IDC_COMPUTER = 1789;
    static constexpr unsigned IDC_CERTIFICATE = 1790;
    static constexpr unsigned IDC_SERVER = 2074;
    static constexpr unsigned IDC_SHOW_CERTIFICATE = 3870;
    static constexpr int kTimerPeriod = 1000; // ms

    explicit CDialogSiteInfo(QWidget *parent = nullptr);
    ~CDialogSiteInfo() override;

    // A byte counter's text: up to 1024 "n B", up to 1 MiB whole KiB and tenths, above that
    // whole MiB and hundredths (rounded half up, carried into the whole part), each with n.
    static QString CounterText(uint32_t n, QChar separator);
    // The connection line for a connection that has lasted that many seconds.
    static QString ConnectionText(uint32_t seconds);

    // Filled by the caller before DoModal.
    QString m_address, m_name, m_user, m_rights, m_server, m_system, m_computer;
    QString m_certificate = QStringLiteral("-");
    // The server's certificate for "Pokaż certyfikat" (the button is disabled without one).
    bool m_has_certificate = false;
    site_cert_texts_t m_cert;
    QString m_not_connected;             // the connection line while not connected
    int64_t m_connection_time = -1;      // seconds; -1: not connected
    const std::atomic<uint32_t> *m_sent = nullptr;     // null while not connected
    const std::atomic<uint32_t> *m_received = nullptr;
    bool m_in_process = false;           // the site runs its server inside the client: "-"
    // The clock of the connection line (seconds); the system clock unless a test sets one.
    std::function<int64_t()> m_now;
    // The decimal separator of the counters: the user's unless a test sets one.
    QChar m_separator;

    // One refresh of the computed fields into the controls (the timer's tick).
    void Refresh();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnDestroy() override;

private:
    void OnShowCertificate();
    std::unique_ptr<Ui::CDialogSiteInfo> form_;
    QTimer timer_;
    QString connection_, sent_, received_;
};
