/*
 * Turns coded warnings from the sites' tables and the application's own list into levels, counts,
 * texts and actions. A WarningRef is resolved afresh on each request: the site entry is looked up
 * by sequence and copied out under its table's lock, and the text, fix or help then works on that
 * copy. Totals go through Walk and are cached under RevisionKey, so a walk runs only after some
 * counter or the set of readable tables has changed. CheckAndNotify builds on the cached worst
 * level and remembers what it last announced.
 */
#include "sitedlg/warning_helper.h"

#include <QStringList>

#include <cstdlib>
#include <string>

#include "common/cfg.h"
#include "controls/app_warning.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"

using namespace vqxw;

// Columns are the level 1 text, title, description and advice. An inner default catches kinds
// without a row of their own, so category 2, kind 9 gives {565, 17, 28, 594}; categories 3 and 6
// ignore the kind. Marker values in a row must be handled by GetWarningText before it loads a
// string.
warning_text_row_t WarningTextRow(uint16_t category, uint16_t kind)
{
    switch (category) {
    case 2:
        switch (kind) {
        case 6: return {562, 18, WARNING_TEXT_ALARM_ERRORS, 591};
        case 7: return {563, 19, 19, 592};
        case 11: return {564, 53, 53, 593};
        case 17: return {635, 634, 634, 636};
        default: return {565, 17, 28, 594};
        }
    case 3: return {566, 162, 172, 595};
    case 4:
        switch (kind) {
        case 8: return {567, 163, WARNING_TEXT_DEVICE_PROBLEMS, 596};
        case 10: return {569, 165, 174, 598};
        case 14: return {618, 617, 617, 619};
        case 18: return {3381, 3379, 3380, 3382};
        case 20: return {4758, 4756, WARNING_TEXT_DEVICE_PROBLEMS, 4759};
        case 21: return {4762, 4760, WARNING_TEXT_DEVICE_PROBLEMS, 4763};
        default: return {570, 21, 30, 599};
        }
    case 5:
        switch (kind) {
        case 12: return {573, 542, 543, 600};
        case 13: return {571, 544, 545, 601};
        default: return {571, 546, 547, 602};
        }
    case 6: return {607, WARNING_TEXT_LONG_OPERATION, WARNING_TEXT_LONG_OPERATION, 606};
    case 7:
        switch (kind) {
        case 15: return {626, 608, 608, 627};
        case 16: return {632, 631, 631, 633};
        default: return {629, 628, 628, 630};
        }
    default:
        return {WARNING_TEXT_QUESTION, WARNING_TEXT_QUESTION, 31, WARNING_TEXT_QUESTION};
    }
}

unsigned WarningLevelTextId(int level)
{
    switch (level) {
    case APP_WARNING_WARNING: return IDS_WARNING_TEXT_559;
    case APP_WARNING_ERROR: return IDS_WARNING_TEXT_557;
    case APP_WARNING_NOTICE: return IDS_WARNING_TEXT_641;
    default: return IDS_WARNING_TEXT_560;
    }
}

namespace {

// Appends "\n<heading> name, name." when there are names.
void warnhelp_append_list(QString *text, unsigned heading, const QStringList &names)
{
    // With no names the heading stays alone, without a dangling list caption.
    if (names.isEmpty()) return;
    *text += QLatin1Char('\n') + load_string(heading) + QLatin1Char(' ') +
             names.join(QLatin1String(", ")) + QLatin1Char('.');
}

// Both the warning and the error level count as errors here; notices do not.
bool warnhelp_is_error(int level)
{
    return level == APP_WARNING_WARNING || level == APP_WARNING_ERROR;
}

} // namespace

QString WarningAlarmErrorText(const cfg_node_t *config)
{
    QString text = load_string(IDS_WARNING_TEXT_26);
    QStringList names;
    cfg_iter_t it;
    if (config != nullptr && cfg_children_begin(config, "alarm/action", &it)) {
        while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            // The default of 1 makes an alarm without a "valid" entry count as valid, so it is not
            // listed.
            if (cfg_get_int(config, node, "valid", 1) == 1) continue;
            const char *name = cfg_get_value(config, node, "alarm_name");
            if (name != nullptr && name[0] != '\0') {
                names << QString::fromUtf8(name);
            } else {
                // The child's key serves as its number: key "3" with a missing or empty
                // "alarm_name" is listed as "Alarm3".
                const unsigned number =
                    static_cast<unsigned>(std::strtoul(cfg_iter_key(&it), nullptr, 10));
                names << format_text(QStringLiteral("Alarm%u"), number);
            }
        }
    }
    warnhelp_append_list(&text, IDS_WARNING_TEXT_3939, names);
    return text;
}

