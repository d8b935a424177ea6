/*
 * Keeps a client connected to one configured server and its data current. Connecting opens the
 * channel and runs the start sequence, which reads the server's configuration, builds the device
 * map from it, loads data through the exchange and launches the poll thread. That thread repeats
 * poll_step, reports results through OnSiteChanged, and waits on a wake flag that stop and refresh
 * raise. Stopping joins the thread before the data it uses is cleared, and disconnecting adds
 * closing the channel. The exchange guards its stored answers with its own mutex, separate from
 * the site lock and the wake mutex.
 */
#include "client/site.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "client/connect.h"
#include "client/inprocess.h"
#include "client/last_error.h"
#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace vqxc {

namespace {

// A missing host or callback counts as success, so poll and teardown code may pass null. The
// callers in this file ignore the result, so a host cannot cancel an operation by what it returns
// here.
int site_report(const vqxs_host_sink_t *host, int code) {
    if (!host || !host->callback) return 0;
    return host->callback(host->user_data, VQXC_HOST_INFO, code, 0, nullptr);
}

// Full site data: state u8, time i32, start i32, counter u32, three u8 flags, change time
// i32, then the lease record's state u8.
constexpr size_t raw_lease_offset = 20;

// Signed on purpose of the arithmetic: shortly after tick zero, now minus an interval goes below
// zero. At tick 400 with a 1000 ms interval the last run becomes -600, and 400 - (-600) still
// compares as due.
int64_t site_now_ms() { return static_cast<int64_t>(sys_tick_ms()); }

// The answer bytes from the cursor to the end.
std::vector<uint8_t> site_reply_bytes(const pbuf_t *pb) {
    if (!pb->data || pb->length == 0) return {};
    return std::vector<uint8_t>(pb->data, pb->data + pb->length);
}

} // namespace

// Both comparisons take the whole string, so "local:" followed by anything else is a remote path.
// Null is tested first because strcmp must not receive it.
int vqxc_site_kind(const char *path) {
    if (path == nullptr || std::strcmp(path, VQXC_LOCAL_INTERNAL) == 0) return VQXC_SITE_IN_PROCESS;
    if (std::strcmp(path, "local:") == 0) return VQXC_SITE_LOCAL_SERVICE;
    return VQXC_SITE_REMOTE;
}

// ---- raw exchange ----

// The buffer becomes the request of codec C.
template <class C> int site_request(pbuf_t *request, typename C::record *r) {
    // The channel's request buffers are reused from poll to poll, so the previous request is
    // dropped before encoding.
    int rc = pbuf_reset(request, 0);
    return rc != 0 ? rc : vqx_record_encode<C>(request, r);
}

// Whatever made building the request fail is reported as VQXC_E_MEMORY, with the underlying code
// kept as the system code.
static int site_request_failed(int rc, const char *what) {
    return vqxc_error(VQXC_E_MEMORY, rc, "mem size: %s request", what);
}

