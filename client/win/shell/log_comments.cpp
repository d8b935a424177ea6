#include "shell/log_comments.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "client/site_tables.h"
#include "common/sys/time.h"
#include "controls/report_ctrl.h"
#include "db/vqxdb.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site/site_reports.h"
#include "site/var_link.h"
#include "alarmcond/device_site_parts.h"
#include "alarmcond/site_rights.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_comments.h"

namespace {

const char kComment[] = "komentarz";

bool ends_with(const std::string &s, const char *tail) {
    const size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool starts_with(const std::string &s, const char *head) { return s.rfind(head, 0) == 0; }

class target_builder {
  public:
    target_builder(const QString &filter, const comment_display_t &display, comment_targets_t &out)
        : filter_(filter), display_(display), out_(out) {}

    void add(const std::string &target) {
        if (target.size() >= kCommentTargetLimit) return;
        if (std::find(out_.targets.begin(), out_.targets.end(), target) != out_.targets.end())
            return;
        if (!filter_.isEmpty() && !display_(target).toUpper().contains(filter_)) return;
        out_.targets.push_back(target);
    }
    // <name>/komentarz and <prefix>/komentarz for every shorter prefix of name.
    void add_with_prefixes(std::string name, bool with_name) {
        if (with_name) add(name + "/" + kComment);
        for (size_t slash = name.rfind('/'); slash != std::string::npos && slash > 0;
             slash = name.rfind('/')) {
            name.resize(slash);
            add(name + "/" + kComment);
        }
    }

  private:
    const QString &filter_;
    const comment_display_t &display_;
    comment_targets_t &out_;
};

} // namespace

comment_targets_t BuildCommentTargets(const comment_sources_t &sources, const QString &filter,
                                      const comment_display_t &display) {
    comment_targets_t out;
    target_builder b(filter, display, out);
    b.add(kComment);
    for (const auto &[number, name] : sources.devices) {
        const std::string target = name + "/" + kComment;
        if (target.size() >= kCommentTargetLimit) continue;
        b.add(target);
        if (number == sources.device && sources.device != 0) out.default_target = target;
    }
    for (const auto &[name, text_info] : sources.variables)
        b.add_with_prefixes(name, !text_info);
    const std::string site_prefix = sources.site_name + "/";
    for (std::string name : sources.tables) {
        if (!sources.site_name.empty() && starts_with(name, site_prefix.c_str()))
            name.erase(0, site_prefix.size());
        if (ends_with(name, "/EVENT") || starts_with(name, "user/") || starts_with(name, "alarm/"))
            continue;
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos && slash > 0 &&
            name.compare(slash + 1, strlen(kComment), kComment) == 0) {
            b.add(name); // an existing comment table
        } else {
            b.add_with_prefixes(name, true);
        }
    }
    if (!sources.preselected.empty() && sources.preselected.size() < kCommentTargetLimit) {
        b.add(sources.preselected);
        out.default_target = sources.preselected;
    }
    std::map<QString, std::string> by_display;
    for (const std::string &t : out.targets)
        by_display[display(t)] = t;
    out.rows.assign(by_display.begin(), by_display.end());
    return out;
}

comment_sources_t CommentSourcesOf(CSite &site, uint32_t device, const std::string &preselected,
                                   const CSiteRights *rights) {
    comment_sources_t s;
    s.site_name = site.GetName().toStdString();
    s.device = device;
    s.preselected = preselected;
    if (CSiteMenu *menu = site.Menu()) {
        for (const auto &item : menu->Devices()) {
            CSiteMenuDevice *d = item ? item->device.get() : nullptr;
            if (d == nullptr || !d->HasLibraryDevice() || d->GetNumber() <= 0) continue;
            const auto number = static_cast<uint32_t>(d->GetNumber());
            if (site.Config().CheckDeviceRights(number, 0, 2))
                s.devices.emplace_back(number, d->GetName().toStdString());
        }
    }
    if (vqxc_vars_t *vars = site.GetVariables()) {
        struct copy {
            std::string name, info;
            int kind;
            uint32_t owner;
        };
        std::vector<copy> copies;
        if (LockSiteVariables(vars)) {
            vqxc_vars_iter_t it;
            for (const vqxc::var_entry *v = vqxc_vars_first(vars, &it); v != nullptr;
                 v = vqxc_vars_next(vars, &it))
                if (v->status == 0) copies.push_back({v->name, v->info, v->status, v->def32});
            UnlockSiteVariables(vars);
        }
        for (const copy &c : copies)
            if (site.Config().CheckVariableRights(c.name.c_str(), c.kind, c.owner))
                s.variables.emplace_back(c.name, !c.info.empty() && c.info[0] == 'T');
    }
    for (int type : {VQXDB_TYPE_DATA, VQXDB_TYPE_TEXT})
        for (const std::string &name : site.LogData().GetTableNames(type, std::string()))
            if (rights == nullptr || rights->CheckTableRights(site, type, name.c_str()))
                s.tables.push_back(name);
    return s;
}

