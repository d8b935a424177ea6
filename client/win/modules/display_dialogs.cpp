/*
 * Runs the settings dialogs of the display boards: a board's variable list becomes display_entry_t
 * records, is edited as a list with a variable choice per entry, and is turned back into the
 * caller's form. The ASC105 and DWK openers decode and encode raw bytes, while the ZT140 and ZT145
 * openers start from a list of names. The settings dialog works directly on the opener's local
 * list, so Cancel leaves the caller's data untouched simply because the opener does not copy that
 * list back. The C-Power50 dialog stands apart, with one box per line and its own table of names.
 * Values must be put into a dialog before DoModal, and are taken out only after IDOK.
 */
#include "modules/display_dialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <cstring>

#include "devcfg/device_cumulative.h"
#include "modules/modules_caption.h"
#include "modules/modules_string_ids.h"
#include "site/var_link.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_cpower50_cfg_dialog.h"
#include "ui_display_settings_dialog.h"
#include "ui_display_var_select.h"

namespace {

// The attribute boxes and the attribute each fills (the entry's attr index).
struct display_box_t {
    unsigned id;
    int attr;
};

const std::vector<display_choice_t> kSpeeds = {
    {u8"Prędkość 1 (najszybciej)", 192}, {u8"Prędkość 2", 193}, {u8"Prędkość 3", 194},
    {u8"Prędkość 4", 195}, {u8"Prędkość 5", 196}, {u8"Prędkość 6", 197}, {u8"Prędkość 7", 198},
    {u8"Prędkość 8 (najwolniej)", 199},
};
// The order matters as well as the codes: DisplayChoiceIndex falls back to position 2 of the
// colours, of kFonts and of kDwkFonts. An item inserted before that position would change the
// default that is selected for an unknown code.
const std::vector<display_choice_t> kColours = {
    {u8"Kolor czerwony", 176}, {u8"Kolor jasny czerwony", 177}, {u8"Kolor pomarańczowy", 178},
    {u8"Kolor jasny pomarańczowy", 179}, {u8"Kolor żółty", 180}, {u8"Kolor jasny żółty", 181},
    {u8"Kolor zielony", 182}, {u8"Kolor jasny zielony", 183},
};
const std::vector<display_choice_t> kFonts = {
    {u8"Czcionka 6x5", 160}, {u8"Czcionka 11x5", 161}, {u8"Czcionka 6x7", 162},
    {u8"Czcionka 11x7", 163}, {u8"Czcionka 9x7", 164}, {u8"Czcionka 17x7", 165},
    {u8"Czcionka proporcjonalna", 166},
};
// DWK codes travel as single bytes, so a new type or effect needs a code of at most 255.
const std::vector<display_choice_t> kDwkFonts = {
    {u8"Typ 1", 1}, {u8"Typ 2", 2}, {u8"Typ 3", 3}, {u8"Typ 4", 4}, {u8"Typ 5", 5}, {u8"Typ 6", 6},
};
const std::vector<display_choice_t> kDwkEffects = {
    {u8"Scroller", 1}, {u8"Tekst stojący", 2}, {u8"Najazd z dołu", 3}, {u8"Najazd z góry", 4},
    {u8"Roleta z dołu", 5}, {u8"Roleta z góry", 6}, {u8"Piksele", 7}, {u8"Liniami z dołu", 8},
    {u8"Liniami z góry", 9}, {u8"Maszyna do pisania", 10},
};
// DisplayChoices returns references, so the empty answer has to be an object that outlives the
// call too.
const std::vector<display_choice_t> kNone;

// The boxes of a board in the order OK reads them (ASC105: speed, font, colour; DWK: font,
// effect) with the attribute each fills.
std::vector<display_box_t> display_boxes(display_board_t board)
{
    using S = CDialogDisplayVarSelect;
    // The box order differs from the attribute order: the font is read second but stored in
    // attr[2], the colour third but stored in attr[1]. The wire follows the attribute index, not
    // the box order.
    if (board == display_board_t::asc105)
        return {{S::IDC_SPEED, 0}, {S::IDC_FONT, 2}, {S::IDC_COLOUR, 1}};
    if (board == display_board_t::dwk)
        return {{S::IDC_FONT, 0}, {S::IDC_EFFECT, 1}};
    return {};
}

// The attributes an entry of the board carries on the wire.
constexpr int kAsc105Attributes = 3, kDwkAttributes = 2;

// Decoding and encoding both loop up to this count, so it fixes the length of an entry on the
// wire. It must stay within the three slots of display_entry_t::attr.
int display_attr_count(display_board_t board)
{
    if (board == display_board_t::asc105)
        return kAsc105Attributes;
    if (board == display_board_t::dwk)
        return kDwkAttributes;
    return 0;
}

QString display_text(const char8_t *text) { return QString::fromUtf8(reinterpret_cast<const char *>(text)); }

// A whole number as typed (blanks around, an optional sign); nullopt: not one.
std::optional<qlonglong> display_whole(const QString &text)
{
    // The conversion reports failure for empty text, trailing characters and numbers beyond 64
    // bits, so those all end as nullopt instead of as 0.
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(v) : std::nullopt;
}

unsigned display_delete_question(display_board_t board)
{
    switch (board) {
    case display_board_t::asc105: return vqxw::IDS_ASC105_DELETE;
    case display_board_t::dwk: return vqxw::IDS_DWK_DELETE;
    // The ZT145 has no question of its own and shares the ZT140's.
    default: return vqxw::IDS_ZT140_DELETE;
    }
}

unsigned display_no_variable(display_board_t board)
{
    switch (board) {
    case display_board_t::asc105: return vqxw::IDS_ASC105_NO_VARIABLE;
    case display_board_t::dwk: return vqxw::IDS_DWK_NO_VARIABLE;
    default: return vqxw::IDS_ZT140_NO_VARIABLE;
    }
}

// Little-endian reading of the list's bytes, every read bounded by what is left.
struct display_reader {
    const QByteArray &bytes;
    qsizetype at = 0;
    bool take(void *out, qsizetype n)
    {
        // Comparing n with the remainder, rather than at + n with the size, keeps the test from
        // overflowing. A refused read leaves at where it was.
        if (n < 0 || bytes.size() - at < n)
            return false;
        std::memcpy(out, bytes.constData() + at, static_cast<size_t>(n));
        at += n;
        return true;
    }
    bool u8(uint8_t &v) { return take(&v, 1); }
    bool u16(uint16_t &v)
    {
        uint8_t b[2];
        if (!take(b, 2))
            return false;
        v = static_cast<uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    bool u32(uint32_t &v)
    {
        uint8_t b[4];
        if (!take(b, 4))
            return false;
        // Each byte is widened to unsigned before the shift: a top byte of 0x80 or more shifted by
        // 24 as a plain int would run into the sign bit.
        v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        return true;
    }
    bool name(std::string &out)
    {
        // The length counts the terminating zero, so 0 is impossible and 256 is the largest
        // accepted. For "T1" the bytes are 03 00 00 00, 'T', '1', 00: length is 3, out gets two
        // characters and at moves on by 7 in all. Length 1 is a valid empty name.
        uint32_t length = 0;
        if (!u32(length) || length == 0 || length > DISPLAY_NAME_MAX + 1 ||
            bytes.size() - at < static_cast<qsizetype>(length))
            return false;
        const char *p = bytes.constData() + at;
        // The zero must be the last byte and the only one. An earlier zero would make the name
        // read differently as a C string than as a std::string of the stated length.
        if (p[length - 1] != '\0' || std::memchr(p, '\0', length - 1) != nullptr)
            return false;
        out.assign(p, length - 1);
        at += length;
        return true;
    }
};

void display_put_u32(QByteArray &out, uint32_t v)
{
    // The cast keeps the low eight bits of each shifted value, lowest byte first: 178 is written
    // as B2 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>(v >> (8 * i)));
}

// A name cut to what an entry holds, without splitting a character.
std::string display_cut_name(const std::string &name)
{
    if (name.size() <= DISPLAY_NAME_MAX)
        return name;
    // name[n] is the first byte that would be dropped. While it is a UTF-8 continuation byte
    // (10xxxxxx) the cut would fall inside a character, so it moves back. With a two-byte
    // character at bytes 254 and 255, n goes from 255 to 254 and the whole character is left out.
    size_t n = DISPLAY_NAME_MAX;
    while (n > 0 && (static_cast<uint8_t>(name[n]) & 0xC0) == 0x80)
        --n;
    return name.substr(0, n);
}

} // namespace

display_entry_t DisplayNewEntry(display_board_t board)
{
    // The ZT140 and ZT145 keep zero attributes, which are neither shown nor encoded. The name
    // stays empty, so the variable choice opens with nothing selected.
    display_entry_t e;
    if (board == display_board_t::asc105) {
        e.attr[0] = 195; // speed
        e.attr[1] = 178; // colour
        e.attr[2] = 162; // font
    } else if (board == display_board_t::dwk) {
        e.attr[0] = 3; // font type
        e.attr[1] = 1; // effect
    }
    return e;
}

std::optional<std::vector<display_entry_t>> DisplayListDecode(display_board_t board,
                                                              const QByteArray &bytes)
{
    // The reader keeps a reference to bytes, which must therefore outlive it. A single failed read
    // discards the entries decoded so far, so a caller gets the complete list or nullopt. A count
    // of 0 with nothing after it is a valid empty list.
    display_reader r{bytes};
    uint16_t count = 0;
    if (!r.u16(count))
        return std::nullopt;
    std::vector<display_entry_t> out;
    for (unsigned i = 0; i < count; ++i) {
        display_entry_t e;
        if (!r.name(e.name))
            return std::nullopt;
        for (int a = 0; a < display_attr_count(board); ++a) {
            // Only the width differs between the boards: a DWK attribute is one byte widened into
            // the 32-bit slot, an ASC105 attribute is a full little-endian 32-bit code.
            if (board == display_board_t::dwk) {
                uint8_t b = 0;
                if (!r.u8(b))
                    return std::nullopt;
                e.attr[a] = b;
            } else if (!r.u32(e.attr[a])) {
                return std::nullopt;
            }
        }
        out.push_back(std::move(e));
    }
    // Left-over bytes mean that the count or the layout does not match the data, so the list is
    // refused rather than shortened on the next write.
    if (r.at != bytes.size())
        return std::nullopt;
    return out;
}

QByteArray DisplayListEncode(display_board_t board, const std::vector<display_entry_t> &list)
{
    QByteArray out;
    // The count field has 16 bits. Both the field and the loop use the capped value, so the header
    // agrees with the entries that follow even for a list longer than 65535.
    const size_t count = std::min<size_t>(list.size(), 0xFFFF);
    out.append(static_cast<char>(count & 0xFF));
    out.append(static_cast<char>(count >> 8));
    for (size_t i = 0; i < count; ++i) {
        // The cut keeps the written length within the 256 that display_reader::name accepts. A DWK
        // list of one entry "T1" with attributes 3 and 1 becomes 01 00, 03 00 00 00, 'T' '1' 00,
        // 03 01: 11 bytes.
        const std::string name = display_cut_name(list[i].name);
        display_put_u32(out, static_cast<uint32_t>(name.size() + 1));
        out.append(name.data(), static_cast<qsizetype>(name.size()));
        out.append('\0');
        for (int a = 0; a < display_attr_count(board); ++a) {
            if (board == display_board_t::dwk)
                out.append(static_cast<char>(list[i].attr[a] & 0xFF));
            else
                display_put_u32(out, list[i].attr[a]);
        }
    }
    return out;
}

unsigned Zt145SettingsCheck(const QString &period, const QString &brightness,
                            uint16_t *period_out, uint8_t *brightness_out)
{
    // The range is tested on the 64-bit value. Typed 65541 would become 5 in 16 bits and pass, but
    // here it is refused.
    const std::optional<qlonglong> p = display_whole(period);
    if (!p || *p < 5 || *p > 30)
        return vqxw::IDS_ZT145_PERIOD_RANGE;
    // The outputs are written only after both checks, so a refusal leaves the caller's variables
    // as they were.
    const std::optional<qlonglong> b = display_whole(brightness);
    if (!b || *b < 1 || *b > 49)
        return vqxw::IDS_ZT145_BRIGHTNESS_RANGE;
    *period_out = static_cast<uint16_t>(*p);
    *brightness_out = static_cast<uint8_t>(*b);
    return 0;
}

const std::vector<display_choice_t> &DisplayChoices(unsigned box, display_board_t board)
{
    using S = CDialogDisplayVarSelect;
    // The font box has the same id on both boards, so the board has to be decided before the box.
    // A pair without items gets the empty list, which callers can loop over without a special
    // case.
    if (board == display_board_t::asc105) {
        if (box == S::IDC_SPEED)
            return kSpeeds;
        if (box == S::IDC_COLOUR)
            return kColours;
        if (box == S::IDC_FONT)
            return kFonts;
    } else if (board == display_board_t::dwk) {
        if (box == S::IDC_FONT)
            return kDwkFonts;
        if (box == S::IDC_EFFECT)
            return kDwkEffects;
    }
    return kNone;
}

int DisplayChoiceIndex(unsigned box, display_board_t board, uint32_t code)
{
    using S = CDialogDisplayVarSelect;
    // Position and code are different things: on the DWK, code 3 in the font box is found at index
    // 2.
    const std::vector<display_choice_t> &items = DisplayChoices(box, board);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].code == code)
            return static_cast<int>(i);
    // An unknown speed selects nothing; the other boxes fall back to their default.
    if (board == display_board_t::asc105)
        return box == S::IDC_SPEED ? -1 : 2; // "Czcionka 6x7", "Kolor pomarańczowy"
    // These fallbacks select the same items as DisplayNewEntry: index 2 is font type 3 and index 0
    // is effect 1.
    if (board == display_board_t::dwk)
        return box == S::IDC_FONT ? 2 : 0;
    return -1;
}

