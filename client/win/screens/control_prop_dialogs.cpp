/*
 * Edits a control's settings in modal forms, each on its own copy that the caller stores back
 * after IDOK. Opening a form fills its widgets from the copy; all but the analog meter's, which
 * has just two numbers, also build a live preview. The label and value-field forms pass single
 * changes to their previews, while the gauge forms share one Refresh that rereads the whole form
 * and reapplies the settings. OK checks the input and keeps the dialog open when something is
 * missing or out of order.
 */
#include "screens/control_prop_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/log.h"
#include "controls/color_controls.h"
#include "screens/collective_edit.h"
#include "screens/gauge_controls.h"
#include "screens/screen_color_picker.h"
#include "screens/screen_label.h"
#include "screens/screen_list.h"
#include "screens/screens_string_ids.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_prop_edit_dialog.h"
#include "ui_prop_knob_dialog.h"
#include "ui_prop_link_dialog.h"
#include "ui_prop_meter_dialog.h"
#include "ui_prop_slide_dialog.h"
#include "ui_prop_static_dialog.h"
#include "ui_prop_switch_dialog.h"

// ---- Numbers and fonts ---------------------------------------------------------------------

double ScreenPropNumber(const QString &text)
{
    // Both decimal signs are accepted: " 12,5 " and "12.5" each give 12.5.
    const std::string s = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toStdString();
    // The C library's reading in the C numeric locale: the client never changes LC_NUMERIC.
    char *end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    // Text that does not start with a number gives 0, as do infinities and not-a-number. Trailing
    // text is ignored, so "12abc" gives 12 and "abc" gives 0.
    if (end == s.c_str() || !std::isfinite(value)) return 0;
    return value;
}

QString ScreenPropNumberText(double value)
{
    char buf[64];
    // One decimal with a dot, so 12.34 is shown as 12.3. Forms that use this text read the shown
    // number back through ScreenPropNumber.
    std::snprintf(buf, sizeof buf, "%.01f", value);
    return QString::fromLatin1(buf);
}

QString ScreenPropSwitchValueText(double value)
{
    char buf[64];
    // Six decimals first, then the spare zeros go: 2.5 passes through "2.500000" and "2.5" to
    // "2,5", and 10 through "10.000000" and "10." to "10". The test for a dot keeps the zeros of a
    // whole number from being cut.
    std::snprintf(buf, sizeof buf, "%.6f", value);
    QString text = QString::fromLatin1(buf);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

bool ScreenPropSwitchValueValid(const QString &text)
{
    // Digits and decimal signs alone pass, so "0,5" is accepted while an empty text, "-5" and
    // "1e3" are refused. Switch values are therefore zero or positive.
    const QString t = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!c.isDigit() && c != QLatin1Char('.')) return false;
    return true;
}

int ScreenPropSwitchStyle(int style, bool show_thumb)
{
    // Without a thumb, styles 1, 3 and 5 step down to 0, 2 and 4, so 3 becomes 2. Other styles,
    // and any style with the thumb shown, are returned unchanged.
    if (!show_thumb && (style == 1 || style == 3 || style == 5)) return style - 1;
    return style;
}

bool ScreenPropChooseFont(QWidget *parent, const QFont &current, QFont *chosen)
{
    QFontDialog box(current, parent);
    // On cancel, chosen is left untouched, so callers must test the result before using the font.
    if (vqxw::run_modal(box) != QDialog::Accepted) return false;
    *chosen = box.currentFont();
    return true;
}

namespace {

void scrprop_box(QWidget *parent, unsigned id, unsigned type = vqxw::MB_OK)
{
    vqxw::message_box(parent, vqxw::load_string(id), QString(), type);
}

// The colour buttons of a dialog: their owner is the dialog, they show their setting.
void scrprop_color_button(QObject *dialog, CColorSelectButton *button, colorref_t colour)
{
    button->SetOwnerDialog(dialog);
    button->SetColor(colour);
}

// The record's font over base.
QFont scrprop_record_font(const QFont &base, const collective_settings_t &s)
{
    return LabelFontFromRecord(base, s.font_height, s.font_name, s.font_italic != 0, s.font_wieght);
}

// A combo's row of that number, or none.
void scrprop_select_number(QComboBox *combo, int number)
{
    // A number outside the list leaves the combo's current row alone, so a stored value the form
    // does not offer causes no error here.
    if (number >= 0 && number < combo->count()) combo->setCurrentIndex(number);
}

// A typed text into a fixed field: cut to the field on a character boundary.
template <size_t N> void scrprop_set_text(char (&field)[N], const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > static_cast<qsizetype>(N - 1)) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to where
        // one starts. In a field of 5, "abcé" takes 5 bytes but 4 fit; byte 4 is the second half
        // of é, the cut moves to 3, and "abc" is stored.
        qsizetype cut = static_cast<qsizetype>(N - 1);
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
        bytes.truncate(cut);
    }
    ScreenSetText(field, bytes.constData());
}

void scrprop_read_number(QLineEdit *edit, double &value)
{
    value = ScreenPropNumber(edit->text());
}

// The label dialogs (text label, screen link) share their form's text (2395), font button
// (2396), colour buttons (2397 text, 2398 background) and the preview label over 2394.
template <class Form> CScreenLabel *scrprop_label_start(QWidget *dialog, Form &f, const collective_settings_t &s)
{
    // Written as a template because the two forms are unrelated generated types that merely share
    // these widget ids. Changing an id in one form means changing it in the other.
    CScreenLabel *preview = CScreenLabel::Attach(f.id2394);
    preview->SetLabelBorder(false);
    preview->SetLabelSunken(false);
    f.id2395->setPlainText(QString::fromUtf8(s.static_text));
    scrprop_color_button(dialog, f.id2397, s.text_color);
    scrprop_color_button(dialog, f.id2398, s.bk_color);
    preview->SetLabelText(QString::fromUtf8(s.static_text));
    preview->SetLabelTextColor(s.text_color);
    preview->SetLabelBkColor(s.bk_color);
    return preview;
}

