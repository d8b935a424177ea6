/*
 * Shows a site's sensors and certificates in two report lists and lets the user add, change and
 * delete certificates through the caller's m_read and m_write. Reload ties it together: it reads
 * both record vectors, has them turned into rows and fills the lists, whose item data are indexes
 * into those vectors. The button handlers follow such an index back to its record, pass the data
 * on to the certificate dialog or m_write, and then call Reload. The caller must set the functions
 * and look-ups before DoModal, because OnInitDialog already reads.
 */
#include "sitedlg/calibration_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <string>
#include <utility>

#include "controls/report_ctrl.h"
#include "sitedlg/calibration_add_dialog.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_calibration_dialog.h"

namespace {

// The lists' two icons: 0 an invalid certificate (a red cross), 1 one that expires soon (a
// yellow mark).
QImage sitecaldlg_icon(int index)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before the mark is drawn on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        painter.setPen(QPen(QColor(200, 0, 0), 3));
        painter.drawLine(3, 3, 12, 12);
        painter.drawLine(12, 3, 3, 12);
    } else {
        painter.setPen(QColor(90, 70, 0));
        painter.setBrush(QColor(255, 210, 0));
        const QPointF triangle[] = {{8, 1}, {15, 14}, {1, 14}};
        painter.drawPolygon(triangle, 3);
        painter.setPen(QPen(QColor(0, 0, 0), 2));
        painter.drawLine(8, 5, 8, 10);
        painter.drawPoint(8, 12);
    }
    return image;
}

// A Windows RGB value (red in the lowest byte) as a Qt colour.
QRgb sitecaldlg_rgb(uint32_t windows)
{
    // The top byte is ignored. For example 0x80FFFF gives red 255, green 255 and blue 128, the
    // light yellow of the colour table.
    return qRgb(static_cast<int>(windows & 0xFF), static_cast<int>((windows >> 8) & 0xFF),
                static_cast<int>((windows >> 16) & 0xFF));
}

// Turns a certificate as read into the form that m_write and the certificate dialog take. Of flags
// only bit 0 survives, as highlighted; the id, validity and expiry side of a certificate is not
// carried over.
site_cal_answer_t sitecaldlg_record(const vqxc_calibration_cert_t &c)
{
    site_cal_answer_t record;
    record.type = c.type;
    record.serial = c.serial;
    record.date = c.date;
    record.months = c.months;
    record.description = c.description;
    record.highlighted = (c.flags & 1u) != 0;
    return record;
}

} // namespace

CDialogSiteCal::CDialogSiteCal(QWidget *parent) : vqxw::dialog(IDD, parent), form_(new Ui::CDialogSiteCal)
{
    form_->setupUi(this);
    ConnectButtons();
    setSizeGripEnabled(true);
    setMinimumSize(kMinWidth, kMinHeight);
    // The order of these two calls gives the image indexes, which must match SITE_CAL_ICON_INVALID
    // (0) and SITE_CAL_ICON_EXPIRING (1).
    m_images.add(sitecaldlg_icon(0));
    m_images.add(sitecaldlg_icon(1));
    connect(form_->id1702, &QPushButton::clicked, this, &CDialogSiteCal::OnAdd);
    connect(form_->id1703, &QPushButton::clicked, this, &CDialogSiteCal::OnEdit);
    connect(form_->id2434, &QPushButton::clicked, this, &CDialogSiteCal::OnDelete);
    // m_help is tested at the click, not here, because the caller sets it only after construction.
    connect(form_->id2789, &QPushButton::clicked, this, [this] {
        if (m_help)
            m_help();
    });
}

// Defined here because the unique_ptr needs the complete Ui::CDialogSiteCal to delete it, and the
// header only declares that class.
CDialogSiteCal::~CDialogSiteCal() = default;

void CDialogSiteCal::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.check(form_->id3246, m_checking_off);
}

// Builds a report list over one of the form's placeholder labels and hides the label. The label
// must already have its final place, since both the list's geometry and the width of its last
// column are taken from it; hence the call of Place before this one. The list is a Qt child of the
// dialog, which deletes it.
CReportCtrl *CDialogSiteCal::MakeList(unsigned frame_id, const std::vector<std::pair<unsigned, int>> &columns,
                                      bool certificates)
{
    QLabel *frame = frame_id == IDC_SENSORS ? form_->id2686 : form_->id3245;
    auto *list = new CReportCtrl(this, RCS_SINGLESELECT | RCS_SHOWSELALWAYS);
    list->setObjectName(ControlName(frame_id));
    list->setGeometry(frame->geometry());
    frame->hide();
    list->show();
    list->SetItemHeight(list->fontMetrics().height() + 2);
    list->SetProperty(3, reinterpret_cast<intptr_t>(""));
    list->SetImageList(&m_images, nullptr, nullptr);
    // Each colour goes in under its own table index, so the SITE_CAL_ colour constants can be used
    // in cells as they are. The sensors list gets only 0 to 3, so its rows must not use green or
    // grey.
    const int colours = certificates ? 6 : 4;
    for (int i = 0; i < colours; i++)
        list->InsertColor(i, sitecaldlg_rgb(site_cal_colours[i]));
    int used = 0;
    for (size_t c = 0; c < columns.size(); c++) {
        CReportModel::structSUBITEM column;
        column.title = vqxw::load_string(columns[c].first).toStdString();
        column.width = columns[c].second;
        // A negative width has to stand last, because used counts only the columns before it. At
        // the minimum dialog width of 460 the certificates list is 440 wide, while its fixed
        // columns take 80 + 80 + 100 + 200 = 460; nothing is left, so the floor of 80 applies.
        if (column.width < 0) {
            // The last column takes the rest of the list's width less the scroll bar.
            column.width = std::max(80, list->viewport()->width() -
                                            list->verticalScrollBar()->sizeHint().width() - used);
        }
        used += column.width;
        list->DefineColumn(static_cast<int>(c), column);
        list->ActivateColumn(static_cast<int>(c), static_cast<int>(c));
    }
    return list;
}