// Runs on the owner's thread during start and on the poll thread afterwards, there with a null
// host. It uses the first request and reply pair of the channel, while get_variables uses the
// second. The mutex is taken after the server call, so readers of the stored copies do not wait
// for the network.
int raw_exchange::get_data(site &s, const vqxs_host_sink_t *host) {
    vqxc_server_t *ch = s.channel();
    pbuf_t *request = &ch->request1;
    // Every list from its start, no device holding data yet.
    vqx_site_data_request_t ask;
    int rc = 0;
    // An allocation failure becomes an ordinary code here, so it leaves through the same error
    // path as a failed encode.
    try {
        for (const auto &d : s.devices())
            ask.devices.push_back({d.first, 0});
    } catch (const std::bad_alloc &) {
        rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (rc == 0) rc = site_request<vqx_site_data_request>(request, &ask);
    if (rc != 0) return site_request_failed(rc, "site data");
    rc = vqxc_server_call(ch, host, vqx_cmd_site_data.command, request, &ch->reply1,
                          VQXC_PRIORITY_NEUTRAL);
    if (rc != 0) return rc;
    std::vector<uint8_t> bytes = site_reply_bytes(&ch->reply1);
    vqxc_server_free_reply(ch, &ch->reply1);
    if (bytes.empty())
        return vqxc_error(VQXC_E_INVALID_DATA, SYS_ERROR_INVALID_DATA, "site data answer empty");
    // The empty answer was rejected above, so byte 0 exists. State and lease are atomics because
    // full_data() and lease_taken() read them without the mutex. A lease needs state 255 and at
    // least 21 bytes; a 20-byte answer ends just before it and stores 0.
    state_.store(bytes[0]);
    // The edit lease's state follows the fixed head of full site data.
    lease_.store(bytes[0] == 255 && bytes.size() > raw_lease_offset ? bytes[raw_lease_offset] : 0);
    std::lock_guard<std::mutex> hold(mutex_);
    // The server time and start mark (bytes 1..8) change every second: not a change of data.
    auto body = [](const std::vector<uint8_t> &b) {
        // Works on a copy, so the stored answer keeps its real times. The size test covers short
        // answers: with 5 bytes, indexes 1 to 4 are zeroed. Answers of different length still
        // compare as different.
        std::vector<uint8_t> r(b);
        for (size_t i = 1; i < 9 && i < r.size(); ++i) r[i] = 0;
        return r;
    };
    // The first answer after a clear is compared with an empty vector and therefore counts as a
    // change. The new bytes are stored even when only the times moved.
    if (body(bytes) != body(data_)) ++data_changes_;
    data_ = std::move(bytes);
    return 0;
}

// Asks with the revision of the last stored answer, or with 0 when forced, which is also what goes
// out after a clear. The answer replaces the stored one whole, and its first number becomes the
// revision for the next request.
int raw_exchange::get_variables(site &s, const vqxs_host_sink_t *host, bool force) {
    vqxc_server_t *ch = s.channel();
    pbuf_t *request = &ch->request2;
    uint32_t revision;
    {
        // Held just long enough to read the revision; keeping it through the call would block the
        // accessors for as long as the server takes to answer.
        std::lock_guard<std::mutex> hold(mutex_);
        revision = force ? 0 : revision_;
    }
    vqx_number_request_t ask;
    ask.number = revision;
    int rc = site_request<vqx_number_request>(request, &ask);
    if (rc != 0) return site_request_failed(rc, "variables");
    rc = vqxc_server_call(ch, host, vqx_cmd_variables.command, request, &ch->reply2,
                          VQXC_PRIORITY_NEUTRAL);
    if (rc != 0) return rc;
    // Copied before the revision is read from the same buffer, so the stored bytes begin with the
    // revision itself.
    std::vector<uint8_t> bytes = site_reply_bytes(&ch->reply2);
    uint32_t got = 0;
    rc = pbuf_get_u32(&ch->reply2, &got);
    // Released before the result of the read is tested, so a short answer does not leave the reply
    // behind.
    vqxc_server_free_reply(ch, &ch->reply2);
    if (rc != 0)
        return vqxc_error(VQXC_E_INVALID_DATA, SYS_ERROR_INVALID_DATA,
                          "variables answer too short");
    std::lock_guard<std::mutex> hold(mutex_);
    // The values follow the revision (and the definitions when it changed).
    if (got != revision_ || bytes != vars_) ++var_changes_;
    vars_ = std::move(bytes);
    revision_ = got;
    return 0;
}

void raw_exchange::clear(site &) { clear_all(); }

// The two change counters are left alone, so a caller comparing counts across a restart does not
// see them fall back. Revision 0 makes the next get_variables ask as a forced one does.
void raw_exchange::clear_all() {
    std::lock_guard<std::mutex> hold(mutex_);
    data_.clear();
    vars_.clear();
    revision_ = 0;
    state_.store(0);
    lease_.store(0);
}

std::vector<uint8_t> raw_exchange::site_data() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return data_;
}
std::vector<uint8_t> raw_exchange::variables() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return vars_;
}
uint32_t raw_exchange::variables_revision() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return revision_;
}
uint64_t raw_exchange::variable_changes() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return var_changes_;
}
uint64_t raw_exchange::site_data_changes() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return data_changes_;
}