// The text typed shows in the preview; the font button asks for the font (choose).
template <class Form, class Choose>
void scrprop_label_connect(QWidget *dialog, Form &f, const QPointer<CScreenLabel> &preview, Choose choose)
{
    QPlainTextEdit *text = f.id2395;
    // The lambda keeps a reference to the caller's QPointer, not a copy. The caller must pass one
    // that lives as long as the connection, such as a dialog member; a local one would dangle.
    // With dialog as the context object, the connection ends when the dialog is destroyed.
    QObject::connect(text, &QPlainTextEdit::textChanged, dialog, [text, &preview] {
        if (preview) preview->SetLabelText(text->toPlainText());
    });
    QObject::connect(f.id2396, &QPushButton::clicked, dialog, choose);
}

// A font asked for over the preview's, underlined for a link; shown and kept in s.
void scrprop_label_font(QWidget *dialog, CScreenLabel *preview, collective_settings_t &s, bool underline)
{
    QFont font;
    if (!ScreenPropChooseFont(dialog, preview->GetLabelFont(), &font)) return;
    // The font box can return a font without underline, so a link's underline is put back before
    // the font is shown and recorded.
    if (underline) font.setUnderline(true);
    preview->SetLabelFont(font);
    LabelFontToRecord(font, s);
}

// A colour chosen on one of the two colour buttons: kept in s and shown.
template <class Form>
void scrprop_label_colour(Form &f, CScreenLabel *preview, collective_settings_t &s, colorref_t colour,
                          const QObject *button)
{
    // The sender is recognised by its address alone. A message from any other button changes
    // nothing.
    if (button == f.id2397) {
        s.text_color = colour;
        preview->SetLabelTextColor(colour);
    } else if (button == f.id2398) {
        s.bk_color = colour;
        preview->SetLabelBkColor(colour);
    }
}

// The text, the font and the colours into s.
template <class Form> void scrprop_label_read(Form &f, CScreenLabel *preview, collective_settings_t &s)
{
    scrprop_set_text(s.static_text, f.id2395->toPlainText());
    // The chosen font lives in the preview label, so it is read from there; the text and colours
    // come from their own widgets.
    LabelFontToRecord(preview->GetLabelFont(), s);
    s.text_color = f.id2397->GetColor();
    s.bk_color = f.id2398->GetColor();
}

} // namespace

// ---- Text label ----------------------------------------------------------------------------

CDialogCollectiveStaticConfig::CDialogCollectiveStaticConfig(QWidget *parent)
    : vqxw::window<vqxw::dialog>(IDD, parent), form_(new Ui::CDialogCollectiveStaticConfig)
{
    form_->setupUi(this);
    ConnectButtons();
    // Enter in the text makes a new line there.
    form_->id2395->setTabChangesFocus(true);
}

CDialogCollectiveStaticConfig::~CDialogCollectiveStaticConfig() = default;

void CDialogCollectiveStaticConfig::OnInitDialog()
{
    collective_settings_t &s = m_settings;
    preview_ = scrprop_label_start(this, *form_, s);
    preview_->SetTooltipButtonRequired(false);
    form_->id2399->setText(QString::fromUtf8(s.screen));
    // The stored alignment must equal one of the three constants. Any other value leaves all three
    // comparisons false, and OK then asks for a choice.
    form_->id3901->setChecked(s.horz_alignment == LABEL_ALIGN_LEFT);
    form_->id3900->setChecked(s.horz_alignment == LABEL_ALIGN_CENTER);
    form_->id3899->setChecked(s.horz_alignment == LABEL_ALIGN_RIGHT);
    preview_->SetLabelFont(scrprop_record_font(preview_->GetLabelFont(), s));
    // The settings hold the horizontal part alone; vertical centring is added for the label each
    // time and is not stored.
    preview_->SetLabelAlignment(s.horz_alignment + LABEL_ALIGN_VCENTER);
    preview_->SetTooltipText(QString::fromUtf8(s.screen));
    preview_->EnableTooltip(s.screen[0] != 0);

    scrprop_label_connect(this, *form_, preview_, [this] { ChooseFont(); });
    connect(form_->id2399, &QLineEdit::textChanged, this, [this](const QString &text) {
        preview_->SetTooltipText(text);
        preview_->EnableTooltip(!text.isEmpty());
    });
    const std::pair<QRadioButton *, int> aligns[] = {
        {form_->id3901, LABEL_ALIGN_LEFT}, {form_->id3900, LABEL_ALIGN_CENTER}, {form_->id3899, LABEL_ALIGN_RIGHT}};
    for (const auto &[button, bits] : aligns) {
        // toggled fires for the button that goes off as well as the one that comes on, so the off
        // signal is ignored. bits is captured with an initialiser because C++17 does not allow a
        // structured binding to be captured by its plain name.
        connect(button, &QRadioButton::toggled, this, [this, bits = bits](bool on) {
            if (on) preview_->SetLabelAlignment(bits + LABEL_ALIGN_VCENTER);
        });
    }
}

void CDialogCollectiveStaticConfig::ChooseFont()
{
    scrprop_label_font(this, preview_, m_settings, false);
}

intptr_t CDialogCollectiveStaticConfig::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    // The message carries the colour in wparam and the address of the button that sent it in
    // lparam.
    if (msg != WM_COLOR_CHOSEN) return 0;
    scrprop_label_colour(*form_, preview_, m_settings, static_cast<colorref_t>(wparam),
                         reinterpret_cast<QObject *>(lparam));
    return 0;
}

void CDialogCollectiveStaticConfig::OnOK()
{
    collective_settings_t &s = m_settings;
    // The settings copy is filled before the alignment is checked. A refusal keeps the dialog open
    // with the copy already changed, which reaches the record only if the dialog later ends with
    // IDOK.
    scrprop_label_read(*form_, preview_, s);
    scrprop_set_text(s.screen, form_->id2399->text());
    // Zero stands for no choice, which works as long as none of the three alignment constants is
    // zero.
    int alignment = 0;
    if (form_->id3901->isChecked()) alignment = LABEL_ALIGN_LEFT;
    if (form_->id3900->isChecked()) alignment = LABEL_ALIGN_CENTER;
    if (form_->id3899->isChecked()) alignment = LABEL_ALIGN_RIGHT;
    if (alignment == 0) {
        scrprop_box(this, vqxw::IDS_SCREEN_PROP_NO_ALIGNMENT);
        return;
    }
    s.horz_alignment = alignment;
    EndDialog(vqxw::IDOK);
}

// ---- Screen link ---------------------------------------------------------------------------

