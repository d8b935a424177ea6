// The folder chooser and the large popup menu.
//
// CPathDialog lets the user pick a folder in a tree of the file system or type its path in an
// edit field; OK checks the typed path, offers to create missing folders (one level at a time)
// and keeps the dialog open while the path is not usable. Paths are absolute POSIX paths: a
// path starts with "/" and each of its components is a valid folder name. It is a dialog on
// the dialog base without a form of its own (template id 0): its edit is the control "path",
// OK "id1" and Cancel "id2", so a dialog_script fills and presses them.
//
// CMenuXL is a popup menu with a large font, items 30 pixels high and 11 pixels wide per
// character plus 20 (at least 50), the selected item drawn in the client's own colours.
//
// Threads: the user-interface thread only.
#pragma once

#include <QMenu>
#include <QSize>
#include <string>

#include "ui/dialog.h"

class QLineEdit;
class QPushButton;
class QTreeView;
class QFileSystemModel;

// A folder name: not empty, not "." or "..", and no "/" or control character inside.
bool IsFolderNameValid(const char *name);
// 0 for a valid path (created when check_only is false), 1 for an invalid one (not absolute,
// an invalid component, "//" or a "/" at the end), 2 when a folder cannot be created.
int CreateFolderPath(const char *path, bool check_only);
// 0 when the path exists (after asking and creating it), -1 when the user does not want it
// created, else CreateFolderPath's code after its warning box.
int MakeSurePathExists(const char *path, QWidget *parent);

class CPathDialog : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr const char *kPathEdit = "path";

    CPathDialog(const QString &caption, const QString &title, const QString &initial,
                QWidget *parent = nullptr);
    // 1 when the user confirmed a usable path, else -1.
    int DoModal();
    // 0 when the folder exists or was created (after the question); -1 when the user did not
    // want it created; else nonzero after the box that says why (an invalid path, also one
    // longer than kMaxPath bytes, or a folder that could not be made).
    static int MakeSureFolderExists(const QString &path, QWidget *parent);
    static constexpr int kMaxPath = 4095;
    QString GetPathName() const { return path_; }
    QLineEdit *Edit() const { return edit_; }
    QPushButton *OkButton() const { return ok_; }

  protected:
    // OK: the typed path made sure to exist; the dialog stays open otherwise.
    void OnOK() override;

  private:
    void OnSelection();
    void OnEdit(const QString &text);

    QTreeView *tree_ = nullptr;
    QFileSystemModel *model_ = nullptr;
    QLineEdit *edit_ = nullptr;
    QPushButton *ok_ = nullptr;
    QString path_;
};

// The size of a large-menu item of this text (characters).
QSize MenuXLItemSize(const QString &text);

class CMenuXL : public QMenu {
    Q_OBJECT
  public:
    explicit CMenuXL(QWidget *parent = nullptr);
};