// ---- site ----

site::site() : exchange_(std::make_unique<raw_exchange>()) {
    // The channel is given this object's address, so the site must stay at one place for the
    // channel's lifetime.
    vqxc_server_init(&channel_, this);
    vqxc_log_init(&log_);
    version_ = vqxs_version_t{};
}

site::~site() {
    // The owner should have stopped and disconnected; a running thread must not outlive us.
    destroying_.store(true);
    if (poll_thread_.joinable()) {
        // The flag goes up before the wake. In the reverse order the thread could consume the
        // wake, find no stop request and go back to polling, and the join would not return.
        stop_flag_.store(1);
        wake();
        poll_thread_.join();
    }
    if (connected() || channel_.mutexes_ready) vqxc_server_destroy(&channel_, nullptr);
    vqxc_site_release();
}

void site::set_exchange(std::unique_ptr<site_exchange> exchange) {
    // Null is ignored, which keeps exchange_ non-null; the rest of the class dereferences it
    // without a check.
    if (exchange) exchange_ = std::move(exchange);
}

// Records the settings and prepares the configuration tree without contacting the server; one of
// the connect calls must follow. A log that cannot be opened is not an error: log_open_ stays
// false and client_log_ptr() then yields null.
int site::vqxc_site_create(bool log_flag, const char *site_name, const char *path,
                           const char *const *dirs, const char *program_dir, bool client_log) {
    (void)log_flag;
    if (client_log && program_dir) {
        if (vqxc_log_open(&log_, program_dir, site_name ? site_name : "0000") == 0)
            log_open_ = true;
    }
    channel_.log = client_log_ptr();
    // A relay path carries the relay's password: the log shows it masked.
    char shown[512];
    vqxc_log_line(client_log_ptr(), "site create, path: %s",
                  path ? comm_path_for_log(path, shown, sizeof shown) : "<empty>");
    name_ = site_name ? site_name : "";
    kind_ = vqxc_site_kind(path);
    // A null path has already been classed as in process, so the string is not assigned from null.
    path_ = kind_ == VQXC_SITE_IN_PROCESS ? VQXC_LOCAL_INTERNAL : path;
    in_process_ = kind_ == VQXC_SITE_IN_PROCESS;
    cache_path_ = kind_ == VQXC_SITE_REMOTE ? "" : "fake:";
    if (dirs) {
        cache_dir_ = dirs[VQXS_PATH_CACHE] ? dirs[VQXS_PATH_CACHE] : "";
        keys_dir_ = dirs[VQXS_PATH_KEYS] ? dirs[VQXS_PATH_KEYS] : "";
    }
    cfg_init(&config_);
    // Tells vqxc_site_release that there is a tree to destroy. Release clears it again, which lets
    // the destructor call release after the owner has already done so.
    config_ready_ = true;
    return 0;
}

vqxc_log_t *site::client_log_ptr() { return log_open_ ? &log_ : nullptr; }

int site::vqxc_site_release() {
    exchange_->clear(*this);
    exchange_->cache_close(*this);
    if (config_ready_) cfg_destroy(&config_);
    config_ready_ = false;
    if (log_open_) vqxc_log_close(&log_);
    log_open_ = false;
    // The channel holds its own copy of the log pointer, which would otherwise still refer to the
    // closed log.
    channel_.log = nullptr;
    path_.clear();
    name_.clear();
    alias_.clear();
    cache_path_.clear();
    cache_dir_.clear();
    return 0;
}

void site::copy_version() {
    version_.major = channel_.version_major;
    version_.minor = channel_.version_minor;
    version_.patch = channel_.version_build;
    version_.beta = channel_.version_beta;
    version_.year = channel_.version_year;
    version_.month = channel_.version_month;
    version_.day = channel_.version_day;
}

