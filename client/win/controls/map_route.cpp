// The routes and markers of the map (map_route.h).
#include "controls/map_route.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "controls/controls_string_ids.h"
#include "controls/format.h"
#include "ui/strings.h"

namespace {

// Record offsets of a history sample: the time, then the value cell.
constexpr size_t kRouteSampleCell = 4;
// A spacing of positions outside (0, one year] counts as the sample interval.
constexpr uint32_t kRouteLongestSpacing = 31536000;
// Look-ahead of a stop: positions within this many degrees (latitude plus longitude) of the
// last moving position count as standing still.
constexpr double kRouteStopDistance = 0.008;
// Bins of one minute each; bin 0 stays empty, so spacings from 1 to 719 minutes (just under 12
// hours) are counted.
constexpr int kRouteHistogramSize = 720;
constexpr int kRouteValueTextSize = 128;
// Slots are indexed by zoom level. SetMarkerZoomRange uses 1 to 15 and leaves slot 0 alone; its
// array parameter is written with a bound of 16 and has to change together with this constant.
constexpr int kRouteZoomSlots = 16;
constexpr int kRoutePinMinZoom = 0;
constexpr int kRoutePinMaxZoom = 20;

// The time is the first four bytes of a record. It is copied out with memcpy because a raw byte
// record gives no promise of alignment.
uint32_t route_sample_time(const void *record)
{
    uint32_t t;
    std::memcpy(&t, record, sizeof t);
    return t;
}

// The records of a series' data list, in list order (the caller holds the series' lock).
std::vector<const uint8_t *> route_samples(const CMapSeries &s)
{
    // The pointers lead into the series' own records, so they are good only while the caller still
    // holds the series' lock.
    std::vector<const uint8_t *> out;
    if (s.data == nullptr) return out;
    out.reserve(list_count(s.data));
    list_node_t *node = list_first(s.data);
    while (node != nullptr) out.push_back(static_cast<const uint8_t *>(list_next(s.data, &node)));
    return out;
}

bool route_is_coordinate(const CMapSeries *s)
{
    return s->IsLatitude() || s->IsLongitude();
}

// The series whose samples are attached to positions: the measured histories.
bool route_is_measured(const CMapSeries *s)
{
    return s->table_type == VQXDB_TYPE_DATA && !route_is_coordinate(s);
}

QString route_format_cell(const CMapSeries &s, const uint8_t *cell)
{
    char text[kRouteValueTextSize];
    vqxdb_value_format(cell, &s.info, text, sizeof text, ',', s.base_unit, s.display_unit);
    return QString::fromUtf8(text);
}

QString route_date_time(uint32_t t)
{
    std::string out;
    FormatDateTime(out, t);
    return QString::fromStdString(out);
}

bool route_to_double(const CMapSeries &s, const uint8_t *cell, double *out)
{
    return vqxdb_value_to_double(cell, &s.info, out, false);
}

} // namespace

// ---- the sample interval ----

void CMapRouteBuilder::ComputeSampleInterval(const CMapSeriesList &series)
{
    // Votes for the most typical spacing between neighbouring samples of the measured series,
    // rounded to whole minutes. Each series is walked on its own, so a spacing never spans two
    // series.
    std::vector<uint32_t> counts(kRouteHistogramSize, 0);
    uint32_t pairs = 0;
    for (CMapSeries *s : series.Series()) {
        if (!route_is_measured(s)) continue;
        std::lock_guard<std::mutex> guard(s->lock);
        if (s->data == nullptr) continue;
        list_node_t *node = list_first(s->data);
        bool first = true;
        uint32_t previous = 0;
        while (node != nullptr) {
            const uint32_t t = route_sample_time(list_next(s->data, &node));
            if (!first) {
                // Rounds to the nearest minute: 89 s gives bin 1, 90 s gives bin 2. Samples under
                // 30 s apart fall into bin 0 and are dropped. A time that goes backwards wraps in
                // the unsigned subtraction and lands in bin 0 or far past the last bin, so it is
                // not counted either.
                const uint32_t b = (t - previous + 30) / 60;
                if (b >= 1 && b < static_cast<uint32_t>(kRouteHistogramSize)) {
                    ++counts[b];
                    ++pairs;
                }
            }
            first = false;
            previous = t;
        }
    }
    // One pair is no evidence of a rhythm, so fewer than two counted pairs give the default.
    if (pairs < 2) {
        m_sampleInterval = kDefaultSampleInterval;
        return;
    }
    int best = 0;
    // Bins are tried from short to long, and a longer spacing wins only with more than four times
    // the votes of the best so far. With 10 pairs at 5 minutes and 40 at 30 minutes, 40 > 40 fails
    // and the interval is 300 s; a 41st pair would make it 1800 s.
    for (int i = 0; i < kRouteHistogramSize; ++i)
        if (counts[static_cast<size_t>(i)] > 4u * counts[static_cast<size_t>(best)]) best = i;
    m_sampleInterval = best == 0 ? kDefaultSampleInterval : static_cast<uint32_t>(best) * 60;
}

