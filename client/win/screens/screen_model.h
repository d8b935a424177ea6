// The records of a synoptic screen: CCollectiveControlType describes one control as the screen
// file keeps it (its id, type name, rectangle, bound variables, control mode and the settings
// of its type), CCollectiveScreen one screen (size, background, the records in drawing order
// and the users allowed to open it).
//
// No Qt here: the records are read and written by the screen file (screen_file.h), copied by the
// documents and turned into live controls by the factory (collective_control.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CConfigTree;
class CSite;
class CSiteList;
struct cfg_node_t;

// Sends an upgraded screen (its name, its users and the tree of its new text); false after the
// failure was shown.
using screen_upload_fn = std::function<bool(const std::string &name, const std::vector<std::string> &users, cfg_node_t *tree)>;

// A colour as the screen file stores it: r + 256*g + 65536*b.
using colorref_t = uint32_t;
constexpr colorref_t ScreenRgb(unsigned r, unsigned g, unsigned b)
{
    return r | (g << 8) | (b << 16);
}
// The background colour of a new screen: the system's button face.
constexpr colorref_t kScreenButtonFace = ScreenRgb(240, 240, 240);

// The nine type names.
extern const char COLLECTIVE_CONTROL_TYPE_STATIC[];
extern const char COLLECTIVE_CONTROL_TYPE_HYPERLINK[];
extern const char COLLECTIVE_CONTROL_TYPE_EDIT[];
extern const char COLLECTIVE_CONTROL_TYPE_ANALOG_METER[];
extern const char COLLECTIVE_CONTROL_TYPE_KNOB[];
extern const char COLLECTIVE_CONTROL_TYPE_SLIDE[];
extern const char COLLECTIVE_CONTROL_TYPE_BUTTON[];
extern const char COLLECTIVE_CONTROL_TYPE_GRAPH[];
extern const char COLLECTIVE_CONTROL_TYPE_WIND[];

// The kind of a type name; kOther for any name outside the nine.
enum class collective_kind { kOther, kStatic, kHyperlink, kEdit, kAnalogMeter, kKnob, kSlide, kButton, kGraph, kWind };
collective_kind CollectiveKindOf(const std::string &type_name);

// Copies text into a fixed field of size bytes, cut to size - 1 characters, always terminated.
void ScreenCopyText(char *field, size_t size, const char *text);
template <size_t N> void ScreenSetText(char (&field)[N], const char *text)
{
    ScreenCopyText(field, N, text);
}

// The settings of every type, in one plain block (only the fields of the record's type mean
// anything; the rest stay zero).
struct collective_settings_t {
    // STATIC and HYPERLINK (screen is the tooltip of a STATIC, the target screen of a link).
    char static_text[256];
    char screen[256];
    // Shared by the text types and the value field.
    colorref_t bk_color;
    colorref_t text_color;
    int font_height;
    char font_name[32];
    uint8_t font_italic;
    int font_wieght;
    int horz_alignment;
    // EDIT.
    colorref_t bk_alarm_color[4];
    colorref_t edit_color;
    int alarm[4];
    int show_unit;
    // ANALOG_METER, KNOB, SLIDE.
    double range_min;
    double range_max;
    double scale_major;
    double scale_minor;
    int color_theme;
    int pointer_style;
    colorref_t range_color_left[3];
    colorref_t range_color_right[3];
    double range_color_min[3];
    double range_color_max[3];
    int range_color_enable[3];
    colorref_t color_fill;
    int fill_enable;
    int reverse_filling;
    int reverse_scale;
    // BUTTON.
    int labels_enable;
    int show_thumb;
    int style;
    colorref_t color_thumb, color_thumb_gradient;
    colorref_t color_on, color_on_gradient;
    colorref_t color_off, color_off_gradient;
    char name_turn_on[32];
    char name_turn_off[32];
    double value_threshold;
    double value_on;
    double value_off;
    // WIND.
    int show_value;
    int show_inverted;
    // GRAPH.
    int show_info, show_legend, show_desc, show_min_max;
    int time_span, time_mode;
    uint32_t time_min, time_max, time_step, time_window, time_scroll_pos;
    char header_name[512];
    int header_print_only, header_font_height;
    char header_font_name[32];
    uint8_t header_font_italic;
    int header_font_weight;
    char footer_name[512];
    int footer_print_only, footer_font_height;
    char footer_font_name[32];
    uint8_t footer_font_italic;
    int footer_font_weight;
    int show_seconds;
};

