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

constexpr size_t datainfo_name_offset = 4;
constexpr size_t datainfo_name_size = 264;

uint32_t datainfo_u32(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void datainfo_put_u32(uint8_t *b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

const char *const datainfo_checksums[] = {"-",   "MODULO 8BIT", "CRC16", "CRC32",  "MD2",
                                      "MD4", "MD5",         "SHA1",  "RIPEMD", "MDC2"};
const char *const datainfo_ciphers[] = {"-", "DES (56 BIT)", "BLOWFISH (128 BIT)", "RC4 (128 BIT)"};

template <size_t N> QString datainfo_pick(const char *const (&names)[N], uint32_t v)
{
    return QString::fromLatin1(v < N ? names[v] : "?");
}

QString datainfo_time(uint32_t t)
{
    std::string out;
    FormatDateTime(out, t);
    return QString::fromStdString(out);
}

} // namespace

bool DataFileInfoFromBytes(std::span<const uint8_t> b, DataFileInfo *out)
{
    if (b.size() != kDataFileInfoSize) return false;
    DataFileInfo info;
    info.present = b[0];
    const auto *name = reinterpret_cast<const char *>(b.data() + datainfo_name_offset);
    // A zero-terminated field: a name that fills it without its terminator is cut at 263.
    info.name.assign(name, strnlen(name, datainfo_name_size - 1));
    info.size = datainfo_u32(b, 268);
    info.created = datainfo_u32(b, 272);
    info.modified = datainfo_u32(b, 276);
    info.checksum = datainfo_u32(b, 280);
    info.cipher = datainfo_u32(b, 284);
    info.verify = b[288] != 0;
    info.version = static_cast<int32_t>(datainfo_u32(b, 292));
    info.valid = b[296] != 0;
    *out = std::move(info);
    return true;
}

std::array<uint8_t, kDataFileInfoSize> DataFileInfoToBytes(const DataFileInfo &info)
{
    std::array<uint8_t, kDataFileInfoSize> b{};
    b[0] = info.present;
    std::memcpy(b.data() + datainfo_name_offset, info.name.data(), std::min(info.name.size(), datainfo_name_size - 1));
    datainfo_put_u32(b.data() + 268, info.size);
    datainfo_put_u32(b.data() + 272, info.created);
    datainfo_put_u32(b.data() + 276, info.modified);
    datainfo_put_u32(b.data() + 280, info.checksum);
    datainfo_put_u32(b.data() + 284, info.cipher);
    b[288] = info.verify ? 1 : 0;
    datainfo_put_u32(b.data() + 292, static_cast<uint32_t>(info.version));
    b[296] = info.valid ? 1 : 0;
    return b;
}

std::vector<std::pair<unsigned, QString>> DataFileInfoRows(const DataFileInfo &info, char decimal)
{
    std::vector<std::pair<unsigned, QString>> rows;
    if (!info.valid) return rows;
    if (decimal == 0) decimal = '.'; // no separator known yet
    const auto has = [&](uint8_t bit) { return (info.present & bit) != 0; };
    if (has(DATA_FILE_INFO_NAME)) rows.emplace_back(vqxw::IDS_LOG_INFO_NAME, QString::fromStdString(info.name));
    if (has(DATA_FILE_INFO_SIZE)) {
        const uint32_t mb = info.size >> 20;
        const uint32_t tenths = static_cast<uint32_t>((static_cast<uint64_t>(info.size & 0xFFFFF) * 10) >> 20);
        rows.emplace_back(vqxw::IDS_LOG_INFO_SIZE,
                          QStringLiteral("%1%2%3 MB").arg(mb).arg(QChar::fromLatin1(decimal)).arg(tenths));
    }
    if (has(DATA_FILE_INFO_VERSION)) rows.emplace_back(vqxw::IDS_LOG_INFO_VERSION, QString::number(info.version));
    if (has(DATA_FILE_INFO_VERIFY))
        rows.emplace_back(vqxw::IDS_LOG_INFO_VERIFY, vqxw::load_string(info.verify ? vqxw::IDS_LOG_YES : vqxw::IDS_LOG_NO));
    if (has(DATA_FILE_INFO_CREATED)) rows.emplace_back(vqxw::IDS_LOG_INFO_CREATED, datainfo_time(info.created));
    if (has(DATA_FILE_INFO_MODIFIED)) rows.emplace_back(vqxw::IDS_LOG_INFO_MODIFIED, datainfo_time(info.modified));
    if (has(DATA_FILE_INFO_CHECKSUM)) rows.emplace_back(vqxw::IDS_LOG_INFO_CHECKSUM, datainfo_pick(datainfo_checksums, info.checksum));
    if (has(DATA_FILE_INFO_CIPHER)) rows.emplace_back(vqxw::IDS_LOG_INFO_CIPHER, datainfo_pick(datainfo_ciphers, info.cipher));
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
    form_->id2014->setEnabled(true);
}

void CDialogLogCommentModify::OnOK()
{
    const QString text = form_->id2014->toPlainText().trimmed();
    // The record counts bytes: the length is that of the stored text.
    const qsizetype length = text.toUtf8().size();
    if (length == 0 || length > kMaxLength) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_COMMENT_LENGTH), QString(), vqxw::MB_OK);
        return;
    }
    m_text = text;
    m_delete = form_->id3574->isChecked();
    EndDialog(vqxw::IDOK);
}

#include "moc_log_file_info.cpp"
