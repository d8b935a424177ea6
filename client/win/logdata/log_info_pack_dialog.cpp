// The info-pack selection dialog (log_info_pack_dialog.h).
#include "logdata/log_info_pack_dialog.h"

#include "logdata/log_pickers.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cstring>

#include "common/sys/time.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "controls/wnd_attr.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_info_pack_dialog.h"

// The row order matters twice: OnInitDialog adds the texts to each kind box in this order, and
// Filters uses the box's index to pick the key from this array. A new kind changes the size here
// and the bound 6 in Filters together.
const info_pack_filter_kind_t kInfoPackFilterKinds[6] = {
    {"device_name", vqxw::IDS_INFOPACK_DEVICE}, {"car", vqxw::IDS_INFOPACK_CAR},
    {"route", vqxw::IDS_INFOPACK_ROUTE},        {"dev_sn", vqxw::IDS_INFOPACK_SERIAL},
    {"dev_name", vqxw::IDS_INFOPACK_LOGGER_NAME}, {"cargo_name", vqxw::IDS_INFOPACK_CARGO},
};

namespace {

constexpr uint32_t ipdlg_list_style = RCS_SINGLESELECT | RCS_SHOWSELALWAYS | RCS_HGRID | RCS_VGRID;
constexpr int ipdlg_from_width = 130;
constexpr int ipdlg_to_width = 160;
// This is 5 more than the two time columns together (130 + 160 = 290). The description column gets
// the rest: with a client width of 600 and a scroll bar of 17 it is 600 - 17 - 295 = 288, but not
// less than 70.
constexpr int ipdlg_fixed_width = 295;
constexpr int ipdlg_min_description = 70;
// A cache update above this many records asks first.
constexpr bool ipdlg_warn_large = true;

QString ipdlg_time_text(int64_t t)
{
    std::string out;
    FormatDateTime(out, static_cast<uint32_t>(t));
    return QString::fromStdString(out);
}

} // namespace

time_range_t InfoPackPresetRange(int preset, int64_t oldest, int64_t newest, int64_t from, int64_t to, int64_t now)
{
    // Indexed by the preset number, so the zeros at 0 to 3 and at 9 hold places for presets that
    // take other branches. Preset 5 with now = 1000000 starts at 1000000 - 6 * 3600 = 978400.
    static constexpr int64_t back_hours[] = {0, 0, 0, 0, 1, 6, 12, 24, 7 * 24, 0, 28 * 24};
    switch (preset) {
    case 1: return {from, to};
    case 2: return {oldest, to};
    case 3: return {from, newest};
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10: return {now - back_hours[preset] * 3600, newest};
    case 9:
    case 11:
    case 12:
    case 13: {
        int32_t a = 0, b = 0;
        if (ComputeTimeRangePresetAt(preset, 0, 0, 0, 0, now, &a, &b) != 0) return {oldest, newest};
        return {a, b};
    }
    default: return {oldest, newest};
    }
}

CDialogLogDataInfoPackSettings::CDialogLogDataInfoPackSettings(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataInfoPackSettings)
{
    form_->setupUi(this);
    ConnectButtons();
    // The limits are those of a signed 32-bit count of seconds since 1970, which ends on 19
    // January 2038; FillList narrows the picked times to int32_t.
    for (QDateTimeEdit *e : {form_->id1050, form_->id1052, form_->id1053, form_->id1054})
        e->setDateRange(QDate(1970, 1, 1), QDate(2038, 1, 19));
    connect(form_->id1051, &QComboBox::activated, this, [this](int index) { OnPresetChanged(index); });
    // A date picker carries the whole moment to its time picker, and back.
    const auto pair = [](QDateTimeEdit *a, QDateTimeEdit *b) {
        QObject::connect(a, &QDateTimeEdit::dateTimeChanged, b, [b](const QDateTime &t) {
            // The comparison ends the exchange: when the partner already shows the moment nothing
            // is set, so the two connections of a pair do not keep calling each other.
            if (b->dateTime() != t) b->setDateTime(t);
        });
    };
    pair(form_->id1050, form_->id1053);
    pair(form_->id1053, form_->id1050);
    pair(form_->id1052, form_->id1054);
    pair(form_->id1054, form_->id1052);
    connect(form_->id3479, &QPushButton::clicked, this, [this] { FillList(); });
    list_ = new CReportCtrl(this, ipdlg_list_style);
    list_->setObjectName(QStringLiteral("id%1").arg(IDC_LIST));
    list_->setMinimumSize(form_->id2685->minimumSize());
    // replaceWidget hands back the layout item of the replaced widget, which the caller owns,
    // hence the delete. The placeholder remains a child of the dialog and is hidden so that it
    // does not show beside the list.
    if (QLayout *l = layout()) delete l->replaceWidget(form_->id2685, list_);
    form_->id2685->hide();
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_DBLCLICK) OnOK();
        return 0;
    });
}

