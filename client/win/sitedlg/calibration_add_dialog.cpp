/*
 * Lets the operator enter a calibration certificate or change one, and keeps the answer for the
 * caller. The setters must run before the dialog opens, since OnInitDialog builds the type list
 * and the starting values from them. An edited certificate takes precedence over a chosen sensor.
 * OnOK builds a fresh answer, has SiteCalCheckAnswer judge it and closes only when that returns 0.
 */
#include "sitedlg/calibration_add_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>

#include "sitedlg/sitedlg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_calibration_add_dialog.h"

namespace {

// The models offered beside the device kinds' own.
constexpr const char *sitecal_extra_models[] = {"ZT505", "ZT640", "ZT693"};

} // namespace

CDialogSiteCalAdd::CDialogSiteCalAdd(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogSiteCalAdd)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogSiteCalAdd::~CDialogSiteCalAdd() = default;

void CDialogSiteCalAdd::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id2303, m_serial);
    dx.text(form_->id2304, m_months);
    dx.text(form_->id1862, m_description);
    dx.check(form_->id3247, m_highlighted);
}

void CDialogSiteCalAdd::OnInitDialog()
{
    QStringList entries;
    for (const QString &key : m_keys)
        entries << QString::fromStdString(SiteCalModelText(key.toStdString()));
    for (const char *model : sitecal_extra_models)
        entries << QString::fromStdString(SiteCalModelText(model));
    // A kind's own key may give the same text as one of the extra models; it is offered once.
    entries.removeDuplicates();
    entries.sort();
    QComboBox *type = form_->id1865;
    type->clear();
    type->addItems(entries);
    // Nothing is chosen until a match is found below, so the first model in the list is not taken
    // by accident.
    type->setCurrentIndex(-1);
    QString wanted;
    if (m_edited)
        wanted = QString::fromStdString(m_edited->type);
    else if (m_sensor)
        wanted = m_sensor->model;
    if (!wanted.isEmpty() && entries.contains(wanted)) {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].startsWith(wanted)) {
                type->setCurrentIndex(i);
                break;
            }
        }
    }
    if (m_sensor) m_serial = QString::number(m_sensor->serial);
    // Comes after the sensor's serial on purpose: the certificate's own serial overwrites it.
    if (m_edited) {
        m_serial = QString::fromStdString(m_edited->serial);
        m_months = QString::number(m_edited->months);
        m_description = QString::fromStdString(m_edited->description);
        m_highlighted = m_edited->highlighted;
        form_->id2696->setDate(QDateTime::fromSecsSinceEpoch(m_edited->date).date());
        type->setEnabled(false);
        form_->id2303->setEnabled(false);
        form_->id2696->setEnabled(false);
    } else {
        m_months = QStringLiteral("12");
        const int64_t now = m_now ? *m_now : QDateTime::currentSecsSinceEpoch();
        form_->id2696->setDate(QDateTime::fromSecsSinceEpoch(now).date());
    }
    // Called after the members are set, so that the exchange with the controls finds the starting
    // values and not empty ones.
    vqxw::dialog::OnInitDialog();
}

void CDialogSiteCalAdd::OnOK()
{
    if (!UpdateData(true)) return;
    const int64_t now = m_now ? *m_now : QDateTime::currentSecsSinceEpoch();
    site_cal_answer_t answer;
    answer.type = form_->id1865->currentText().trimmed().toStdString();
    answer.serial = m_serial.trimmed().toStdString();
    if (m_edited) {
        // The record is named by its type, serial and issue date: they stay as they were.
        answer.type = m_edited->type;
        answer.serial = m_edited->serial;
        answer.date = m_edited->date;
    } else {
        // The picked day at the time of day now, as a date picker holds it.
        const QDateTime at_now = QDateTime::fromSecsSinceEpoch(now);
        // At 14:20, picking 3 May gives 3 May 14:20. Picking today gives the present second, so it
        // does not lie after now.
        answer.date = QDateTime(form_->id2696->date(), at_now.time()).toSecsSinceEpoch();
    }
    bool number = false;
    answer.months = m_months.trimmed().toInt(&number);
    // Text that is not a whole number becomes 0 months and is left for the check below to judge.
    if (!number) answer.months = 0;
    answer.description = m_description.toStdString();
    answer.highlighted = m_highlighted;
    // A changed certificate is checked against an empty list, as its type, serial and date are
    // those of a record that already exists.
    const unsigned refused = SiteCalCheckAnswer(answer, now, m_edited ? std::vector<site_cal_existing_t>{}
                                                                       : m_existing);
    if (refused != 0) {
        vqxw::message_box(this, vqxw::load_string(refused), QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    // Set only after the check, so a refused entry never reaches Answer().
    m_answer = answer;
    EndDialog(vqxw::IDOK);
}

#include "moc_calibration_add_dialog.cpp"