CDialogCollectiveHyperlinkConfig::CDialogCollectiveHyperlinkConfig(QWidget *parent)
    : vqxw::window<vqxw::dialog>(IDD, parent), form_(new Ui::CDialogCollectiveHyperlinkConfig)
{
    form_->setupUi(this);
    ConnectButtons();
    form_->id2395->setTabChangesFocus(true);
}

CDialogCollectiveHyperlinkConfig::~CDialogCollectiveHyperlinkConfig() = default;

void CDialogCollectiveHyperlinkConfig::OnInitDialog()
{
    collective_settings_t &s = m_settings;
    preview_ = scrprop_label_start(this, *form_, s);
    preview_->SetLabelAlignment(LABEL_ALIGN_CENTER | LABEL_ALIGN_VCENTER);
    preview_->EnableTooltip(false);
    // The record's font comes without underline, so the preview gets it here, as the control does
    // when it applies the settings.
    QFont font = scrprop_record_font(preview_->GetLabelFont(), s);
    font.setUnderline(true);
    preview_->SetLabelFont(font);

    // The other screens of the site, sorted; the present target chosen when listed.
    std::vector<std::string> names;
    // Without a site the names stay empty, no target can be chosen, and OK keeps refusing.
    if (m_site != nullptr) ScreenListOf(*m_site).GetNames(names);
    // A sorted list: letters compared without their case.
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    QComboBox *list = form_->id3678;
    list->clear();
    for (const std::string &name : names) {
        // The screen that holds the link is left out, so a link cannot be pointed at its own
        // screen.
        if (name == m_holder_screen) continue;
        list->addItem(QString::fromStdString(name));
    }
    // findText gives -1 when the stored target is not listed, which clears the selection instead
    // of picking the first screen. OK then insists on a new choice.
    list->setCurrentIndex(list->findText(QString::fromUtf8(s.screen), Qt::MatchExactly | Qt::MatchCaseSensitive));

    scrprop_label_connect(this, *form_, preview_, [this] { ChooseFont(); });
}

void CDialogCollectiveHyperlinkConfig::ChooseFont()
{
    scrprop_label_font(this, preview_, m_settings, true);
}

intptr_t CDialogCollectiveHyperlinkConfig::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg != WM_COLOR_CHOSEN) return 0;
    scrprop_label_colour(*form_, preview_, m_settings, static_cast<colorref_t>(wparam),
                         reinterpret_cast<QObject *>(lparam));
    return 0;
}

void CDialogCollectiveHyperlinkConfig::OnOK()
{
    collective_settings_t &s = m_settings;
    scrprop_label_read(*form_, preview_, s);
    // Row -1 is turned into an empty text, so no selection and an empty name meet the same
    // refusal.
    const QString target = form_->id3678->currentIndex() >= 0 ? form_->id3678->currentText() : QString();
    if (target.isEmpty()) {
        scrprop_box(this, vqxw::IDS_SCREEN_PROP_NO_TARGET, vqxw::MB_ICONWARNING);
        return;
    }
    scrprop_set_text(s.screen, target);
    EndDialog(vqxw::IDOK);
}

// ---- Value field ---------------------------------------------------------------------------

namespace {

// One alarm row of the form as pointers to members. The generated widget names follow no pattern,
// so loops reach row i's widgets through this table, as in f.*row.check. The two captions are held
// as object names and looked up at run time.
struct scrprop_edit_row {
    QCheckBox *Ui::CDialogCollectiveEditConfig::*check;
    QLineEdit *Ui::CDialogCollectiveEditConfig::*filter;
    QComboBox *Ui::CDialogCollectiveEditConfig::*list;
    CColorSelectButton *Ui::CDialogCollectiveEditConfig::*colour;
    const char *filter_label;
    const char *special_label;
};

// The position in this table is the index into alarm, bk_alarm_color, m_alarm_var and the row's
// filter and name lists. Reordering the entries would attach stored alarms to the wrong widgets.
const scrprop_edit_row scrprop_edit_rows[CDialogCollectiveEditConfig::kRows] = {
    {&Ui::CDialogCollectiveEditConfig::id2700, &Ui::CDialogCollectiveEditConfig::id3520,
     &Ui::CDialogCollectiveEditConfig::id2702, &Ui::CDialogCollectiveEditConfig::id2403, "filter_label_1",
     "special_label_1"},
    {&Ui::CDialogCollectiveEditConfig::id2691, &Ui::CDialogCollectiveEditConfig::id3518,
     &Ui::CDialogCollectiveEditConfig::id2692, &Ui::CDialogCollectiveEditConfig::id2400, "filter_label_2",
     "special_label_2"},
    {&Ui::CDialogCollectiveEditConfig::id2695, &Ui::CDialogCollectiveEditConfig::id3519,
     &Ui::CDialogCollectiveEditConfig::id2696, &Ui::CDialogCollectiveEditConfig::id2401, "filter_label_3",
     "special_label_3"},
    {&Ui::CDialogCollectiveEditConfig::id2697, &Ui::CDialogCollectiveEditConfig::id3021,
     &Ui::CDialogCollectiveEditConfig::id2699, &Ui::CDialogCollectiveEditConfig::id2402, "filter_label_4",
     "special_label_4"},
};

// Makes a preview control of record's kind over placeholder: it takes the placeholder's place
// in its layout at size (centred), the placeholder is hidden. Null when the factory gives none.
std::unique_ptr<CCollectiveControl> scrprop_make_preview(QWidget *placeholder, CCollectiveControlType record,
                                                         QSize size)
{
    QWidget *parent = placeholder->parentWidget();
    // record is the function's own copy, so moving it to the origin and giving it the preview's
    // size leaves the caller's record as it was.
    record.left = 0;
    record.top = 0;
    record.right = size.width();
    record.bottom = size.height();
    std::unique_ptr<CCollectiveControl> control =
        CreateCollectiveControl(nullptr, parent, record, true, false, std::string(), nullptr);
    // A control without a window is of no use as a preview; returning here also destroys it
    // through its unique_ptr.
    if (!control || control->GetControlWindow() == nullptr) return nullptr;
    QWidget *w = control->GetControlWindow();
    w->setFixedSize(size);
    if (parent != nullptr && parent->layout() != nullptr) {
        QLayout *layout = parent->layout();
        // replaceWidget hands back the layout item that held the placeholder, and the caller has
        // to delete it. The placeholder widget is not deleted with it, which is why it is hidden
        // below. A null result means the placeholder was not in this layout.
        if (QLayoutItem *old = layout->replaceWidget(placeholder, w)) delete old;
        layout->setAlignment(w, Qt::AlignCenter);
    }
    placeholder->hide();
    w->show();
    return control;
}

} // namespace