CDialogLogDataInfoPackSettings::~CDialogLogDataInfoPackSettings()
{
    // The list is a child widget, destroyed by the base class after this object's members are
    // gone. Dropping the handler keeps a late notification from reaching OnOK through a dangling
    // this.
    list_->SetParent({});
}

int64_t CDialogLogDataInfoPackSettings::Now() const
{
    return m_clock != nullptr ? m_clock() : static_cast<int64_t>(sys_time_now());
}

QComboBox *CDialogLogDataInfoPackSettings::KindBox(unsigned row) const
{
    // The lookup goes by object name, such as id1057 for row 0, and the callers use the result
    // without a test, so the form must keep a combo box under each name in kFilterKind.
    return findChild<QComboBox *>(QStringLiteral("id%1").arg(kFilterKind[row]));
}

QLineEdit *CDialogLogDataInfoPackSettings::ValueEdit(unsigned row) const
{
    return findChild<QLineEdit *>(QStringLiteral("id%1").arg(kFilterValue[row]));
}

void CDialogLogDataInfoPackSettings::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    CWndAttr bold;
    bold.AttachControl(form_->id1876);
    bold.SetBold(true);
    form_->id1876->hide();
    // The pack list: start, end and description.
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int client = list_->width() - 2 * list_->frameWidth();
    const struct {
        unsigned title;
        int width;
    } columns[] = {{vqxw::IDS_INFOPACK_COL_FROM, ipdlg_from_width},
                   {vqxw::IDS_INFOPACK_COL_TO, ipdlg_to_width},
                   {vqxw::IDS_INFOPACK_COL_DESCRIPTION,
                    std::max(ipdlg_min_description, client - scroll - ipdlg_fixed_width)}};
    for (int c = 0; c < 3; ++c) {
        CReportModel::structSUBITEM def;
        def.title = vqxw::load_string(columns[c].title).toStdString();
        def.width = columns[c].width;
        list_->ActivateColumn(list_->DefineColumn(c, def), c);
    }
    if (!LoadRange()) {
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    for (unsigned row = 0; row < kFilterRows; ++row) {
        QComboBox *box = KindBox(row);
        box->clear();
        for (const info_pack_filter_kind_t &k : kInfoPackFilterKinds) box->addItem(vqxw::load_string(k.text));
        // addItem on an empty box makes the first entry current; -1 undoes this, so the row starts
        // without a kind and Filters skips it.
        box->setCurrentIndex(-1);
    }
    FillList();
}

bool CDialogLogDataInfoPackSettings::LoadRange()
{
    form_->id1051->clear();
    for (int p = 0; p < kTimeRangePresetCount; ++p) form_->id1051->addItem(TimeRangePresetText(p));
    if (m_database == nullptr) return false;
    CLogDataLock lock(m_database);
    if (lock.Lock() == 0) return false;
    vqxdb_table_t *table = vqxdb_table_find(m_database, VQXDB_TYPE_INFO_PACK, m_table.c_str());
    if (table == nullptr) return false;
    int32_t oldest = 0, newest = 0;
    if (vqxdb_table_get_time_min(m_database, table, &oldest) != 0 || oldest <= 0) return false;
    if (vqxdb_table_get_time_max(m_database, table, &newest) != 0) return false;
    oldest_ = oldest;
    newest_ = newest;
    form_->id1055->setText(ipdlg_time_text(oldest_));
    form_->id1056->setText(ipdlg_time_text(newest_));
    // Taken before the -1 values are replaced, because afterwards a missing range looks like a
    // given one.
    const bool whole = m_from < 0 && m_to < 0;
    if (m_from < 0) m_from = oldest_;
    if (m_to < 0) m_to = newest_;
    // Without a preset from the caller, a range equal to the table's span gets the default preset
    // and another range gets 1. With a table of 1000 to 9000, m_from 2000 and m_to -1 become 2000
    // to 9000 under preset 1.
    if (m_preset < 0) m_preset = whole || (m_from == oldest_ && m_to == newest_)
                                     ? DefaultTimeRangePresetAt(oldest_, newest_, Now())
                                     : 1;
    ApplyPreset();
    // A failed unlock counts as a failed load and cancels the dialog, although the controls are
    // already filled.
    return lock.Unlock() != 0;
}