// ---- positions ----

void CMapRouteBuilder::ClearCoordinateFlags()
{
    // Positions live on from one build to the next with their values and marker text. Clearing the
    // flags makes each one prove itself again: whatever the coordinate series no longer supply is
    // then taken out by RemoveIncompletePositions.
    for (CMapPosition &p : m_positions) p.has_lat = p.has_lon = false;
}

void CMapRouteBuilder::RemoveIncompletePositions()
{
    m_positions.remove_if([](const CMapPosition &p) { return !p.has_lat || !p.has_lon; });
}

void CMapRouteBuilder::Clear()
{
    // Drops everything a build made, including the positions that a rebuild would otherwise reuse.
    // The sample interval is kept.
    m_positions.clear();
    m_routes.clear();
    m_markers.clear();
    m_tooltips.clear();
    m_hasRoute = false;
    m_routesBuilt = false;
    m_bounds = kMapDefaultRegion;
}

// Merges one coordinate series into the time-ordered positions in a single forward pass. Latitudes
// at 100 and 200 and longitudes at 200 and 300 give three positions, of which only 200 has both
// halves and survives RemoveIncompletePositions. False means the series itself is missing; a
// series without data still answers true and simply sets no flags.
bool CMapRouteBuilder::MergeCoordinates(CMapSeries *series, bool latitude)
{
    if (series == nullptr) {
        // BuildPositions cleared the flags beforehand, so without one of the two series no
        // position can be complete and this empties the list.
        RemoveIncompletePositions();
        m_routes.clear();
        m_markers.clear();
        return false;
    }
    std::lock_guard<std::mutex> guard(series->lock);
    if (series->data == nullptr) return true;
    auto it = m_positions.begin();
    bool first = true;
    uint32_t previous = 0;
    list_node_t *node = list_first(series->data);
    while (node != nullptr) {
        const auto *record = static_cast<const uint8_t *>(list_next(series->data, &node));
        const uint32_t t = route_sample_time(record);
        // The position iterator only moves forward, so a record older than the one before it is
        // skipped; inserting it here would break the time order that the windows and routes rely
        // on. A record with an equal time passes and overwrites the coordinate.
        if (!first && t < previous) continue;
        first = false;
        previous = t;
        while (it != m_positions.end() && it->time < t) ++it;
        double v = 0;
        // A sample with the variable's invalid marker (no reading) is no coordinate.
        if (!vqxdb_value_is_valid(record + kRouteSampleCell, &series->info) ||
            !route_to_double(*series, record + kRouteSampleCell, &v))
            continue;
        // Inserting before the first later position keeps the list sorted and free of duplicate
        // times. The iterator then stands on the new position, so the next record continues from
        // there.
        if (it == m_positions.end() || it->time != t) {
            CMapPosition p;
            p.time = t;
            it = m_positions.insert(it, std::move(p));
        }
        if (latitude) {
            it->lat = v;
            it->has_lat = true;
        } else {
            it->lon = v;
            it->has_lon = true;
        }
    }
    return true;
}

