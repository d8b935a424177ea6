// The profile controls the viewer's settings dialogs share: CDialogLogDataProfileSave (dialog
// 152, "Zapisz schemat": the name in 1081, OK only while it is not empty) and
// CLogProfileChooser, which runs a dialog's drop-down list of profile names ("Schemat:"), its
// "Zapisz schemat" and "Usuń schemat" buttons and the current profile name over the client
// configuration (the store: log_profiles.h). The dialog gives what it stores (its keys and
// series) when a save asks, and resets its own settings when a delete says so.
#pragma once

#include <QString>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "logdata/log_profiles.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataProfileSave;
}
class CClientConfig;
class QComboBox;
class QPushButton;
class QWidget;

class CDialogLogDataProfileSave : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 152;
    static constexpr unsigned IDC_NAME = 1081;

    explicit CDialogLogDataProfileSave(QWidget *parent = nullptr);
    ~CDialogLogDataProfileSave() override;

    // The proposed name before DoModal, the typed one after IDOK (unchanged: no trimming).
    QString m_name;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    void UpdateOk();
    std::unique_ptr<Ui::CDialogLogDataProfileSave> form_;
};

class CLogProfileChooser {
public:
    // list: the sorted drop-down list of names; remove: "Usuń schemat".
    CLogProfileChooser(log_profile_kind kind, QComboBox *list, QPushButton *remove, CClientConfig *config);

    // Lists the kind's profiles (of the site when site is not empty and the kind has series),
    // then shows current as the selection when an entry begins with it (case aside; empty finds
    // nothing), else clears the selection. Loads nothing.
    void Fill(const std::string &site, const QString &current);

    // The current profile name (the one the shown settings came from).
    const QString &CurrentName() const { return current_; }
    // What OK hands back: the selected name, or empty when none is selected.
    QString ResultName() const;
    // The selected profile's name (empty: none).
    QString SelectedName() const;

    // A change of the list's selection: enables "Usuń schemat" and reads the profile (false:
    // none selected or not in the tree).
    bool LoadSelected(log_profile_t *out);
    // The settings on screen no longer match: the selected name becomes the current name, the
    // selection is cleared and "Usuń schemat" disabled.
    void ClearProfileSelection();

    // "Zapisz schemat": the name dialog, the replace question, the save and the file. content
    // gives the values to store (called once the name is known). True when saved.
    bool Save(QWidget *parent, const std::function<log_profile_t()> &content);
    // "Usuń schemat": the question, then the profile deleted and the file saved. True when a
    // profile was deleted (the dialog then resets its series and time range).
    bool Delete(QWidget *parent);

    // The clock of the ids (the system's unless a test sets one).
    std::function<std::time_t()> clock;

private:
    int FindPrefix(const QString &name) const;
    void AddSorted(const QString &name);

    log_profile_kind kind_;
    QComboBox *list_;
    QPushButton *remove_;
    CClientConfig *config_;
    QString current_;
};
