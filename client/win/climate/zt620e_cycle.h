// The ZT620E chamber's work-cycle file (".ccl"): one line per step, "<minutes> <settings file>",
// the minutes an unsigned decimal and exactly one blank before the step's text (the path of its
// ".set" file, the rest of the line). Written with "\n"; read with "\n" or "\r\n", the last line
// with or without its line end. No header, count or checksum: an empty list is an empty file.
//
// Reading parses the whole file into a new list: a caller replaces its rows only with a list
// read whole. Writing goes to a temporary file beside the target that replaces it only once
// every line is written (the old file stays whole when writing fails or is cut short).
//
// A step's text names its settings file as the cycle file gave it: an absolute path is used as
// it is, a relative one is read against the cycle file's folder ("\" read as "/").
//
// Pure file logic: no widgets, no locks.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct zt620e_cycle_step_t {
    uint32_t minutes = 0;
    QString path;
    bool operator==(const zt620e_cycle_step_t &o) const
    {
        return minutes == o.minutes && path == o.path;
    }
};

enum zt620e_cycle_result_t {
    ZT620E_CYCLE_OK,
    ZT620E_CYCLE_OPEN_READ,  // the file cannot be opened for reading
    ZT620E_CYCLE_FORMAT,     // a line is not "<number> <text>"
    ZT620E_CYCLE_READ,       // reading failed
    ZT620E_CYCLE_OPEN_WRITE, // the temporary file cannot be made
    ZT620E_CYCLE_WRITE,      // writing a line failed
    ZT620E_CYCLE_CLOSE,      // the written file could not take the target's place
};

// The number at the start of a text as a base-10 text-to-unsigned conversion reads it: leading
// white space skipped, an optional sign ("-" negates modulo 2^32), the digits up to the first
// non-digit (wrapping modulo 2^32). *end: the index after the digits; false without a digit.
bool Zt620ECycleNumber(const QByteArray &text, uint32_t *value, int *end);

// One line without its line end (a trailing "\r" is part of the line end): false when it is not
// a step.
bool Zt620ECycleParseLine(const QByteArray &line, zt620e_cycle_step_t *step);
// A whole file's bytes into steps: on a bad line, false and *bad_line its 1-based number.
bool Zt620ECycleParse(const QByteArray &bytes, std::vector<zt620e_cycle_step_t> *steps,
                      int *bad_line = nullptr);
// The file's bytes of steps: "%u %s\n" each (UTF-8).
QByteArray Zt620ECycleImage(const std::vector<zt620e_cycle_step_t> &steps);

zt620e_cycle_result_t Zt620ECycleRead(const QString &path, std::vector<zt620e_cycle_step_t> *steps);
// after_line: called with each line's number once it is written (tests stop the writer there).
zt620e_cycle_result_t Zt620ECycleWrite(const QString &path,
                                       const std::vector<zt620e_cycle_step_t> &steps,
                                       const std::function<void(size_t)> &after_line = {});

// The settings file a step names, for a cycle file in folder (empty: the text as it is).
QString Zt620ECycleStepFile(const QString &folder, const QString &text);

// The progress text "%u:%02u / %u:%02u" of elapsed seconds in a step of total seconds.
QString Zt620ECycleProgress(uint64_t elapsed, uint64_t total);