QString WarningDeviceProblemText(uint16_t kind, const std::vector<warning_device_t> &devices)
{
    unsigned heading = IDS_WARNING_TEXT_30;
    // Only kinds 8, 20 and 21 list devices; any other kind returns its heading at once, so the
    // final else in the loop can only mean kind 21.
    switch (kind) {
    case 8: heading = IDS_WARNING_TEXT_173; break;
    case 20: heading = IDS_WARNING_TEXT_4757; break;
    case 21: heading = IDS_WARNING_TEXT_4761; break;
    default: return load_string(heading);
    }
    QStringList names;
    for (const warning_device_t &d : devices) {
        bool match = false;
        // Kind 8 takes devices whose code is neither 0 nor 7, while kinds 20 and 21 need code 0
        // and flag bit 4 or 8. A device with code 0 and flags 12 is therefore named under both 20
        // and 21, but never under 8.
        if (kind == 8) match = d.code != 0 && d.code != 7;
        else if (kind == 20) match = d.code == 0 && (d.flags & 4) != 0;
        else match = d.code == 0 && (d.flags & 8) != 0;
        if (match) names << d.name;
    }
    QString text = load_string(heading);
    warnhelp_append_list(&text, IDS_WARNING_TEXT_3940, names);
    return text;
}

CWarningHelper::CWarningHelper(CAppWarning *app, sources_t sources)
    : app_(app), src_(std::move(sources))
{
}

std::vector<CSite *> CWarningHelper::Sites() const
{
    // An empty std::function throws when called, so each optional source is tested before use.
    return src_.sites ? src_.sites() : std::vector<CSite *>{};
}

vqxc_warnings_t *CWarningHelper::Table(CSite *site) const
{
    return src_.table && site != nullptr ? src_.table(site) : nullptr;
}

QString CWarningHelper::SiteName(CSite *site) const
{
    return src_.site_name && site != nullptr ? src_.site_name(site) : QString();
}

int CWarningHelper::GetRevision() const
{
    // Unsigned addition may wrap without harm, since the result serves as a change mark and not as
    // a quantity. Application counter 5 with tables at 3 and 4 gives 12.
    uint32_t sum = app_ != nullptr ? app_->GetRevision() : 0;
    if (src_.sites && src_.table) {
        for (CSite *site : src_.sites()) {
            vqxc_warnings_t *t = src_.table(site);
            if (t == nullptr || vqxc_warnings_lock(t) != 0) continue;
            sum += t->revision;
            vqxc_warnings_unlock(t);
        }
    }
    return static_cast<int>(sum);
}

// The layout is the application counter, then a site pointer and revision for each table that
// could be locked. A table that is absent or cannot be locked adds nothing, so its later
// appearance changes the key and drops the cached results.
std::vector<uintptr_t> CWarningHelper::RevisionKey() const
{
    std::vector<uintptr_t> key{app_ != nullptr ? app_->GetRevision() : 0};
    if (src_.sites && src_.table) {
        for (CSite *site : src_.sites()) {
            vqxc_warnings_t *t = src_.table(site);
            if (t == nullptr || vqxc_warnings_lock(t) != 0) continue;
            key.push_back(reinterpret_cast<uintptr_t>(site));
            key.push_back(t->revision);
            vqxc_warnings_unlock(t);
        }
    }
    return key;
}

// The visitor runs while the lock of the list being read is held, so it should do no more than
// work on the level it is given. A stop request is acted on only after the unlock, which keeps
// each lock paired with its release.
void CWarningHelper::Walk(const std::function<bool(int level)> &visit)
{
    ++walks_;
    if (app_ != nullptr) {
        app_->Lock();
        bool go = true;
        for (auto pos = app_->GetFirst(); go && pos;) {
            const CAppWarning::Entry *e = app_->GetNext(pos);
            if (e == nullptr) break;
            go = visit(e->level);
        }
        app_->Unlock();
        if (!go) return;
    }
    if (!src_.sites || !src_.table) return;
    for (CSite *site : src_.sites()) {
        vqxc_warnings_t *t = src_.table(site);
        if (t == nullptr || vqxc_warnings_lock(t) != 0) continue;
        bool go = true;
        for (const vqxc::warning_entry &w : t->entries)
            if (!(go = visit(w.state))) break;
        vqxc_warnings_unlock(t);
        if (!go) return;
    }
}