CDialogCollectiveEditConfig::CDialogCollectiveEditConfig(QWidget *parent)
    : vqxw::window<vqxw::dialog>(IDD, parent), form_(new Ui::CDialogCollectiveEditConfig)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogCollectiveEditConfig::~CDialogCollectiveEditConfig()
{
    // The preview's window belongs to this dialog's tree: the control goes first.
    preview_holder_.reset();
}

void CDialogCollectiveEditConfig::OnInitDialog()
{
    collective_settings_t &s = m_settings;
    connect(form_->id2396, &QPushButton::clicked, this, [this] { ChooseFont(); });
    // The preview is built from a fresh default record that takes over the edited settings, since
    // this dialog is given settings and not a whole record.
    CCollectiveControlType record;
    record.control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
    record.SetDefaults();
    record.settings = s;
    QFrame *placeholder = form_->id1969;
    preview_holder_ = scrprop_make_preview(placeholder, record, placeholder->minimumSize());
    // preview_ is a typed view of the control that preview_holder_ owns. The cast gives null both
    // when nothing was made and when the control is of another kind.
    preview_ = dynamic_cast<CCollectiveControlEdit *>(preview_holder_.get());
    // Without its preview the dialog opens with the rest not filled.
    if (preview_ == nullptr) {
        sys_log_print(nullptr, SYS_LOG_ERROR, "vqxcwin", "the value field's preview could not be made");
        return;
    }
    if (CCollectiveEditWidget *w = preview_->Widget()) {
        w->setFont(font());
        w->setFrame(true);
        w->setAlignment(Qt::AlignCenter);
    }
    preview_->SetValueFont(s.font_height, s.font_name, s.font_italic != 0, s.font_wieght);
    // A sample value with its unit. The literal is split before the C because C is a hexadecimal
    // digit and would otherwise be read as part of the escape \xB0.
    preview_->SetValueText("123,4", "\xC2\xB0" "C", false);
    preview_->SetNormalBkColor(s.bk_color);
    preview_->SetTextColor(s.text_color);
    preview_->SetInputColor(s.edit_color);
    preview_->SetShowUnit(s.show_unit != 0);
    for (int i = 0; i < kRows; ++i) preview_->SetSpecialColor(i, s.bk_alarm_color[i]);

    scrprop_color_button(this, form_->id2397, s.text_color);
    scrprop_color_button(this, form_->id2398, s.bk_color);
    scrprop_color_button(this, form_->id2399, s.edit_color);
    form_->id2081->setChecked(s.show_unit != 0);
    connect(form_->id2081, &QCheckBox::toggled, this, [this](bool on) { preview_->SetShowUnit(on); });
    for (int i = 0; i < kRows; ++i) {
        const scrprop_edit_row &row = scrprop_edit_rows[i];
        Ui::CDialogCollectiveEditConfig &f = *form_;
        scrprop_color_button(this, f.*row.colour, s.bk_alarm_color[i]);
        (f.*row.check)->setChecked(s.alarm[i] != 0);
        // The row is filled and enabled by direct calls because its signals are connected below,
        // after the check box has been set. Connecting first would run these handlers during the
        // set-up.
        FillRow(i);
        EnableRow(i);
        connect(f.*row.check, &QCheckBox::toggled, this, [this, i] { EnableRow(i); });
        connect(f.*row.filter, &QLineEdit::textChanged, this, [this, i] { FilterChanged(i); });
    }
}

void CDialogCollectiveEditConfig::EnableRow(int row)
{
    const scrprop_edit_row &r = scrprop_edit_rows[row];
    Ui::CDialogCollectiveEditConfig &f = *form_;
    const bool on = (f.*r.check)->isChecked();
    (f.*r.filter)->setEnabled(on);
    (f.*r.list)->setEnabled(on);
    (f.*r.colour)->setEnabled(on);
    // The captions are found by object name; one the form does not have is skipped.
    if (auto *l = findChild<QLabel *>(QString::fromLatin1(r.filter_label))) l->setEnabled(on);
    if (auto *l = findChild<QLabel *>(QString::fromLatin1(r.special_label))) l->setEnabled(on);
}

void CDialogCollectiveEditConfig::FilterChanged(int row)
{
    const scrprop_edit_row &r = scrprop_edit_rows[row];
    // The filter is compared in upper case and without outer blanks, so " temp" and "TEMP" are the
    // same filter. A change that leaves it the same, such as a trailing space, does not rebuild
    // the list.
    const QString filter = (form_.get()->*r.filter)->text().toUpper().trimmed();
    if (filter == row_filter_[static_cast<size_t>(row)]) return;
    row_filter_[static_cast<size_t>(row)] = filter;
    FillRow(row);
}

