// A logged-data document's tables for the dialogs' tests: a catalogue in memory with each
// table's span, rights, display names ("name" upper-cased after "D:"), the errors and cache
// fills they asked for.
#pragma once

#include <QString>

#include <map>
#include <string>
#include <vector>

#include "logdata/log_tables.h"

struct fake_log_table {
    std::string name;
    int32_t type = 2;
    int64_t first = 0;
    int64_t last = 0;
    uint64_t count = 0;
    bool readable = true;
};

class fake_log_tables : public CLogDataTables {
public:
    std::vector<fake_log_table> tables;
    bool lock_fails = false;
    int catalogue_error = 0;
    bool fill_answer = true;
    int locks = 0;
    int unlocks = 0;
    std::vector<int> errors;
    struct fill {
        int32_t type;
        std::vector<std::string> names;
        int64_t start, end;
    };
    std::vector<fill> fills;
    // The request lists of FillCacheRequests, each one run.
    std::vector<std::vector<log_cache_request_t>> request_fills;

    bool Lock() override
    {
        if (lock_fails) return false;
        ++locks;
        return true;
    }
    void Unlock() override { ++unlocks; }
    int Tables(std::vector<log_table_item_t> *out) override
    {
        if (catalogue_error != 0) return catalogue_error;
        for (const auto &t : tables) out->push_back({t.name, t.type});
        return 0;
    }
    int TableSpan(int32_t type, const std::string &name, log_table_span_t *out) override
    {
        for (const auto &t : tables)
            if (t.type == type && t.name == name) {
                *out = {t.first, t.last, t.count};
                return 0;
            }
        return 0x20000001; // no such table
    }
    int TypeSpan(int32_t type, log_table_span_t *out) override
    {
        bool any = false;
        for (const auto &t : tables) {
            if (t.type != type) continue;
            if (!any || t.first < out->first) out->first = t.first;
            if (!any || t.last > out->last) out->last = t.last;
            out->count += t.count;
            any = true;
        }
        return any ? 0 : 0x20000001;
    }
    bool CanRead(const std::string &name) override
    {
        for (const auto &t : tables)
            if (t.name == name) return t.readable;
        return false;
    }
    QString DisplayName(const std::string &name) override
    {
        return QStringLiteral("D:") + QString::fromStdString(name);
    }
    void ShowDatabaseError(int code) override { errors.push_back(code); }
    bool FillCache(int32_t type, const std::vector<std::string> &names, int64_t start, int64_t end,
                   QWidget *) override
    {
        fills.push_back({type, names, start, end});
        return fill_answer;
    }
    bool FillCacheRequests(const std::vector<log_cache_request_t> &requests, QWidget *) override
    {
        request_fills.push_back(requests);
        return fill_answer;
    }
};