int CWarningHelper::GetWorstLevel()
{
    // The key is taken before the walk. If a table changes in between, the stored key is already
    // out of date and the next call walks again, instead of keeping a result under too new a key.
    std::vector<uintptr_t> key = RevisionKey();
    // The initial key {0} equals the key of a helper with no application list and no readable
    // table, so that case answers with the initial level 1 without a walk.
    if (key == level_revision_) return worst_level_;
    level_revision_ = std::move(key);
    int worst = APP_WARNING_FINE;
    Walk([&worst](int level) {
        // An error ends the walk because nothing ranks above it. Otherwise a warning outranks a
        // notice in whichever order they come: notice, warning, notice ends as warning.
        if (level == APP_WARNING_ERROR) {
            worst = APP_WARNING_ERROR;
            return false;
        }
        if (level == APP_WARNING_WARNING) worst = APP_WARNING_WARNING;
        else if (level == APP_WARNING_NOTICE && worst != APP_WARNING_WARNING)
            worst = APP_WARNING_NOTICE;
        return true;
    });
    worst_level_ = worst;
    return worst_level_;
}

int CWarningHelper::CountErrors()
{
    // This cache has its own key, because the worst-level walk may stop early and so cannot supply
    // a count.
    std::vector<uintptr_t> key = RevisionKey();
    if (key == count_revision_) return error_count_;
    count_revision_ = std::move(key);
    int n = 0;
    Walk([&n](int level) {
        if (warnhelp_is_error(level)) ++n;
        return true;
    });
    error_count_ = n;
    return error_count_;
}

// The entry is copied while the lock is held, so callers can use it after the table changes. On
// failure *out holds a default entry, not leftovers from an earlier call.
bool CWarningHelper::FindSiteWarning(const WarningRef &ref, vqxc::warning_entry *out) const
{
    *out = vqxc::warning_entry{};
    if (ref.site == nullptr || !src_.table) return false;
    vqxc_warnings_t *t = src_.table(ref.site);
    if (t == nullptr || vqxc_warnings_lock(t) != 0) return false;
    bool found = false;
    for (const vqxc::warning_entry &w : t->entries) {
        if (w.sequence == ref.id) {
            *out = w;
            found = true;
            break;
        }
    }
    vqxc_warnings_unlock(t);
    return found;
}

int CWarningHelper::GetLevel(const WarningRef &ref) const
{
    if (ref.source == WARNING_REF_SITE) {
        // A warning that has gone, or whose state is outside 2 to 4, reads as fine.
        vqxc::warning_entry w;
        if (FindSiteWarning(ref, &w) && (w.state == 2 || w.state == 3 || w.state == 4))
            return w.state;
        return APP_WARNING_FINE;
    }
    if (ref.source == WARNING_REF_APP && app_ != nullptr) return app_->GetLevel(ref.id);
    return APP_WARNING_FINE;
}

QString CWarningHelper::GetText(const WarningRef &ref, bool advice) const
{
    if (ref.source == WARNING_REF_SITE) {
        vqxc::warning_entry w;
        if (ref.site == nullptr || !FindSiteWarning(ref, &w)) return QString();
        QString text;
        GetWarningText(ref.site, w, false, advice, &text);
        // An empty description or advice falls back to the title, so the caller still has
        // something to show.
        if (text.isEmpty()) GetWarningText(ref.site, w, true, false, &text);
        return text;
    }
    if (ref.source == WARNING_REF_APP && app_ != nullptr) {
        // The entry is copied under the lock; after the unlock the pointer is only compared with
        // null and no longer followed.
        CAppWarning::Entry entry{};
        app_->Lock();
        const CAppWarning::Entry *e = app_->FindById(ref.id);
        if (e != nullptr) entry = *e;
        app_->Unlock();
        if (e == nullptr) return QString();
        std::string text;
        CAppWarning::GetText(entry, &text, false, advice);
        if (text.empty()) CAppWarning::GetText(entry, &text, true, false);
        return QString::fromStdString(text);
    }
    return QString();
}

