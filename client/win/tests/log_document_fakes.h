// A logged-data document of the tests, on CDocLogDataCache or CDocLogDataFDB: its openers open
// nothing; a test overrides those it follows.
#pragma once

#include "logdata/log_document.h"

template <class Base>
class fake_log_document : public Base {
public:
    bool OpenGraph(const char *const *, int) override { return false; }
    bool OpenReport(const char *const *, int) override { return false; }
    bool OpenMap(const char *const *, int) override { return false; }
    bool OpenCameraImages(const QStringList &, int) override { return false; }
    bool OpenCameraImageRange(const QString &, int, const QString &) override { return false; }
    bool OpenInfoPackMap(const std::string &, uint32_t) override { return false; }
    bool OpenInfoPackList(const std::string &, uint32_t) override { return false; }
};
