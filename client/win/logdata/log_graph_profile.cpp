/*
 * Turns a graph's settings into named decimal and plain texts, reads them back, and chooses a
 * colour for a new series. GraphProfileWrite and GraphProfileRead share no table of keys: each
 * spells them out, so a key renamed on one side must be renamed on the other. The reader finds
 * values by key and does not depend on the order of the pairs. PickSeriesColour draws candidates
 * one by one and measures them with GraphColourDistance until one passes. No state is kept between
 * calls.
 */
#include "logdata/log_graph_profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// The 64-bit parameter holds both the signed and the unsigned 32-bit fields unchanged: colour
// 0xFFFFFFFF becomes "4294967295" and position -1 becomes "-1".
std::string gprof_int(int64_t v) { return std::to_string(v); }

void gprof_write_title(log_profile_values_t &out, const char *prefix, const graph_title &t)
{
    const std::string p = prefix;
    out.emplace_back(p + "_name", t.text);
    out.emplace_back(p + "_print_only", gprof_int(t.print_only));
    out.emplace_back(p + "_font_height", gprof_int(t.font.height));
    // strnlen stops at the end of the array, so a face that fills it without a terminating zero is
    // still read within bounds.
    out.emplace_back(p + "_font_name", std::string(t.font.face, strnlen(t.font.face, sizeof t.font.face)));
    out.emplace_back(p + "_font_italic", gprof_int(t.font.italic));
    out.emplace_back(p + "_font_weight", gprof_int(t.font.weight));
}

// A linear search in which the first pair wins when a key occurs twice. The pointer refers into
// values and holds only as long as that vector is not changed.
const std::string *gprof_find(const log_profile_values_t &values, const std::string &key)
{
    for (const auto &[k, v] : values)
        if (k == key) return &v;
    return nullptr;
}

// Text without leading digits gives 0, and whatever follows the number is ignored: "12ab" reads as
// 12.
int32_t gprof_atoi(const std::string &text) { return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)); }
uint32_t gprof_atou(const std::string &text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)); }

void gprof_read_title(const log_profile_values_t &values, const char *prefix, graph_title &t)
{
    const std::string p = prefix;
    const std::string *v = gprof_find(values, p + "_name");
    t.text = v != nullptr ? *v : std::string();
    v = gprof_find(values, p + "_print_only");
    t.print_only = v != nullptr ? gprof_atoi(*v) : 0;
    // From here on a missing key keeps what the caller had in the font, unlike the text and the
    // print-only flag above, which are cleared.
    if ((v = gprof_find(values, p + "_font_height")) != nullptr) t.font.height = gprof_atoi(*v);
    if ((v = gprof_find(values, p + "_font_name")) != nullptr) {
        // The array is zeroed first and at most its size less one is copied, so the face stays
        // terminated and no rest of a longer old name remains.
        std::memset(t.font.face, 0, sizeof t.font.face);
        std::memcpy(t.font.face, v->data(), std::min(v->size(), sizeof t.font.face - 1));
    }
    if ((v = gprof_find(values, p + "_font_italic")) != nullptr) t.font.italic = static_cast<uint8_t>(gprof_atoi(*v));
    if ((v = gprof_find(values, p + "_font_weight")) != nullptr) t.font.weight = gprof_atoi(*v);
}

// The series colours: the first tries, as (red, green, blue).
constexpr uint8_t gprof_palette[42][3] = {
    {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},   {255, 0, 255},   {0, 255, 255},
    {128, 0, 0},     {0, 128, 0},     {0, 0, 128},     {128, 128, 0},   {128, 0, 128},   {0, 128, 128},
    {64, 0, 0},      {0, 64, 0},      {0, 0, 64},      {64, 64, 0},     {64, 0, 64},     {0, 64, 64},
    {176, 0, 0},     {0, 176, 0},     {0, 0, 176},     {176, 176, 0},   {176, 0, 176},   {0, 176, 176},
    {255, 128, 128}, {128, 255, 128}, {128, 128, 255}, {255, 255, 128}, {255, 128, 255}, {128, 255, 255},
    {64, 128, 128},  {128, 64, 128},  {128, 128, 64},  {64, 64, 128},   {64, 128, 64},   {128, 64, 64},
    {176, 128, 128}, {128, 176, 128}, {128, 128, 176}, {176, 176, 128}, {176, 128, 176}, {128, 176, 176}};

// Red lies in the lowest byte: (128, 64, 0) gives 0x004080.
uint32_t gprof_rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

} // namespace