void CDialogLogDataInfoPackSettings::OnPresetChanged(int index)
{
    // The pickers are read before the preset is applied because presets 1 to 3 keep one or both
    // picked ends. Going from 100 to 200 under preset 1 to preset 2 gives the oldest time to 200.
    m_from = LogPickerRead(form_->id1050, form_->id1053);
    m_to = LogPickerRead(form_->id1052, form_->id1054);
    m_preset = index;
    ApplyPreset();
}

// Turns the preset into a concrete range and stores it back in m_from and m_to. These are working
// values while the dialog is open, so they can change even when it is then cancelled.
void CDialogLogDataInfoPackSettings::ApplyPreset()
{
    const time_range_t r = InfoPackPresetRange(m_preset, oldest_, newest_, m_from, m_to, Now());
    m_from = r.start;
    m_to = r.end;
    // This does not run OnPresetChanged again: the box is connected through activated, which Qt
    // sends for a user's choice and not for setCurrentIndex.
    if (m_preset >= 0 && m_preset < kTimeRangePresetCount) form_->id1051->setCurrentIndex(m_preset);
    ShowRange();
    const bool from = m_preset == 1 || m_preset == 3;
    const bool to = m_preset == 1 || m_preset == 2;
    form_->id1050->setEnabled(from);
    form_->id1053->setEnabled(from);
    form_->id1052->setEnabled(to);
    form_->id1054->setEnabled(to);
}

void CDialogLogDataInfoPackSettings::ShowRange()
{
    LogPickerWrite(form_->id1050, form_->id1053, m_from);
    LogPickerWrite(form_->id1052, form_->id1054, m_to);
}

std::vector<vqxdb_info_pack_filter_t> CDialogLogDataInfoPackSettings::Filters() const
{
    std::vector<vqxdb_info_pack_filter_t> out;
    for (unsigned row = 0; row < kFilterRows; ++row) {
        const int kind = KindBox(row)->currentIndex();
        const QByteArray value = ValueEdit(row)->text().trimmed().toUtf8();
        if (kind < 0 || kind >= 6 || value.isEmpty()) continue;
        vqxdb_info_pack_filter_t f{};
        // The record starts zeroed and at most size - 1 bytes are copied, so key and value stay
        // terminated; a longer value is cut.
        std::strncpy(f.key, kInfoPackFilterKinds[kind].key, sizeof f.key - 1);
        std::strncpy(f.value, value.constData(), sizeof f.value - 1);
        f.mode = 0;
        out.push_back(f);
    }
    return out;
}

