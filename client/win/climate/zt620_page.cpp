/*
 * Moves values between a form's controls and plain members. Collect scans the form and fills the
 * lists the other methods work from, so it has to run before OnInitDialog, which loads the members
 * into the controls, sets the bold titles and applies the enabling rules. OnKillActive goes the
 * other way through the same DoDataExchange, where dx.saving() tells the direction.
 */
#include "climate/zt620_page.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>

#include "ui/message_box.h"
#include "ui/strings.h"

CZT620Page::CZT620Page(unsigned template_id, QWidget *parent) : vqxw::property_page(template_id, parent) {}

CZT620Page::~CZT620Page() = default;

CZT620ValueEdit *CZT620Page::Edit(unsigned id) const { return Control<CZT620ValueEdit>(id); }

QAbstractButton *CZT620Page::Button(unsigned id) const { return Control<QAbstractButton>(id); }

// Asking for an id that Collect did not find adds an entry of 0; DoDataExchange skips that entry
// as long as no button has the id.
int &CZT620Page::CheckValue(unsigned id) { return checks_[id]; }

// The pointer goes into radios_, so it is good only until Collect adds another group.
CZT620Page::radio_group *CZT620Page::GroupOf(unsigned id)
{
    const QString name = ControlName(id);
    for (radio_group &g : radios_)
        for (QRadioButton *r : g.radios)
            if (r->objectName() == name)
                return &g;
    return nullptr;
}

int &CZT620Page::RadioIndex(unsigned id)
{
    // Ids outside the groups share this one int: a write to it is accepted but reaches no control.
    static int none = 0;
    radio_group *g = GroupOf(id);
    return g != nullptr ? g->index : none;
}

void CZT620Page::Collect(std::initializer_list<unsigned> bold_titles)
{
    for (CZT620ValueEdit *e : findChildren<CZT620ValueEdit *>())
        edits_.push_back(e);
    // The id is the number after the first two characters of the object name. Members start at 0
    // here, so a value set before Collect is lost.
    for (QCheckBox *c : findChildren<QCheckBox *>())
        checks_[c->objectName().mid(2).toUInt()] = 0;
    // A radio's place in its group, in the order findChildren returns them, is the index that
    // RadioIndex hands out.
    for (QRadioButton *r : findChildren<QRadioButton *>()) {
        radio_group *found = nullptr;
        for (radio_group &g : radios_)
            if (g.radios.front()->parentWidget() == r->parentWidget())
                found = &g;
        if (found == nullptr)
            found = &radios_.emplace_back();
        found->radios.push_back(r);
    }
    for (unsigned id : bold_titles)
        if (QWidget *w = Control(id))
            bold_.push_back(w);
}

void CZT620Page::OnClicks(std::initializer_list<unsigned> ids, std::function<void()> rule)
{
    for (unsigned id : ids)
        if (QAbstractButton *b = Button(id))
            connect(b, &QAbstractButton::clicked, this, [rule] { rule(); });
}

void CZT620Page::Enable(std::initializer_list<unsigned> ids, bool on)
{
    for (unsigned id : ids)
        if (QWidget *w = Control(id))
            w->setEnabled(on);
}

bool CZT620Page::IsChecked(unsigned id) const
{
    const QAbstractButton *b = Button(id);
    return b != nullptr && b->isChecked();
}

bool CZT620Page::Refuse(unsigned message)
{
    vqxw::message_box(this, vqxw::load_string(message), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    return false;
}

void CZT620Page::OnInitDialog()
{
    // Loading comes before ApplyRules because IsChecked looks at the controls, not at the members.
    UpdateData(false);
    for (QWidget *w : bold_) {
        auto attr = std::make_unique<CWndAttr>();
        attr->AttachControl(w);
        attr->SetBold(true);
        attrs_.push_back(std::move(attr));
    }
    ApplyRules();
}

void CZT620Page::DoDataExchange(vqxw::data_exchange &dx)
{
    for (CZT620ValueEdit *e : edits_)
        DDX_ValueEdit(dx, e);
    for (auto &[id, value] : checks_) {
        bool on = value != 0;
        if (auto *b = Button(id); b != nullptr && dx.check(b, on) && dx.saving())
            value = on ? 1 : 0;
    }
    // After a failure the group indexes stay as they were.
    if (dx.failed())
        return;
    for (radio_group &g : radios_) {
        if (!dx.saving()) {
            for (size_t i = 0; i < g.radios.size(); i++) {
                // A checked auto-exclusive radio cannot be unchecked: exclusivity waits meanwhile.
                g.radios[i]->setAutoExclusive(false);
                // With index 1 in a group of three, the radios get false, true, false.
                g.radios[i]->setChecked(static_cast<int>(i) == g.index);
                g.radios[i]->setAutoExclusive(true);
            }
            continue;
        }
        for (size_t i = 0; i < g.radios.size(); i++)
            if (g.radios[i]->isChecked())
                g.index = static_cast<int>(i);
    }
}

bool CZT620Page::OnKillActive() { return UpdateData(true) && Check(); }

#include "moc_zt620_page.cpp"
