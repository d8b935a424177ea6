// CGridVarsCtrl: the grid of the current values of one site's variables. One row per variable
// the logged user may see and whose display name holds the filter (in upper case), with its
// name, value and unit; optionally grouped by origin (the device's name, "Alarmy",
// "Zmienne użytkownika" or "Inne") and by the variable's group within it. The owning view sets
// the site and calls UpdateValues whenever the site's data changed: values are cleared first,
// so a site that is not connected shows names and units without values.
//
// Threads: user-interface thread; the site's variables table is read under its lock.
#pragma once

#include <QString>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "client/site_tables.h"

class CSite;

class CGridVarsCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CGridVarsCtrl(QWidget *parent = nullptr);

    void SetSite(CSite *site) { site_ = site; }
    CSite *GetSite() const { return site_; }
    // Rows and values from the site's variables table (under its lock).
    void UpdateValues();
    // The same over a table the caller holds locked: visible says whether the user may see a
    // variable, device_name gives the name of a device id ("" when none).
    void UpdateFrom(const vqxc_vars_t *vars, const std::function<bool(const vqxc::var_entry &)> &visible,
                    const std::function<std::string(uint32_t id)> &device_name);
    // Filter, upper-cased; a change rebuilds every row.
    void SetFilter(const QString &text);
    const QString &Filter() const { return filter_; }
    // Grouping levels; a change rebuilds every row.
    void SetGroupByOrigin(bool on);
    void SetGroupByGroup(bool on);
    bool GroupByOrigin() const { return group_by_origin_; }
    bool GroupByGroup() const { return group_by_group_; }
    void RemoveAllRows();
    // The grid's zoom factor (1.0: the font it was made with), kept within 0.1 to 4; an
    // unchanged factor does nothing.
    void SetZoom(double factor);
    double Zoom() const { return zoom_; }

    // One row as the grid holds it (tests and the owning view).
    struct row_t {
        int number = 0; // the variable's sequence number
        uint8_t kind = 0;
        bool has_origin = false;
        std::string origin;
        uint32_t group_id = 0;
        std::string group;
        QString cells[3];
        QTreeWidgetItem *item = nullptr;
    };
    const std::map<int, row_t> &Rows() const { return rows_; }
    // The order of group rows: column 1 by group id; column 0 by kind (device variables, then
    // the users', then computed, then the rest ascending), then by origin text byte by byte;
    // a row without the entry first. -1, 0 or 1.
    static int CompareGroups(int column, const row_t *a, const row_t *b);
    // The text of a row's group row in a column: the origin (0), the group (1), else "?".
    static QString GroupName(int column, const row_t &row);

private:
    // A grouping level set; a change rebuilds every row.
    void SetGrouping(bool *level, bool on);
    // The tree rebuilt from the rows: group rows by the grouping levels, sorted, rows in the
    // variables' order below them.
    void Relayout();

    CSite *site_ = nullptr;
    QString filter_;
    bool group_by_origin_ = false;
    bool group_by_group_ = false;
    std::map<int, row_t> rows_;
    std::vector<int> order_; // sequence numbers in the table's order at the last layout
    QString alarms_text_, user_text_, other_text_;
    double zoom_ = 1.0;
    double base_point_size_ = 0; // the font's size at zoom 1 (set at the first zoom)
};
