#include "controls/folder_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QTreeView>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "controls/controls_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

bool folder_is_dir(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The large menu's look: items of the large font's sizes, the selection in its own colours.
class menu_xl_style : public QProxyStyle {
  public:
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override {
        if (type == CT_MenuItem) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option))
                if (item->menuItemType != QStyleOptionMenuItem::Separator)
                    return MenuXLItemSize(item->text.section(QLatin1Char('\t'), 0, 0));
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};

} // namespace

bool IsFolderNameValid(const char *name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    for (const char *p = name; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '/' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

int CreateFolderPath(const char *path, bool check_only) {
    if (path == nullptr || path[0] != '/') return 1;
    const std::string text = path;
    if (text == "/") return 0;
    // Every component, left to right; the parents are made one level at a time.
    size_t start = 1;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string component = text.substr(start, end - start);
        if (!IsFolderNameValid(component.c_str())) return 1;
        if (!check_only) {
            const std::string upto = text.substr(0, end);
            if (mkdir(upto.c_str(), 0777) != 0 && errno != EEXIST) return 2;
            if (!folder_is_dir(upto)) return 2;
        }
        if (end == text.size()) break;
        start = end + 1;
        // A "/" at the very end leaves an empty last component.
        if (start == text.size()) return 1;
    }
    return 0;
}

int MakeSurePathExists(const char *path, QWidget *parent) {
    const QString shown = QString::fromUtf8(path != nullptr ? path : "");
    int rc = CreateFolderPath(path, true);
    if (rc == 0 && !folder_is_dir(path)) {
        const int answer = vqxw::message_box(
            parent, vqxw::format_text(vqxw::load_string(vqxw::IDS_PATH_CREATE_ASK), shown),
            QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION);
        if (answer != vqxw::IDYES) return -1;
        rc = CreateFolderPath(path, false);
    }
    if (rc != 0) {
        const unsigned id = rc == 1 ? vqxw::IDS_PATH_INVALID : vqxw::IDS_PATH_CANNOT_CREATE;
        vqxw::message_box(parent, vqxw::format_text(vqxw::load_string(id), shown), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
    }
    return rc;
}

CPathDialog::CPathDialog(const QString &caption, const QString &title, const QString &initial,
                         QWidget *parent)
    : vqxw::dialog(0, parent) {
    if (!caption.isEmpty()) setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    if (!title.isEmpty()) layout->addWidget(new QLabel(title, this));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QString::fromLatin1(kPathEdit));
    edit_->setMaxLength(4095);
    layout->addWidget(edit_);
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QStringLiteral("/"));
    tree_ = new QTreeView(this);
    tree_->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    layout->addWidget(tree_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(ControlName(vqxw::IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(ControlName(vqxw::IDCANCEL));
    layout->addWidget(buttons);
    ConnectButtons();
    connect(edit_, &QLineEdit::textChanged, this, &CPathDialog::OnEdit);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { OnSelection(); });
    const QString start = initial.isEmpty() ? QDir::currentPath() : initial;
    tree_->setCurrentIndex(model_->index(start));
    edit_->setText(start);
}

void CPathDialog::OnSelection() {
    const QString path = model_->filePath(tree_->currentIndex());
    edit_->setText(path.startsWith(QLatin1Char('/')) ? path : QString());
}

void CPathDialog::OnEdit(const QString &text) {
    path_ = text;
    ok_->setEnabled(!text.isEmpty());
}

int CPathDialog::MakeSureFolderExists(const QString &path, QWidget *parent) {
    const QByteArray bytes = path.toUtf8();
    if (bytes.size() > kMaxPath) {
        vqxw::message_box(parent, vqxw::format_text(vqxw::load_string(vqxw::IDS_PATH_INVALID), path),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return 1;
    }
    return MakeSurePathExists(bytes.constData(), parent);
}

int CPathDialog::DoModal() {
    return vqxw::dialog::DoModal() == vqxw::IDOK ? 1 : -1;
}

void CPathDialog::OnOK() {
    path_ = edit_->text();
    if (MakeSureFolderExists(path_, this) != 0) {
        edit_->setFocus();
        return;
    }
    EndDialog(vqxw::IDOK);
}

QSize MenuXLItemSize(const QString &text) {
    const int width = 11 * static_cast<int>(text.size()) + 20;
    return QSize(width < 50 ? 50 : width, 30);
}

CMenuXL::CMenuXL(QWidget *parent) : QMenu(parent) {
    auto *style = new menu_xl_style;
    style->setParent(this);
    setStyle(style);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(20);
    f.setWeight(QFont::Normal);
    setFont(f);
    // The selected item: a frame of RGB(10, 36, 106) around RGB(182, 189, 210).
    setStyleSheet(QStringLiteral(
        "QMenu::item { padding-left: 25px; }"
        "QMenu::item:selected { background-color: rgb(182, 189, 210);"
        " border: 1px solid rgb(10, 36, 106); border-right-width: 2px; color: palette(button-text); }"
        "QMenu::item:disabled { color: palette(dark); }"));
}

#include "moc_folder_dialog.cpp"