display_vars_t DisplaySiteVariables(CSite *site)
{
    return CumulativeSiteVariables(site);
}

// ---- The variable choice ---------------------------------------------------------------------

CDialogDisplayVarSelect::CDialogDisplayVarSelect(display_board_t board, const display_vars_t &vars,
                                                 QWidget *parent)
    : vqxw::dialog(board == display_board_t::asc105 ? 624u
                   : board == display_board_t::dwk  ? 737u
                                                    : 864u,
                   parent),
      board_(board), vars_(vars), form_(new Ui::CDisplayVarSelectForm)
{
    // vars_ is a reference to the caller's list, not a copy, so that list must live as long as the
    // dialog. RunVarSelect meets this by passing its own member to a dialog on the stack.
    form_->setupUi(this);
    ConnectButtons();
    // One form serves all the boards. The ASC105 shows speed, colour and font, the DWK font and
    // effect, and the other boards only the variable.
    const bool asc = board == display_board_t::asc105, dwk = board == display_board_t::dwk;
    for (QWidget *w : {static_cast<QWidget *>(form_->id2676), static_cast<QWidget *>(form_->label_2676),
                       static_cast<QWidget *>(form_->id2677), static_cast<QWidget *>(form_->label_2677)})
        w->setVisible(asc);
    form_->id2678->setVisible(asc || dwk);
    form_->label_2678->setVisible(asc || dwk);
    form_->id2679->setVisible(dwk);
    form_->label_2679->setVisible(dwk);
}

