// The routes and markers of the map, made from the map's series list once its data is loaded
// for the time range: the positions where both the latitude and the longitude series have a
// sample, the measured values near each position, the route lines through the positions (a
// gap of more than 31 minutes starts a new route) and one marker per stop or track point with
// a tip listing those values, coloured by alarm state and thinned per zoom level. The map
// draws the plain data this builder keeps (CMapRouteLine, CMapMarker, CMapIcons).
//
// The builder is rebuilt in place: its positions survive between loads and the route nodes
// and markers that still match stay, so that a reload that changes nothing leaves the routes
// and markers as they were (the map does not flicker).
//
// Positions keep pointers to the series whose values they hold: a build drops the values of
// series no longer in the list, and a map whose settings changed calls Clear().
//
// Threads: the builder belongs to its map; BuildPositions runs on the map's load worker or on
// a progress dialog's worker under the map's drawing lock, which the drawing also holds while
// it reads Routes() and Markers(). Each series' data is read under that series' lock.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <vector>

#include "controls/map_series.h"
#include "db/infostr.h"

// A point of the map in degrees.
struct CMapLonLat {
    double lon = 0;
    double lat = 0;
    bool operator==(const CMapLonLat &) const = default;
};

struct CMapBounds {
    CMapLonLat south_west;
    CMapLonLat north_east;
};

// The region shown without any position: longitudes 19 to 23, latitudes 50 to 54.
inline constexpr CMapBounds kMapDefaultRegion = {{19, 50}, {23, 54}};

// The six marker icons, by index: their pictures' size and anchor (the pixel placed on the
// marker's position). The pictures themselves are the map's resources.
enum CMapIconIndex : int {
    kMapIconStart = 0,    // green pin: the first position of the whole data
    kMapIconEnd = 1,      // red pin: the last position of the whole data
    kMapIconNoValues = 2, // grey dot: no measured value
    kMapIconAlarm = 3,    // red dot: a low or high threshold crossed
    kMapIconDoor = 4,     // blue dot: the door threshold reached
    kMapIconValues = 5,   // green dot: measured values, no alarm
    kMapIconCount = 6,
};

struct CMapIcon {
    int width;
    int height;
    int anchor_x;
    int anchor_y;
};

inline constexpr CMapIcon kMapIcons[kMapIconCount] = {
    {21, 25, 10, 24}, {21, 25, 10, 24}, {10, 10, 5, 5},
    {10, 10, 6, 6},   {10, 10, 6, 6},   {10, 10, 5, 5},
};

// The colour of a route line (0xAARRGGBB).
inline constexpr uint32_t kMapRouteColor = 0xFF0000FF;

// One route: the line through its nodes, drawn while the zoom level lies in [min_zoom,
// max_zoom]. A route of one node draws no line.
struct CMapRouteLine {
    std::vector<CMapLonLat> nodes;
    uint32_t color = kMapRouteColor;
    int width = 2;
    int min_zoom = 0;
    int max_zoom = 20;
    QString text;
};

// One marker: its icon (CMapIconIndex) placed with the icon's anchor on the position, drawn
// while the zoom level lies in [min_zoom, max_zoom]; the tip shows when the mouse rests on it
// (lines separated by "\r\n"). Priority 0 normal, 1 low or high alarm, 2 door alarm.
struct CMapMarker {
    int icon = kMapIconNoValues;
    CMapLonLat position;
    int anchor_x = 0;
    int anchor_y = 0;
    int min_zoom = 0;
    int max_zoom = 20;
    int priority = 0;
    QString tip;
};

// One measured value attached to a position: the series and the sample (time and value cell).
struct CMapValue {
    const CMapSeries *series = nullptr;
    uint32_t time = 0;
    uint8_t cell[VQXDB_VALUE_SIZE] = {};
    int32_t group = -1; // index of the series within the position's values
};

// One position of the route.
struct CMapPosition {
    double lon = 0;
    double lat = 0;
    std::optional<QString> marker_text; // the tip of the last marker made here
    uint32_t time = 0;
    int32_t window_start = 0; // the seconds whose values belong to this position
    int32_t window_end = 0;
    bool has_lon = false;
    bool has_lat = false;
    std::vector<CMapValue> values; // grouped by series in name order, each in time order
};

// The summary of one series' values at one marker.
struct CMapTooltip {
    uint8_t minimum[VQXDB_VALUE_SIZE] = {};
    uint8_t maximum[VQXDB_VALUE_SIZE] = {};
    bool low_alarm = false;
    bool high_alarm = false;
    bool door_alarm = false;
    const CMapSeries *series = nullptr;
};

class CMapRouteBuilder {
public:
    // Progress of a build: (percent, status text); true cancels.
    using progress_fn = std::function<bool(int percent, const QString &status)>;

    // Value attachment is skipped from this many samples of measured series on.
    static constexpr size_t kMaxAttachedSamples = 500000;
    static constexpr uint32_t kDefaultSampleInterval = 1800;
    // Consecutive positions further apart start a new route.
    static constexpr uint32_t kRouteGap = 1860;

    // The sample interval from the spacing of the measured series' samples: the shortest
    // common spacing in whole minutes, unless a longer one is more than four times as frequent;
    // 1800 s with fewer than two spacings.
    void ComputeSampleInterval(const CMapSeriesList &series);
    // Brings positions, routes and markers up to the series' data. progress may be empty.
    // Answers 1 when done (with or without a route), 0 when cancelled through progress.
    int BuildPositions(const CMapSeriesList &series, const progress_fn &progress = {});

    void ClearCoordinateFlags();
    void RemoveIncompletePositions();
    // Every position, route and marker goes (the map's settings changed).
    void Clear();

    uint32_t SampleInterval() const { return m_sampleInterval; }
    void SetSampleInterval(uint32_t seconds) { m_sampleInterval = seconds; }
    bool HasRoute() const { return m_hasRoute; }
    // The region of the positions after a build that made routes (the default region without
    // positions); a map whose zoom to fit is pending shows it (and at most zoom 14).
    bool RoutesBuilt() const { return m_routesBuilt; }
    const CMapBounds &Bounds() const { return m_bounds; }

    const std::list<CMapPosition> &Positions() const { return m_positions; }
    const std::vector<CMapRouteLine> &Routes() const { return m_routes; }
    const std::vector<CMapMarker> &Markers() const { return m_markers; }

private:
    using position_it = std::list<CMapPosition>::iterator;

    bool MergeCoordinates(CMapSeries *series, bool latitude);
    void ComputePositionWindows();
    void AttachSeriesValues(const CMapSeries &series);
    static void AttachValue(CMapPosition &position, const CMapSeries &series, const uint8_t *sample);
    void NumberValueGroups();
    void BuildRoutes();
    void BuildRoute(size_t r, position_it &it, CMapPosition &anchor, CMapBounds &bounds, size_t &k);
    bool IsStationary(const CMapPosition &anchor, position_it j) const;
    void CollectMarkerValues(const CMapPosition &j);
    CMapMarker FormatMarker(const QString &header, bool start, bool end) const;
    static void SetMarkerZoomRange(CMapMarker &marker, CMapMarker (&levels)[16]);

    std::list<CMapPosition> m_positions;
    std::vector<CMapRouteLine> m_routes;
    std::vector<CMapMarker> m_markers;
    std::map<int32_t, CMapTooltip> m_tooltips; // by group, for the marker being made
    uint32_t m_sampleInterval = kDefaultSampleInterval;
    bool m_hasRoute = false;
    bool m_routesBuilt = false;
    CMapBounds m_bounds = kMapDefaultRegion;
};