struct collective_series_t {
    char series_name[84]; // at most 80 characters used
    int series_type = 0;
    int series_is_var = 0;
    colorref_t series_color = 0;
    int series_pos = 0;
};

struct collective_axis_t {
    char axis_name[84]; // at most 80 characters used
    int axis_min = 0;
    int axis_max = 0;
    int axis_autorange = 0;
};

// At most this many characters of a series or axis name are kept.
constexpr size_t kCollectiveListNameMax = 80;

class CCollectiveControlType {
  public:
    CCollectiveControlType();
    CCollectiveControlType(const CCollectiveControlType &other);
    CCollectiveControlType &operator=(const CCollectiveControlType &other);
    virtual ~CCollectiveControlType();

    // Zeroes the settings and sets the defaults of the record's type; the common fields stay.
    void SetDefaults();
    // Takes the variable names, control mode, settings, the GRAPH lists (deep copies), id,
    // type and rectangle of other.
    void CopyFrom(const CCollectiveControlType &other);

    void AddVarName(const std::string &name);
    void SetVarName(size_t index, const std::string &name);
    void RemoveVarName(size_t index);
    std::string GetVarName(size_t index) const;
    size_t GetVarCount() const { return var_names.size(); }
    // The display name of that variable; "" outside the array.
    std::string GetVarFullDisplayName(size_t index) const;
    // Empties the variable names and, for GRAPH, the series and axis lists.
    void ClearVarNames();

    collective_kind Kind() const { return CollectiveKindOf(control_type); }

    int var_control_mode = 0;
    collective_settings_t settings{};
    std::vector<std::unique_ptr<collective_series_t>> series;
    std::vector<std::unique_ptr<collective_axis_t>> axes;
    int control_id = 0;
    std::string control_type;
    int left = 100, top = 100, right = 200, bottom = 200;
    std::vector<std::string> var_names;
};

class CCollectiveScreen {
  public:
    CCollectiveScreen();
    CCollectiveScreen(const CCollectiveScreen &) = delete;
    CCollectiveScreen &operator=(const CCollectiveScreen &) = delete;
    virtual ~CCollectiveScreen();

    // Loaded false, version 0, 400 x 400, plain button-face background, no records; the users
    // only when clear_users. The name and the picture file name stay.
    void Reset(bool clear_users);
    void CopyFrom(const CCollectiveScreen &other);
    // The site named before the first slash of the first record's first variable that has one
    // and is found in the list; null when none.
    CSite *FindSite(CSiteList *sites) const;

    // The screen file (screen_file.h): writing into a tree, reading a file with the upgrade of
    // older revisions, and the upgrade of revision 1.
    static bool SaveConfig(const CCollectiveScreen &screen, CConfigTree &tree);
    static bool LoadConfig(const char *path, CCollectiveScreen &screen, const screen_upload_fn &upload,
                           bool *upgraded = nullptr);
    static bool ConvertLegacyControls(cfg_node_t *tree);

    bool loaded = false;
    int version = 0;
    int height = 400;
    int width = 400;
    std::string picture_file;
    colorref_t color = kScreenButtonFace;
    int background_mode = 1;
    std::vector<CCollectiveControlType> records;
    std::vector<std::string> users;
    std::string name;
};

// "Ekran 1": the name of a new screen (defined with the folder's texts).
std::string ScreenDefaultName();