void CDialogCollectiveEditConfig::FillRow(int row)
{
    const auto k = static_cast<size_t>(row);
    const scrprop_edit_row &r = scrprop_edit_rows[row];
    QComboBox *list = form_.get()->*r.list;
    std::vector<std::string> &names = row_names_[k];
    const int chosen = list->currentIndex();
    // The name to keep is taken before the lists are cleared: the current choice, or the stored
    // variable when nothing is chosen, as on the first filling. It is a copy, because clearing
    // names would destroy the original.
    const std::string wanted =
        chosen >= 0 && static_cast<size_t>(chosen) < names.size() ? names[static_cast<size_t>(chosen)] : m_alarm_var[k];
    const QString &filter = row_filter_[k];
    list->clear();
    names.clear();
    int select = -1;
    if (CSiteList *sites = VarNamesSiteList()) {
        for (CSite *site : sites->Sites()) {
            vqxc_vars_t *vars = site != nullptr ? site->GetVariables() : nullptr;
            // Sites without a table, or whose table cannot be locked, are passed over. The lock is
            // held for the whole walk, and the continue in the inner loop skips one variable, so
            // the unlock is still reached.
            if (vars == nullptr || !LockSiteVariables(vars)) continue;
            const std::string site_name = site->GetName().toStdString();
            vqxc_vars_iter_t it;
            for (const vqxc::var_entry *v = vqxc_vars_first(vars, &it); v != nullptr; v = vqxc_vars_next(vars, &it)) {
                const std::string full = site_name + "/" + v->name;
                std::string shown;
                GetVarRecordDisplayName(v, shown, true);
                const QString text = QString::fromStdString(shown);
                // The wanted variable stays listed even when the filter does not match it, so
                // typing does not lose the choice. With "TEMP" typed and a pressure chosen, the
                // list holds the pressure and the names containing TEMP.
                if (full != wanted && !filter.isEmpty() && !text.toUpper().contains(filter)) continue;
                list->addItem(text);
                // names runs parallel to the combo: entry n is the full "site/variable" name
                // behind row n. OnOK depends on this, so every added row needs its name added too.
                names.push_back(full);
                if (full == wanted) select = list->count() - 1;
            }
            UnlockSiteVariables(vars);
        }
    }
    // A stored variable no table lists (its site not connected) stays, under its computed name.
    if (select < 0 && !m_alarm_var[k].empty() && wanted == m_alarm_var[k]) {
        // This row is added for the stored variable whatever the filter says. Another choice that
        // has disappeared from the tables gets no such row and ends with nothing selected.
        std::string shown;
        GetFullVarDisplayName(m_alarm_var[k].c_str(), shown, true, true);
        list->addItem(QString::fromStdString(shown));
        names.push_back(m_alarm_var[k]);
        select = list->count() - 1;
    }
    // With select at -1 the combo shows no choice, and OK refuses if the row is checked.
    list->setCurrentIndex(select);
}

void CDialogCollectiveEditConfig::ChooseFont()
{
    if (preview_ == nullptr || preview_->Widget() == nullptr) return;
    QFont font;
    if (!ScreenPropChooseFont(this, preview_->Widget()->font(), &font)) return;
    // The font goes into the settings first and the preview is then set from them, so it shows
    // what the record can hold, not the raw font from the box.
    LabelFontToRecord(font, m_settings);
    const collective_settings_t &s = m_settings;
    preview_->SetValueFont(s.font_height, s.font_name, s.font_italic != 0, s.font_wieght);
}

intptr_t CDialogCollectiveEditConfig::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg != WM_COLOR_CHOSEN || preview_ == nullptr) return 0;
    const auto colour = static_cast<colorref_t>(wparam);
    auto *button = reinterpret_cast<QObject *>(lparam);
    collective_settings_t &s = m_settings;
    if (button == form_->id2397) {
        s.text_color = colour;
        preview_->SetTextColor(colour);
    } else if (button == form_->id2398) {
        s.bk_color = colour;
        preview_->SetNormalBkColor(colour);
    } else if (button == form_->id2399) {
        s.edit_color = colour;
        preview_->SetInputColor(colour);
    } else {
        for (int i = 0; i < kRows; ++i) {
            // The remaining buttons are the rows' colours; the row is found by comparing the
            // sender's address with the table.
            if (button != form_.get()->*scrprop_edit_rows[i].colour) continue;
            s.bk_alarm_color[i] = colour;
            preview_->SetSpecialColor(i, colour);
        }
    }
    return 0;
}

void CDialogCollectiveEditConfig::OnOK()
{
    collective_settings_t &s = m_settings;
    // Choices are gathered in local arrays and written after all checked rows have passed. If the
    // last row has no variable, the flags and names of the earlier ones are still unchanged.
    std::array<std::string, kRows> chosen;
    std::array<int, kRows> flags{};
    for (int i = 0; i < kRows; ++i) {
        const scrprop_edit_row &r = scrprop_edit_rows[i];
        if (!(form_.get()->*r.check)->isChecked()) continue;
        const int at = (form_.get()->*r.list)->currentIndex();
        const std::vector<std::string> &names = row_names_[static_cast<size_t>(i)];
        // Covers both no selection (-1) and a row without a name behind it. Unchecked rows were
        // skipped above and may be empty.
        if (at < 0 || static_cast<size_t>(at) >= names.size()) {
            scrprop_box(this, vqxw::IDS_SCREEN_PROP_NO_ALARM_VARIABLE);
            return;
        }
        chosen[static_cast<size_t>(i)] = names[static_cast<size_t>(at)];
        flags[static_cast<size_t>(i)] = 1;
    }
    for (int i = 0; i < kRows; ++i) {
        s.alarm[i] = flags[static_cast<size_t>(i)];
        // An unchecked row keeps its old name here. The control's Configure ignores it, since it
        // takes names just for rows whose alarm flag is set.
        if (flags[static_cast<size_t>(i)]) m_alarm_var[static_cast<size_t>(i)] = chosen[static_cast<size_t>(i)];
        s.bk_alarm_color[i] = (form_.get()->*scrprop_edit_rows[i].colour)->GetColor();
    }
    s.text_color = form_->id2397->GetColor();
    s.bk_color = form_->id2398->GetColor();
    s.edit_color = form_->id2399->GetColor();
    s.show_unit = form_->id2081->isChecked() ? 1 : 0;
    EndDialog(vqxw::IDOK);
}

// ---- Analog meter --------------------------------------------------------------------------

CDialogCollectiveAnalogMeterConfig::CDialogCollectiveAnalogMeterConfig(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogCollectiveAnalogMeterConfig)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogCollectiveAnalogMeterConfig::~CDialogCollectiveAnalogMeterConfig() = default;

void CDialogCollectiveAnalogMeterConfig::OnInitDialog()
{
    form_->id2013->setText(ScreenPropNumberText(m_range_min));
    form_->id2014->setText(ScreenPropNumberText(m_range_max));
}

void CDialogCollectiveAnalogMeterConfig::OnOK()
{
    const double low = ScreenPropNumber(form_->id2013->text());
    const double high = ScreenPropNumber(form_->id2014->text());
    // Equal limits are refused as well. Unreadable text counts as 0, so "abc" with "10" gives the
    // range 0 to 10, while two empty fields give 0 and 0 and are refused. The members change after
    // this test.
    if (low >= high) {
        scrprop_box(this, vqxw::IDS_SCREEN_PROP_METER_RANGE);
        return;
    }
    m_range_min = low;
    m_range_max = high;
    EndDialog(vqxw::IDOK);
}

// ---- The gauges ----------------------------------------------------------------------------

