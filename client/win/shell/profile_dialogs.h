// The two small dialogs of the view profiles (both "Schematy widoków"):
// - CDialogProfileViewName (382) names a profile and tells whether it becomes the default one
//   (applied after a site connects). With an empty name it proposes "Widok<i>" for the
//   smallest i from 1 to 1000 that no profile has (Widok1000 when all are taken) and refuses a
//   name of another profile; with a name given (renaming) it shows it and does not check
//   uniqueness. OK takes the edit text without leading and trailing blanks; an empty one is
//   refused (message 248), as is a taken one while the check is on (message 247).
// - CDialogProfileViewReplace (647) lists the profiles' names in list order; OK with an empty
//   choice keeps it open without a message.
// The caller gives both the names of the profiles in their list order.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogProfileViewName;
class CDialogProfileViewReplace;
} // namespace Ui

class CDialogProfileViewName : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 382;
    static constexpr unsigned IDC_NAME = 1861;
    static constexpr unsigned IDC_DEFAULT = 2927;

    explicit CDialogProfileViewName(const QStringList &existing, QWidget *parent = nullptr);
    ~CDialogProfileViewName() override;

    // In and out.
    int m_default = 0;
    QString m_name;
    // Whether OK refuses a name another profile has (switched off when a name is given).
    int m_checkUnique = 1;

    // The proposal for a new profile among these names.
    static QString ProposeName(const QStringList &existing);

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogProfileViewName> form_;
    QStringList existing_;
};

class CDialogProfileViewReplace : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 647;
    static constexpr unsigned IDC_PROFILE = 1705;

    explicit CDialogProfileViewReplace(const QStringList &names, QWidget *parent = nullptr);
    ~CDialogProfileViewReplace() override;

    // Out: the chosen name.
    QString m_name;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogProfileViewReplace> form_;
    QStringList names_;
};