// Gives each position the time span, both ends included, from which it takes values. With an
// interval of 600 and positions at 1000 and 1600, the first gets 400 to 1299 and the second 1300
// to 2199. Positions closer together than the interval get overlapping windows, so one sample may
// belong to several. Needs sorted positions and m_sampleInterval, which BuildPositions does not
// compute itself.
void CMapRouteBuilder::ComputePositionWindows()
{
    const uint32_t interval = m_sampleInterval;
    const auto spacing = [interval](uint32_t later, uint32_t earlier) {
        const int64_t d = static_cast<int64_t>(later) - static_cast<int64_t>(earlier);
        return d <= 0 || d > kRouteLongestSpacing ? interval : static_cast<uint32_t>(d);
    };
    for (auto it = m_positions.begin(); it != m_positions.end(); ++it) {
        const uint32_t t = it->time;
        // The outermost positions have no neighbour on one side and reach a full interval outwards
        // instead of half of one.
        if (it == m_positions.begin()) {
            it->window_start = static_cast<int32_t>(t - interval);
        } else {
            const uint32_t d = spacing(t, std::prev(it)->time);
            it->window_start = static_cast<int32_t>(t - std::max(d, interval) / 2);
        }
        const auto next = std::next(it);
        if (next == m_positions.end()) {
            it->window_end = static_cast<int32_t>(t + interval - 1);
        } else {
            const uint32_t d = spacing(next->time, t);
            it->window_end = static_cast<int32_t>(t + std::max(d, interval) / 2 - 1);
        }
    }
}

// ---- values ----

void CMapRouteBuilder::AttachValue(CMapPosition &position, const CMapSeries &series,
                                   const uint8_t *sample)
{
    // Keeps the values ordered by series name, with later additions of the same name behind
    // earlier ones; NumberValueGroups depends on values of a series lying together. The whole list
    // is searched before inserting, because a position kept from an earlier build may already hold
    // this sample.
    const uint32_t t = route_sample_time(sample);
    auto at = position.values.end();
    for (auto it = position.values.begin(); it != position.values.end(); ++it) {
        if (it->series == &series && it->time == t) return;
        if (at == position.values.end() && it->series->name > series.name) at = it;
    }
    CMapValue v;
    v.series = &series;
    v.time = t;
    // The cell is copied, so the value does not depend on the record staying in the list. The
    // series is only pointed to, which is why BuildPositions first removes values of series that
    // have left the list.
    std::memcpy(v.cell, sample + kRouteSampleCell, VQXDB_VALUE_SIZE);
    position.values.insert(at, v);
}

void CMapRouteBuilder::AttachSeriesValues(const CMapSeries &series)
{
    // Both samples and windows advance in time, so the start index never has to go back. The
    // caller must hold the series' lock for the whole call.
    const std::vector<const uint8_t *> samples = route_samples(series);
    size_t from = 0;
    for (CMapPosition &p : m_positions) {
        // Compared in 64 bits because a window may start below zero: a first position at 100 with
        // an interval of 1800 starts at -1700, which as an unsigned number would lie after nearly
        // every sample.
        const int64_t start = p.window_start;
        const int64_t end = p.window_end;
        while (from < samples.size() && int64_t{route_sample_time(samples[from])} < start) ++from;
        // Starts again from the window's first sample without moving that index, since the next
        // window may overlap this one and need the same samples.
        for (size_t i = from; i < samples.size() && int64_t{route_sample_time(samples[i])} <= end; ++i)
            AttachValue(p, series, samples[i]);
    }
}

void CMapRouteBuilder::NumberValueGroups()
{
    // Numbers the runs of equal series within one position, starting at 0. The number is the key
    // under which CollectMarkerValues gathers a series' minimum and maximum, and it sets the order
    // of the lines in the marker's tip.
    for (CMapPosition &p : m_positions) {
        int32_t group = 0;
        const CMapSeries *last = nullptr;
        for (CMapValue &v : p.values) {
            if (last != nullptr && v.series != last) ++group;
            v.group = group;
            last = v.series;
        }
    }
}

