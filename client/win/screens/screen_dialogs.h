// The dialogs that handle a user screen as a whole: its name (CDialogCollectiveScreenAdd), its
// size (CDialogCollectiveScreenSize), the users who may see it (CDialogCollectiveScreenUsers),
// and the import of a screen folder found under "<data>/controls" into a server's screens
// (CDialogCollectiveImport). The first three are run by the screen editor and hand their
// values back; the import talks to the server itself. User-interface thread; one modal run
// per object.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "screens/screen_list.h"
#include "screens/screen_model.h"
#include "ui/dialog.h"

class CReportCtrl;
class CSite;
class CSiteList;

namespace Ui {
class CDialogCollectiveScreenAdd;
class CDialogCollectiveScreenSize;
class CDialogCollectiveScreenUsers;
class CDialogCollectiveImport;
} // namespace Ui

// A typed screen name trimmed at both ends; *out (may be null) gets it. 0 when it may name a
// screen, else the message that refuses it: 1194 when blank, 4890 when it holds a forbidden
// character or cannot be a plain folder name ("..", a leading dot, control characters).
unsigned ScreenNameRefusal(const QString &typed, std::string *out);

// The name (dialog 365). Set m_name (and clear m_new for a rename), run; on IDOK m_name holds
// the trimmed, valid name.
class CDialogCollectiveScreenAdd : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 365;
    static constexpr unsigned IDC_NAME = 1861;

    explicit CDialogCollectiveScreenAdd(QWidget *parent = nullptr);
    ~CDialogCollectiveScreenAdd() override;

    std::string m_name;
    bool m_new = true;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    std::unique_ptr<Ui::CDialogCollectiveScreenAdd> form_;
};

// The size (dialog 476). Set m_width and m_height, run; on IDOK both are positive.
class CDialogCollectiveScreenSize : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 476;
    static constexpr unsigned IDC_WIDTH = 1966, IDC_HEIGHT = 1964;

    explicit CDialogCollectiveScreenSize(QWidget *parent = nullptr);
    ~CDialogCollectiveScreenSize() override;

    int m_width = 0;
    int m_height = 0;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    std::unique_ptr<Ui::CDialogCollectiveScreenSize> form_;
};

// One user of the server configuration as the users dialog lists him.
struct screen_user_row_t {
    std::string login, id, name, rights;
};
// The users of the configuration's "user" children in the tree's order, without those that
// lack one of login, id, name and rights or whose rights begin with "e".
std::vector<screen_user_row_t> ScreenConfigUsers(const cfg_node_t *config);
// The text of a rights value by its first letter ("" for any other letter).
QString ScreenRightsText(const std::string &rights);

// The users (dialog 4631). Set m_site, m_screen_name and m_users (a copy of the screen's list),
// run; on IDOK m_users is the new list (empty: every user may see the screen).
class CDialogCollectiveScreenUsers : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 4631;
    static constexpr unsigned IDC_FRAME = 2685, IDC_LIST = 1700, IDC_FILTER = 3020, IDC_SELECT_ALL = 3479,
                              IDC_REMOVE_ALL = 3480, IDC_ALL_USERS = 3859;

    explicit CDialogCollectiveScreenUsers(QWidget *parent = nullptr);
    ~CDialogCollectiveScreenUsers() override;

    CSite *m_site = nullptr;
    std::string m_screen_name;
    std::vector<std::string> m_users;

    // The list's rows (tests and the check clicks): the id of a row, its mark, its texts.
    CReportCtrl *List() const { return m_list; }
    int RowCount() const;
    std::string RowId(int row) const;
    bool RowChecked(int row) const;
    QString RowText(int row, int column) const;
    // A click on a row's mark (on_check: the click hit the box itself).
    void OnMarkClicked(int row, bool on_check);

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void Fill();
    void OnSelectAll(bool add);
    void OnFilterChanged();
    void ApplyAllUsers();
    void AddUser(const std::string &id);
    void RemoveUser(const std::string &id);

    std::unique_ptr<Ui::CDialogCollectiveScreenUsers> form_;
    CReportCtrl *m_list = nullptr;
    std::vector<std::string> m_row_ids;
    std::string m_current_id;
    QString m_filter;
};

// The recycle of an import folder: the folder copied into "<backup>/deleted-<date>-<name>",
// then deleted. 0 when done; a failed copy (or no backup folder) deletes nothing and answers
// its code.
int ScreenRecycleFolder(const QString &folder, const QString &backup_dir, const QString &name, const QString &date);

// The import (dialog 4630). Set m_folder_path and m_folder_name (and m_backup_dir, where the
// deleted folder is kept), call ReadScreenFolder, then run.
class CDialogCollectiveImport : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 4630;
    static constexpr unsigned IDC_LABEL = 3505, IDC_MESSAGE = 2638, IDC_SAVE = 3857, IDC_DELETE = 3858,
                              IDC_NAME = 1862, IDC_SERVER = 3597;
    enum { kUnreadable = 1, kNoSite = 2, kSiteFound = 3 };

    explicit CDialogCollectiveImport(QWidget *parent = nullptr);
    ~CDialogCollectiveImport() override;

    // Reads "screen.cfg" of the folder and finds the screen's site; always true.
    bool ReadScreenFolder();

    QString m_folder_name;
    QString m_folder_path;
    QString m_backup_dir;
    int m_state = kUnreadable;
    CCollectiveScreen m_screen;
    CSite *m_site = nullptr;
    std::vector<QString> m_site_names;
    // The sites offered (the application's list unless a test sets one).
    CSiteList *m_sites = nullptr;
    // The server's side of the store (command 69) and the picture (71); by default the chosen
    // site's through its wait dialog.
    std::function<screen_list_transfer_t(CSite *site)> m_transfer;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    bool Recycle();
    void Import();
    CSiteList *Sites() const;

    std::unique_ptr<Ui::CDialogCollectiveImport> form_;
};

// Runs the import of one found folder (the application shell's part after a connection);
// backup_dir: where a deleted folder is kept.
void ScreenImportFolder(QWidget *parent, const QString &folder, const QString &name, const QString &backup_dir);

// The folder's registration of these dialogs (the screen editor's name, size and users slots)
// and the variable choices: the variable binding of a new control (screen_choose_variable) and
// the argument dialog of the user-variable wizard.
void ScreenDialogsRegister();
