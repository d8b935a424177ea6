// What the map control (controls/map_ctrl.h) reads of a site's cache or of a data file:
// CLogDataMapSource loads the map's series (LoadMapSeriesData), sends the site its cache
// requests, gives the map settings and mean kinetic temperature parameters of the site (or the
// client's own map settings) and reads an info pack and its entities.
//
// Threads: the map's workers and the user-interface thread; every call takes the database lock
// itself (a series' lock before it).
#pragma once

#include <functional>

#include "controls/map_ctrl.h"

class QWidget;

class CLogDataMapSource : public CMapDataSource {
public:
    // Neither is owned; site null for a data file.
    CLogDataMapSource(CSite *site, vqxdb_t *database) : site_(site), database_(database) {}

    bool HasSite() const override { return site_ != nullptr; }
    int LoadSeries(CMapSeriesList &list, int32_t from, int32_t to, vqxdb_progress_fn progress,
                   void *context) override;
    bool UpdateCache(int32_t type, const std::string &name, int32_t from, int32_t to) override;
    bool UpdateCacheForTable(int32_t type, const std::string &name, int32_t from, int32_t to) override;
    ClientMapSettings MapSettings() override;
    bool MktParameters(double &activation_energy, double &gas_constant) override;
    void ShowDatabaseError(int code) override;
    bool ReadInfoPack(const std::string &table, uint32_t id, int32_t &from, int32_t &to) override;
    bool ReadInfoPackEntities(const std::string &table, uint32_t id,
                              std::vector<std::pair<std::string, std::string>> &entities) override;
    bool IsHistoryTable(const std::string &name) override;
    CMapSeries *AddSeries(CMapSeriesList &list, const std::string &name, int32_t type, int32_t order) override;

private:
    CSite *site_;
    vqxdb_t *database_;
};

// What a map's pane sets as the control's run_progress: the reload behind the site's wait
// dialog (the data file's without a site) with the status 61222 "Przetwarzanie danych"; true
// when the reload succeeded.
std::function<bool(const std::function<bool(vqxdb_progress_fn, void *)> &work)> MapReloadBehindProgress(CSite *site,
                                                                                                     QWidget *parent);