int site::vqxc_site_connect_local(const vqxs_host_sink_t *host, const vqxs_open_params_t *params) {
    vqxc_log_line(client_log_ptr(), "vqxc_site_connect_local start");
    site_report(host, VQXC_REPORT_CONNECT);
    channel_.log = client_log_ptr();
    // A failure here returns at once, as nothing has been started. After this point a failure has
    // to go through disconnect_after, because the channel is open.
    int rc = vqxc_site_create_local(&channel_, host, params);
    if (rc != 0) return rc;
    copy_version();
    rc = vqxc_site_start(host);
    if (rc != 0) {
        vqxc_log_line(client_log_ptr(), "vqxc_site_connect_local error");
        return disconnect_after(host, rc);
    }
    local_server_ = 1;
    vqxc_log_line(client_log_ptr(), "vqxc_site_connect_local done");
    return 0;
}

// Tearing down makes further calls that may replace the last error, so its text and system code
// are copied first and set again afterwards. The text is passed as an argument to "%s", so a
// percent sign in it is not taken as a format.
int site::disconnect_after(const vqxs_host_sink_t *host, int rc) {
    int code = 0, sys = 0;
    const char *text = nullptr;
    vqxc_error_get(&code, &sys, &text);
    std::string saved = text ? text : "";
    vqxc_site_disconnect(host);
    return vqxc_error(rc, sys, "%s", saved.c_str());
}

int site::vqxc_site_connect_remote(const vqxs_host_sink_t *host, const char *login,
                                   const char *password) {
    site_report(host, VQXC_REPORT_CONNECT);
    channel_.log = client_log_ptr();
    int rc = vqxc_server_create_remote(&channel_, host, path_.c_str(), login, password,
                                       keys_dir_.c_str(), name_.c_str());
    if (rc != 0) return rc;
    copy_version();
    rc = vqxc_site_start(host);
    if (rc != 0) return disconnect_after(host, rc);
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    // It is wider than the test in vqxc_site_kind: "localhost" is of the remote kind yet sets this
    // flag, which later selects the mode in vqxc_site_set_config.
    local_server_ = path_.rfind("local", 0) == 0 ? 1 : 0;
    return 0;
}

// A command without a request in the foreground; a failed call's reply is released.
static int site_ask(vqxc_server_t *ch, const vqxs_host_sink_t *host, uint32_t command,
                    pbuf_t *reply) {
    // Callers pass an uninitialised buffer. After success the reply is theirs to release; after a
    // failure it is already released.
    pbuf_init(reply);
    int rc = vqxc_server_call(ch, host, command, nullptr, reply, VQXC_PRIORITY_FOREGROUND);
    if (rc != 0) vqxc_server_free_reply(ch, reply);
    return rc;
}

int site::read_server_config(const vqxs_host_sink_t *host) {
    pbuf_t reply;
    int rc = site_ask(&channel_, host, vqx_cmd_config_read.command, &reply);
    if (rc != 0) return rc;
    vqx_config_text::record answer;
    rc = vqx_record_decode<vqx_config_text>(&reply, &answer);
    std::string text;
    try {
        // The text is copied so that the reply can be released at one place, ahead of both the
        // decode check and the parse.
        if (rc == 0) text = answer.text;
    } catch (const std::bad_alloc &) {
        vqxc_server_free_reply(&channel_, &reply);
        return vqxc_error(VQXC_E_MEMORY, SYS_ERROR_NOT_ENOUGH_MEMORY, "mem size: configuration");
    }
    vqxc_server_free_reply(&channel_, &reply);
    if (rc != 0)
        return vqxc_error(VQXC_E_INVALID_DATA, SYS_ERROR_INVALID_DATA,
                          "configuration answer too short");
    rc = cfg_parse_text(&config_, text.c_str());
    if (rc != 0) return vqxc_error(VQXC_E_INVALID_DATA, rc, "server configuration not readable");
    return 0;
}

