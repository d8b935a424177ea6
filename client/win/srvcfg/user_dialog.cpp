/*
 * Edits one account of the configuration tree in a modal dialog, or creates one when no section is
 * given. SetConfig must come first; OnInitDialog then settles the section and the user id and
 * loads the fields, and FillDevices builds the device rows from them. OnOK runs all its checks
 * before the first write, then stores the account and replaces its dev_rights entries. The rows_
 * vector links the two halves: its index is the row number in the device list. An account without
 * dev_rights entries has all devices, both when read and when written.
 */
#include "srvcfg/user_dialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstring>
#include <ctime>

#include "common/password.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"
#include "ui_user_dialog.h"

namespace {

// Both limits are inclusive: 8 and 20 characters pass, 7 and 21 are refused. The length is that of
// the QString, so it counts UTF-16 units and not UTF-8 bytes.
constexpr int user_dialog_min_password = 8;
constexpr int user_dialog_max_password = 20;

// A missing key and an empty value both come back as "", so callers cannot tell them apart.
std::string user_dialog_value(cfg_node_t *tree, const std::string &section, const char *key)
{
    const char *v = cfg_get_value_at(tree, section.c_str(), key);
    return v != nullptr ? v : "";
}

// The device rights entries of the account: {device, input, type} of each dev_rights/<n>
// whose "user" is the account's id.
struct user_dialog_right {
    // A whole device has input 0 and type 0, a single input has its number and type 1. Input 2 of
    // device 5 is {5, 2, 1}.
    int device, input, type;
};
std::vector<user_dialog_right> user_dialog_rights(cfg_node_t *tree, const std::string &user_id)
{
    std::vector<user_dialog_right> out;
    // Without an id nothing can belong to the account, and an entry with an empty "user" must not
    // match it by accident.
    if (user_id.empty())
        return out;
    cfg_iter_t it;
    if (!cfg_children_begin(tree, server_cfg::kDevRightsUser.section, &it))
        return out;
    while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *user = cfg_get_value(tree, node, server_cfg::kDevRightsUser.key);
        // The null test has to come first, because comparing a std::string with a null pointer is
        // undefined.
        if (user == nullptr || user_id != user)
            continue;
        out.push_back({cfg_get_int(tree, node, server_cfg::kDevRightsDevice.key, 0),
                       cfg_get_int(tree, node, server_cfg::kDevRightsInput.key, 0),
                       cfg_get_int(tree, node, server_cfg::kDevRightsType.key, 0)});
    }
    return out;
}

} // namespace

