// The site's alarms: the operations on its active alarms, the alarm output tests, the walks
// of its alarm tables (active alarms, alarm actions), the new-alarm count and the site's
// active-alarm window.
#include <mutex>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/sys/sync.h"
#include "site/site.h"
#include "site/site_alarms.h"
#include "site/site_menu.h"
#include "site/site_texts.h"
#include "controls/app_warning.h"
#include "ui/doc_template.h"

namespace {

// The sub-type of the site's alarm warning that a new alarm was detected.
constexpr int kNewAlarmWarning = 1;

} // namespace

bool CSiteAlarms::AlarmDisable(const site_alarm_request_t &request)
{
    int rc;
    {
        // The inner block ends the progress object before ShowError runs, while rc outlives it.
        CSiteProgress progress(&site_, site_.main_window());
        rc = progress.Alarms().AlarmDisable(request.comment.toUtf8().constData(), request.alarms);
    }
    if (rc != 0) site_.ShowError(QString());
    return rc == 0;
}

bool CSiteAlarms::AlarmDefer(const site_alarm_request_t &request)
{
    int rc;
    {
        CSiteProgress progress(&site_, site_.main_window());
        // Only the first identifier is deferred, further ones are ignored; an empty list sends
        // identifier 0.
        rc = progress.Alarms().AlarmDefer(request.alarms.empty() ? 0 : request.alarms.front(),
                                 request.seconds, request.comment.toUtf8().constData());
    }
    if (rc != 0) site_.ShowError(QString());
    return rc == 0;
}

bool CSiteAlarms::AlarmRemove(const site_alarm_request_t &request)
{
    int rc;
    {
        CSiteProgress progress(&site_, site_.main_window());
        // The comment's UTF-8 bytes live in a temporary that lasts until the end of this
        // statement, so the pointer must not be kept beyond the call.
        rc = progress.Alarms().AlarmRemove(request.comment.toUtf8().constData(), request.alarms);
    }
    if (rc != 0) site_.ShowError(QString());
    return rc == 0;
}

int CSiteAlarms::TestAlarmDevice(const char *alarm)
{
    // Goes straight to the channel without a progress object and without ShowError, so reporting a
    // failing code is up to the caller. The other tests below work alike.
    return vqxc_cmd_test_alarm(site_.channel(), nullptr, VQXC_CMD_TEST_ALARM_DEVICE, alarm);
}

int CSiteAlarms::TestAlarmVariable(const char *alarm)
{
    return vqxc_cmd_test_alarm(site_.channel(), nullptr, VQXC_CMD_TEST_ALARM_VAR, alarm);
}

int CSiteAlarms::TestAlarmDatabase(const char *alarm)
{
    return vqxc_cmd_test_alarm(site_.channel(), nullptr, VQXC_CMD_TEST_ALARM_DB, alarm);
}

int CSiteAlarms::TestAlarmList(const char *alarm, bool flag)
{
    return vqxc_cmd_test_alarm_list(site_.channel(), nullptr, alarm, flag);
}

int CSiteAlarms::TestAlarmPeriodicalReport(const char *alarm)
{
    return vqxc_cmd_test_alarm(site_.channel(), nullptr, VQXC_CMD_TEST_ALARM_PERIODICAL_REPORT,
                               alarm);
}

int CSiteAlarms::TestAlarmLog(const char *alarm)
{
    return vqxc_cmd_test_alarm(site_.channel(), nullptr, VQXC_CMD_TEST_ALARM_LOG, alarm);
}

// ---- the alarm tables ----

namespace {

// An exchange that is not a table_exchange keeps no tables, and the cast then gives null. The
// helpers below pass that null on, and each public method turns it into its own answer: an error
// code, a null entry, 0 or false.
vqxc_site_tables_t *site_tables_of(vqxc::site &site)
{
    auto *exchange = dynamic_cast<vqxc::table_exchange *>(&site.exchange());
    return exchange != nullptr ? &exchange->tables() : nullptr;
}

// The walks and the revision of one of the tables (null: the site has none).
template <class Table, class Iter>
const typename Table::mapped_type *site_table_first(Table *entries, Iter &it)
{
    if (entries == nullptr) return nullptr;
    it = entries->cbegin();
    // An empty table gives null at once and leaves the iterator at the end, which site_table_next
    // also answers with null.
    return it != entries->cend() ? &it->second : nullptr;
}

template <class Table, class Iter>
const typename Table::mapped_type *site_table_next(Table *entries, Iter &it)
{
    // The order of the tests matters: an iterator already at the end must not be advanced, so it
    // is compared before the increment and again after it. Calling again after a null therefore
    // gives null again.
    if (entries == nullptr || it == entries->cend() || ++it == entries->cend()) return nullptr;
    return &it->second;
}

template <class Table> uint32_t site_table_revision(Table *table)
{
    if (table == nullptr) return 0;
    // Takes the table's mutex itself for the read, unlike the walks, which rely on the caller's
    // lock.
    sys::mutex_guard hold(&table->mutex);
    return table->revision;
}

// Lock or unlock of a table; no table: 0x30000006 with the table's text.
template <class Table>
int site_table_lock(Table *table, int (*lock)(Table *), const char *failure)
{
    // The same helper serves for unlocking: the caller passes the unlock function as lock, and a
    // text that fits.
    return table != nullptr ? lock(table) : vqxc_error(VQXC_E_SYSTEM, 0, "%s", failure);
}

vqxc_alarms_t *site_alarms(vqxc::site &site)
{
    vqxc_site_tables_t *t = site_tables_of(site);
    return t != nullptr ? &t->alarms : nullptr;
}

vqxc_actions_t *site_actions(vqxc::site &site)
{
    vqxc_site_tables_t *t = site_tables_of(site);
    return t != nullptr ? &t->actions : nullptr;
}

// Forms the address of the entries only when there is a table, so the walks can be called for a
// site without one.
template <class Table> auto *site_entries(Table *table)
{
    return table != nullptr ? &table->entries : nullptr;
}

} // namespace