void CDialogSiteCal::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    // Kept apart because OnOK overwrites m_enable before it compares the two.
    m_enable_at_start = m_enable;
    m_checking_off = m_enable == 0;
    // The first call gives the placeholder labels the geometry that MakeList copies; the one at
    // the end places the finished lists.
    Place();
    m_sensors = MakeList(IDC_SENSORS,
                         {{vqxw::IDS_SITECAL_COLUMN_TYPE, 80},
                          {vqxw::IDS_SITECAL_COLUMN_SERIAL, 80},
                          {vqxw::IDS_SITECAL_COLUMN_REPORTER, 150},
                          {vqxw::IDS_SITECAL_COLUMN_NEXT, -1}},
                         false);
    m_certificates = MakeList(IDC_CERTIFICATES,
                              {{vqxw::IDS_SITECAL_COLUMN_TYPE, 80},
                               {vqxw::IDS_SITECAL_COLUMN_SERIAL, 80},
                               {vqxw::IDS_SITECAL_COLUMN_DATE, 100},
                               {vqxw::IDS_SITECAL_COLUMN_NEXT, 200},
                               {vqxw::IDS_SITECAL_COLUMN_DESCRIPTION, -1}},
                              true);
    // Ticks the box from m_checking_off, which therefore has to be set before this.
    UpdateData(false);
    Reload();
    Place();
}

void CDialogSiteCal::OnDestroy()
{
    m_certs.clear();
    m_in_use.clear();
}

// Appends rows to a list and does not clear it first; Reload does that.
void CDialogSiteCal::Fill(CReportCtrl &list, const std::vector<site_cal_row_t> &rows)
{
    for (const site_cal_row_t &row : rows) {
        const site_cal_cell_t &first = row.cells[0];
        // AddItem already sets the text and icon of column 0, so the loop below skips its text but
        // still sets its colours.
        const int item = list.AddItem(first.text.toStdString().c_str(), first.icon);
        // The record's index, not the row's position: filtering and sorting may put record 5 in
        // row 0.
        list.SetItemData(item, static_cast<intptr_t>(row.record));
        for (size_t c = 0; c < row.cells.size(); c++) {
            const site_cal_cell_t &cell = row.cells[c];
            const int column = static_cast<int>(c);
            if (c > 0) {
                if (cell.sort_key)
                    list.SetItemTextEx(item, column, cell.text.toStdString(), static_cast<int>(*cell.sort_key), true);
                else
                    list.SetItemText(item, column, cell.text.toStdString());
            }
            if (cell.fore >= 0 || cell.back >= 0)
                list.SetItemColor(item, column, cell.fore, cell.back);
        }
    }
}

void CDialogSiteCal::Reload()
{
    // Records and items are dropped together, since the old items' indexes would otherwise point
    // into the new vectors.
    m_certs.clear();
    m_in_use.clear();
    if (m_sensors != nullptr)
        m_sensors->DeleteAllItems();
    if (m_certificates != nullptr)
        m_certificates->DeleteAllItems();
    // A failed read may have filled one of the vectors, so both are emptied again and the lists
    // stay blank.
    if (!m_read || !m_read(&m_certs, &m_in_use)) {
        m_certs.clear();
        m_in_use.clear();
        return;
    }
    if (m_sensors != nullptr)
        Fill(*m_sensors, SiteCalSensorRows(m_in_use, m_lookup));
    if (m_certificates != nullptr)
        Fill(*m_certificates, SiteCalCertificateRows(m_certs, m_in_use, m_lookup));
}

// The pointer leads into m_certs and is valid only until Reload or OnDestroy changes that vector.
// Without a list, a selection or an index in range the result is null, and the callers then do
// nothing.
const vqxc_calibration_cert_t *CDialogSiteCal::SelectedCertificate() const
{
    if (m_certificates == nullptr)
        return nullptr;
    const int item = m_certificates->GetFirstSelectedItem();
    if (item < 0)
        return nullptr;
    const intptr_t record = m_certificates->GetItemData(item);
    if (record < 0 || static_cast<size_t>(record) >= m_certs.size())
        return nullptr;
    return &m_certs[static_cast<size_t>(record)];
}