// Collects the entries in a local list and replaces devices_ once the whole configuration has
// passed. An invalid id fails the call and leaves the map empty, not holding the devices of an
// earlier start.
int site::build_devices() {
    std::vector<site_device_entry> list;
    cfg_iter_t it;
    if (cfg_children_begin(&config_, "device", &it)) {
        while (cfg_iter_next(&it) != nullptr) {
            const char *section = cfg_iter_key(&it);
            if (!section) break;
            // The iterator gives the section's key, and the node is looked up again by path: key
            // "cam1" becomes "device/cam1".
            std::string p = std::string("device/") + section;
            const cfg_node_t *node = cfg_find_node(&config_, nullptr, p.c_str());
            if (!node) continue;
            int id = cfg_get_int(&config_, node, "id", 0);
            // A missing id reads as 0 and is rejected here too. The accepted range 1 to 65535 is
            // what makes the cast to uint16_t below lossless.
            if (id <= 0 || id > 0xffff) {
                devices_.clear();
                return vqxc_error(VQXC_E_INIT, SYS_E_INVALID_DEVICE,
                                  "device %.100s without a valid id", section);
            }
            site_device_entry e;
            e.id = static_cast<uint16_t>(id);
            e.key = section;
            e.name = cfg_get_string(&config_, node, "name", "");
            e.type = cfg_get_string(&config_, node, "type", "");
            e.path = cfg_get_string(&config_, node, "path", "");
            list.push_back(std::move(e));
        }
    }
    devices_.clear();
    // With two sections of the same id, the later one in the list replaces the earlier.
    for (auto &e : list) devices_[e.id] = std::move(e);
    return 0;
}

// Expects an open channel and serves both a first connect and the restart after a configuration
// upload. Each step relies on the ones before it: the exchange receives this site with name, alias
// and devices already set, and the state from get_data decides whether variables and cache index
// are asked for.
int site::vqxc_site_start(const vqxs_host_sink_t *host) {
    vqxc_log_line(client_log_ptr(), "vqxc_site_start");
    interval1_ms_ = interval2_ms_ = VQXC_POLL_INTERVAL_MS;
    // Saves the last error before stopping, since the stop talks to the server and may overwrite
    // it. The stop also ends the session, but closing the channel is left to the caller.
    auto fail = [&](int rc) {
        vqxc_log_line(client_log_ptr(), "vqxc_site_start error");
        int code = 0, sys = 0;
        const char *text = nullptr;
        vqxc_error_get(&code, &sys, &text);
        std::string saved = text ? text : "";
        vqxc_site_stop(host, true);
        return vqxc_error(rc, sys, "%s", saved.c_str());
    };
    int rc = read_server_config(host);
    if (rc != 0) return fail(rc);
    const char *n = cfg_get_value_at(&config_, "site", "name");
    // An absent or empty name becomes "0000", and an absent or empty alias takes the resulting
    // name.
    name_ = n && *n ? n : "0000";
    const char *a = cfg_get_value_at(&config_, "site", "alias");
    alias_ = a && *a ? a : name_;
    rc = build_devices();
    if (rc != 0) return fail(rc);
    rc = exchange_->cache_open(*this);
    if (rc != 0) return fail(vqxc_error(VQXC_E_INIT, rc, "cache database not opened"));
    site_report(host, VQXC_REPORT_SITE_DATA);
    rc = exchange_->get_data(*this, host);
    if (rc != 0) return fail(rc);
    site_report(host, VQXC_REPORT_VARIABLES);
    if (exchange_->full_data()) {
        rc = exchange_->get_variables(*this, host, true);
        if (rc != 0) return fail(rc);
    }
    site_report(host, VQXC_REPORT_CACHE_INDEX);
    if (exchange_->full_data()) {
        rc = exchange_->get_cache_index(*this, host, true);
        // Busy is accepted for the cache index alone; during start the same code from the site
        // data or the variables fails the start.
        if (rc != 0 && rc != VQXC_E_BUSY) return fail(rc);
    }
    int64_t now = site_now_ms();
    // Makes both steps due on the first pass: at now = 5000 with an interval of 1000 the last run
    // is 4000, and the difference reaches the interval.
    last1_ms_ = now - interval1_ms_;
    last2_ms_ = now - interval2_ms_;
    stop_flag_.store(0);
    refresh_flag_.store(0);
    {
        // vqxc_site_stop raises the wake flag even when no thread is there to consume it. Left
        // set, it would make the new thread skip its first wait.
        std::lock_guard<std::mutex> hold(wake_mutex_);
        wake_set_ = false;
    }
    if (poll_thread_enabled_) {
        try {
            poll_thread_ = std::thread(&site::poll_thread_function, this);
        } catch (const std::system_error &e) {
            return fail(vqxc_error(VQXC_E_SYSTEM, e.code().value(), "cannot start poll thread"));
        }
    }
    // Set with or without a poll thread, so it means "started". It also stays set when the poll
    // ends by itself, until vqxc_site_stop runs, so a later disconnect still does the full stop.
    thread_running_.store(1);
    connection_time_ = static_cast<int32_t>(sys_time_now());
    site_report(host, VQXC_REPORT_STARTED);
    vqxc_log_line(client_log_ptr(), "vqxc_site_start done");
    return 0;
}