CDialogDisplayVarSelect::~CDialogDisplayVarSelect() = default;

void CDialogDisplayVarSelect::OnInitDialog()
{
    // The items are added in the order of vars_ and not sorted, because OnOK uses the box's index
    // directly as an index into vars_.
    auto *variable = form_->id2397;
    variable->clear();
    int chosen = -1;
    for (size_t i = 0; i < vars_.size(); ++i) {
        variable->addItem(vars_[i].second);
        if (!m_entry.name.empty() && vars_[i].first == m_entry.name && chosen < 0)
            chosen = static_cast<int>(i);
    }
    // The index is -1 for a new entry, and for a stored name that is not among the site's
    // variables. OnOK then insists on a choice.
    variable->setCurrentIndex(chosen);
    const std::vector<display_box_t> boxes = display_boxes(board_);
    for (const display_box_t &b : boxes) {
        auto *box = Control<QComboBox>(b.id);
        box->clear();
        for (const display_choice_t &c : DisplayChoices(b.id, board_))
            box->addItem(display_text(c.text), c.code);
        // m_entry must be filled in before this runs. An unknown ASC105 speed gives -1 here, and
        // OnOK will not close the dialog until a speed is picked.
        box->setCurrentIndex(DisplayChoiceIndex(b.id, board_, m_entry.attr[b.attr]));
    }
}