void CWarningHelper::GetWarningText(CSite *site, const vqxc::warning_entry &warning, bool brief,
                                    bool advice, QString *out) const
{
    const warning_text_row_t row = WarningTextRow(warning.category, warning.kind);
    // Advice wins over the level, and the level over brief. For category 2, kind 11, advice gives
    // 593, a fine state 564, brief 53 and the remaining case 53 as well.
    const unsigned id = advice                            ? row.advice
                        : warning.state == APP_WARNING_FINE ? row.ok
                        : brief                           ? row.brief
                                                          : row.detail;
    switch (id) {
    case WARNING_TEXT_QUESTION: *out = QStringLiteral("?"); break;
    case WARNING_TEXT_ALARM_ERRORS: *out = GetAlarmErrorText(site); break;
    case WARNING_TEXT_DEVICE_PROBLEMS: *out = GetDeviceProblemText(site, warning.kind); break;
    case WARNING_TEXT_LONG_OPERATION:
        *out = src_.long_operation_text ? src_.long_operation_text(site, warning) : QString();
        break;
    default: *out = load_string(id); break;
    }
}

QString CWarningHelper::GetAlarmErrorText(CSite *site) const
{
    QString text;
    // Records whether the source really called back. Without a configuration to walk, the text is
    // the heading alone.
    bool walked = false;
    if (src_.with_config) {
        src_.with_config(site, [&](const cfg_node_t *config) {
            text = WarningAlarmErrorText(config);
            walked = true;
        });
    }
    return walked ? text : WarningAlarmErrorText(nullptr);
}

QString CWarningHelper::GetDeviceProblemText(CSite *site, uint16_t kind) const
{
    return WarningDeviceProblemText(kind, src_.devices ? src_.devices(site)
                                                       : std::vector<warning_device_t>{});
}

// With query set, this only reports whether a fix is available and shows nothing. For a real run
// of a site warning that the fix source does not handle, the description is shown instead and the
// answer is still false.
bool CWarningHelper::Fix(const WarningRef &ref, bool query)
{
    if (ref.source == WARNING_REF_SITE) {
        vqxc::warning_entry w;
        if (!FindSiteWarning(ref, &w)) return false;
        if (src_.fix && src_.fix(ref.site, w, query)) return true;
        if (!query) {
            QString text;
            GetWarningText(ref.site, w, false, false, &text);
            if (!text.isEmpty() && src_.show_text) src_.show_text(text);
        }
        return false;
    }
    if (ref.source == WARNING_REF_APP) {
        // A warning that has gone meanwhile has nothing to show.
        if (app_ == nullptr) return false;
        // The lock covers only the presence check and is released before Show runs.
        app_->Lock();
        const bool present = app_->FindById(ref.id) != nullptr;
        app_->Unlock();
        if (!present) return false;
        if (!query) app_->Show(ref.id, false);
        return true;
    }
    return false;
}

void CWarningHelper::ShowHelp(const WarningRef &ref)
{
    if (ref.source == WARNING_REF_SITE) {
        vqxc::warning_entry w;
        if (FindSiteWarning(ref, &w) && src_.help) src_.help(ref.site, w);
    } else if (ref.source == WARNING_REF_APP && app_ != nullptr) {
        app_->ShowHelp(ref.id);
    }
}

// Opens the report on a rise from fine to warning, and again when that becomes an error; repeated
// calls at the same level stay quiet unless forced. Falling back to fine or notice resets the
// memory, so a later error is announced anew.
void CWarningHelper::CheckAndNotify(bool force)
{
    const int level = GetWorstLevel();
    bool notify = false;
    if (level == APP_WARNING_ERROR) notify = force || notified_level_ != APP_WARNING_ERROR;
    else if (level == APP_WARNING_WARNING) notify = force || notified_level_ == APP_WARNING_FINE;
    if (level != APP_WARNING_ERROR && level != APP_WARNING_WARNING) {
        notified_level_ = level;
        return;
    }
    if (!notify) return;
    // The level is recorded before the option is consulted, so a level suppressed by the option
    // still counts as announced. An empty report_enabled means the report may open.
    notified_level_ = level;
    if ((!src_.report_enabled || src_.report_enabled()) && src_.open_report) src_.open_report();
}