int CSiteAlarms::LockActiveAlarms()
{
    return site_table_lock(site_alarms(site_), vqxc_alarms_lock,
                           "cannot lock alarm active table access");
}

int CSiteAlarms::UnlockActiveAlarms()
{
    return site_table_lock(site_alarms(site_), vqxc_alarms_unlock,
                           "cannot unlock alarm active table access");
}

const vqx_alarm_active_rec_t *CSiteAlarms::FirstActiveAlarm(site_active_alarm_iter_t &it)
{
    // The whole state of a walk is in the caller's iterator, while the table is looked up anew on
    // each call. The iterator must therefore come from this site's own table.
    return site_table_first(site_entries(site_alarms(site_)), it);
}

const vqx_alarm_active_rec_t *CSiteAlarms::NextActiveAlarm(site_active_alarm_iter_t &it)
{
    return site_table_next(site_entries(site_alarms(site_)), it);
}

uint32_t CSiteAlarms::GetActiveAlarmsRevision()
{
    return site_table_revision(site_alarms(site_));
}

bool CSiteAlarms::AnyAlarmOn()
{
    vqxc_alarms_t *alarms = site_alarms(site_);
    // A site without an alarm table counts as having no alarm on.
    return alarms != nullptr && vqxc_alarms_any_on(alarms);
}

bool CSiteAlarms::GeneralAlarmOn()
{
    vqxc_alarms_t *alarms = site_alarms(site_);
    return alarms != nullptr && vqxc_alarms_general_on(alarms);
}

int CSiteAlarms::LockAlarmActions()
{
    return site_table_lock(site_actions(site_), vqxc_actions_lock,
                           "cannot lock alarm action table access");
}

int CSiteAlarms::UnlockAlarmActions()
{
    return site_table_lock(site_actions(site_), vqxc_actions_unlock,
                           "cannot unlock alarm action table access");
}

const vqx_alarm_action_rec_t *CSiteAlarms::FirstAlarmAction(site_alarm_action_iter_t &it)
{
    return site_table_first(site_entries(site_actions(site_)), it);
}

const vqx_alarm_action_rec_t *CSiteAlarms::NextAlarmAction(site_alarm_action_iter_t &it)
{
    return site_table_next(site_entries(site_actions(site_)), it);
}

uint32_t CSiteAlarms::GetAlarmActionsRevision()
{
    return site_table_revision(site_actions(site_));
}

bool CSiteAlarms::FindAlarmAction(const char *name, vqx_alarm_action_rec_t *out)
{
    vqxc_actions_t *actions = site_actions(site_);
    // The tests run from left to right, so vqxc_actions_find is reached only with a table, a name
    // and a place for the result.
    return actions != nullptr && name != nullptr && out != nullptr &&
           vqxc_actions_find(actions, name, out);
}

bool CSiteAlarms::HasNewAlarms()
{
    vqxc_alarms_t *alarms = site_alarms(site_);
    if (alarms == nullptr) return false;
    sys::mutex_guard hold(&alarms->mutex);
    // Tests for a difference, not for a larger count. With 5 acknowledged, a count of 7 is new,
    // and so is a count of 0 after the server began counting again.
    return alarms->new_alarms != acknowledged_new_.load();
}

void CSiteAlarms::AcknowledgeNewAlarms()
{
    vqxc_alarms_t *alarms = site_alarms(site_);
    if (alarms == nullptr) return;
    sys::mutex_guard hold(&alarms->mutex);
    // The count is read and stored under the table's mutex, so it cannot move in between; an alarm
    // counted later makes HasNewAlarms true again.
    acknowledged_new_.store(alarms->new_alarms);
}

vqxw::document *CSiteAlarms::OpenActiveAlarms()
{
    // The warning of newly detected alarms has been seen.
    site_.remove_warnings(APP_WARNING_ALARMS, kNewAlarmWarning);
    // Without a menu part there is no registry of document templates, and no window can be opened;
    // the warning is already removed by then.
    vqxw::doc_template_registry *docs = site_.menu_ != nullptr ? site_.menu_->Documents() : nullptr;
    if (docs == nullptr) return nullptr;
    // The colon closes the number: site 1 looks for "1:", which a document of site 12, "12:", does
    // not start with.
    const QString path = QStringLiteral("%1:").arg(site_.GetId());
    vqxw::doc_template *first = nullptr;
    for (const auto &tpl : docs->templates()) {
        if (tpl->document_class != QLatin1String("CDocActiveAlarms")) continue;
        // Remembers the first template of the class for a new window, while the search for an open
        // document goes on through the remaining templates.
        if (first == nullptr) first = tpl.get();
        for (vqxw::document *doc : tpl->documents()) {
            // A document without views has no window to bring forward, so it is passed over.
            if (doc->path_name().startsWith(path) && !doc->views().empty()) {
                SiteActivateDocument(doc);
                return doc;
            }
        }
    }
    return first != nullptr ? docs->open_document(first, path) : nullptr;
}

void CSiteMenuParts::ShowActiveAlarms(CSite &site)
{
    site.Alarms().OpenActiveAlarms();
}