CDialogCollectiveGaugeBase::CDialogCollectiveGaugeBase(unsigned template_id, QWidget *parent)
    : vqxw::window<vqxw::dialog>(template_id, parent)
{
    // A click on the bare dialog area takes the focus from an edit. That finishes the edit and so
    // refreshes the preview.
    setFocusPolicy(Qt::ClickFocus);
}

CDialogCollectiveGaugeBase::~CDialogCollectiveGaugeBase()
{
    // The preview control goes before the QWidget destructor deletes the dialog's child windows,
    // its own among them.
    preview_.reset();
}

bool CDialogCollectiveGaugeBase::MakePreview(QWidget *placeholder, QSize size)
{
    // The preview is made from m_record, so the caller has to fill it before running the dialog.
    // On false, OnInitDialog must return at once, leaving the fields unfilled and refreshing off.
    preview_ = scrprop_make_preview(placeholder, m_record, size);
    if (preview_) return true;
    // The window could not be made: the dialog gives up before it shows.
    sys_log_print(nullptr, SYS_LOG_ERROR, "vqxcwin", "the preview of a %s could not be made", m_record.control_type.c_str());
    EndDialog(vqxw::IDCANCEL);
    return false;
}

void CDialogCollectiveGaugeBase::Refresh()
{
    // Signals that arrive while the form is being filled stop here. Otherwise fields that are
    // still empty would be read as 0 and written over the settings.
    if (!initialised_) return;
    ReadControls();
    if (preview_) {
        // The settings alone are copied, so the preview keeps the position and size it was made
        // with.
        preview_->Record().settings = m_record.settings;
        ApplyPreview();
    }
    ++refreshes_;
}

void CDialogCollectiveGaugeBase::KeepEnterFromOk(QPushButton *ok)
{
    // QDialog presses its default button on Enter. With both flags off, Enter in an edit reaches
    // keyPressEvent, which finishes the edit and leaves the dialog open.
    ok->setAutoDefault(false);
    ok->setDefault(false);
}

void CDialogCollectiveGaugeBase::OkWhenRangeRises(unsigned box)
{
    // The form is read once more so that the test sees what it holds now. A range of 5 to 5 is
    // refused like a falling one; the refused numbers stay in m_record, which the caller ignores
    // without IDOK.
    Refresh();
    if (m_record.settings.range_min >= m_record.settings.range_max) {
        scrprop_box(this, box);
        return;
    }
    EndDialog(vqxw::IDOK);
}

namespace {

// The knob's and the linear gauge's forms share the range (2013 low, 2014 high), the scale
// steps (3275 minor, 2015 major) and the colour theme (3587).
template <class Form> void scrprop_show_scale(Form &f, const collective_settings_t &s)
{
    f.id2013->setText(ScreenPropNumberText(s.range_min));
    f.id2014->setText(ScreenPropNumberText(s.range_max));
    f.id3275->setText(ScreenPropNumberText(s.scale_minor));
    f.id2015->setText(ScreenPropNumberText(s.scale_major));
    scrprop_select_number(f.id3587, s.color_theme);
}

template <class Form> void scrprop_connect_scale(CDialogCollectiveGaugeBase *dialog, Form &f)
{
    // These numbers are applied when the edit is finished, not at each key, so typing 100 does not
    // pass through scales of 1 and 10.
    for (QLineEdit *edit : {f.id2013, f.id2014, f.id3275, f.id2015})
        QObject::connect(edit, &QLineEdit::editingFinished, dialog, [dialog] { dialog->Refresh(); });
    QObject::connect(f.id3587, &QComboBox::currentIndexChanged, dialog, [dialog] { dialog->Refresh(); });
}

template <class Form> void scrprop_read_scale(Form &f, collective_settings_t &s)
{
    scrprop_read_number(f.id2013, s.range_min);
    scrprop_read_number(f.id2014, s.range_max);
    scrprop_read_number(f.id3275, s.scale_minor);
    scrprop_read_number(f.id2015, s.scale_major);
    // Without a selected row the stored theme is kept, so a theme the list does not offer survives
    // the dialog.
    if (f.id3587->currentIndex() >= 0) s.color_theme = f.id3587->currentIndex();
}

} // namespace

void CDialogCollectiveGaugeBase::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Escape and press a default button on Enter. Here these keys just end
    // the edit, and all others go to the base class.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // The edit being left refreshes the preview; the dialog stays.
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    default:
        vqxw::window<vqxw::dialog>::keyPressEvent(event);
    }
}

// The knob.

CDialogCollectiveKnobConfig::CDialogCollectiveKnobConfig(QWidget *parent)
    : CDialogCollectiveGaugeBase(IDD, parent), form_(new Ui::CDialogCollectiveKnobConfig)
{
    form_->setupUi(this);
    ConnectButtons();
    KeepEnterFromOk(form_->id1);
}

CDialogCollectiveKnobConfig::~CDialogCollectiveKnobConfig()
{
    // Reset here while the form still exists, since form_ is destroyed before the base destructor
    // runs; the reset there then finds nothing left.
    preview_.reset();
}

CCollectiveControlBCGKnob *CDialogCollectiveKnobConfig::Preview() const
{
    return dynamic_cast<CCollectiveControlBCGKnob *>(preview_.get());
}

namespace {

// The widgets of one coloured range as pointers to members, so that filling, enabling and reading
// can loop over the ranges.
struct scrprop_band {
    QCheckBox *Ui::CDialogCollectiveKnobConfig::*check;
    QLineEdit *Ui::CDialogCollectiveKnobConfig::*low;
    QLineEdit *Ui::CDialogCollectiveKnobConfig::*high;
    CScreenColorPicker *Ui::CDialogCollectiveKnobConfig::*left;
    CScreenColorPicker *Ui::CDialogCollectiveKnobConfig::*right;
};

using KnobForm = Ui::CDialogCollectiveKnobConfig;
// Entry i belongs to index i of the range_color arrays in the settings, so the order here must
// stay as it is.
const scrprop_band scrprop_bands[3] = {
    {&KnobForm::id2691, &KnobForm::id2016, &KnobForm::id2017, &KnobForm::id3711, &KnobForm::id3712},
    {&KnobForm::id2692, &KnobForm::id2018, &KnobForm::id2019, &KnobForm::id3713, &KnobForm::id3714},
    {&KnobForm::id2693, &KnobForm::id2020, &KnobForm::id2021, &KnobForm::id3715, &KnobForm::id3716},
};

} // namespace

