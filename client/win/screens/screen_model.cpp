/*
 * Holds the data of a synoptic screen in memory: it maps type names to kinds, fills default
 * settings and copies records and screens. A record keeps its type only as text in control_type;
 * the kind is worked out from that text at each call of Kind(), and SetDefaults, CopyFrom and
 * ClearVarNames branch on it, so the type has to be set before the defaults are asked for. The
 * series and axis lists are owned through unique_ptr, so a record is copied element by element in
 * CopyFrom. A screen is copied by resetting the target and then copying the records in their
 * order.
 */
#include "screens/screen_model.h"

#include <cstring>

#include "site/var_link.h"

// The extern declarations in the header give these const arrays external linkage; without them
// they would be local to this file. The texts are what control_type is compared with, so a stored
// record is recognised only while its text stays the same.
const char COLLECTIVE_CONTROL_TYPE_STATIC[] = "COLLECTIVE_CONTROL_TYPE_STATIC";
const char COLLECTIVE_CONTROL_TYPE_HYPERLINK[] = "COLLECTIVE_CONTROL_TYPE_HYPERLINK";
const char COLLECTIVE_CONTROL_TYPE_EDIT[] = "COLLECTIVE_CONTROL_TYPE_EDIT";
const char COLLECTIVE_CONTROL_TYPE_ANALOG_METER[] = "COLLECTIVE_CONTROL_TYPE_ANALOG_METER";
const char COLLECTIVE_CONTROL_TYPE_KNOB[] = "COLLECTIVE_CONTROL_TYPE_KNOB";
const char COLLECTIVE_CONTROL_TYPE_SLIDE[] = "COLLECTIVE_CONTROL_TYPE_SLIDE";
const char COLLECTIVE_CONTROL_TYPE_BUTTON[] = "COLLECTIVE_CONTROL_TYPE_BUTTON";
const char COLLECTIVE_CONTROL_TYPE_GRAPH[] = "COLLECTIVE_CONTROL_TYPE_GRAPH";
const char COLLECTIVE_CONTROL_TYPE_WIND[] = "COLLECTIVE_CONTROL_TYPE_WIND";

// Compares the whole name, case included, with the table from top to bottom. An empty or unknown
// name falls through to kOther, so a new type needs a row here as well as its enum value.
collective_kind CollectiveKindOf(const std::string &type_name)
{
    static const struct {
        const char *name;
        collective_kind kind;
    } kinds[] = {
        {COLLECTIVE_CONTROL_TYPE_STATIC, collective_kind::kStatic},
        {COLLECTIVE_CONTROL_TYPE_HYPERLINK, collective_kind::kHyperlink},
        {COLLECTIVE_CONTROL_TYPE_EDIT, collective_kind::kEdit},
        {COLLECTIVE_CONTROL_TYPE_ANALOG_METER, collective_kind::kAnalogMeter},
        {COLLECTIVE_CONTROL_TYPE_KNOB, collective_kind::kKnob},
        {COLLECTIVE_CONTROL_TYPE_SLIDE, collective_kind::kSlide},
        {COLLECTIVE_CONTROL_TYPE_BUTTON, collective_kind::kButton},
        {COLLECTIVE_CONTROL_TYPE_GRAPH, collective_kind::kGraph},
        {COLLECTIVE_CONTROL_TYPE_WIND, collective_kind::kWind},
    };
    for (const auto &k : kinds)
        if (type_name == k.name) return k.kind;
    return collective_kind::kOther;
}