// ---- the build ----

int CMapRouteBuilder::BuildPositions(const CMapSeriesList &series, const progress_fn &progress)
{
    // Values of series no longer in the list go (their records are gone with them).
    const std::set<const CMapSeries *> present(series.Series().begin(), series.Series().end());
    for (CMapPosition &p : m_positions)
        std::erase_if(p.values, [&present](const CMapValue &v) { return !present.contains(v.series); });

    // Stays false until BuildRoutes finishes, so a cancelled build or one without coordinates is
    // not taken for a complete one.
    m_routesBuilt = false;
    ClearCoordinateFlags();
    // A missing latitude series ends the test at once, and longitude is not merged. This is not a
    // cancel, so the answer is still 1.
    if (!MergeCoordinates(series.FindLatitude(), true) ||
        !MergeCoordinates(series.FindLongitude(), false)) {
        m_hasRoute = false;
        return 1;
    }
    m_hasRoute = true;
    RemoveIncompletePositions();
    // Has to follow the removal of incomplete positions, as those would otherwise narrow their
    // neighbours' windows, and has to precede attaching, which reads the windows.
    ComputePositionWindows();

    const QString status = vqxw::load_string(vqxw::IDS_MAP_UPDATING);
    size_t samples = 0;
    for (CMapSeries *s : series.Series()) {
        if (!route_is_measured(s)) continue;
        std::lock_guard<std::mutex> guard(s->lock);
        if (s->data != nullptr) samples += list_count(s->data);
    }
    // The samples of all measured series are counted first, so attaching is all or nothing: at the
    // limit no series gets new values, rather than only the first few.
    if (samples < kMaxAttachedSamples) {
        const auto &all = series.Series();
        const size_t n = all.size();
        for (size_t k = 0; k < n; ++k) {
            CMapSeries *s = all[k];
            if (!route_is_measured(s)) continue;
            std::lock_guard<std::mutex> guard(s->lock);
            // A nonzero answer cancels the build with 0. The positions are already merged by then,
            // but routes and markers are still those of the previous build. The percentage counts
            // all series, also skipped ones: the third of four reports 75.
            if (progress && progress(static_cast<int>((k + 1) * 100 / n), status)) return 0;
            if (s->data != nullptr) AttachSeriesValues(*s);
        }
    }
    NumberValueGroups();
    BuildRoutes();
    return 1;
}

void CMapRouteBuilder::BuildRoutes()
{
    // The default region serves only when there are no positions. Otherwise the bounds start at
    // the first position, so the default region does not stretch them.
    CMapBounds bounds = kMapDefaultRegion;
    if (!m_positions.empty()) {
        const CMapPosition &p = m_positions.front();
        bounds.south_west = bounds.north_east = {p.lon, p.lat};
    }
    // The anchor (the last position that got a node) and the marker count k carry over from route
    // to route. Each BuildRoute call consumes at least one position, so the loop ends; routes and
    // markers beyond the counts are leftovers of an earlier build.
    CMapPosition anchor;
    size_t k = 0;
    size_t built = 0;
    auto it = m_positions.begin();
    while (it != m_positions.end()) BuildRoute(built++, it, anchor, bounds, k);
    if (m_routes.size() > built) m_routes.resize(built);
    if (m_markers.size() > k) m_markers.resize(k);
    if (m_positions.empty()) {
        m_routes.clear();
        m_markers.clear();
    }
    m_bounds = bounds;
    m_routesBuilt = true;
}