CDialogDeviceLogComment::CDialogDeviceLogComment(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogDeviceLogComment) {
    form_->setupUi(this);
    ConnectButtons();
    // The target list in the place of frame 2685, one column as wide as the place less a
    // vertical scroll bar, rows two pixels higher than the list's own.
    form_->id2685->hide();
    list_ = new CReportCtrl(this, RCS_SINGLESELECT | RCS_SHOWSELALWAYS | RCS_NOSORT);
    list_->setObjectName(ControlName(IDC_LIST));
    list_->setFrameShape(QFrame::StyledPanel);
    list_->setMinimumSize(form_->id2685->minimumSize());
    list_->SetItemHeight(list_->GetRowHeight() + 2);
    CReportModel::structSUBITEM column;
    column.title = vqxw::load_string(vqxw::IDS_COMMENT_TABLE_COLUMN).toStdString();
    column.width = form_->id2685->minimumWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    list_->DefineColumn(0, column);
    list_->ActivateColumn(0, 0);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(layout->indexOf(form_->id2685), list_, 1);
    connect(form_->id3020, &QLineEdit::textChanged, this, [this](const QString &t) { OnFilter(t); });
    connect(form_->id3569, &QRadioButton::toggled, this, [this] { OnTimeMode(); });
    connect(form_->id3570, &QRadioButton::toggled, this, [this] { OnTimeMode(); });
    connect(form_->id2696, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &v) {
        if (form_->id2024->dateTime() != v) form_->id2024->setDateTime(v);
    });
    connect(form_->id2024, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &v) {
        if (form_->id2696->dateTime() != v) form_->id2696->setDateTime(v);
    });
}

CDialogDeviceLogComment::~CDialogDeviceLogComment() = default;

QString CDialogDeviceLogComment::DisplayName(const std::string &target) const {
    if (m_display) return m_display(target);
    std::string out;
    GetVarDisplayName(m_pSite, target.c_str(), out, true, false);
    return QString::fromStdString(out);
}

void CDialogDeviceLogComment::OnInitDialog() {
    if (m_pSite != nullptr) m_sources = CommentSourcesOf(*m_pSite, m_device, m_preselected, m_pRights);
    else {
        m_sources.device = m_device;
        m_sources.preselected = m_preselected;
    }
    filter_.clear();
    const bool preset = m_presetTime != 0;
    const QDateTime shown =
        preset ? QDateTime::fromSecsSinceEpoch(m_presetTime) : QDateTime::currentDateTime();
    form_->id2696->setDateTime(shown);
    (preset ? form_->id3570 : form_->id3569)->setChecked(true);
    OnTimeMode();
    BuildList();
    vqxw::dialog::OnInitDialog();
}

void CDialogDeviceLogComment::OnTimeMode() {
    const bool past = form_->id3570->isChecked();
    form_->id2696->setEnabled(past);
    form_->id2024->setEnabled(past);
}

void CDialogDeviceLogComment::OnFilter(const QString &text) {
    const QString filter = text.toUpper().trimmed();
    if (filter == filter_) return;
    filter_ = filter;
    BuildList();
}

void CDialogDeviceLogComment::BuildList() {
    list_->DeleteAllItems();
    targets_ = BuildCommentTargets(m_sources, filter_,
                                   [this](const std::string &t) { return DisplayName(t); });
    int selected = -1;
    for (size_t i = 0; i < targets_.rows.size(); ++i) {
        const int row = list_->InsertItem(static_cast<int>(i),
                                          targets_.rows[i].first.toStdString().c_str());
        if (!targets_.default_target.empty() && targets_.rows[i].second == targets_.default_target)
            selected = row;
    }
    if (selected >= 0) {
        list_->SelectItem(selected, false);
        list_->EnsureVisible(selected, false);
    }
}

bool CDialogDeviceLogComment::SelectRow(const QString &display) {
    for (int i = 0; i < list_->GetItemCount(); ++i) {
        if (QString::fromStdString(list_->GetItemText(i, 0)) == display) {
            list_->SelectItem(i, false);
            return true;
        }
    }
    return false;
}

void CDialogDeviceLogComment::OnOK() {
    auto warn = [this](unsigned id) {
        vqxw::message_box(this, vqxw::load_string(id), QString(), vqxw::MB_ICONWARNING);
    };
    const QString comment = form_->id1636->toPlainText().trimmed();
    const size_t bytes = static_cast<size_t>(comment.toUtf8().size());
    if (bytes < 1 || bytes > kCommentMaxLength) {
        warn(vqxw::IDS_COMMENT_LENGTH);
        return;
    }
    uint32_t time = 0;
    if (form_->id3570->isChecked()) {
        const int64_t now = static_cast<int64_t>(sys_time_now());
        const int64_t t = form_->id2696->dateTime().toSecsSinceEpoch();
        if (t < now - kCommentMaxAge || t > now) {
            warn(vqxw::IDS_COMMENT_TIME_RANGE);
            return;
        }
        time = static_cast<uint32_t>(t);
    }
    const int row = list_->GetFirstSelectedItem();
    if (row < 0) {
        warn(vqxw::IDS_COMMENT_NO_TARGET);
        return;
    }
    const QString display = QString::fromStdString(list_->GetItemText(row, 0));
    std::string target = display.toStdString();
    for (const auto &[name, t] : targets_.rows)
        if (name == display) target = t;
    m_comment = comment;
    m_target = target;
    m_time = time;
    EndDialog(vqxw::IDOK);
}

std::function<bool(QWidget *parent, CSite &site, site_comment_form_t &form)>
CommentAddDialogFor(CDeviceSiteParts *parts) {
    return [parts](QWidget *parent, CSite &site, site_comment_form_t &form) {
        CDialogDeviceLogComment dialog(parent);
        dialog.m_pSite = &site;
        dialog.m_pRights = parts != nullptr ? &parts->Rights(site) : nullptr;
        dialog.m_device = form.device;
        dialog.m_preselected = form.target.toStdString();
        dialog.m_presetTime = form.time > 0 ? static_cast<uint32_t>(form.time) : 0;
        if (dialog.DoModal() != vqxw::IDOK) return false;
        form.text = dialog.m_comment;
        form.target = QString::fromStdString(dialog.m_target);
        form.time = static_cast<int32_t>(dialog.m_time);
        return true;
    };
}

#include "moc_log_comments.cpp"
