/*
 * Plays a scripted peer behind a transport row: the row's functions find the script held by the
 * channel's context and pass each operation to it. Tests append steps to a queue, and reads and
 * writes consume them from the head through next_, first letting take_error handle pauses and
 * error steps. Each script's mutex guards its queue and its records, while a separate mutex guards
 * the table that maps paths to scripts.
 */
#include "fake_channel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "common/sys/time.h"

namespace vqx_test {

namespace {

std::mutex g_scripts_mutex;
std::map<std::string, std::shared_ptr<fake_script>> g_scripts;

// Shares ownership, so a channel still open after fake_channel_reset keeps a valid script.
struct fake_context {
    std::shared_ptr<fake_script> script;
};

// Needs a context that fake_create has filled; before that the script pointer is empty.
fake_script &script_of(void *ctx) {
    return *static_cast<fake_context *>(ctx)->script;
}

int fake_create(void *ctx, const char *remainder) {
    static_cast<fake_context *>(ctx)->script =
        fake_channel_script(std::string("fake:") + remainder);
    return 0;
}

int fake_open(void *ctx, const char *remainder) {
    return script_of(ctx).on_open(remainder);
}

int fake_close(void *ctx) {
    return script_of(ctx).on_close();
}

int fake_read(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms, comm_param *) {
    return script_of(ctx).on_read(length, buf, timeout_ms);
}

int fake_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms, comm_param *) {
    return script_of(ctx).on_write(length, buf, timeout_ms);
}

int fake_flush(void *ctx, comm_param *) {
    return script_of(ctx).on_flush();
}

int fake_control_op(void *ctx, uint32_t code, uint32_t length, void *buf) {
    if (ctx == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return script_of(ctx).on_control(code, length, buf);
}

} // namespace

const comm_transport_t fake_transport = {
    .prefix = "fake:",
    VQX_CONTEXT(fake_context),
    .create = fake_create,
    .open = fake_open,
    .close = fake_close,
    .read_ex = fake_read,
    .write_ex = fake_write,
    .flush = fake_flush,
    .control = fake_control_op,
};

int fake_channel_register() {
    return comm_device_register_transport(&fake_transport);
}

std::shared_ptr<fake_script> fake_channel_script(const std::string &path) {
    std::lock_guard<std::mutex> lock(g_scripts_mutex);
    // Indexing inserts an empty slot for an unknown path, which is why test and channel may ask
    // for the script in either order.
    auto &slot = g_scripts[path];
    if (!slot) slot = std::make_shared<fake_script>();
    return slot;
}

void fake_channel_reset() {
    std::lock_guard<std::mutex> lock(g_scripts_mutex);
    // Drops the table's references only; a later request for the same path makes a new script,
    // separate from one an open channel still holds.
    g_scripts.clear();
}

std::string fake_hex(const std::string &bytes) {
    std::string out;
    // Room for a space, two digits and the terminating zero; bytes 01 and ff give "01 ff".
    char pair[4];
    for (unsigned char c : bytes) {
        snprintf(pair, sizeof pair, out.empty() ? "%02x" : " %02x", c);
        out += pair;
    }
    return out;
}

fake_script &fake_script::expect(std::string bytes) {
    std::lock_guard<std::mutex> lock(m_);
    steps_.push_back({kind::expect, std::move(bytes), {}, 0, 0});
    return *this;
}

fake_script &fake_script::answer(std::string bytes, std::vector<size_t> split) {
    std::lock_guard<std::mutex> lock(m_);
    steps_.push_back({kind::answer, std::move(bytes), std::move(split), 0, 0});
    return *this;
}

fake_script &fake_script::pause(uint32_t ms) {
    std::lock_guard<std::mutex> lock(m_);
    // The code field carries the milliseconds here, not a result; take_error reads it back as the
    // sleep time.
    steps_.push_back({kind::pause, {}, {}, 0, int(ms)});
    return *this;
}

fake_script &fake_script::time_out() {
    std::lock_guard<std::mutex> lock(m_);
    steps_.push_back({kind::time_out, {}, {}, 0, SYS_ERROR_TIMEOUT});
    return *this;
}

fake_script &fake_script::peer_closed() {
    std::lock_guard<std::mutex> lock(m_);
    steps_.push_back({kind::peer_closed, {}, {}, 0, SYS_ERROR_GRACEFUL_DISCONNECT});
    return *this;
}

fake_script &fake_script::fail(int code) {
    std::lock_guard<std::mutex> lock(m_);
    steps_.push_back({kind::fail, {}, {}, 0, code});
    return *this;
}

fake_script &fake_script::abort() {
    std::lock_guard<std::mutex> lock(m_);
    steps_.push_back({kind::abort, {}, {}, 0, SYS_ERROR_IO_DEVICE});
    return *this;
}

fake_script &fake_script::control_answer(uint32_t code, int result, std::string bytes) {
    std::lock_guard<std::mutex> lock(m_);
    replies_.push_back({code, result, std::move(bytes)});
    return *this;
}

fake_script &fake_script::fail_open(int code) {
    std::lock_guard<std::mutex> lock(m_);
    open_result_ = code;
    return *this;
}

std::vector<std::string> fake_script::failures() const {
    std::lock_guard<std::mutex> lock(m_);
    return failures_;
}

std::string fake_script::report() const {
    std::lock_guard<std::mutex> lock(m_);
    std::string out;
    for (const auto &f : failures_)
        out += f + "\n";
    return out;
}

bool fake_script::done() const {
    std::lock_guard<std::mutex> lock(m_);
    // Also true for a script without steps, and false while an answer or expected write is partly
    // consumed.
    return next_ == steps_.size();
}

std::string fake_script::written() const {
    std::lock_guard<std::mutex> lock(m_);
    return written_;
}

std::vector<fake_control> fake_script::controls() const {
    std::lock_guard<std::mutex> lock(m_);
    return controls_;
}

std::vector<std::string> fake_script::opened_paths() const {
    std::lock_guard<std::mutex> lock(m_);
    return opens_;
}

int fake_script::close_count() const {
    std::lock_guard<std::mutex> lock(m_);
    return closes_;
}

int fake_script::flush_count() const {
    std::lock_guard<std::mutex> lock(m_);
    return flushes_;
}

// Takes no lock: the callers already hold m_, which is not recursive.
void fake_script::add_failure(std::string text) {
    failures_.push_back(std::move(text));
}

int fake_script::on_open(const char *remainder) {
    std::lock_guard<std::mutex> lock(m_);
    opens_.emplace_back(remainder);
    // Opening again ends an abort but does not rewind the queue; the script goes on at next_.
    aborted_ = false;
    int r = open_result_;
    // Cleared after use, so a scripted open failure hits one open and the next succeeds.
    open_result_ = 0;
    return r;
}

int fake_script::on_close() {
    std::lock_guard<std::mutex> lock(m_);
    ++closes_;
    return 0;
}

int fake_script::on_flush() {
    std::lock_guard<std::mutex> lock(m_);
    ++flushes_;
    return 0;
}

// The caller must hold m_. A result of 0 means that the caller goes on itself: the head is an
// expect or answer step, or the script has ended.
int fake_script::take_error(uint32_t timeout_ms) {
    if (aborted_) return SYS_ERROR_IO_DEVICE;
    // Consecutive pauses add up: pause(20) and pause(30) sleep 50 ms before the following step is
    // looked at.
    for (; next_ < steps_.size() && steps_[next_].k == kind::pause; ++next_)
        sys_sleep(uint32_t(steps_[next_].code));
    if (next_ == steps_.size()) return 0;
    step &s = steps_[next_];
    switch (s.k) {
    case kind::time_out:
        ++next_;
        // Waiting through the sys layer lets the fake clock move as a real port would.
        if (timeout_ms != COMM_TIMEOUT_INFINITE) sys_sleep(timeout_ms);
        return s.code;
    case kind::abort:
        ++next_;
        // Set besides consuming the step, so later reads and writes fail at the top without using
        // up the queue.
        aborted_ = true;
        return s.code;
    case kind::peer_closed:
    case kind::fail:
        ++next_;
        return s.code;
    default:
        return 0;
    }
}

int fake_script::on_read(uint32_t *length, void *buf, uint32_t timeout_ms) {
    std::unique_lock<std::mutex> lock(m_);
    // The requested size has to be saved before length is zeroed, as the error returns below must
    // report no bytes.
    uint32_t asked = *length;
    *length = 0;
    if (int r = take_error(timeout_ms); r != 0) return r;
    if (next_ == steps_.size()) {
        // Released before the sleep so that other threads can extend or inspect the script
        // meanwhile.
        lock.unlock();
        if (timeout_ms != COMM_TIMEOUT_INFINITE) sys_sleep(timeout_ms);
        return SYS_ERROR_TIMEOUT;
    }
    step &s = steps_[next_];
    // The expect step stays at the head, so the right write can still follow this recorded
    // failure.
    if (s.k != kind::answer) {
        add_failure("read while the script expects a write of " + fake_hex(s.bytes.substr(s.used)));
        return SYS_ERROR_TIMEOUT;
    }
    size_t left = s.bytes.size() - s.used;
    size_t piece = left;
    // With 8 bytes and split {3}, a read asking 5 gets 3 and a time-out; the next one asking 5
    // gets the other 5 and 0.
    if (!s.split.empty()) piece = std::min(left, s.split.front());
    size_t n = std::min<size_t>(asked, piece);
    if (n != 0) memcpy(buf, s.bytes.data() + s.used, n);
    s.used += n;
    if (!s.split.empty()) {
        // A read smaller than the piece shortens it: asking 2 of a piece of 3 leaves 1 for the
        // next read.
        s.split.front() -= std::min(s.split.front(), n);
        if (s.split.front() == 0) s.split.erase(s.split.begin());
    }
    if (s.used == s.bytes.size()) ++next_;
    *length = uint32_t(n);
    // Fewer bytes than asked count as a time-out even though length reports the bytes delivered.
    return n < asked ? SYS_ERROR_TIMEOUT : 0;
}

int fake_script::on_write(uint32_t *length, const void *buf, uint32_t timeout_ms) {
    std::lock_guard<std::mutex> lock(m_);
    std::string data(static_cast<const char *>(buf), *length);
    *length = 0;
    if (int r = take_error(timeout_ms); r != 0) return r;
    // Recorded after the error steps but before the comparison, so mismatched writes are kept
    // while those that met an error step are not.
    written_ += data;
    if (next_ == steps_.size()) {
        add_failure("write after the end of the script: " + fake_hex(data));
        return k_fake_mismatch;
    }
    step &s = steps_[next_];
    if (s.k != kind::expect) {
        add_failure("write while the script has an answer to read: " + fake_hex(data));
        return k_fake_mismatch;
    }
    // Compares against the unread rest of the step: for expect("abcd"), writes "ab" and "cd" both
    // match, and the second completes it. A mismatch leaves used unchanged.
    std::string wanted = s.bytes.substr(s.used, data.size());
    if (data.size() > s.bytes.size() - s.used || data != wanted) {
        add_failure("write mismatch: expected " + fake_hex(s.bytes.substr(s.used)) + ", got " +
                    fake_hex(data));
        return k_fake_mismatch;
    }
    s.used += data.size();
    if (s.used == s.bytes.size()) ++next_;
    *length = uint32_t(data.size());
    return 0;
}

int fake_script::on_control(uint32_t code, uint32_t length, void *buf) {
    std::lock_guard<std::mutex> lock(m_);
    std::string data;
    if (buf != nullptr) data.assign(static_cast<const char *>(buf), length);
    controls_.push_back({code, std::move(data)});
    // Replies are not consumed and the first entry for a code wins, so a code gives the same
    // answer each time.
    for (const auto &reply : replies_) {
        if (reply.code != code) continue;
        // The copy stops at the smaller of the caller's buffer and the scripted bytes; the rest of
        // a larger buffer is left as it was.
        if (buf != nullptr && !reply.bytes.empty())
            memcpy(buf, reply.bytes.data(), std::min<size_t>(length, reply.bytes.size()));
        return reply.result;
    }
    return SYS_ERROR_INVALID_PARAMETER;
}

} // namespace vqx_test