// Consumes positions up to the next time gap and turns them into one route, reusing nodes and
// markers of the previous build where they still match. Nodes before i and markers before k are
// settled; those after them are old ones waiting to be matched or erased. The iterator must not be
// at the end on entry.
void CMapRouteBuilder::BuildRoute(size_t r, position_it &it, CMapPosition &anchor,
                                  CMapBounds &bounds, size_t &k)
{
    const bool existing = r < m_routes.size();
    CMapRouteLine fresh;
    // Either an old route changed in place or a local one. The local one joins m_routes only at
    // the very end, so this reference is not disturbed by the vector growing.
    CMapRouteLine &route = existing ? m_routes[r] : fresh;
    size_t i = 0;
    CMapMarker levels[kRouteZoomSlots];
    bool start = it == m_positions.begin();
    bool open = false;
    uint32_t segment_start = 0;
    const CMapPosition *previous = nullptr;
    const auto last = std::prev(m_positions.end());
    bool took_last = false;

    while (it != m_positions.end()) {
        const position_it j_it = it;
        CMapPosition &j = *it;
        ++it;
        bounds.south_west.lon = std::min(bounds.south_west.lon, j.lon);
        bounds.south_west.lat = std::min(bounds.south_west.lat, j.lat);
        bounds.north_east.lon = std::max(bounds.north_east.lon, j.lon);
        bounds.north_east.lat = std::max(bounds.north_east.lat, j.lat);
        // Compared with the directly preceding position, standing still or not, so a long stop
        // with regular readings does not split the route. The iterator steps back so that this
        // position opens the next route.
        if (previous != nullptr && j.time - previous->time > kRouteGap) {
            it = j_it;
            break;
        }
        previous = &j;
        took_last = j_it == last;
        // A segment runs from the first position after the last node to the next node. With a node
        // at 10:00, standing still at 10:05 and 10:10 and a node at 10:15, the marker's header
        // reads 10:05 to 10:15.
        if (!open) {
            open = true;
            segment_start = j.time;
        }
        if (IsStationary(anchor, j_it)) continue;

        // The node: those that no longer match go, the first that matches stays (the ones
        // before it go in one erase, so a rebuild stays linear in the nodes).
        const CMapLonLat here{j.lon, j.lat};
        const auto node_from = route.nodes.begin() + static_cast<std::ptrdiff_t>(std::min(i, route.nodes.size()));
        const auto same = std::find(node_from, route.nodes.end(), here);
        const bool node_stayed = same != route.nodes.end();
        // Without a match this erases all nodes from i on, so the push_back below puts the new one
        // exactly at index i.
        route.nodes.erase(node_from, same);
        if (!node_stayed) route.nodes.push_back(here);
        ++i;

        // The marker: one made before at this place with the same tip stays; end pins and
        // other markers before it go.
        const auto marker_from = m_markers.begin() + static_cast<std::ptrdiff_t>(std::min(k, m_markers.size()));
        const auto kept = std::find_if(marker_from, m_markers.end(), [&](const CMapMarker &m) {
            return m.icon != kMapIconEnd && m.position == here && (!j.marker_text || m.tip == *j.marker_text);
        });
        const bool marker_stayed = kept != m_markers.end();
        m_markers.erase(marker_from, kept);
        if (marker_stayed) {
            ++k;
        } else {
            const QString header = segment_start == j.time
                                       ? route_date_time(j.time)
                                       : route_date_time(segment_start) + QStringLiteral(" - ") +
                                             route_date_time(j.time);
            CollectMarkerValues(j);
            CMapMarker marker = FormatMarker(header, start, false);
            marker.position = here;
            // Called for the start pin too, although its range is replaced right after, because it
            // also enters the marker in the levels that later markers are spaced against.
            SetMarkerZoomRange(marker, levels);
            if (start) {
                marker.min_zoom = kRoutePinMinZoom;
                marker.max_zoom = kRoutePinMaxZoom;
            }
            // Remembered in the position so that the next build can recognise the marker by its
            // tip.
            if (!j.marker_text || *j.marker_text != marker.tip) j.marker_text = marker.tip;
            m_markers.push_back(marker); // every marker from k on is gone
            ++k;
            if (j_it == last) {
                CMapMarker pin = FormatMarker(header, start, true);
                pin.position = here;
                pin.min_zoom = kRoutePinMinZoom;
                pin.max_zoom = kRoutePinMaxZoom;
                m_markers.push_back(pin);
                ++k;
            }
        }
        open = false;
        start = false;
        // The gathered extremes and alarms belong to one marker; left in place they would leak
        // into the next one.
        m_tooltips.clear();
        // Only place and time are copied, as IsStationary needs nothing else from the anchor.
        CMapPosition copy;
        copy.lon = j.lon;
        copy.lat = j.lat;
        copy.time = j.time;
        anchor = std::move(copy);
    }

    // The end pin of an unchanged last marker stays behind it.
    if (took_last && k > 0 && k < m_markers.size() && m_markers[k].icon == kMapIconEnd &&
        m_markers[k].position == m_markers[k - 1].position)
        ++k;
    if (route.nodes.size() > i) route.nodes.resize(i);
    if (!existing && i > 0) {
        fresh.width = 2;
        fresh.min_zoom = 0;
        fresh.max_zoom = 20;
        m_routes.push_back(std::move(fresh));
    }
}