void CDialogCollectiveKnobConfig::OnInitDialog()
{
    if (!MakePreview(form_->id3585, form_->id3585->minimumSize())) return;
    const collective_settings_t &s = m_record.settings;
    KnobForm &f = *form_;
    scrprop_show_scale(f, s);
    scrprop_select_number(f.id3588, s.pointer_style);
    for (int i = 0; i < 3; ++i) {
        const scrprop_band &b = scrprop_bands[i];
        (f.*b.check)->setChecked(s.range_color_enable[i] != 0);
        (f.*b.low)->setText(ScreenPropNumberText(s.range_color_min[i]));
        (f.*b.high)->setText(ScreenPropNumberText(s.range_color_max[i]));
        (f.*b.left)->SetColor(s.range_color_left[i]);
        (f.*b.right)->SetColor(s.range_color_right[i]);
        // Called directly because the box is not connected yet, and setChecked sends no signal
        // when the state stays the same.
        EnableBand(i);
        connect(f.*b.check, &QCheckBox::toggled, this, [this, i] {
            EnableBand(i);
            Refresh();
        });
        // Unlike the scale fields, the limits of a coloured range refresh the preview on every
        // change of their text.
        connect(f.*b.low, &QLineEdit::textChanged, this, [this] { Refresh(); });
        connect(f.*b.high, &QLineEdit::textChanged, this, [this] { Refresh(); });
        connect(f.*b.left, &CScreenColorPicker::picked, this, [this] { Refresh(); });
        connect(f.*b.right, &CScreenColorPicker::picked, this, [this] { Refresh(); });
    }
    scrprop_connect_scale(this, f);
    connect(f.id3588, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(f.id3586, &QPushButton::clicked, this, [this] { Refresh(); });
    // Comes last, once the fields are filled and connected; from here on Refresh does its work.
    Initialised();
}

void CDialogCollectiveKnobConfig::EnableBand(int band)
{
    const scrprop_band &b = scrprop_bands[band];
    KnobForm &f = *form_;
    const bool on = (f.*b.check)->isChecked();
    (f.*b.low)->setEnabled(on);
    (f.*b.high)->setEnabled(on);
    (f.*b.left)->setEnabled(on);
    (f.*b.right)->setEnabled(on);
}

void CDialogCollectiveKnobConfig::ReadControls()
{
    collective_settings_t &s = m_record.settings;
    KnobForm &f = *form_;
    scrprop_read_scale(f, s);
    if (f.id3588->currentIndex() >= 0) s.pointer_style = f.id3588->currentIndex();
    for (int i = 0; i < 3; ++i) {
        const scrprop_band &b = scrprop_bands[i];
        s.range_color_enable[i] = (f.*b.check)->isChecked() ? 1 : 0;
        // The limits and colours are read for switched-off ranges too, so they are still there
        // when the range is switched on again.
        scrprop_read_number(f.*b.low, s.range_color_min[i]);
        scrprop_read_number(f.*b.high, s.range_color_max[i]);
        s.range_color_left[i] = (f.*b.left)->GetColor();
        s.range_color_right[i] = (f.*b.right)->GetColor();
    }
}

void CDialogCollectiveKnobConfig::ApplyPreview()
{
    if (CCollectiveControlBCGKnob *k = Preview()) k->ApplyKnobSettings();
}

void CDialogCollectiveKnobConfig::OnOK()
{
    OkWhenRangeRises(vqxw::IDS_SCREEN_PROP_KNOB_RANGE);
}

// The linear gauge.

CDialogCollectiveSlideConfig::CDialogCollectiveSlideConfig(QWidget *parent)
    : CDialogCollectiveGaugeBase(IDD, parent), form_(new Ui::CDialogCollectiveSlideConfig)
{
    form_->setupUi(this);
    ConnectButtons();
    KeepEnterFromOk(form_->id1);
}

CDialogCollectiveSlideConfig::~CDialogCollectiveSlideConfig()
{
    preview_.reset();
}

CCollectiveControlBCGLinearGauge *CDialogCollectiveSlideConfig::Preview() const
{
    return dynamic_cast<CCollectiveControlBCGLinearGauge *>(preview_.get());
}

void CDialogCollectiveSlideConfig::OnInitDialog()
{
    const QSize area = form_->id3589->minimumSize();
    // The gauge is 80 pixels across and takes the placeholder's full length. With an area of 200
    // by 120, a vertical preview is 80 by 120 and a horizontal one 200 by 80.
    const QSize size = m_vertical ? QSize(80, area.height()) : QSize(area.width(), 80);
    if (!MakePreview(form_->id3589, size)) return;
    // The direction is the caller's, taken from the real gauge, and is set explicitly instead of
    // being left to the preview's proportions.
    if (CCollectiveControlBCGLinearGauge *g = Preview()) g->SetGaugeVertical(m_vertical);
    const collective_settings_t &s = m_record.settings;
    Ui::CDialogCollectiveSlideConfig &f = *form_;
    scrprop_show_scale(f, s);
    f.id3600->setChecked(s.reverse_scale != 0);
    f.id3599->setChecked(s.fill_enable != 0);
    f.id3601->setChecked(s.reverse_filling != 0);
    f.id3598->SetColor(s.color_fill);
    scrprop_connect_scale(this, f);
    for (QCheckBox *box : {f.id3600, f.id3599, f.id3601})
        connect(box, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(f.id3598, &CScreenColorPicker::picked, this, [this] { Refresh(); });
    connect(f.id3586, &QPushButton::clicked, this, [this] { Refresh(); });
    Initialised();
}

void CDialogCollectiveSlideConfig::ReadControls()
{
    collective_settings_t &s = m_record.settings;
    Ui::CDialogCollectiveSlideConfig &f = *form_;
    scrprop_read_scale(f, s);
    s.reverse_scale = f.id3600->isChecked() ? 1 : 0;
    s.fill_enable = f.id3599->isChecked() ? 1 : 0;
    s.reverse_filling = f.id3601->isChecked() ? 1 : 0;
    s.color_fill = f.id3598->GetColor();
}

void CDialogCollectiveSlideConfig::ApplyPreview()
{
    if (CCollectiveControlBCGLinearGauge *g = Preview()) g->ApplyGaugeSettings();
}

void CDialogCollectiveSlideConfig::OnOK()
{
    OkWhenRangeRises(vqxw::IDS_SCREEN_PROP_GAUGE_RANGE);
}

// The switch.

CDialogCollectiveSwitchConfig::CDialogCollectiveSwitchConfig(QWidget *parent)
    : CDialogCollectiveGaugeBase(IDD, parent), form_(new Ui::CDialogCollectiveSwitchConfig)
{
    form_->setupUi(this);
    ConnectButtons();
    KeepEnterFromOk(form_->id1);
}

CDialogCollectiveSwitchConfig::~CDialogCollectiveSwitchConfig()
{
    // The timer stops before the preview is destroyed, so no tick comes for a control that is
    // gone.
    kill_timer(kFlipTimer);
    preview_.reset();
}

CCollectiveControlBCGSwitch *CDialogCollectiveSwitchConfig::Preview() const
{
    return dynamic_cast<CCollectiveControlBCGSwitch *>(preview_.get());
}

void CDialogCollectiveSwitchConfig::OnInitDialog()
{
    const QSize area = form_->id3590->minimumSize();
    // As for the linear gauge, the placeholder gives the length, here with a fixed 40 pixels
    // across.
    const QSize size = m_narrow ? QSize(40, area.height()) : QSize(area.width(), 40);
    if (!MakePreview(form_->id3590, size)) return;
    const collective_settings_t &s = m_record.settings;
    Ui::CDialogCollectiveSwitchConfig &f = *form_;
    f.id3592->setChecked(s.labels_enable != 0);
    f.id2096->setText(QString::fromUtf8(s.name_turn_on));
    f.id3593->setText(QString::fromUtf8(s.name_turn_off));
    // The switch's numbers keep up to six decimals here, where the gauges' fields show one, so a
    // threshold of 0.25 appears as "0,25".
    f.id3601->setText(ScreenPropSwitchValueText(s.value_threshold));
    f.id1865->setText(ScreenPropSwitchValueText(s.value_on));
    f.id1866->setText(ScreenPropSwitchValueText(s.value_off));
    scrprop_select_number(f.id3591, s.style);
    f.id3594->setChecked(s.show_thumb != 0);
    const std::pair<CScreenColorPicker *, colorref_t> pickers[] = {
        {f.id3595, s.color_thumb}, {f.id3596, s.color_thumb_gradient}, {f.id3597, s.color_on},
        {f.id3598, s.color_on_gradient}, {f.id3599, s.color_off}, {f.id3600, s.color_off_gradient}};
    for (const auto &[picker, colour] : pickers) {
        picker->SetColor(colour);
        connect(picker, &CScreenColorPicker::picked, this, [this] { Refresh(); });
    }
    for (QCheckBox *box : {f.id3592, f.id3594})
        connect(box, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(f.id3591, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(f.id3586, &QPushButton::clicked, this, [this] { Refresh(); });
    set_timer(kFlipTimer, kFlipMs);
    Initialised();
}

void CDialogCollectiveSwitchConfig::on_timer(unsigned id)
{
    if (id != kFlipTimer) return;
    // Each tick turns the preview over, so the colours and labels of both states can be seen
    // without operating it.
    if (CCollectiveControlBCGSwitch *w = Preview()) w->SetSwitchState(w->GetSwitchState() ? 0 : 1);
}

void CDialogCollectiveSwitchConfig::OnDestroy()
{
    kill_timer(kFlipTimer);
}

void CDialogCollectiveSwitchConfig::ReadControls()
{
    collective_settings_t &s = m_record.settings;
    Ui::CDialogCollectiveSwitchConfig &f = *form_;
    s.labels_enable = f.id3592->isChecked() ? 1 : 0;
    s.show_thumb = f.id3594->isChecked() ? 1 : 0;
    // Numbers are read unchecked here because this also runs while the user is still editing;
    // unreadable text counts as 0 in the preview. OnOK checks the texts before anything is
    // accepted.
    scrprop_read_number(f.id3601, s.value_threshold);
    scrprop_read_number(f.id1865, s.value_on);
    scrprop_read_number(f.id1866, s.value_off);
    scrprop_set_text(s.name_turn_on, f.id2096->text());
    scrprop_set_text(s.name_turn_off, f.id3593->text());
    if (f.id3591->currentIndex() >= 0) s.style = f.id3591->currentIndex();
    // Needs show_thumb and the chosen row, both read above. With the thumb off, row 3 is stored as
    // style 2. The combo keeps its row, so switching the thumb on again restores style 3 at the
    // next refresh.
    s.style = ScreenPropSwitchStyle(s.style, s.show_thumb != 0);
    s.color_thumb = f.id3595->GetColor();
    s.color_thumb_gradient = f.id3596->GetColor();
    s.color_on = f.id3597->GetColor();
    s.color_on_gradient = f.id3598->GetColor();
    s.color_off = f.id3599->GetColor();
    s.color_off_gradient = f.id3600->GetColor();
}

void CDialogCollectiveSwitchConfig::ApplyPreview()
{
    if (CCollectiveControlBCGSwitch *w = Preview()) w->ApplySwitchSettings();
}

void CDialogCollectiveSwitchConfig::OnOK()
{
    Ui::CDialogCollectiveSwitchConfig &f = *form_;
    // The texts are tested before they are converted, because ScreenPropNumber would quietly turn
    // a bad one into 0.
    for (QLineEdit *edit : {f.id3601, f.id1865, f.id1866}) {
        if (!ScreenPropSwitchValueValid(edit->text())) {
            scrprop_box(this, vqxw::IDS_SCREEN_PROP_BAD_VALUE);
            return;
        }
    }
    const double threshold = ScreenPropNumber(f.id3601->text());
    const double on = ScreenPropNumber(f.id1865->text());
    const double off = ScreenPropNumber(f.id1866->text());
    // The threshold must lie strictly between the two values: 0, 0.5 and 1 pass, while 0, 0 and 1
    // do not. An on value below the off value is refused too.
    if (!(off < threshold && threshold < on)) {
        scrprop_box(this, vqxw::IDS_SCREEN_PROP_VALUE_ORDER);
        return;
    }
    // Puts the accepted fields into m_record, from which the caller takes the settings after IDOK.
    Refresh();
    EndDialog(vqxw::IDOK);
}

#include "moc_control_prop_dialogs.cpp"
