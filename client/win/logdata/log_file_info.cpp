/*
 * Turns the raw information record of a data file into captioned rows and shows them, and lets the
 * user edit a table's comment or choose its deletion. DataFileInfoFromBytes decodes the record,
 * DataFileInfoRows makes pairs of caption id and text without touching a widget, and
 * CDialogLogDataInfo puts those pairs into a two-column list. Its m_info must be set before the
 * dialog opens, because the list is filled during initialisation. The comment dialog is
 * independent: it starts from m_table and m_text and hands back m_text and m_delete after IDOK.
 */
#include "logdata/log_file_info.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>

#include <cstring>

#include "controls/client_config.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_comment_dialog.h"
#include "ui_log_file_info_dialog.h"

namespace {

QString datainfo_time(uint32_t t)
{
    std::string out;
    FormatDateTime(out, t);
    return QString::fromStdString(out);
}

} // namespace

// The decoder gets a bare pointer without a length, so any other size is refused first, and *out
// stays untouched.
bool DataFileInfoFromBytes(std::span<const uint8_t> b, DataFileInfo *out)
{
    if (b.size() != VQXDB_FILE_INFO_SIZE) return false;
    vqxdb_file_info_decode(b.data(), out);
    return true;
}

// Each row depends on its own flag bit, so a partly filled record gives fewer rows, not wrong
// ones. A marker of 0 gives none.
std::vector<std::pair<unsigned, QString>> DataFileInfoRows(const DataFileInfo &info, char decimal)
{
    std::vector<std::pair<unsigned, QString>> rows;
    if (info.marker == 0) return rows;
    if (decimal == 0) decimal = '.'; // no separator known yet
    const auto has = [&](uint32_t bit) { return (info.flags & bit) != 0; };
    if (has(VQXDB_FILE_INFO_VALID))
        rows.emplace_back(vqxw::IDS_LOG_INFO_NAME, QString::fromUtf8(info.path, static_cast<qsizetype>(strnlen(info.path, sizeof info.path))));
    if (has(VQXDB_FILE_INFO_SIZE_OK)) {
        const uint32_t mb = info.size >> 20;
        // The tenth is cut off, not rounded: 1572864 bytes give 1 and 5, "1.5 MB", while 2097151
        // bytes, one short of 2 MB, give "1.9 MB".
        const uint32_t tenths = static_cast<uint32_t>((static_cast<uint64_t>(info.size & 0xFFFFF) * 10) >> 20);
        rows.emplace_back(vqxw::IDS_LOG_INFO_SIZE,
                          QStringLiteral("%1%2%3 MB").arg(mb).arg(QChar::fromLatin1(decimal)).arg(tenths));
    }
    if (has(VQXDB_FILE_INFO_GENERATION_OK))
        rows.emplace_back(vqxw::IDS_LOG_INFO_VERSION, QString::number(static_cast<int32_t>(info.generation)));
    if (has(VQXDB_FILE_INFO_CHECKSUMS_OK))
        rows.emplace_back(vqxw::IDS_LOG_INFO_VERIFY, vqxw::load_string(info.checksums != 0 ? vqxw::IDS_LOG_YES : vqxw::IDS_LOG_NO));
    if (has(VQXDB_FILE_INFO_TIME_OK)) rows.emplace_back(vqxw::IDS_LOG_INFO_CREATED, datainfo_time(info.created));
    if (has(VQXDB_FILE_INFO_MTIME_OK)) rows.emplace_back(vqxw::IDS_LOG_INFO_MODIFIED, datainfo_time(info.modified));
    return rows;
}

CDialogLogDataInfo::CDialogLogDataInfo(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataInfo)
{
    form_->setupUi(this);
    ConnectButtons();
    CreateList();
}

CDialogLogDataInfo::~CDialogLogDataInfo() = default;

// Puts the list where the form has its placeholder 2685, taking over its minimum size. Needs
// setupUi to have run, and a QVBoxLayout as the form's top layout, since the cast is not checked.
void CDialogLogDataInfo::CreateList()
{
    form_->id2685->hide();
    list_ = new CReportCtrl(this, RCS_SHOWSELALWAYS | RCS_HGRID | RCS_VGRID);
    list_->setObjectName(ControlName(IDC_LIST));
    list_->setFrameShape(QFrame::StyledPanel);
    list_->setFrameShadow(QFrame::Sunken);
    list_->setMinimumSize(form_->id2685->minimumSize());
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(layout->indexOf(form_->id2685), list_, 1);
    const int w = form_->id2685->minimumWidth();
    CReportModel::structSUBITEM caption;
    caption.title = vqxw::load_string(vqxw::IDS_LOG_INFO_COLUMN).toStdString();
    // Leaves room for the vertical scroll bar and one pixel. With w = 400 and a bar of 17, the
    // value column gets 250 and this one 132, which together with 17 and 1 make 400.
    caption.width = w - 5 * w / 8 - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 1;
    list_->DefineColumn(0, caption);
    list_->ActivateColumn(0, 0);
    CReportModel::structSUBITEM value;
    value.width = 5 * w / 8;
    list_->DefineColumn(1, value);
    list_->ActivateColumn(1, 1);
}

void CDialogLogDataInfo::AddInfoRow(unsigned caption, const QString &value)
{
    const int row = list_->InsertItem(list_->GetItemCount(), vqxw::load_string(caption).toStdString().c_str());
    list_->SetItemText(row, 1, value.toStdString());
}

void CDialogLogDataInfo::FillList()
{
    // Emptied first so that a second fill does not double the rows; without a record the list
    // stays empty.
    list_->DeleteAllItems();
    if (m_info == nullptr) return;
    for (const auto &[caption, value] : DataFileInfoRows(*m_info, GetClientConfig()->GetDecimalSeparator()))
        AddInfoRow(caption, value);
}

void CDialogLogDataInfo::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    FillList();
}

CDialogLogCommentModify::CDialogLogCommentModify(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogCommentModify)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id3574, &QCheckBox::toggled, this, [this](bool on) { form_->id2014->setEnabled(!on); });
}

CDialogLogCommentModify::~CDialogLogCommentModify() = default;

void CDialogLogCommentModify::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id3575->setText(m_table);
    form_->id2014->setPlainText(m_text);
    form_->id3574->setChecked(false);
    // Set explicitly, because toggled fires only on a change and an already clear check box would
    // not enable the text.
    form_->id2014->setEnabled(true);
}

void CDialogLogCommentModify::OnOK()
{
    const QString text = form_->id2014->toPlainText().trimmed();
    // The record counts bytes: the length is that of the stored text.
    const qsizetype length = text.toUtf8().size();
    // Text of spaces alone is empty after trimming. Letters outside ASCII take more than one byte,
    // so "ł" counts as 2. A refusal keeps the dialog open and m_text unchanged.
    if (length == 0 || length > kMaxLength) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_COMMENT_LENGTH), QString(), vqxw::MB_OK);
        return;
    }
    m_text = text;
    m_delete = form_->id3574->isChecked();
    EndDialog(vqxw::IDOK);
}

#include "moc_log_file_info.cpp"