void CDialogDisplayVarSelect::OnOK()
{
    const int index = form_->id2397->currentIndex();
    if (index < 0 || static_cast<size_t>(index) >= vars_.size()) {
        vqxw::message_box(this, vqxw::load_string(display_no_variable(board_)), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    // The choices are gathered in a copy, so a return halfway leaves m_entry unchanged. Starting
    // from m_entry also keeps any attribute that has no box on this board.
    display_entry_t chosen = m_entry;
    chosen.name = display_cut_name(vars_[static_cast<size_t>(index)].first);
    for (const display_box_t &b : display_boxes(board_)) {
        auto *box = Control<QComboBox>(b.id);
        if (box->currentIndex() < 0)
            return; // a box without a choice keeps the dialog open
        // The item's data is the wire code put there by OnInitDialog, not the item's position.
        chosen.attr[b.attr] = box->currentData().toUInt();
    }
    m_entry = chosen;
    EndDialog(vqxw::IDOK);
}

// ---- The settings dialogs --------------------------------------------------------------------

CDialogASC105Settings::CDialogASC105Settings(display_board_t board, unsigned template_id,
                                             CSite *site, const QString &title,
                                             std::vector<display_entry_t> &list,
                                             display_vars_t vars, QWidget *parent)
    : vqxw::dialog(template_id, parent), board_(board), site_(site), list_(list),
      vars_(std::move(vars)), form_(new Ui::CDisplaySettingsForm)
{
    form_->setupUi(this);
    ConnectButtons();
    // The title is built on the form's own caption, so this has to follow setupUi.
    setWindowTitle(ModulesCaption(title, windowTitle()));
    form_->id2399->setHeaderLabels({vqxw::load_string(vqxw::IDS_SRVCFG_COLUMN_VARIABLE)});
    form_->id2399->header()->setStretchLastSection(true);
    form_->zt145_box->setVisible(board == display_board_t::zt145);
    connect(form_->id1702, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(form_->id1703, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(form_->id1704, &QPushButton::clicked, this, [this] { OnDelete(); });
}

CDialogASC105Settings::~CDialogASC105Settings() = default;

void CDialogASC105Settings::FillList(QTreeWidget *list, const std::vector<display_entry_t> &entries,
                                     CSite *site)
{
    // Clearing also drops the selection, so after an add, an edit or a delete the user has to
    // select a row again.
    list->clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string shown;
        GetVarDisplayName(site, entries[i].name.c_str(), shown, true, false);
        // A variable without a display name is shown under its stored name, so a row is blank only
        // when the entry's name is empty too.
        if (shown.empty())
            shown = entries[i].name;
        auto *row = new QTreeWidgetItem(list, {QString::fromStdString(shown)});
        // The entry's index is kept in the row, so finding an entry does not depend on where its
        // row stands. The indices hold only until the list changes, hence the refill after each
        // change.
        row->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
    }
}

void CDialogASC105Settings::OnInitDialog()
{
    FillList(form_->id2399, list_, site_);
    if (board_ == display_board_t::zt145) {
        form_->id3596->setText(QString::number(m_period));
        form_->id3597->setText(QString::number(m_brightness));
    }
}

int CDialogASC105Settings::Selected() const
{
    const QList<QTreeWidgetItem *> rows = form_->id2399->selectedItems();
    // Only the first selected row counts. With no selection, or an index past the end of the list,
    // the answer is -1 and the buttons do nothing.
    QTreeWidgetItem *row = !rows.isEmpty() ? rows.front() : nullptr;
    if (row == nullptr)
        return -1;
    const qulonglong i = row->data(0, Qt::UserRole).toULongLong();
    return i < list_.size() ? static_cast<int>(i) : -1;
}

bool CDialogASC105Settings::RunVarSelect(display_entry_t &entry)
{
    // The ZT145 uses the ZT140's variable choice, as its entries are also just names.
    CDialogDisplayVarSelect select(board_ == display_board_t::zt145 ? display_board_t::zt140 : board_,
                                   vars_, this);
    select.m_entry = entry;
    if (select.DoModal() != vqxw::IDOK)
        return false;
    // entry may refer to an element of list_, as it does from OnEdit, so the list must not grow or
    // shrink while the choice is open. On Cancel the entry is not touched.
    entry = select.m_entry;
    return true;
}

void CDialogASC105Settings::OnAdd()
{
    // The new entry stays outside the list until the choice is confirmed, so a cancelled add
    // leaves no empty row behind.
    display_entry_t entry = DisplayNewEntry(board_);
    if (!RunVarSelect(entry))
        return;
    list_.push_back(entry);
    FillList(form_->id2399, list_, site_);
}

void CDialogASC105Settings::OnEdit()
{
    const int i = Selected();
    if (i < 0)
        return;
    if (RunVarSelect(list_[static_cast<size_t>(i)]))
        FillList(form_->id2399, list_, site_);
}

void CDialogASC105Settings::OnDelete()
{
    const int i = Selected();
    if (i < 0)
        return;
    // A result of 0 or more from Selected guarantees a selected row, so front() is valid. The
    // question quotes the row's display text, not the stored name.
    const QString question = vqxw::load_string(display_delete_question(board_)) +
                             QStringLiteral(" ") + form_->id2399->selectedItems().front()->text(0) +
                             QStringLiteral("?");
    if (vqxw::message_box(this, question, QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) !=
        vqxw::IDYES)
        return;
    // Erasing moves the later entries down: with three entries, deleting index 1 turns entry 2
    // into entry 1. The refill gives the rows their new indices.
    list_.erase(list_.begin() + i);
    FillList(form_->id2399, list_, site_);
}

void CDialogASC105Settings::OnOK()
{
    // The list needs no step here, as it was already edited in place. Only the ZT145's typed
    // fields remain to be checked, and the members change only when both are accepted.
    if (board_ == display_board_t::zt145) {
        uint16_t period = 0;
        uint8_t brightness = 0;
        const unsigned refused =
            Zt145SettingsCheck(form_->id3596->text(), form_->id3597->text(), &period, &brightness);
        if (refused != 0) {
            vqxw::message_box(this, vqxw::load_string(refused), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONWARNING);
            (refused == vqxw::IDS_ZT145_PERIOD_RANGE ? form_->id3596 : form_->id3597)->setFocus();
            return;
        }
        m_period = period;
        m_brightness = brightness;
    }
    EndDialog(vqxw::IDOK);
}

// ---- The C-Power50 -----------------------------------------------------------------------------

CDialogCPower50Cfg::CDialogCPower50Cfg(const vqxc_cpower50_settings_t &settings, display_vars_t vars,
                                       QWidget *parent)
    : vqxw::dialog(IDD, parent), m_settings(settings), vars_(std::move(vars)),
      form_(new Ui::CDialogCPower50Cfg)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogCPower50Cfg::~CDialogCPower50Cfg() = default;

void CDialogCPower50Cfg::OnInitDialog()
{
    names_.clear();
    std::string stored[VQXC_CPOWER50_NAMES];
    // The stored names are fixed-size fields, so strnlen stops at the end of the field when a name
    // has no zero in it.
    for (int line = 0; line < VQXC_CPOWER50_NAMES; ++line)
        stored[line].assign(m_settings.names[line], strnlen(m_settings.names[line], VQXC_CPOWER50_NAME));
    QComboBox *boxes[VQXC_CPOWER50_NAMES];
    for (int line = 0; line < VQXC_CPOWER50_NAMES; ++line) {
        boxes[line] = Control<QComboBox>(IDC_FIRST + static_cast<unsigned>(line));
        boxes[line]->clear();
    }
    std::string chosen[VQXC_CPOWER50_NAMES];
    bool found[VQXC_CPOWER50_NAMES] = {};
    for (const auto &[name, shown] : vars_) {
        // Each item carries an index into names_ as its data. The boxes are sorted later, so an
        // item's position says nothing about which name it stands for. The variables fill names_
        // first and have the same index in every box.
        const int k = static_cast<int>(names_.size());
        names_.push_back(name);
        for (int line = 0; line < VQXC_CPOWER50_NAMES; ++line) {
            boxes[line]->addItem(shown, k);
            if (!found[line] && !stored[line].empty() && stored[line] == name)
                found[line] = true;
        }
    }
    // A stored name that is no server variable any more stays, shown as it is.
    for (int line = 0; line < VQXC_CPOWER50_NAMES; ++line) {
        if (stored[line].empty() || found[line])
            continue;
        // names_ is shared, but such a name is offered only in the box of its own line. With 10
        // variables and unknown names on the first and the fourth line, they get indices 10 and
        // 11.
        const int k = static_cast<int>(names_.size());
        names_.push_back(stored[line]);
        boxes[line]->addItem(QString::fromStdString(stored[line]), k);
    }
    for (int line = 0; line < VQXC_CPOWER50_NAMES; ++line) {
        // Sorting must come before the search for the stored name, because it changes the
        // positions and would make an index found earlier point to another item. The data moves
        // with its item.
        boxes[line]->model()->sort(0);
        int select = -1;
        for (int i = 0; i < boxes[line]->count() && !stored[line].empty(); ++i)
            if (names_[static_cast<size_t>(boxes[line]->itemData(i).toInt())] == stored[line]) {
                select = i;
                break;
            }
        boxes[line]->setCurrentIndex(select);
        // The boxes accept typed text, so without a selection the text is emptied as well. OnOK
        // then treats the line as not chosen.
        if (select < 0)
            boxes[line]->setEditText(QString());
    }
}

void CDialogCPower50Cfg::OnOK()
{
    // The record starts as zeros, and the copy below brings no terminator along: these zeros are
    // what ends a name shorter than its field.
    vqxc_cpower50_settings_t out{};
    for (int line = 0; line < VQXC_CPOWER50_NAMES; ++line) {
        auto *box = Control<QComboBox>(IDC_FIRST + static_cast<unsigned>(line));
        // Typing into an editable QComboBox does not by itself move currentIndex, so the index may
        // still point to the item chosen before. Comparing the texts prevents saving a variable
        // other than the one shown.
        const int i = box->currentIndex();
        // Typed text that names no item counts as no choice.
        if (i < 0 || box->currentText() != box->itemText(i)) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_CPOWER50_NOT_ALL), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONWARNING);
            box->setFocus();
            return;
        }
        const int k = box->itemData(i).toInt();
        if (k < 0 || static_cast<size_t>(k) >= names_.size())
            return;
        const std::string name = display_cut_name(names_[static_cast<size_t>(k)]);
        std::memcpy(out.names[line], name.data(), name.size());
    }
    // Reached only when every line has a choice, so a refused OK leaves m_settings as it was.
    m_settings = out;
    EndDialog(vqxw::IDOK);
}