void site::wake() {
    // Setting the flag under the mutex closes the gap between the thread's check and its wait. A
    // wake that arrives while a step is running stays recorded and is seen afterwards.
    std::lock_guard<std::mutex> hold(wake_mutex_);
    wake_set_ = true;
    wake_cv_.notify_one();
}

void site::poll_due_now() {
    int64_t now = site_now_ms();
    last1_ms_ = now - interval1_ms_;
    last2_ms_ = now - interval2_ms_;
}

void site::refresh_now() {
    refresh_flag_.store(1);
    wake();
}

// Must not run on two threads at once, as the times of the last runs have no lock. Busy answers
// are tolerated and tried again an interval later; other failures end the pass before *wait_ms is
// set.
int site::poll_step(int64_t *wait_ms) {
    int64_t now = site_now_ms();
    int flags = 0;
    int rc = 0;
    if (now - last1_ms_ >= interval1_ms_) {
        // Taken before the call, so the interval counts from the start of the step. Intervals
        // missed during a slow call are not made up; the step simply runs once more.
        last1_ms_ = now;
        rc = exchange_->get_data(*this, nullptr);
        if (rc == 0 && exchange_->full_data() && exchange_->cache_announced())
            rc = exchange_->get_cache_index(*this, nullptr, false);
        if (rc != 0 && rc != VQXC_E_BUSY) return rc;
        // Says that the step ran, not that bytes differ; a derived class that cares must compare
        // for itself.
        flags = VQXC_CHANGED_SITE_DATA;
        uint32_t sec = sys_time_now();
        // Each sighting of the lease restarts the quiet period. Last seen at second 100, failures
        // stay quiet through 159 and are reported again from the first data step at 160 or later.
        if (exchange_->lease_taken()) {
            channel_.quiet_failures = 1;
            lease_seen_sec_ = sec;
        } else if (channel_.quiet_failures && sec - lease_seen_sec_ >= VQXC_LEASE_QUIET_SEC) {
            channel_.quiet_failures = 0;
        }
    }
    if (now - last2_ms_ >= interval2_ms_) {
        last2_ms_ = now;
        if (exchange_->full_data()) {
            rc = exchange_->get_variables(*this, nullptr, false);
            if (rc != 0 && rc != VQXC_E_BUSY) return rc;
        }
        flags |= VQXC_CHANGED_VARIABLES;
    }
    rc = exchange_->cache_recreate_if_asked(*this);
    if (rc != 0) return rc;
    if (flags != 0 && exchange_->full_data() && !destroying_.load()) {
        // Held during the whole notification so that owners reading under site_lock() do not see a
        // half-applied change. The mutex is not recursive, so OnSiteChanged must not lock it
        // again.
        std::lock_guard<std::mutex> hold(site_lock_);
        int r = OnSiteChanged(flags);
        if (r != 0) return vqxc_error(VQXC_E_DATA_CHANGED, r, "site change handling failed");
    }
    // The clock is read again because the calls above take time. With last runs at 5000 and 5400,
    // intervals of 1000 and a clock of 5600, 400 and 800 ms remain and the wait is 400. An overdue
    // step gives 0.
    int64_t after = site_now_ms();
    int64_t left1 = interval1_ms_ - (after - last1_ms_);
    int64_t left2 = interval2_ms_ - (after - last2_ms_);
    int64_t w = std::min(left1 < 0 ? 0 : left1, left2 < 0 ? 0 : left2);
    *wait_ms = w;
    return 0;
}