// Cuts by bytes, not by letters: a 40-byte text in a 32-byte field keeps bytes 0 to 30 and gets
// its terminator at field[31], which may split a multi-byte character. Bytes after the terminator
// keep their old content. The field and the text must not overlap, because of memcpy.
void ScreenCopyText(char *field, size_t size, const char *text)
{
    // A zero size has no room even for the terminator, and size - 1 below would wrap round to the
    // largest size_t.
    if (size == 0) return;
    // A null text counts as empty. strnlen looks at no more than size - 1 bytes, so a longer text
    // is not scanned to its end.
    size_t n = text ? strnlen(text, size - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = '\0';
}

CCollectiveControlType::CCollectiveControlType() = default;

// Starts from the in-class defaults with an empty control_type, then takes everything over from
// other. As the class declares its own copy operations, it gets no implicit move: a vector of
// records that reallocates copies them, lists included.
CCollectiveControlType::CCollectiveControlType(const CCollectiveControlType &other)
{
    CopyFrom(other);
}

CCollectiveControlType &CCollectiveControlType::operator=(const CCollectiveControlType &other)
{
    if (this != &other) CopyFrom(other);
    return *this;
}

CCollectiveControlType::~CCollectiveControlType() = default;

// Works from the current control_type; with an empty or unknown type only the zeroing takes
// effect. Variable names, control mode, series and axes are left alone.
void CCollectiveControlType::SetDefaults()
{
    collective_settings_t &s = settings;
    // Zeroing comes first, so the cases below set only what differs from zero, and nothing from an
    // earlier type remains.
    s = collective_settings_t{};
    switch (Kind()) {
    case collective_kind::kStatic:
        ScreenSetText(s.static_text, "abcd");
        s.horz_alignment = 2;
        break;
    case collective_kind::kHyperlink:
        ScreenSetText(s.static_text, "link");
        // Blue sits in the third byte: 255 * 65536 = 16711680.
        s.text_color = ScreenRgb(0, 0, 255);
        s.font_height = -21;
        ScreenSetText(s.font_name, "Arial");
        s.font_wieght = 400;
        break;
    case collective_kind::kEdit:
        s.bk_color = ScreenRgb(0, 0, 0);
        s.bk_alarm_color[0] = ScreenRgb(255, 0, 0);
        s.bk_alarm_color[1] = ScreenRgb(204, 0, 0);
        s.bk_alarm_color[2] = ScreenRgb(0, 128, 204);
        s.bk_alarm_color[3] = ScreenRgb(0, 0, 255);
        s.text_color = ScreenRgb(255, 255, 0);
        s.edit_color = ScreenRgb(0, 255, 0);
        s.font_height = -11;
        ScreenSetText(s.font_name, "Arial");
        s.font_wieght = 400;
        break;
    case collective_kind::kAnalogMeter:
        // range_min stays 0 from the zeroing, so the scale runs from 0 to 100.
        s.range_max = 100;
        break;
    case collective_kind::kKnob: {
        s.range_max = 100;
        s.scale_major = 2;
        s.scale_minor = 10;
        s.color_theme = 1;
        static const colorref_t lefts[3] = {ScreenRgb(46, 139, 87), ScreenRgb(255, 255, 160), ScreenRgb(165, 42, 42)};
        static const colorref_t rights[3] = {ScreenRgb(50, 205, 50), ScreenRgb(255, 255, 160), ScreenRgb(255, 0, 0)};
        // The three bands meet at 20 and 80 and together cover the default range 0 to 100. Keep
        // the end of one equal to the start of the next when changing them. range_color_enable
        // stays 0 for all three.
        static const double mins[3] = {0, 20, 80}, maxs[3] = {20, 80, 100};
        for (int i = 0; i < 3; ++i) {
            s.range_color_left[i] = lefts[i];
            s.range_color_right[i] = rights[i];
            s.range_color_min[i] = mins[i];
            s.range_color_max[i] = maxs[i];
        }
        break;
    }
    case collective_kind::kSlide:
        s.range_max = 100;
        s.scale_major = 2;
        s.scale_minor = 10;
        s.color_theme = 1;
        s.color_fill = ScreenRgb(0, 0, 255);
        s.fill_enable = 1;
        break;
    case collective_kind::kButton:
        s.labels_enable = 1;
        s.show_thumb = 1;
        s.style = 3;
        s.color_thumb = ScreenRgb(211, 211, 211);
        s.color_thumb_gradient = ScreenRgb(255, 255, 255);
        s.color_on = ScreenRgb(65, 105, 225);
        s.color_on_gradient = ScreenRgb(30, 144, 255);
        s.color_off = ScreenRgb(220, 220, 220);
        s.color_off_gradient = ScreenRgb(192, 192, 192);
        ScreenSetText(s.name_turn_on, "On");
        ScreenSetText(s.name_turn_off, "Off");
        // The threshold lies between value_off, left at 0, and value_on, which is 1; the property
        // dialog's message on value order asks for the same relation.
        s.value_threshold = 0.5;
        s.value_on = 1;
        break;
    case collective_kind::kWind:
        s.show_value = 1;
        break;
    // These kinds have no defaults of their own and keep the zeroed block.
    case collective_kind::kGraph:
    case collective_kind::kOther:
        break;
    }
}

// Replaces the whole record, whatever type it had before. The order matters: the old contents go
// while the old control_type still stands, and the new type is assigned after the lists.
void CCollectiveControlType::CopyFrom(const CCollectiveControlType &other)
{
    // Without this check the clearing below would empty the source too.
    if (this == &other) return;
    ClearVarNames();
    // ClearVarNames empties the lists only when the old type is GRAPH; clearing them here covers
    // the other types.
    series.clear();
    axes.clear();
    var_names = other.var_names;
    var_control_mode = other.var_control_mode;
    settings = other.settings;
    // Asks other for its kind, because this record still has its old control_type here. Entries
    // are dereferenced without a test, so the lists must hold no null pointers. A source of
    // another type leaves both lists empty.
    if (other.Kind() == collective_kind::kGraph) {
        for (const auto &e : other.series) series.push_back(std::make_unique<collective_series_t>(*e));
        for (const auto &e : other.axes) axes.push_back(std::make_unique<collective_axis_t>(*e));
    }
    control_id = other.control_id;
    control_type = other.control_type;
    left = other.left;
    top = other.top;
    right = other.right;
    bottom = other.bottom;
}

void CCollectiveControlType::AddVarName(const std::string &name)
{
    var_names.push_back(name);
}

// Grows the array when needed and fills the gap with empty names: with one name stored, setting
// index 3 gives four entries, of which 1 and 2 are empty.
void CCollectiveControlType::SetVarName(size_t index, const std::string &name)
{
    if (index >= var_names.size()) var_names.resize(index + 1);
    var_names[index] = name;
}

// Later names move down by one, so indexes kept by a caller shift too. An index outside the array
// is ignored.
void CCollectiveControlType::RemoveVarName(size_t index)
{
    if (index < var_names.size()) var_names.erase(var_names.begin() + static_cast<std::ptrdiff_t>(index));
}

// An empty result means either an index outside the array or an entry left empty; GetVarCount
// tells them apart.
std::string CCollectiveControlType::GetVarName(size_t index) const
{
    return index < var_names.size() ? var_names[index] : std::string();
}

std::string CCollectiveControlType::GetVarFullDisplayName(size_t index) const
{
    if (index >= var_names.size()) return {};
    std::string out;
    GetFullVarDisplayName(var_names[index].c_str(), out, true, true);
    return out;
}

// The kind comes from the present control_type, so call this before changing the type of a GRAPH
// record, or its series and axes stay.
void CCollectiveControlType::ClearVarNames()
{
    var_names.clear();
    if (Kind() == collective_kind::kGraph) {
        series.clear();
        axes.clear();
    }
}

CCollectiveScreen::CCollectiveScreen() : name(ScreenDefaultName()) {}

CCollectiveScreen::~CCollectiveScreen() = default;

// The values repeat the member initialisers in the header; keep the two in step, so that a reset
// screen matches a new one.
void CCollectiveScreen::Reset(bool clear_users)
{
    loaded = false;
    version = 0;
    height = 400;
    width = 400;
    background_mode = 1;
    color = kScreenButtonFace;
    records.clear();
    if (clear_users) users.clear();
}

void CCollectiveScreen::CopyFrom(const CCollectiveScreen &other)
{
    if (this == &other) return;
    // Empties records and users first, since the records below are appended. The name and picture
    // file, which Reset keeps, are assigned explicitly.
    Reset(true);
    loaded = other.loaded;
    version = other.version;
    height = other.height;
    width = other.width;
    picture_file = other.picture_file;
    color = other.color;
    background_mode = other.background_mode;
    // Reserving avoids reallocation, which would deep-copy the records already added.
    records.reserve(other.records.size());
    for (const auto &r : other.records) records.emplace_back(r);
    users = other.users;
    name = other.name;
}
