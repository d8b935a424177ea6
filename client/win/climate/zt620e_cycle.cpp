// The ZT620E's work-cycle file (zt620e_cycle.h).
#include "climate/zt620e_cycle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

// Converts between a cycle file's text and a list of steps, and does the file access around that.
// Reading passes through Zt620ECycleRead, Zt620ECycleParse, Zt620ECycleParseLine and
// Zt620ECycleNumber in turn, and the caller's list changes only after the last line has parsed.
// Writing builds lines with Zt620ECycleImage and puts them in a QSaveFile, whose commit swaps in
// the result. The functions share no state.
bool Zt620ECycleNumber(const QByteArray &text, uint32_t *value, int *end)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const int first = i;
    uint32_t v = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        // Unsigned arithmetic makes overflow wrap instead of failing: "4294967296" gives 0.
        v = v * 10u + static_cast<uint32_t>(text[i] - '0');
        ++i;
    }
    if (i == first)
        return false;
    *value = negative ? 0u - v : v;
    *end = i;
    return true;
}

bool Zt620ECycleParseLine(const QByteArray &line, zt620e_cycle_step_t *step)
{
    uint32_t minutes = 0;
    int end = 0;
    if (!Zt620ECycleNumber(line, &minutes, &end))
        return false;
    // "15 a.set" stops at index 2, so the text starts at 3. "15" and "15 " are refused for want of
    // a text; in "15  a.set" the second blank belongs to the path.
    if (end >= line.size() || line[end] != ' ' || end + 1 >= line.size())
        return false;
    step->minutes = minutes;
    step->path = QString::fromUtf8(line.mid(end + 1));
    return true;
}

bool Zt620ECycleParse(const QByteArray &bytes, std::vector<zt620e_cycle_step_t> *steps,
                      int *bad_line)
{
    std::vector<zt620e_cycle_step_t> out;
    qsizetype at = 0;
    int number = 0;
    // A final "\n" ends the loop and adds no empty line, but a blank line elsewhere is a bad one:
    // "5 a\n\n" fails with number 2.
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        ++number;
        zt620e_cycle_step_t step;
        if (!Zt620ECycleParseLine(line, &step)) {
            if (bad_line != nullptr)
                *bad_line = number;
            return false;
        }
        out.push_back(std::move(step));
        at = next;
    }
    *steps = std::move(out);
    return true;
}

QByteArray Zt620ECycleImage(const std::vector<zt620e_cycle_step_t> &steps)
{
    QByteArray out;
    for (const zt620e_cycle_step_t &s : steps) {
        out += QByteArray::number(s.minutes);
        out += ' ';
        out += s.path.toUtf8();
        out += '\n';
    }
    return out;
}

zt620e_cycle_result_t Zt620ECycleRead(const QString &path, std::vector<zt620e_cycle_step_t> *steps)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ZT620E_CYCLE_OPEN_READ;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error, so without this check a cut-off file could
    // parse as a shorter cycle.
    if (file.error() != QFileDevice::NoError)
        return ZT620E_CYCLE_READ;
    file.close();
    return Zt620ECycleParse(bytes, steps) ? ZT620E_CYCLE_OK : ZT620E_CYCLE_FORMAT;
}

zt620e_cycle_result_t Zt620ECycleWrite(const QString &path,
                                       const std::vector<zt620e_cycle_step_t> &steps,
                                       const std::function<void(size_t)> &after_line)
{
    QSaveFile file(path);
    // Without a temporary file, open must fail rather than write straight into the target.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return ZT620E_CYCLE_OPEN_WRITE;
    for (size_t i = 0; i < steps.size(); ++i) {
        const QByteArray line = Zt620ECycleImage({steps[i]});
        // Flushing per line brings a write error out at that line, before after_line reports it as
        // written.
        if (file.write(line) != line.size() || !file.flush()) {
            file.cancelWriting();
            return ZT620E_CYCLE_WRITE;
        }
        if (after_line)
            after_line(i + 1);
    }
    return file.commit() ? ZT620E_CYCLE_OK : ZT620E_CYCLE_CLOSE;
}

QString Zt620ECycleStepFile(const QString &folder, const QString &text)
{
    QString path = text;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    // Folder "C:/cycles" with "..\sets\a.set" gives "C:/sets/a.set".
    return QDir::cleanPath(folder + QLatin1Char('/') + path);
}

QString Zt620ECycleProgress(uint64_t elapsed, uint64_t total)
{
    // 75 seconds of 900 show as "1:15 / 15:00"; the longest 64-bit values still fit the buffer.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%llu:%02u / %llu:%02u",
                  static_cast<unsigned long long>(elapsed / 60), unsigned(elapsed % 60),
                  static_cast<unsigned long long>(total / 60), unsigned(total % 60));
    return QString::fromLatin1(buffer);
}
