// The dialogs that define one alarm output (a child of "alarm/out" of the server's
// configuration copy): the common frame of every output dialog (CDialogConfigAlarmOut: the
// output's name, the name check, the new section, the checked writes), the repetition group of
// the notifying kinds, the device choice of the device-bound kinds (CConfigAlarmOutHelper, which
// also holds the frame's configuration and output section) and the notification dialogs:
// e-mail, SMS through a GSM modem, telephone, sound and program. The device output dialogs are
// in alarm_out_device_dialogs.h.
//
// The caller sets the output's section path (empty for a new output), the configuration copy
// and the site (may be null: no server to ask), then runs DoModal. IDOK means the section holds
// the dialog's values; a new output's section is made at OK, named by MakeUniqueSectionPath.
// A dialog that cannot work (no device of its model) shows why and ends as cancelled without
// being shown. Everything runs on the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "alarmcond/alarm_out_helper.h"
#include "srvcfg/server_config_keys.h"
#include "ui/dialog.h"

class CSite;
class CSiteConfig;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace Ui {
class CDialogConfigAlarmOutEmail;
class CDialogConfigAlarmOutGSM;
class CDialogConfigAlarmOutPhone;
class CDialogConfigAlarmOutSound;
class CDialogConfigAlarmOutExec;
} // namespace Ui

// The device model and output type that a device's alarm output dialog is opened for.
class CAlarmOutDeviceKind {
public:
    virtual ~CAlarmOutDeviceKind() = default;
    void SetDeviceModel(const char *model)
    {
        m_model = model;
        DeviceKindChanged();
    }
    void SetOutputType(const char *type)
    {
        m_type = type;
        DeviceKindChanged();
    }

protected:
    CAlarmOutDeviceKind(const char *model, const char *type) : m_model(model), m_type(type) {}
    // Called after either has changed.
    virtual void DeviceKindChanged() {}

    std::string m_model;
    std::string m_type;
};

class CDialogConfigAlarmOut : public vqxw::dialog, public CConfigAlarmOutHelper {
    Q_OBJECT
public:
    static constexpr unsigned IDC_NAME = 1782;

    CDialogConfigAlarmOut(unsigned template_id, QWidget *parent);
    ~CDialogConfigAlarmOut() override;

    void SetSectionPath(const std::string &path) { m_outputPath = path; }
    void SetConfig(CSiteConfig *config) { m_config = config; }
    void SetSite(CSite *site) { m_site = site; }
    // The output's section: the one given, or the new one after IDOK.
    const std::string &SectionPath() const { return m_outputPath; }

    // Runs the dialog unless it cannot work (CanStart shows why): IDOK or IDCANCEL.
    int DoModal();

protected:
    // Before anything is shown: false ends the dialog as cancelled.
    virtual bool CanStart() { return true; }
    // The kind's checks after the name check: false keeps the dialog open (the box shown).
    virtual bool CheckKind() { return true; }
    // The kind's writes into m_outputPath: false at the first refused write.
    virtual bool WriteKeys() = 0;

    void OnOK() override;
    // The name edit (1782) and m_name.
    void DoDataExchange(vqxw::data_exchange &dx) override;

    bool IsNew() const { return m_outputPath.empty(); }
    // Reading the output's section (nullptr / def for a new output or a missing key).
    const char *Value(const vqxw::text_setting &k) const;
    QString Text(const vqxw::text_setting &k) const;
    int Int(const vqxw::int_setting &k) const;
    // Writing into m_outputPath: false when the tree refused (the warning box shown).
    bool Put(const vqxw::text_setting &k, const QString &text);
    bool Put(const vqxw::int_setting &k, int value);
    void Remove(const vqxw::text_setting &k);
    void Remove(const vqxw::int_setting &k);
    // The error box of string id (with an argument for its "%s"), the focus on control.
    void Error(unsigned string_id, QWidget *control, const QString &argument = QString());
    // The server's list (command 17) of that kind, one entry a line; false when there is no
    // connected site or the query failed.
    bool QueryList(uint8_t kind, QStringList &lines);

    // The repetition group ("repeat"): load, enable rules, check, write.
    void SetUpRepeat(bool default_30);
    void LoadRepeat();
    bool CheckRepeat();
    bool WriteRepeat();

    QString m_name;
    CSite *m_site = nullptr;

private:
    QCheckBox *repeat_box_ = nullptr;
    QLineEdit *repeat_edit_ = nullptr;
    QLabel *repeat_label_ = nullptr;
};

class CDialogConfigAlarmOutEmail : public CDialogConfigAlarmOut {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 368;
    explicit CDialogConfigAlarmOutEmail(QWidget *parent = nullptr);
    ~CDialogConfigAlarmOutEmail() override;

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
    bool CheckKind() override;
    bool WriteKeys() override;

private:
    void UpdateTransport();
    std::unique_ptr<Ui::CDialogConfigAlarmOutEmail> form_;
    QButtonGroup *transport_ = nullptr;
    bool sendmail_offered_ = false;
    bool smtp_offered_ = false;
};

class CDialogConfigAlarmOutGSM : public CDialogConfigAlarmOut, public CAlarmOutDeviceKind {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 371;
    explicit CDialogConfigAlarmOutGSM(QWidget *parent = nullptr);
    ~CDialogConfigAlarmOutGSM() override;
    // Its device kind (SetDeviceModel, SetOutputType): the "type" of the devices offered
    // ("GSM", "ZT424", "ZT438") and the one written ("GSM", "ZT424SMS", "ZT438SMS").

protected:
    bool CanStart() override;
    void OnInitDialog() override;
    bool CheckKind() override;
    bool WriteKeys() override;

private:
    std::unique_ptr<Ui::CDialogConfigAlarmOutGSM> form_;
};

class CDialogConfigAlarmOutPhone : public CDialogConfigAlarmOut {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 369;
    explicit CDialogConfigAlarmOutPhone(QWidget *parent = nullptr);
    ~CDialogConfigAlarmOutPhone() override;

protected:
    void OnInitDialog() override;
    bool CheckKind() override;
    bool WriteKeys() override;

private:
    void UpdateDetection();
    std::unique_ptr<Ui::CDialogConfigAlarmOutPhone> form_;
};

class CDialogConfigAlarmOutSound : public CDialogConfigAlarmOut {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 376;
    explicit CDialogConfigAlarmOutSound(QWidget *parent = nullptr);
    ~CDialogConfigAlarmOutSound() override;

protected:
    void OnInitDialog() override;
    bool CheckKind() override;
    bool WriteKeys() override;

private:
    std::unique_ptr<Ui::CDialogConfigAlarmOutSound> form_;
};

class CDialogConfigAlarmOutExec : public CDialogConfigAlarmOut {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 409;
    explicit CDialogConfigAlarmOutExec(QWidget *parent = nullptr);
    ~CDialogConfigAlarmOutExec() override;

protected:
    void OnInitDialog() override;
    bool WriteKeys() override;

private:
    std::unique_ptr<Ui::CDialogConfigAlarmOutExec> form_;
};

// The SMS numbers check of the GSM dialog, without boxes: the first piece (cut at blanks and
// tabs) with a character other than a digit, '#', '*' or '+' (bad), else every piece of an
// unusual length (odd: a '+' number not of 12 characters, another not of 9).
struct alarm_out_sms_check_t {
    std::string bad;
    std::vector<std::string> odd;
};
alarm_out_sms_check_t AlarmOutCheckSmsNumbers(const std::string &text);