// Looks ahead from j to two later positions and calls it a stop when both lie near the anchor.
// With readings each minute, the anchor at 0 s and j at 60 s, the probes are at 360 s and 660 s.
// The place of j itself is not tested, so a single stray reading does not end a stop. If the data
// ends earlier, the last position serves as the probe.
bool CMapRouteBuilder::IsStationary(const CMapPosition &anchor, position_it j) const
{
    const auto distance = [&anchor](const CMapPosition &p) {
        return std::fabs(p.lat - anchor.lat) + std::fabs(p.lon - anchor.lon);
    };
    const auto elapsed = [&anchor](const CMapPosition &p) { return p.time - anchor.time; };
    auto p = j;
    int count = 1;
    const auto more = [this, &p] { return std::next(p) != m_positions.end(); };
    while ((count <= 5 || elapsed(*p) <= 300) && more()) {
        ++p;
        ++count;
    }
    // True only when j is the last position. It is never skipped, so the track always ends in a
    // node and can get its end pin.
    if (!more() && count < 2) return false;
    if (distance(*p) > kRouteStopDistance) return false;
    if (more()) {
        ++p;
        ++count;
        while ((count <= 10 || elapsed(*p) <= 600) && more()) {
            ++p;
            ++count;
        }
    }
    return distance(*p) <= kRouteStopDistance;
}

// ---- markers ----

void CMapRouteBuilder::CollectMarkerValues(const CMapPosition &j)
{
    for (const CMapValue &v : j.values) {
        const CMapSeries &s = *v.series;
        double x = 0;
        if (!vqxdb_value_is_valid(v.cell, &s.info) || !route_to_double(s, v.cell, &x)) continue;
        auto found = m_tooltips.find(v.group);
        if (found == m_tooltips.end()) {
            CMapTooltip t;
            // The extremes are kept as raw cells, not as doubles, so FormatMarker can print them
            // with the series' own format and units. Comparisons go through the converted value.
            std::memcpy(t.minimum, v.cell, VQXDB_VALUE_SIZE);
            std::memcpy(t.maximum, v.cell, VQXDB_VALUE_SIZE);
            t.series = &s;
            found = m_tooltips.emplace(v.group, t).first;
        } else {
            CMapTooltip &t = found->second;
            double lo = 0, hi = 0;
            if (route_to_double(s, t.minimum, &lo) && lo > x) std::memcpy(t.minimum, v.cell, VQXDB_VALUE_SIZE);
            if (route_to_double(s, t.maximum, &hi) && x > hi) std::memcpy(t.maximum, v.cell, VQXDB_VALUE_SIZE);
        }
        CMapTooltip &t = found->second;
        // Thresholds are inclusive: a value equal to the limit already raises the alarm. Once set,
        // a flag holds for the rest of the marker.
        if (s.has_low && x <= s.low_threshold) t.low_alarm = true;
        if (s.has_high && x >= s.high_threshold) t.high_alarm = true;
        if (s.has_door && x >= s.door_threshold) t.door_alarm = true;
    }
}