void CDialogSiteCal::OnAdd()
{
    CDialogSiteCalAdd dialog(this);
    dialog.SetModelKeys(m_model_keys);
    // A sensor selected in the upper list pre-fills the new certificate's model and serial;
    // without a selection the dialog opens without them.
    if (m_sensors != nullptr) {
        const int item = m_sensors->GetFirstSelectedItem();
        const intptr_t record = item >= 0 ? m_sensors->GetItemData(item) : -1;
        if (record >= 0 && static_cast<size_t>(record) < m_in_use.size()) {
            const vqxc_calibration_in_use_t &s = m_in_use[static_cast<size_t>(record)];
            dialog.SetSensor(m_lookup.type_name ? m_lookup.type_name(s.device_type) : QString(), s.serial);
        }
    }
    // Taken from m_certs and not from the shown rows, so a certificate hidden by the user's device
    // rights still counts as a duplicate.
    std::vector<site_cal_existing_t> existing;
    for (const vqxc_calibration_cert_t &c : m_certs)
        existing.push_back({c.type, c.serial, c.date});
    dialog.SetExisting(std::move(existing));
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    if (m_write)
        m_write(dialog.Answer(), true, false);
    Reload();
}

void CDialogSiteCal::OnEdit()
{
    const vqxc_calibration_cert_t *cert = SelectedCertificate();
    if (cert == nullptr)
        return;
    CDialogSiteCalAdd dialog(this);
    dialog.SetModelKeys(m_model_keys);
    // SetExisting is not called here: the certificate being changed would match its own type,
    // serial and day.
    dialog.SetCertificate(sitecaldlg_record(*cert));
    if (dialog.DoModal() != vqxw::IDOK)
        return;
    if (m_write)
        m_write(dialog.Answer(), false, false);
    Reload();
}

void CDialogSiteCal::OnDelete()
{
    const vqxc_calibration_cert_t *cert = SelectedCertificate();
    if (cert == nullptr)
        return;
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SITECAL_DELETE_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    site_cal_answer_t record = sitecaldlg_record(*cert);
    record.highlighted = false;
    if (m_write)
        m_write(record, false, true);
    Reload();
}

// Closes the dialog only after the tick has been confirmed and, for a changed switch, exclusive
// access has been obtained. A ticked box asks on every close, even if checking was already off at
// the start.
void CDialogSiteCal::OnOK()
{
    UpdateData(true);
    int enable = 1;
    if (m_checking_off) {
        if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SITECAL_CHECKING_OFF_ASK), QString(),
                              vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES)
            return;
        enable = 0;
    }
    m_enable = enable;
    m_changed = false;
    // The comparison is with the value at the start, so a second try after a refused access still
    // counts as a change. A missing m_exclusive is treated like a refusal, and the dialog stays
    // open.
    if (enable != m_enable_at_start) {
        m_changed = true;
        if (!m_exclusive || !m_exclusive())
            return;
    }
    EndDialog(vqxw::IDOK);
}

void CDialogSiteCal::resizeEvent(QResizeEvent *event)
{
    vqxw::dialog::resizeEvent(event);
    // Also runs before OnInitDialog has made the lists, which is why Place tests both pointers.
    Place();
}

// Lays everything out from the dialog's size, with gaps of 10. With a height of 380, buttons 23
// high and labels 13 high, the sensors span 33 to 127, the second label starts at 137, the
// certificates span 160 to 314, the box starts at 324 and the buttons at 347.
void CDialogSiteCal::Place()
{
    const QSize button = form_->id1702->sizeHint().expandedTo(QSize(75, 23));
    const int W = button.width();
    const int H = button.height();
    const int L = form_->sensors_label->sizeHint().height();
    const int C = height();
    const int M = C / 2;
    const int width = this->width();
    const int full = width - 20;
    form_->sensors_label->setGeometry(10, 10, full, L);
    // The height is held at 0 or more, as a small window or a large font could make the difference
    // negative.
    const QRect sensors(10, L + 20, full, std::max(0, M - (L + 20) - H - 40));
    form_->certificates_label->setGeometry(10, M - H - 30, full, L);
    const int top = L + M - H - 20;
    const QRect certificates(10, top, full, std::max(0, C - L - H - 30 - top));
    form_->id2686->setGeometry(sensors);
    form_->id3245->setGeometry(certificates);
    if (m_sensors != nullptr)
        m_sensors->setGeometry(sensors);
    if (m_certificates != nullptr)
        m_certificates->setGeometry(certificates);
    form_->id3246->setGeometry(10, C - H - L - 20, full, std::max(L, form_->id3246->sizeHint().height()));
    const int y = C - H - 10;
    form_->id1702->setGeometry(10, y, W, H);
    form_->id2434->setGeometry(W + 20, y, W, H);
    form_->id1703->setGeometry(2 * W + 30, y, W, H);
    form_->id2789->setGeometry(width - 2 * W - 20, y, W, H);
    form_->id1->setGeometry(width - W - 10, y, W, H);
}

#include "moc_calibration_dialog.cpp"