CDialogConfigUser::CDialogConfigUser(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigUser)
{
    form_->setupUi(this);
    ConnectButtons();
    form_->id2999->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    form_->id2999->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The signal comes only when the state changes, so OnInitDialog also calls UpdateEnabling
    // itself for the first display.
    connect(form_->id2998, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    // Column 1 holds the tick of a row. The lambda is copied into both connections, so it stays
    // valid after the constructor has returned.
    auto tick_all = [this](bool on) {
        for (int i = 0; i < form_->id2999->topLevelItemCount(); ++i)
            form_->id2999->topLevelItem(i)->setCheckState(1, on ? Qt::Checked : Qt::Unchecked);
    };
    connect(form_->id3000, &QPushButton::clicked, this, [tick_all] { tick_all(true); });
    connect(form_->id3001, &QPushButton::clicked, this, [tick_all] { tick_all(false); });
}

CDialogConfigUser::~CDialogConfigUser()
{
    ClearPasswords();
}

// Call this before DoModal. The pointers are only stored and not owned, so the configuration must
// outlive the dialog's run. An empty section means a new account; its number replaces the empty
// value during initialisation, and the caller can read it from Section() afterwards.
void CDialogConfigUser::SetConfig(CSiteConfig *config, CSite *site, const std::string &section)
{
    config_ = config;
    site_ = site;
    section_ = section;
}

void CDialogConfigUser::ClearPasswords()
{
    for (QLineEdit *edit : {form_->id2985, form_->id2987}) {
        QString text = edit->text();
        text.fill(QChar(u'\0'));
        edit->clear();
    }
}

void CDialogConfigUser::OnInitDialog()
{
    cfg_node_t *tree = config_->Tree();
    std::vector<QRadioButton *> rights = {form_->id2990, form_->id2991, form_->id2992,
                                          form_->id2993, form_->id2994, form_->id2995};
    // This has to be noted before section_ is filled below. From then on only new_account_ tells a
    // new account from an edited one.
    new_account_ = section_.empty();
    if (new_account_) {
        const std::string path = config_->MakeUniqueSectionPath(server_cfg::kUserId.section);
        // Keeps the part after the last slash, so "user/104" gives "104". The number serves as
        // both section and user id, and nothing is written until OK.
        section_ = path.substr(path.rfind('/') + 1);
        user_id_ = section_;
        SrvCfgSetRadio(rights, 0);
    } else {
        const std::string at = std::string(server_cfg::kUserId.section) + "/" + section_;
        form_->id2981->setText(QString::fromStdString(user_dialog_value(tree, at, server_cfg::kUserLogin.key)));
        form_->id2983->setText(QString::fromStdString(user_dialog_value(tree, at, server_cfg::kUserName.key)));
        // The id is read from its own key and not taken from the section name, because dev_rights
        // entries refer to the id.
        user_id_ = user_dialog_value(tree, at, server_cfg::kUserId.key);
        form_->id2996->setChecked(config_->GetInt(at.c_str(), server_cfg::kUserIgnoreActivityInterval.key, 0) > 0);
        form_->id2997->setChecked(config_->GetInt(at.c_str(), server_cfg::kUserIgnoreAlarmGeneral.key, 0) > 0);
        const std::string letter = user_dialog_value(tree, at, server_cfg::kUserRights.key);
        // The test for an empty value matters: strchr also finds the terminating zero, so a letter
        // of '\0' would give an index one past the last right. An unknown letter becomes -1.
        const char *found = letter.empty() ? nullptr : strchr(kRightsLetters, letter[0]);
        SrvCfgSetRadio(rights, found != nullptr ? static_cast<int>(found - kRightsLetters) : -1);
    }
    ClearPasswords();
    // Needs user_id_, so it has to follow both branches above. It also sets "all devices", which
    // UpdateEnabling reads next.
    FillDevices();
    UpdateEnabling();
}

// Adds a row for each usable device, then the inputs named by the site, then inputs found only in
// the account's rights. An entry {5, 9, 1} on a device with inputs 1 and 2 thus gets its own
// ticked row; OnOK writes the rights again from the rows and would otherwise drop it.
void CDialogConfigUser::FillDevices()
{
    cfg_node_t *tree = config_->Tree();
    const std::vector<user_dialog_right> rights = user_dialog_rights(tree, user_id_);
    auto has_row = [this](int device, int input, int type) {
        for (const device_row_t &r : rows_)
            if (r.device == device && r.input == input && r.type == type)
                return true;
        return false;
    };
    auto add_row = [&](const QString &text, int device, int input, int type, bool checked) {
        // Prevents double rows when two device nodes carry the same id or an input is listed
        // twice. The first one stays.
        if (has_row(device, input, type))
            return;
        // The vector and the list grow together, one entry for each row. OnOK finds the device by
        // row number, so the list must not be sorted or filled from elsewhere.
        rows_.push_back({device, input, type});
        auto *item = new QTreeWidgetItem(form_->id2999, QStringList{text});
        item->setCheckState(1, checked ? Qt::Checked : Qt::Unchecked);
    };
    auto granted = [&](int device, int input) {
        // No entries means access to everything, so all rows start ticked. Someone who clears "all
        // devices" then only has to untick the exceptions.
        if (rights.empty())
            return true;
        for (const user_dialog_right &r : rights)
            if (r.device == device && r.input == input)
                return true;
        return false;
    };
    cfg_iter_t it;
    if (cfg_children_begin(tree, "device", &it)) {
        while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *name = cfg_get_value(tree, node, "name");
            const char *type = cfg_get_value(tree, node, "type");
            const int id = cfg_get_int(tree, node, "id", 0);
            // A device needs a name, a type and a positive id. A missing id reads as 0 and is
            // skipped too.
            if (name == nullptr || type == nullptr || id <= 0)
                continue;
            const QString device_name = QString::fromUtf8(name);
            add_row(device_name, id, 0, 0, granted(id, 0));
            // Without a link or a site the input names are unknown, and only whole devices and the
            // inputs already granted are listed.
            if (SrvCfgSiteLink().device_inputs && site_ != nullptr)
                for (const auto &[input, input_name] : SrvCfgSiteLink().device_inputs(site_, id))
                    add_row(device_name + QLatin1Char('/') + QString::fromStdString(input_name), id,
                            input, 1, granted(id, input));
            // Inputs the account was given that the site does not list (any more).
            for (const user_dialog_right &r : rights)
                if (r.device == id && r.type == 1 && !has_row(id, r.input, 1))
                    add_row(vqxw::format_string(vqxw::IDS_SRVCFG_DEVICE_INPUT, device_name, r.input),
                            id, r.input, 1, true);
        }
    }
    form_->id2998->setChecked(rights.empty());
}