void site::poll_thread_function() {
    int result = 0;
    // An exception leaving a thread function would terminate the process, so the handlers below
    // turn it into a result for OnConnectionLost.
    try {
        for (;;) {
            int64_t wait_ms = 0;
            result = poll_step(&wait_ms);
            if (result != 0) break;
            std::unique_lock<std::mutex> hold(wake_mutex_);
            // A wake that came during the pass skips the wait altogether, and so does a step that
            // is already due.
            if (!wake_set_ && wait_ms > 0) {
                // The wait follows the system layer's clock, so a fake clock in a test can
                // end it by advancing and waking.
                wake_cv_.wait_for(hold, std::chrono::milliseconds(wait_ms),
                                  [this] { return wake_set_; });
            }
            if (wake_set_) {
                wake_set_ = false;
                // Stop is looked at between passes, so a stop request waits for the running step
                // and its server calls to finish.
                if (stop_flag_.load()) {
                    stop_flag_.store(0);
                    result = 0;
                    break;
                }
                // Reads and clears the request in one operation, so a refresh asked for meanwhile
                // is not lost. Moving the last run back makes the variables due on the next pass
                // and leaves the site data on its own schedule.
                if (refresh_flag_.exchange(0)) last2_ms_ = site_now_ms() - interval2_ms_;
            }
        }
    } catch (const std::bad_alloc &) {
        result =
            vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_NOT_ENOUGH_MEMORY, "out of memory in poll thread");
    } catch (const std::system_error &e) {
        result = vqxc_error(VQXC_E_SYSTEM, e.code().value(), "%.200s", e.what());
    } catch (...) {
        result = vqxc_error(VQXC_E_SYSTEM, 0, "poll thread exception");
    }
    int code = 0, sys = 0;
    const char *text = nullptr;
    if (result != 0) vqxc_error_get(&code, &sys, &text);
    // Runs on the poll thread, also after an ordinary stop, then with 0 and an empty text. The
    // handler must not call vqxc_site_stop or vqxc_site_disconnect directly, because they would
    // join the thread they run on.
    if (!destroying_.load()) OnConnectionLost(result, sys, result != 0 && text ? text : "");
}

// Can be called when nothing is running. With end_session false the session on the server stays
// open, which the configuration upload needs for the write that follows.
int site::vqxc_site_stop(const vqxs_host_sink_t *host, bool end_session) {
    site_report(host, VQXC_REPORT_STOP);
    stop_flag_.store(1);
    wake();
    // Everything below relies on the thread being gone: it would otherwise use the channel, the
    // devices and the cache while they are being cleared.
    if (poll_thread_.joinable()) poll_thread_.join();
    // A thread that had already ended by itself did not consume the request, so it is taken back
    // here.
    stop_flag_.store(0);
    if (end_session && connected()) {
        vqxc_log_line(client_log_ptr(), "vqxc_site_stop");
        pbuf_t reply;
        pbuf_init(&reply);
        // The result is not looked at; the local side is cleared whether or not the server
        // answered.
        vqxc_server_call(&channel_, host, VQXC_CMD_END_SESSION, nullptr, &reply,
                         VQXC_PRIORITY_FOREGROUND);
        vqxc_server_free_reply(&channel_, &reply);
    }
    site_report(host, VQXC_REPORT_DISCONNECTED);
    exchange_->clear(*this);
    devices_.clear();
    exchange_->cache_close(*this);
    thread_running_.store(0);
    connection_time_ = -1;
    return 0;
}