CMapMarker CMapRouteBuilder::FormatMarker(const QString &header, bool start, bool end) const
{
    CMapMarker m;
    m.priority = 0;
    m.icon = end ? kMapIconEnd : start ? kMapIconStart : kMapIconValues;
    const QString min_text = vqxw::load_string(vqxw::IDS_MAP_MIN);
    const QString max_text = vqxw::load_string(vqxw::IDS_MAP_MAX);
    QStringList lines;
    for (const auto &[group, t] : m_tooltips) {
        const CMapSeries &s = *t.series;
        if (!start && !end) {
            // A door alarm outranks the others whatever the order of the series: it overwrites an
            // alarm icon, and a later low or high alarm does not replace it. Start and end pins
            // keep their icon and priority 0, but still list alarms in the text.
            if (t.door_alarm) {
                m.icon = kMapIconDoor;
                m.priority = 2;
            } else if ((t.low_alarm || t.high_alarm) && m.icon != kMapIconDoor) {
                m.icon = kMapIconAlarm;
                m.priority = 1;
            }
        }
        const QString lo = route_format_cell(s, t.minimum);
        const QString hi = route_format_cell(s, t.maximum);
        const QString unit = QString::fromStdString(s.unit_name);
        // The formatted texts are compared, so two values that print alike give one value instead
        // of an equal minimum and maximum.
        QString line = lo != hi ? vqxw::format_text(QStringLiteral("%s: %s: %s %s, %s: %s %s"), s.display_name,
                                                    min_text, lo, unit, max_text, hi, unit)
                                : vqxw::format_text(QStringLiteral("%s: %s %s"), s.display_name, lo, unit);
        if (t.low_alarm)
            line += QStringLiteral(", ") + vqxw::format_string(vqxw::IDS_MAP_ALARM_LOW, s.low_text, unit);
        if (t.high_alarm)
            line += QStringLiteral(", ") + vqxw::format_string(vqxw::IDS_MAP_ALARM_HIGH, s.high_text, unit);
        if (t.door_alarm)
            line += QStringLiteral(", ") + vqxw::format_string(vqxw::IDS_MAP_ALARM_DOOR, s.door_text, unit);
        lines.push_back(line);
    }
    if (lines.isEmpty()) {
        m.tip = header;
        if (!start && !end) m.icon = kMapIconNoValues;
    } else {
        m.tip = header + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
    }
    // Read last, because the icon may have changed in the loop or for lack of values.
    m.anchor_x = kMapIcons[m.icon].anchor_x;
    m.anchor_y = kMapIcons[m.icon].anchor_y;
    return m;
}

// Thins markers out by zoom: each slot holds the marker last placed at that level, and a new one
// needs enough distance from it or a higher priority. The distance in degrees doubles per level.
// With an equal-priority marker 1 degree away in all slots, level 5 gives 32 and level 6 gives 64,
// so the range is 6 to 15.
void CMapRouteBuilder::SetMarkerZoomRange(CMapMarker &marker, CMapMarker (&levels)[16])
{
    int lo = 0, hi = 20;
    for (int i = 1; i < kRouteZoomSlots; ++i) {
        const CMapMarker &slot = levels[i];
        const double d = std::fabs(marker.position.lat - slot.position.lat) +
                         std::fabs(marker.position.lon - slot.position.lon);
        const double scaled = std::ldexp(d, i);
        if (lo == 0 && (scaled > 40 || marker.priority > slot.priority)) lo = i;
        if (scaled > 60 || marker.priority > slot.priority)
            hi = i;
        else if (lo > 0)
            break;
    }
    // A marker that fits at no level is shown at the highest slot only, since the upper end is cut
    // to 15 as well.
    if (lo == 0) lo = kRouteZoomSlots - 1;
    if (hi >= kRouteZoomSlots) hi = kRouteZoomSlots - 1;
    marker.min_zoom = lo;
    marker.max_zoom = hi;
    // Later markers of the same route are now measured against this one on the levels it occupies.
    for (int i = lo; i <= hi; ++i) levels[i] = marker;
}
