// The graph settings dialog's plain parts: what a graph profile ("profiles/graph") holds and how
// it is written and read back (log_profiles.h stores it), and the choice of a new series'
// colour. No windows here (the fuzz target reads profiles with it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/graph_model.h"
#include "logdata/log_profiles.h"

// A row of the dialog's selected list as a profile keeps it.
struct graph_profile_series_t {
    std::string name;
    int32_t type = 2;
    int32_t is_var = 0;
    uint32_t color = 0xFFFFFFFFu;
    int32_t pos = -1;
    bool operator==(const graph_profile_series_t &) const = default;
};

// A value axis as a profile keeps it: its quantity's name, the automatic flag and the view range.
struct graph_profile_axis_t {
    std::string name;
    uint32_t automatic = 1;
    int32_t min = 0;
    int32_t max = 0;
    bool operator==(const graph_profile_axis_t &) const = default;
};

struct graph_profile_settings_t {
    uint32_t preset = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    int32_t show_seconds = 0;
    graph_title header;
    graph_title footer;
    std::vector<graph_profile_series_t> series;
    std::vector<graph_profile_axis_t> axes;
};

// The profile's keys in the order the dialog writes them: "timespan", "from", "to",
// "show_seconds", the header's and the footer's "..._name", "..._print_only",
// "..._font_height", "..._font_name", "..._font_italic", "..._font_weight"; one series row of
// "var", "type", "is_var", "color", "pos" per series; one axis row of "name", "auto", "min",
// "max" per axis. Numbers are decimal texts.
log_profile_t GraphProfileWrite(const std::string &name, const graph_profile_settings_t &settings);

// Reads a profile over settings: "timespan" (atoi), "from" and "to"; "show_seconds", the texts
// and print-only flags (missing: 0 or empty); the font fields (missing: unchanged; a face of at
// most 31 characters); the series rows that have "var" and "color" ("type" 2, "is_var" 0, "pos"
// -1 when missing); the axis rows that have all four keys. Series and axes replace the old.
void GraphProfileRead(const log_profile_t &profile, graph_profile_settings_t *settings);

// The distance of two colours: the sum of the differences of their red, green and blue bytes.
int GraphColourDistance(uint32_t a, uint32_t b);
// A colour for a new series, different enough from the taken colours (the rows of the selected
// list and the series of the list, may be null) and from the background bg; strong asks a
// greater distance to bg. The first 42 tries take the palette, later ones random numbers from
// random (each try takes two); from try 1001 on: white on black, else black.
uint32_t PickSeriesColour(bool strong, const std::vector<uint32_t> &taken, const CGraphSeriesList *list,
                          uint32_t bg, const std::function<uint32_t()> &random);
