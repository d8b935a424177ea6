// CDialogConfigDirectory: the folder choice "Wybór folderu" (form 604) that asks the operator for
// a replacement when a folder named in a server configuration does not exist. The caller sets
// the heading (empty: the form's "Wykryto błąd w nazwie folderu"), the missing folder and a
// proposed one; after IDOK m_folder holds an existing folder (absolute POSIX path), made after
// the question when it was missing. Cancel leaves m_folder as it was.
#pragma once

#include <QString>

#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogConfigDirectory;
}

class CDialogConfigDirectory : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 604;
    static constexpr unsigned IDC_TITLE = 6040;
    static constexpr unsigned IDC_OLD = 6042;
    static constexpr unsigned IDC_FOLDER = 6044;
    static constexpr unsigned IDC_BROWSE = 6045;

    explicit CDialogConfigDirectory(QWidget *parent = nullptr);
    ~CDialogConfigDirectory() override;

    QString m_title;
    QString m_oldFolder;
    QString m_folder;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void OnBrowse();

    std::unique_ptr<Ui::CDialogConfigDirectory> form_;
};