// The ticks survive while the list is disabled. OnOK ignores them as long as "all devices" is
// ticked.
void CDialogConfigUser::UpdateEnabling()
{
    SrvCfgEnable({form_->id2999, form_->id3000, form_->id3001}, !form_->id2998->isChecked());
}

// Shows the message and then puts the focus on the field to correct. It does not end the dialog;
// the caller has to return straight after it. An icon of 0 gives a box with just the OK button.
bool CDialogConfigUser::Refuse(unsigned string_id, QWidget *field, unsigned icon)
{
    vqxw::message_box(this, vqxw::load_string(string_id), QString(), vqxw::MB_OK | icon);
    if (field != nullptr)
        field->setFocus();
    return false;
}

// The order of the checks decides which message appears when several things are wrong, and the
// tests rely on it. Every path that returns before EndDialog leaves the dialog open.
void CDialogConfigUser::OnOK()
{
    cfg_node_t *tree = config_->Tree();
    const std::string at = std::string(server_cfg::kUserId.section) + "/" + section_;
    const std::string login = SrvCfgUtf8(form_->id2981->text());
    const std::string name = SrvCfgUtf8(form_->id2983->text());
    const QString password = form_->id2985->text();
    if (login.empty()) {
        Refuse(vqxw::IDS_SRVCFG_NO_LOGIN, form_->id2981, vqxw::MB_ICONERROR);
        return;
    }
    if (new_account_ && config_->GetUserId(login.c_str()) != nullptr) {
        Refuse(vqxw::IDS_SRVCFG_LOGIN_EXISTS, form_->id2981, vqxw::MB_ICONERROR);
        return;
    }
    if (name.empty()) {
        Refuse(vqxw::IDS_SRVCFG_NO_FULL_NAME, form_->id2983, vqxw::MB_ICONERROR);
        return;
    }
    if (password != form_->id2987->text()) {
        Refuse(vqxw::IDS_SRVCFG_PASSWORDS_DIFFER, form_->id2985, vqxw::MB_ICONERROR);
        return;
    }
    // Only a new account must have a password. On an edit an empty field means that the stored one
    // stays.
    if (new_account_ && password.isEmpty()) {
        Refuse(vqxw::IDS_SRVCFG_NO_PASSWORD, form_->id2985, vqxw::MB_ICONERROR);
        return;
    }
    if (!password.isEmpty() && password.size() < user_dialog_min_password) {
        Refuse(vqxw::IDS_SRVCFG_PASSWORD_TOO_SHORT, form_->id2985, 0);
        return;
    }
    if (password.size() > user_dialog_max_password) {
        Refuse(vqxw::IDS_SRVCFG_PASSWORD_TOO_LONG, form_->id2985, 0);
        return;
    }
    const bool all_devices = form_->id2998->isChecked();
    std::vector<device_row_t> granted;
    // The row number is the index into rows_, so row 2 of the list is rows_[2].
    for (int i = 0; i < form_->id2999->topLevelItemCount(); ++i)
        if (form_->id2999->topLevelItem(i)->checkState(1) == Qt::Checked)
            granted.push_back(rows_[static_cast<size_t>(i)]);
    if (!all_devices && granted.empty()) {
        Refuse(vqxw::IDS_SRVCFG_NO_DEVICE, form_->id2999, 0);
        return;
    }

    // The stored form of a typed password, made before anything is written.
    std::string stored;
    if (!password.isEmpty()) {
        std::string text = SrvCfgUtf8(password);
        std::string digest = MakePasswordHash(text);
        std::fill(text.begin(), text.end(), '\0');
        const char *old = cfg_get_value_at(tree, at.c_str(), server_cfg::kUserPassword.key);
        // A stored password that already matches is left as it is, with its salt and its time. In
        // that case stored remains empty, which the writing part below takes as "keep".
        if (old == nullptr || !password_hash_matches(old, digest.c_str(), nullptr)) {
            // A failed hash ends OnOK here, with the dialog open and the configuration still
            // unchanged.
            if (!password_hash_make(digest.c_str(), PASSWORD_HASH_ITERATIONS, &stored)) {
                std::fill(digest.begin(), digest.end(), '\0');
                return;
            }
        }
        std::fill(digest.begin(), digest.end(), '\0');
    }

    // Turns the zero that SetString returns on success into true, so that the writes can be
    // chained with || and stop at the first failure.
    auto set = [&](const char *key, const std::string &value) {
        return config_->SetString(at.c_str(), key, value.c_str(), true) == 0;
    };
    if (!set(server_cfg::kUserLogin.key, login) || !set(server_cfg::kUserName.key, name) ||
        config_->SetInt(at.c_str(), server_cfg::kUserIgnoreActivityInterval.key,
                        form_->id2996->isChecked() ? 1 : 0) != 0 ||
        config_->SetInt(at.c_str(), server_cfg::kUserIgnoreAlarmGeneral.key,
                        form_->id2997->isChecked() ? 1 : 0) != 0)
        return;
    // The id is written once, when the account is created. An edit leaves it alone, because the
    // dev_rights entries point to it.
    if (new_account_ && !set(server_cfg::kUserId.key, user_id_))
        return;
    if (!password.isEmpty()) {
        // The time belongs to the password, so it changes only along with it. The count of wrong
        // passwords below is reset for any typed password, even one that was kept.
        if (!stored.empty()) {
            if (!set(server_cfg::kUserPassword.key, stored) ||
                !set(server_cfg::kUserCreated.key,
                     std::to_string(static_cast<uint32_t>(time(nullptr)))))
                return;
        }
        if (config_->SetInt(at.c_str(), server_cfg::kUserInvalidPassword.key, 0) != 0)
            return;
    }
    // The buttons must be in the same order as in OnInitDialog, since the index picks the letter
    // from kRightsLetters. With no button chosen the index is negative and the stored rights stay.
    const int rights = SrvCfgRadio({form_->id2990, form_->id2991, form_->id2992, form_->id2993,
                                    form_->id2994, form_->id2995});
    if (rights >= 0 && !set(server_cfg::kUserRights.key, std::string(1, kRightsLetters[rights])))
        return;

    // The account's device rights are written again.
    for (bool again = true; again;) {
        // Each deletion ends the walk and starts a new one, because the iterator must not go on
        // from a deleted node. With two entries of the account there are three walks; the last
        // finds nothing and ends the loop.
        again = false;
        cfg_iter_t it;
        if (!cfg_children_begin(tree, server_cfg::kDevRightsUser.section, &it))
            break;
        while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *user = cfg_get_value(tree, node, server_cfg::kDevRightsUser.key);
            if (user != nullptr && user_id_ == user) {
                cfg_node_delete(tree, node);
                again = true;
                break;
            }
        }
    }
    // "All devices" is stored as the absence of entries, so after the deletion above nothing more
    // is to be written.
    if (!all_devices) {
        for (const device_row_t &r : granted) {
            // The free section is looked up anew for each right, after the one before it has been
            // written, so that two rights do not get the same section.
            const std::string entry = config_->MakeUniqueSectionPath(server_cfg::kDevRightsUser.section);
            if (config_->SetString(entry.c_str(), server_cfg::kDevRightsUser.key, user_id_.c_str(), true) != 0 ||
                config_->SetInt(entry.c_str(), server_cfg::kDevRightsDevice.key, r.device) != 0 ||
                config_->SetInt(entry.c_str(), server_cfg::kDevRightsInput.key, r.input) != 0 ||
                config_->SetInt(entry.c_str(), server_cfg::kDevRightsType.key, r.type) != 0)
                return;
        }
    }
    ClearPasswords();
    // Reached only when all writes have succeeded, so IDOK tells the caller that the account is
    // stored.
    EndDialog(vqxw::IDOK);
}

void CDialogConfigUser::OnDestroy()
{
    ClearPasswords();
}

#include "moc_user_dialog.cpp"