void CDialogLogDataInfoPackSettings::ShowReadError()
{
    list_->DeleteAllItems();
    vqxw::message_box(this, vqxw::load_string(vqxw::IDS_INFOPACK_READ_ERROR), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
}

// First finds the packs that fit the range and filters, then reads the entities of each one for
// its description. The database is locked for each read separately and released before a cache
// update or message box is started here.
void CDialogLogDataInfoPackSettings::FillList()
{
    const int64_t from = LogPickerRead(form_->id1050, form_->id1053);
    const int64_t to = LogPickerRead(form_->id1052, form_->id1054);
    if (from < 0 || to < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_RANGE_ERROR), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    const std::vector<vqxdb_info_pack_filter_t> filters = Filters();
    const auto f32 = static_cast<int32_t>(from), t32 = static_cast<int32_t>(to);
    if (m_site != nullptr) {
        const std::vector<log_cache_request_t> requests = {{VQXDB_TYPE_INFO_PACK, m_table, f32, t32},
                                                           {VQXDB_TYPE_PACK, m_table, f32, t32}};
        if (LogDataUpdateCache(m_site, requests, true, ipdlg_warn_large, this, true) == 0) return;
    }
    std::vector<info_pack_t> packs;
    bool limited = false;
    {
        if (m_database == nullptr || vqxdb_lock(m_database, 0) != 0) return ShowReadError();
        vqxdb_table_t *table = vqxdb_table_find(m_database, VQXDB_TYPE_INFO_PACK, m_table.c_str());
        if (table == nullptr) {
            vqxdb_unlock(m_database);
            return;
        }
        const int rc = InfoPackRead(m_site, m_database, table, 0, f32, t32, filters, &packs, &limited);
        // The unlock stands first in the condition so that it runs even when the read failed.
        if (vqxdb_unlock(m_database) != 0 || rc != 0) return ShowReadError();
    }
    list_->DeleteAllItems();
    limited_ = limited;
    // A pack may start before the range or end after it, so its entities are requested over its
    // own span: for a range of 1000 to 2000, a pack of 900 to 2500 asks for 900 to 2500.
    if (!packs.empty() && m_site != nullptr) {
        std::vector<log_cache_request_t> requests;
        for (const info_pack_t &p : packs) requests.push_back({VQXDB_TYPE_PACK, m_table, p.start, p.end});
        if (LogDataUpdateCache(m_site, requests, true, ipdlg_warn_large, this, true) == 0) return;
    }
    int chosen = -1;
    for (const info_pack_t &p : packs) {
        if (vqxdb_lock(m_database, 0) != 0) return ShowReadError();
        vqxdb_table_t *table = vqxdb_table_find(m_database, VQXDB_TYPE_PACK, m_table.c_str());
        if (table == nullptr) {
            vqxdb_unlock(m_database);
            return;
        }
        std::vector<info_pack_entity_t> entities;
        const int rc = InfoPackReadEntities(m_site, m_database, table, p.id, &entities);
        if (vqxdb_unlock(m_database) != 0 || rc != 0) return ShowReadError();
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_TEXT | RCIF_PARAM | RCIF_SORTKEY;
        info.iItem = list_->GetItemCount();
        info.iSubItem = 0;
        info.text = ipdlg_time_text(p.start).toStdString();
        info.lParam = static_cast<intptr_t>(p.id);
        // The start time is the sort key, so the rows can be ordered by moment and not by the
        // formatted text.
        info.iSortKey = p.start;
        const int item = list_->InsertItemStruct(info);
        if (item < 0) continue;
        if (p.end > 0) list_->SetItemTextEx(item, 1, ipdlg_time_text(p.end).toStdString(), p.end, true);
        list_->SetItemText(item, 2, InfoPackDescription(entities).toStdString());
        // The id is remembered, not the row, because SortItems below moves the rows; the pack is
        // then found again through its item data.
        if (p.id == m_pack) chosen = static_cast<int>(p.id);
    }
    list_->SortItems(0, true);
    form_->id1876->setVisible(limited);
    if (chosen >= 0)
        for (int item = 0; item < list_->GetItemCount(); ++item)
            if (list_->GetItemData(item) == chosen) {
                list_->SelectItem(item, false);
                list_->EnsureVisible(item, true);
            }
}

// The pickers are checked again because they may have changed since the list was filled, and the
// range returned is the one they show now. Without a selected row, or with pack id 0, the dialog
// stays open and m_pack is unchanged.
void CDialogLogDataInfoPackSettings::OnOK()
{
    const int64_t from = LogPickerRead(form_->id1050, form_->id1053);
    const int64_t to = LogPickerRead(form_->id1052, form_->id1054);
    if (from < 0 || to < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_RANGE_ERROR), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    const int item = list_->GetFirstSelectedItem();
    if (item < 0) return;
    const auto pack = static_cast<uint32_t>(list_->GetItemData(item));
    if (pack == 0) return;
    m_pack = pack;
    m_from = from;
    m_to = to;
    EndDialog(vqxw::IDOK);
}

#include "moc_log_info_pack_dialog.cpp"
