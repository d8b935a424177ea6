// CViewZT512WifiDebug and CViewZT527WifiDebug: the commissioning help for one Wi-Fi logger on a
// direct link (USB or serial). On request the view reads the answers the logger's Wi-Fi
// module gave while it last tried to connect (device function 20), shows their analysis
// (potential problems, positives) in the edit on the right and the answers line by line in
// the tree on the left; a second button asks the logger to send test measurements (function
// 21); the label at the bottom tells whether the logger's last connection succeeded.
//
// The two differ only in the label's source (the ZT512's from firmware 1.0.3 on) and in the
// owner of the wait dialog; CViewWifiDebug holds the rest.
//
// Threads: user-interface thread; the record is read under the device lock.
#pragma once

#include <QString>

#include <memory>

#include "device/view_device_data.h"
#include "loggers/wifi_diagnostics.h"
#include "records/zt512_record.h"

class CDeviceZt512Family;
class CReportCtrl;
class QLabel;
class QPlainTextEdit;
class QPushButton;
namespace Ui {
class CViewWifiDebugForm;
}
namespace vqxw {
class doc_template_registry;
}

// The network test's answers of a Wi-Fi logger on a direct link behind the wait dialog titled
// 1110 (owner: null the main window). False: the device does not communicate (its error box
// shown), is not on a direct link, or the request failed.
bool WifiReadDiagnostics(CDeviceZt512Family &device, QWidget *owner, vqxc_zt512_wifi_diag_t *reply);
// The order to send test measurements, under the same conditions.
bool WifiSendTestMeasurements(CDeviceZt512Family &device, QWidget *owner);

class CViewWifiDebug : public CViewDeviceData {
    Q_OBJECT
public:
    CViewWifiDebug(CDocDevice &document, unsigned dialog_id, int command);
    ~CViewWifiDebug() override;

    CReportCtrl *Tree() const { return tree_; }
    QPlainTextEdit *Edit() const;
    QLabel *Label() const;
    QPushButton *RefreshButton() const;
    QPushButton *SendTestButton() const;
    // The read and its analysis ("Błąd odczytu danych" on a failure).
    void OnRefresh();
    // The test measurements ("Błąd" on a failure).
    void OnSendTest();
    // The edit and the tree from the answers; time_text: the time line's (now when empty).
    void Analyse(const wifi_diag_texts_t &texts, const QString &time_text = QString());

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    void resizeEvent(QResizeEvent *event) override;
    CDeviceZt512Family *Family() const;
    // Under the device lock: the label's text from the first logger, or false to keep it.
    virtual bool LastConnectionText(QString *text) const = 0;
    // The owner of the read's wait dialog (null: the main window).
    virtual QWidget *ProgressOwner() = 0;

private:
    void FitColumn();

    std::unique_ptr<Ui::CViewWifiDebugForm> form_;
    CReportCtrl *tree_ = nullptr;
};

class CViewZT512WifiDebug : public CViewWifiDebug {
    Q_OBJECT
public:
    explicit CViewZT512WifiDebug(CDocDevice &document);

protected:
    bool LastConnectionText(QString *text) const override;
    QWidget *ProgressOwner() override { return this; }
};

class CViewZT527WifiDebug : public CViewWifiDebug {
    Q_OBJECT
public:
    explicit CViewZT527WifiDebug(CDocDevice &document);

protected:
    bool LastConnectionText(QString *text) const override;
    QWidget *ProgressOwner() override { return nullptr; }
};

// Gives the views' templates ("CViewZT512WifiDebug", "CViewZT527WifiDebug") their factories.
void WifiRegisterDebugViews(vqxw::doc_template_registry &templates);
