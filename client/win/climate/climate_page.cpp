// The climate controllers' settings page base (climate_page.h).
#include "climate/climate_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QRadioButton>

#include "controls/wnd_attr.h"
#include "ui/message_box.h"
#include "ui/strings.h"

CClimatePage::CClimatePage(unsigned template_id, QWidget *parent)
    : vqxw::property_page(template_id, parent)
{
}

CZT620ValueEdit *CClimatePage::Edit(unsigned id) const
{
    return Control<CZT620ValueEdit>(id);
}

QAbstractButton *CClimatePage::Button(unsigned id) const
{
    return Control<QAbstractButton>(id);
}

// An id without a button reads as unchecked.
bool CClimatePage::IsChecked(unsigned id) const
{
    const QAbstractButton *b = Button(id);
    return b != nullptr && b->isChecked();
}

void CClimatePage::SetChecked(unsigned id, bool on)
{
    if (QAbstractButton *b = Button(id)) {
        // With signals blocked, a state set from code does not run the OnClicks handlers, so the
        // enabling rules have to be applied separately.
        const QSignalBlocker quiet(b);
        b->setChecked(on);
    }
}

// Ids without a button still count as a position, which keeps the index in step with
// SetRadioIndex. For {1321, 1322} with 1322 checked the result is 1.
int CClimatePage::RadioIndex(std::initializer_list<unsigned> ids) const
{
    int i = 0;
    for (unsigned id : ids) {
        if (IsChecked(id))
            return i;
        ++i;
    }
    return -1;
}

void CClimatePage::SetRadioIndex(std::initializer_list<unsigned> ids, int index)
{
    // Exclusive buttons cannot all be cleared one by one: the group's exclusivity is lifted
    // for the moment.
    int i = 0;
    for (unsigned id : ids) {
        if (QAbstractButton *b = Button(id)) {
            const QSignalBlocker quiet(b);
            const bool exclusive = b->autoExclusive();
            b->setAutoExclusive(false);
            // With index -1 no position matches, so each button ends up cleared.
            b->setChecked(i == index);
            b->setAutoExclusive(exclusive);
        }
        ++i;
    }
}

void CClimatePage::EnableControls(std::initializer_list<unsigned> ids, bool on)
{
    for (unsigned id : ids)
        if (QWidget *w = Control(id))
            w->setEnabled(on);
}

void CClimatePage::DoDataExchange(vqxw::data_exchange &dx)
{
    for (CZT620ValueEdit *edit : findChildren<CZT620ValueEdit *>())
        DDX_ValueEdit(dx, edit);
}

// Check runs only when the exchange succeeded, so it can rely on the edits' values having been
// taken back.
bool CClimatePage::OnKillActive()
{
    return UpdateData(true) && Check();
}

bool CClimatePage::Refuse(unsigned message)
{
    vqxw::message_box(this, vqxw::load_string(message), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    return false;
}

void CClimatePage::SetBoldGroups(std::initializer_list<unsigned> ids)
{
    // Copied from the page before any group turns bold, with the weight forced to normal.
    QFont normal = font();
    normal.setBold(false);
    for (unsigned id : ids) {
        QWidget *group = Control(id);
        CWndAttr attr;
        if (!attr.AttachControl(group))
            continue;
        attr.SetBold(true);
        // Set, so that the contents do not take the caption's weight.
        for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setFont(normal);
    }
}

// A change of choice toggles two radio buttons, the one losing the mark and the one gaining it;
// the filter on the state makes fn run once. Other buttons run it on both checking and clearing.
// Since toggled also fires for changes made by code, SetChecked and SetRadioIndex block signals.
void CClimatePage::Connect(QAbstractButton *button, std::function<void()> fn)
{
    if (qobject_cast<QRadioButton *>(button) != nullptr) {
        connect(button, &QAbstractButton::toggled, this, [fn](bool on) {
            if (on)
                fn();
        });
    } else {
        connect(button, &QAbstractButton::toggled, this, [fn](bool) { fn(); });
    }
}

// The comparison ends the echo: a new date sets the time picker, whose signal finds the date
// picker already equal and stops.
void CClimatePage::PairPickers(QDateTimeEdit *date, QDateTimeEdit *time)
{
    connect(date, &QDateTimeEdit::dateTimeChanged, this, [time](const QDateTime &v) {
        if (time->dateTime() != v)
            time->setDateTime(v);
    });
    connect(time, &QDateTimeEdit::dateTimeChanged, this, [date](const QDateTime &v) {
        if (date->dateTime() != v)
            date->setDateTime(v);
    });
}

// Both pickers are set here, so they agree even before PairPickers has connected them. The moment
// is in seconds since 1970 and is shown in local time.
void CClimatePage::ShowMoment(QDateTimeEdit *date, QDateTimeEdit *time, int64_t moment)
{
    const QDateTime shown = QDateTime::fromSecsSinceEpoch(moment);
    date->setDateTime(shown);
    time->setDateTime(shown);
}

// ---- Phase change page ----------------------------------------------------------------------

void CClimatePhasePage::WirePhaseChange(QDateTimeEdit *date, QDateTimeEdit *time, QComboBox *list)
{
    // Stored before the clicks are connected, because TakeControls uses both pointers without a
    // null check.
    time_ = time;
    list_ = list;
    PairPickers(date, time);
    OnClicks({1320, 1321, 1322}, [this] {
        // The controls are taken first, since UpdateEnabling decides from m_change and not from
        // the buttons.
        TakeControls();
        UpdateEnabling();
    });
}

void CClimatePhasePage::TakeControls()
{
    m_change.requested = IsChecked(1320);
    // Only 1322 gives 1; with 1321 or neither checked the result is 0.
    m_change.when = RadioIndex({1321, 1322}) == 1 ? 1 : 0;
    m_change.chosen = list_->currentIndex();
    // Reading one picker is enough, as the pair holds the same moment.
    m_change.picked = time_->dateTime().toSecsSinceEpoch();
}

void CClimatePhasePage::UpdateEnabling()
{
    EnableControls({1321, 1322, 1325}, m_change.ChoicesEnabled());
    EnableControls({1323, 1324}, m_change.PickersEnabled());
}

bool CClimatePhasePage::OnApply()
{
    // Taken again because changes of the list or the pickers do not update m_change by themselves;
    // Confirm then works on the current choices before the base class applies.
    TakeControls();
    m_change.Confirm();
    return CClimatePage::OnApply();
}

#include "moc_climate_page.cpp"