log_profile_t GraphProfileWrite(const std::string &name, const graph_profile_settings_t &s)
{
    log_profile_t p;
    p.name = name;
    p.values.emplace_back("timespan", gprof_int(s.preset));
    p.values.emplace_back("from", gprof_int(s.start));
    p.values.emplace_back("to", gprof_int(s.end));
    p.values.emplace_back("show_seconds", gprof_int(s.show_seconds));
    gprof_write_title(p.values, "header", s.header);
    gprof_write_title(p.values, "footer", s.footer);
    for (const graph_profile_series_t &r : s.series)
        p.series.push_back({{"var", r.name},
                            {"type", gprof_int(r.type)},
                            {"is_var", gprof_int(r.is_var)},
                            {"color", gprof_int(r.color)},
                            {"pos", gprof_int(r.pos)}});
    for (const graph_profile_axis_t &a : s.axes)
        p.axes.push_back({{"name", a.name}, {"auto", gprof_int(a.automatic)}, {"min", gprof_int(a.min)}, {"max", gprof_int(a.max)}});
    return p;
}

void GraphProfileRead(const log_profile_t &profile, graph_profile_settings_t *s)
{
    const log_profile_values_t &values = profile.values;
    const std::string *v = gprof_find(values, "timespan");
    s->preset = v != nullptr ? static_cast<uint32_t>(gprof_atoi(*v)) : 0;
    v = gprof_find(values, "from");
    s->start = v != nullptr ? gprof_atou(*v) : 0;
    v = gprof_find(values, "to");
    s->end = v != nullptr ? gprof_atou(*v) : 0;
    v = gprof_find(values, "show_seconds");
    s->show_seconds = v != nullptr ? gprof_atoi(*v) : 0;
    gprof_read_title(values, "header", s->header);
    gprof_read_title(values, "footer", s->footer);
    s->series.clear();
    for (const log_profile_values_t &row : profile.series) {
        const std::string *var = gprof_find(row, "var");
        const std::string *color = gprof_find(row, "color");
        // A row without a name or a colour is dropped alone; the rows after it are still read.
        if (var == nullptr || color == nullptr) continue;
        graph_profile_series_t r;
        r.name = *var;
        r.color = gprof_atou(*color);
        if ((v = gprof_find(row, "type")) != nullptr) r.type = gprof_atoi(*v);
        if ((v = gprof_find(row, "is_var")) != nullptr) r.is_var = gprof_atoi(*v);
        if ((v = gprof_find(row, "pos")) != nullptr) r.pos = gprof_atoi(*v);
        s->series.push_back(std::move(r));
    }
    s->axes.clear();
    for (const log_profile_values_t &row : profile.axes) {
        const std::string *name = gprof_find(row, "name");
        const std::string *automatic = gprof_find(row, "auto");
        const std::string *mn = gprof_find(row, "min");
        const std::string *mx = gprof_find(row, "max");
        if (name == nullptr || automatic == nullptr || mn == nullptr || mx == nullptr) continue;
        s->axes.push_back({*name, gprof_atou(*automatic), gprof_atoi(*mn), gprof_atoi(*mx)});
    }
}

// Bits 24 to 31 are ignored. The result runs from 0 for equal colours to 765 for black against
// white; pure red against black gives 255.
int GraphColourDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return d;
}

uint32_t PickSeriesColour(bool strong, const std::vector<uint32_t> &taken, const CGraphSeriesList *list,
                          uint32_t bg, const std::function<uint32_t()> &random)
{
    // A candidate must lie further away than these limits; equal is refused. With strong on black,
    // yellow (510) and (255, 128, 128) (511) fail against 512, and (255, 255, 128) with 638 is the
    // first palette entry to pass.
    int min_other = 80;
    int min_bg = strong ? 512 : 128;
    std::vector<uint32_t> colours = taken;
    if (list != nullptr)
        for (const CGraphSeries *s : list->Series()) colours.push_back(s->owner_data);
    // The fixed seed makes the choice repeatable when the caller passes no random function.
    std::minstd_rand fallback(1);
    const auto next = [&]() -> uint32_t { return random ? random() : static_cast<uint32_t>(fallback()); };
    for (int attempt = 1;; ++attempt) {
        if (attempt == 1001) return (bg & 0xFFFFFF) == 0 ? 0xFFFFFFu : 0u;
        uint32_t candidate;
        if (attempt <= 42) {
            const uint8_t *c = gprof_palette[attempt - 1];
            candidate = gprof_rgb(c[0], c[1], c[2]);
        } else {
            const uint32_t a = next() % 256;
            candidate = (a * next()) & 0xFFFFFFu;
            // Each hundredth try loosens both limits, so a crowded list or a mid-grey background
            // can still be served. From 80 and 512 they go to 40 and 341, then 20 and 227, and
            // reach 0 and 29 at try 700. There they stay, and a limit of 0 still refuses an exact
            // duplicate.
            if (attempt % 100 == 0 && min_other > 0) {
                min_other /= 2;
                min_bg = min_bg * 2 / 3;
            }
        }
        bool refused = GraphColourDistance(candidate, bg) <= min_bg;
        for (size_t i = 0; !refused && i < colours.size(); ++i)
            refused = GraphColourDistance(candidate, colours[i]) <= min_other;
        if (!refused) return candidate;
    }
}
