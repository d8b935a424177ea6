// The time-range dialogs of saving and of the SWAT export, and the dialogs of deleting and of a
// protected data file's password:
// - CDialogLogDataExport (dialog 239, "Zapis danych: przedział czasu"): a preset (1051) and the
//   start (1050/1053) and end (1052/1054) pickers, each instant the date of its date picker and
//   the time of day of its time picker; the caller gives the data's begin and end, reads from
//   and to after IDOK.
// - CDialogLogDataExportSWAT (dialog 801, "Eksport danych w formacie SWAT"): the same range and
//   the history tables of the five weather inputs, each combo offering only the tables whose
//   quantity belongs to its kind; a combo left without a choice is skipped after a question.
// - CDialogLogDataRemove (dialog 572, "Usuwanie danych: przedział czasu"): the tables to delete
//   (3507) and the range "wszystko", "od początku do ...", "od ... do końca"; OK asks 302, 303
//   or 304 and gives from and to with 0 for an open end.
// - CDialogLogDataPassword (dialog 281, "Podaj hasło"): the password of a protected data file
//   (1780); the typed text is cleared from the control when the dialog ends.
//
// Threads: the user-interface thread; the database is read under its lock.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logdata/logdata_host.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataExport;
class CDialogLogDataExportSWAT;
class CDialogLogDataRemove;
class CDialogLogDataPassword;
} // namespace Ui
class CSite;
class QComboBox;
class QDateTimeEdit;
struct vqxdb_t;

// The SWAT kinds, 1-5 in the order of the files: temperature, humidity, wind, solar
// radiation, precipitation; 0 for a quantity of none of them.
int SwatKindOfQuantity(int quantity);

class CDialogLogDataExport : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 239;
    static constexpr unsigned IDC_START_DATE = 1050;
    static constexpr unsigned IDC_PRESET = 1051;
    static constexpr unsigned IDC_END_DATE = 1052;
    static constexpr unsigned IDC_START_TIME = 1053;
    static constexpr unsigned IDC_END_TIME = 1054;

    explicit CDialogLogDataExport(QWidget *parent = nullptr);
    ~CDialogLogDataExport() override;

    // Set before DoModal: the data's oldest and newest time; from and to (-1 until set) are
    // the result after IDOK.
    int32_t m_dataBegin = 0;
    int32_t m_dataEnd = 0;
    int32_t m_from = -1;
    int32_t m_to = -1;
    int m_preset = -1;
    // The clock of the presets (the system's unless a test sets one).
    int64_t (*m_clock)() = nullptr;

    void ApplyPreset();
    void OnPresetChanged(int index);
    int64_t Picked(bool end) const;
    void SetPicked(bool end, int64_t t);

protected:
    // The SWAT dialog's form.
    CDialogLogDataExport(unsigned idd, QWidget *parent);
    void OnInitDialog() override;
    void OnOK() override;
    // Wires the range controls of the form set up by the constructor.
    void ConnectRange();
    int64_t Now() const;

private:
    std::unique_ptr<Ui::CDialogLogDataExport> form_;
};

class CDialogLogDataExportSWAT : public CDialogLogDataExport {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 801;
    // The combos of the kinds 1-5.
    static constexpr unsigned kCombos[5] = {3214, 3215, 3216, 3219, 3217};

    explicit CDialogLogDataExportSWAT(QWidget *parent = nullptr);
    ~CDialogLogDataExportSWAT() override;

    // Set before DoModal: the database (its history tables fill the combos) and the site
    // (the display names of its tables).
    vqxdb_t *m_database = nullptr;
    CSite *m_site = nullptr;
    // After IDOK: the chosen table of each kind (index kind - 1), empty when skipped.
    std::string m_names[5];

    QComboBox *Combo(int kind) const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogLogDataExportSWAT> form_;
    std::vector<std::string> tables_[5]; // the offered names per kind, in combo order
};

class CDialogLogDataRemove : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 572;
    static constexpr unsigned IDC_TABLES = 3507;

    explicit CDialogLogDataRemove(QWidget *parent = nullptr);
    ~CDialogLogDataRemove() override;

    // Set before DoModal.
    vqxdb_t *m_database = nullptr;
    CSite *m_site = nullptr;
    std::vector<log_table_ref_t> m_tables;
    int64_t (*m_clock)() = nullptr;
    // After IDOK: from and to, 0 for an open end.
    int m_preset = 0;
    int32_t m_from = 0;
    int32_t m_to = 0;

    int32_t Oldest() const { return oldest_; }
    int32_t Newest() const { return newest_; }
    void ApplyPreset();
    int64_t Picked(bool end) const;
    void SetPicked(bool end, int64_t t);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogLogDataRemove> form_;
    int32_t oldest_ = 0;
    int32_t newest_ = 0;
};

class CDialogLogDataPassword : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 281;
    static constexpr unsigned IDC_PASSWORD = 1780;

    explicit CDialogLogDataPassword(QWidget *parent = nullptr);
    ~CDialogLogDataPassword() override;

    // After IDOK: the typed password (the caller clears it after use).
    std::string m_password;

protected:
    void OnOK() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Ui::CDialogLogDataPassword> form_;
};

// The body of logdata_password_dialog (the folder's registration sets it).
bool LogDataAskPassword(QWidget *parent, const QString &path, std::string *password);