// ---- The openers -------------------------------------------------------------------------------

namespace {

bool display_run_list(QWidget *parent, CSite *site, QByteArray &bytes, display_board_t board)
{
    // When decoding fails no dialog is opened, and the caller gets the same false as for Cancel,
    // with bytes unchanged.
    std::optional<std::vector<display_entry_t>> list = DisplayListDecode(board, bytes);
    if (!list)
        return false;
    display_vars_t vars = DisplaySiteVariables(site);
    int result = vqxw::IDCANCEL;
    if (board == display_board_t::asc105) {
        CDialogASC105Settings d(site, QString(), *list, std::move(vars), parent);
        result = d.DoModal();
    } else {
        CDialogDWKSettings d(site, QString(), *list, std::move(vars), parent);
        result = d.DoModal();
    }
    if (result != vqxw::IDOK)
        return false;
    // The dialog edited the local list through its reference, so encoding that list picks up the
    // changes. The caller's bytes are replaced only here.
    bytes = DisplayListEncode(board, *list);
    return true;
}

bool display_run_board(QWidget *parent, CSite *site, display_board_form_t &form, bool zt145)
{
    std::vector<display_entry_t> list;
    // Names are converted to UTF-8 and cut on the way in, so the limit of 255 counts bytes, not
    // characters.
    for (const QString &item : form.items) {
        display_entry_t e;
        e.name = display_cut_name(item.toStdString());
        list.push_back(std::move(e));
    }
    display_vars_t vars = DisplaySiteVariables(site);
    std::unique_ptr<CDialogASC105Settings> d;
    if (zt145)
        d = std::make_unique<CDialogZT145Settings>(site, form.title, list, std::move(vars), parent);
    else
        d = std::make_unique<CDialogZT140Settings>(site, form.title, list, std::move(vars), parent);
    // These must be set before DoModal, because OnInitDialog puts them into the ZT145's fields.
    // For the ZT140 they are neither shown nor written back.
    d->m_period = form.period;
    d->m_brightness = form.brightness;
    if (d->DoModal() != vqxw::IDOK)
        return false;
    form.items.clear();
    for (const display_entry_t &e : list)
        form.items.push_back(QString::fromStdString(e.name));
    if (zt145) {
        form.period = d->m_period;
        form.brightness = d->m_brightness;
    }
    return true;
}

} // namespace

bool RunAsc105SettingsDialog(QWidget *parent, CSite *site, QByteArray &list)
{
    return display_run_list(parent, site, list, display_board_t::asc105);
}

bool RunDwkSettingsDialog(QWidget *parent, CSite *site, QByteArray &list)
{
    return display_run_list(parent, site, list, display_board_t::dwk);
}

bool RunZt140SettingsDialog(QWidget *parent, CSite *site, display_board_form_t &form)
{
    return display_run_board(parent, site, form, false);
}

bool RunZt145SettingsDialog(QWidget *parent, CSite *site, display_board_form_t &form)
{
    return display_run_board(parent, site, form, true);
}

bool RunCPower50SettingsDialog(QWidget *parent, CSite *site, vqxc_cpower50_settings_t &settings)
{
    CDialogCPower50Cfg d(settings, DisplaySiteVariables(site), parent);
    if (d.DoModal() != vqxw::IDOK)
        return false;
    // The dialog works on its own copy of the record, so the caller's settings change only at this
    // assignment.
    settings = d.m_settings;
    return true;
}

#include "moc_display_dialogs.cpp"