int site::vqxc_site_disconnect(const vqxs_host_sink_t *host) {
    vqxc_log_line(client_log_ptr(), "vqxc_site_disconnect");
    // After a failed start the stop has already run and both conditions are false, so it is not
    // repeated. A poll thread that ended on an error is still joinable and is collected here.
    if (thread_running_.load() || poll_thread_.joinable()) vqxc_site_stop(host, true);
    vqxc_server_close(&channel_, host);
    vqxc_server_destroy(&channel_, host);
    site_report(host, VQXC_REPORT_DISCONNECTED);
    exchange_->reset(*this);
    // Emptied but not destroyed, so the same site can connect again without a new
    // vqxc_site_create.
    if (config_ready_) cfg_clear(&config_);
    config_revision_ = 0;
    return 0;
}

// Uploads a configuration and, with restart, stops the site first and starts it again from what
// the server then returns. The checks and the conversion to text come before the stop, so a
// refusal there leaves the poll running.
int site::vqxc_site_set_config(const vqxs_host_sink_t *host, const cfg_node_t *config,
                               bool restart) {
    vqxc_log_line(client_log_ptr(), "vqxc_site_set_config");
    if (!(channel_.rights & VQXS_RIGHT_ADMIN))
        return vqxc_error(VQXC_E_ACCESS, 0, "configuration upload needs the administer right");
    pbuf_t reply;
    int rc = site_ask(&channel_, host, vqx_cmd_client_count.command, &reply);
    if (rc != 0) return rc;
    vqx_client_count_answer_t clients;
    int get = vqx_record_decode<vqx_client_count_answer>(&reply, &clients);
    vqxc_server_free_reply(&channel_, &reply);
    if (get != 0)
        return vqxc_error(VQXC_E_INVALID_DATA, SYS_ERROR_INVALID_DATA,
                          "client count answer too short");
    // A count of 1 passes, which leaves room for this client's own connection.
    if (clients.count > 1) return vqxc_error(VQXC_E_OTHER_CLIENTS, 0, "other users are logged in");
    char *text = nullptr;
    if (cfg_to_text(config, &text) != 0 || !text)
        return vqxc_error(VQXC_E_MEMORY, SYS_ERROR_NOT_ENOUGH_MEMORY,
                          "mem size: configuration text");
    // Frees the text on each way out. The request record just points to it, so it has to live
    // until the encoding is done.
    std::unique_ptr<char, decltype(&free)> hold(text, &free);
    if (restart) vqxc_site_stop(host, false);
    pbuf_t request;
    pbuf_init(&request);
    vqx_config_write_request_t ask;
    // Mode 0 writes without a restart; with one, 1 goes to a local server and 2 to another.
    ask.mode = restart ? (local_server_ ? 1 : 2) : 0;
    ask.text = text;
    rc = vqx_record_encode<vqx_config_write_request>(&request, &ask);
    if (rc != 0) {
        pbuf_free(&request);
        return vqxc_error(VQXC_E_MEMORY, rc, "mem size: configuration request");
    }
    site_report(host, VQXC_REPORT_CONFIG_WRITE);
    rc = vqxc_server_call(&channel_, host, vqx_cmd_config_write.command, &request, &reply,
                          VQXC_PRIORITY_FOREGROUND);
    vqxc_server_free_reply(&channel_, &reply);
    pbuf_free(&request);
    // When the write fails after a stop, no start is tried and the site stays stopped.
    if (!restart || rc != 0) return rc;
    return vqxc_site_start(host);
}

} // namespace vqxc
