// The ZT522 logger's five settings dialogs, opened by CDeviceZT522's commands through the
// typed openers of zt522_device.h (which this folder's registration sets): the alarm
// thresholds (833), the channel descriptions (836), the logger name (834), the general settings
// (835) and the start of a logging (837). The device class fills the dialog's record and caption
// prefix (the device name) before DoModal and reads the record back after IDOK; the dialogs
// never talk to the server. The caption is "<prefix> - <form's caption>".
//
// The rules of the dialogs are the free functions below, so that they are tested without
// widgets; the classes only move values between the record and the form.
//
// The alarm thresholds a channel does not watch are checked all the same, and a low threshold
// above its high one is refused (the logger's records refuse such a pair, and the memory would
// have been erased before the write).
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <array>
#include <memory>
#include <optional>

#include "records/zt522_record.h"
#include "ui/dialog.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class CDeviceZT522;
struct zt522_name_form_t;

namespace Ui {
class CDialogZT522Alarms;
class CDialogZT522Desc;
class CDialogZT522Name;
class CDialogZT522Settings;
class CDialogZT522LogSettings;
} // namespace Ui

// ---- the rules ----

// A threshold typed in degrees: "," read as ".", times 10 truncated toward zero; none for
// text that is not a decimal number.
std::optional<int> Zt522ParseTenths(const QString &text);
// The text of a stored threshold: "%.01f" of tenths / 10.
QString Zt522TenthsText(int tenths);
// A description or state text stored in its field of width characters (8 or 4): cut to the
// width (whole characters, in the field's bytes), padded with spaces, NUL-terminated.
void Zt522StoreText(const QString &text, char *field, int width);
// A field's text (up to its NUL, at most size - 1 bytes).
QString Zt522FieldText(const char *field, int size);
// The characters of a name as the logger keeps it: without white space around it, each line
// break counted as the two characters it is stored as.
int Zt522NameCount(const QString &name);
// Whether a character typed at the caret (of the text as the edit holds it, blanks and all)
// would make its line too long for the printer: the last line holds 24 characters, or a line
// that a line break follows holds 25.
bool Zt522NameLineFull(const QString &text, int caret);
// The channel check boxes kept contiguous: each is enabled only when all before it are ticked;
// one after an unticked box is cleared. Channel 1 is always enabled.
struct zt522_channel_boxes_t {
    std::array<bool, ZT522_CHANNELS> ticked{}, enabled{};
};
zt522_channel_boxes_t Zt522ContiguousChannels(const std::array<bool, ZT522_CHANNELS> &ticked);

// ---- the dialogs ----

class CDialogZT522Alarms : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 833;
    static constexpr int kLowest = -2000, kHighest = 5500;
    static constexpr unsigned IDC_TEMPERATURE[ZT522_CHANNELS] = {2182, 1046, 1047, 2185};
    static constexpr unsigned IDC_LOW[ZT522_CHANNELS] = {2161, 2163, 2164, 2165};
    static constexpr unsigned IDC_HIGH[ZT522_CHANNELS] = {2162, 2166, 2167, 2168};
    static constexpr unsigned IDC_INPUT[ZT522_CHANNELS] = {2169, 2170, 2171, 2172};

    explicit CDialogZT522Alarms(QWidget *parent = nullptr);
    ~CDialogZT522Alarms() override;

    QString m_prefix;
    zt522_alarms_rec_t m_record{};
    int m_low_limit[ZT522_CHANNELS]{}, m_high_limit[ZT522_CHANNELS]{};

    void OnChannelCheck();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT522Alarms> form_;
};

class CDialogZT522Desc : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 836;
    explicit CDialogZT522Desc(QWidget *parent = nullptr);
    ~CDialogZT522Desc() override;

    QString m_prefix;
    zt522_desc_t m_record{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit *Edit(unsigned id) const;
    std::unique_ptr<Ui::CDialogZT522Desc> form_;
};

class CDialogZT522Name : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 834;
    static constexpr int kNameBytes = 257; // what the name block holds from its byte 2
    explicit CDialogZT522Name(QWidget *parent = nullptr);
    ~CDialogZT522Name() override;

    QString m_prefix;
    QString m_type;
    unsigned m_serial = 0;
    QString m_name; // line breaks as the logger keeps them ("\r\n")
    int m_limit = 254;
    int m_entered = 0, m_remaining = 0;

    void OnNameChange();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString EditText() const; // the edit's text, its line breaks as stored
    std::unique_ptr<Ui::CDialogZT522Name> form_;
};

class CDialogZT522Settings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 835;
    static constexpr unsigned IDC_TEMPERATURE[ZT522_CHANNELS] = {2182, 1046, 1047, 2185};
    static constexpr unsigned IDC_INPUT[ZT522_CHANNELS] = {2203, 2204, 2205, 2206};
    explicit CDialogZT522Settings(QWidget *parent = nullptr);
    ~CDialogZT522Settings() override;

    QString m_prefix;
    zt522_settings_rec_t m_record{};

    void OnTemperatureCheck();
    void OnInputCheck();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void KeepContiguous(const unsigned (&ids)[ZT522_CHANNELS]);
    QAbstractButton *Button(unsigned id) const;
    std::unique_ptr<Ui::CDialogZT522Settings> form_;
    bool adjusting_ = false;
};

class CDialogZT522LogSettings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 837;
    explicit CDialogZT522LogSettings(QWidget *parent = nullptr);
    ~CDialogZT522LogSettings() override;

    QString m_prefix;
    zt522_log_settings_t m_record{};
    int m_interval = 0;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QAbstractButton *Button(unsigned id) const;
    std::unique_ptr<Ui::CDialogZT522LogSettings> form_;
};

// The openers of zt522_device.h set to these dialogs (the folder's registration calls it).
void LoggersSetZT522Dialogs();
