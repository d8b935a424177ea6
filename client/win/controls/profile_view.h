// CProfileView: a named arrangement of the client's windows (a view profile), as it is kept in
// "vqxc.cfg" under profiles/view. The client configuration owns the list of profiles and reads
// and writes them with ProfileViewRead and ProfileViewWrite; the commands that capture and
// apply profiles and the two profile dialogs belong to the application side.
//
// A window record keeps one field per meaning (site, name, time range...) shared by the kinds
// of window that use it. No Qt here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/cfg.h"

class CConfigTree;

class CProfileView {
  public:
    // Kinds of window.
    enum : int32_t {
        kDeviceData = 0,
        kActiveAlarms = 1,
        kGraph = 2,
        kReportVar = 3,
        kHistogram = 4,
        kScreen = 5,
        kVariable = 6,
        kLogData = 7,
        kReportEvent = 8,
        kSiteOverview = 9,
        kSystemReport = 10,
        kVariableList = 11,
        kMap = 12,
        kInfoPack = 13,
        kCameraImages = 14,
        kNotes = 15,
        kAlarmEvents = 16,
    };

    // A chart or report series (a report series leaves is-variable and colour unused).
    struct Series {
        std::string name; // at most 80 characters
        int32_t type = 2;
        int32_t isVariable = 0;
        uint32_t color = 0;
        int32_t position = -1;
        bool operator==(const Series &) const = default;
    };
    struct Axis {
        std::string name; // at most 80 characters
        int32_t minimum = 0;
        int32_t maximum = 0;
        int32_t autoRange = 0;
        bool operator==(const Axis &) const = default;
    };
    struct Font {
        std::string text;
        int32_t printOnly = 0;
        int32_t height = 0;
        std::string fontName; // at most 31 characters
        int32_t italic = 0;   // 0-255
        int32_t weight = 0;
        bool operator==(const Font &) const = default;
    };

    struct ProfileWnd {
        int32_t kind = 0;
        int32_t left = 0, top = 0, right = 0, bottom = 0; // normal position on the main window
        int32_t showCmd = 0;
        int32_t hasColumnWidths = 0;
        std::string columnWidths; // decimal widths, each followed by ';'
        std::string site;
        std::string device;
        std::string name; // screen, variable, report, list name
        int32_t command = 0;
        uint32_t param1 = 0;
        int32_t tab = 0;
        // charts, reports, histograms, maps, cameras, notes
        int32_t showInfo = 0, showLegend = 0, showDesc = 1, showMinMax = 1, showSeconds = 0;
        int32_t timeSpan = 0, timeMode = 0;
        uint32_t time = 0, timeMin = 0, timeMax = 0, timeStep = 0, timeWindow = 0,
                 timeScrollPos = 0;
        std::vector<Series> series;
        std::vector<Axis> axes;
        Font header, footer;
        std::string infoPackTableName;
        uint32_t infoPackId = 0;
        int32_t infoPack = 0;
        std::string profileName;
        std::string histogramName;
        int32_t histogramType = 0, histogramXMin = 0, histogramXMax = 0, histogramXStep = 0;
        uint32_t histogramMinTime = 0, histogramMaxTime = 0;
        int32_t histogramTimeSpan = 0;
        int32_t reportAlignEnable = 0, reportAlignMove = 0, reportAlignEqualEnable = 0,
                reportAlignEqual = 0, reportAlignFillEnable = 0, reportAlignFillAv = 0,
                reportAlignVertically = 0;
        int32_t reportType = 0;
        std::string tableName;
        std::string camera;
        std::vector<std::string> cameras; // each at most 80 characters
        int32_t showAll = 1;
        int32_t keep = 0; // set by a view that wants the window saved; not stored
        bool operator==(const ProfileWnd &) const = default;
    };

    CProfileView() = default;
    virtual ~CProfileView() = default;

    std::string m_name;
    std::vector<ProfileWnd> m_windows;
};

// Reads the profile of section node: false (the profile dropped) when it has no "name";
// windows that miss a required key, and list entries that do, are left out.
bool ProfileViewRead(const cfg_node_t *tree, const cfg_node_t *node, CProfileView *profile);
// Writes profile into the section path (profiles/view/<k>): "name", then window/<e> for each
// record. 87 (with the value warning box) for a text of 512 characters or more; the first
// error ends the write.
int ProfileViewWrite(CConfigTree &config, const std::string &path, const CProfileView &profile);
