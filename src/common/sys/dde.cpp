// The DDE window over a Unix stream socket (see dde.h for the wire format).
#include "common/sys/dde.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <list>
#include <new>
#include <poll.h>
#include <set>
#include <string>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "common/comm/pipe.h"
#include "common/log.h"
#include "common/peer_log.h"
#include "common/sys/error.h"

namespace {

constexpr const char *k_dde_tag = "dde";
// The most one conversation is read per pass; poll reports the rest again, so a busy client cannot
// hold up the others.
constexpr size_t k_dde_read_chunk = 4096;

// The one window of the process (the slot the thread and the posts find it by).
std::atomic<sys_dde_t *> g_dde_window{nullptr};

struct dde_item_t {
    std::string topic, item;
    bool changed = false;
};

// One client connection. The window's thread alone works on it while the window is open, so its
// members need no lock.
struct dde_conversation_t {
    int fd = -1;
    std::string peer; // the client's user ("uid 1000"): the key of the refusals' log limit
    bool connected = false;
    std::string topic;
    std::set<std::string> links;  // advised items
    std::vector<uint8_t> in, out; // bytes received and not parsed, queued and not sent
    bool dropped = false;         // ended: removed after the current pass
};

} // namespace

// What the window's thread shares with its owner and with posting threads is wake, stop and the
// items under lock; the conversations and the accept pause belong to the thread.
struct sys_dde_state_t {
    comm_pipe_listener_t listener;
    int wake = -1; // eventfd: an advise was posted, or the window closes
    std::atomic<bool> stop{false};
    sys_mutex_t lock; // guards items
    bool lock_made = false;
    std::vector<dde_item_t> items; // in the order first posted; they live as long as the window
    std::list<dde_conversation_t> conversations; // the thread's own
    int accept_pause_ms = 0;                     // out of descriptors: the listener rests this long
    // The warnings about refused messages, limited per client user.
    sys::peer_log refusals{SYS_PEER_LOG_LINES, SYS_PEER_LOG_PERIOD_MS, SYS_PEER_LOG_TABLE,
                           "DDE client", "refusal"};
};

namespace {

int dde_errno_code() {
    // EIO stands in when errno is 0, so the code is not derived from "no error".
    return sys_errno_to_code(errno ? errno : EIO);
}

void dde_wake(sys_dde_state_t *s) {
    uint64_t one = 1;
    ssize_t w = write(s->wake, &one, sizeof one);
    (void)w; // a full counter still wakes the thread
}

bool dde_name_ok(const char *name) {
    return name != nullptr && strlen(name) <= SYS_DDE_NAME_MAX;
}

// Runs only when no thread uses the state: after the join in sys_dde_close, or in sys_dde_open
// when the thread did not start. It copes with a half-built state, as wake stays -1 and lock_made
// false until each is created.
void dde_state_free(sys_dde_state_t *s) {
    comm_pipe_unlisten(&s->listener);
    if (s->wake >= 0) close(s->wake);
    for (dde_conversation_t &c : s->conversations)
        if (c.fd >= 0) close(c.fd);
    if (s->lock_made) sys_mutex_destroy(&s->lock);
    s->refusals.flush();
    delete s;
}

// ---- one conversation -------------------------------------------------------------------

// Queues a message; a conversation whose client does not read is dropped.
void dde_send(dde_conversation_t &c, char kind, const char *f0 = nullptr,
              const char *f1 = nullptr) {
    if (c.dropped) return;
    sys_dde_message_t m;
    // Two length bytes come before the body, hence the extra 2.
    uint8_t frame[2 + SYS_DDE_MESSAGE_MAX];
    size_t n = 0;
    if (sys_dde_message_set(&m, kind, f0, f1) != 0 ||
        sys_dde_message_encode(&m, frame, sizeof frame, &n) != 0) {
        sys_log_print(NULL, SYS_LOG_ERROR, k_dde_tag, "cannot encode a message of kind '%c'", kind);
        return;
    }
    // Checked before anything is appended, so the queue takes a message whole or not at all.
    if (c.out.size() + n > SYS_DDE_OUTPUT_MAX) {
        sys_log_print(NULL, SYS_LOG_WARNING, k_dde_tag,
                      "conversation on topic \"%s\" does not read its data: closed",
                      c.topic.c_str());
        c.dropped = true;
        return;
    }
    c.out.insert(c.out.end(), frame, frame + n);
}

// Sends what is queued as far as the socket takes it; a broken socket drops the conversation.
void dde_flush(dde_conversation_t &c) {
    size_t done = 0;
    while (done < c.out.size()) {
        // One thread serves every client, so the send must not block; MSG_NOSIGNAL turns a
        // vanished reader into an error instead of a SIGPIPE, which by default ends the process.
        ssize_t n =
            send(c.fd, c.out.data() + done, c.out.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The socket is full: the rest stays queued, and the thread polls for POLLOUT while the
        // queue is not empty.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        c.dropped = true;
        break;
    }
    // Only the sent part goes: with 5000 bytes queued and 3000 taken, the last 2000 stay for the
    // next flush.
    c.out.erase(c.out.begin(), c.out.begin() + ptrdiff_t(done));
}

// A protocol error: the client is told why, then the connection ends. The warning passes the
// client user's log limit: a client in a loop of malformed messages cannot fill the log.
void dde_refuse(sys_dde_state_t *s, dde_conversation_t &c, const char *why) {
    if (s->refusals.admit(c.peer.c_str()))
        sys_log_print(NULL, SYS_LOG_WARNING, k_dde_tag, "client message refused <%s>: %s",
                      c.peer.c_str(), why);
    dde_send(c, 'E', why);
    // Flushed here because the thread's pass does not flush dropped conversations. The drop comes
    // last, since dde_send ignores a conversation already marked.
    dde_flush(c);
    c.dropped = true;
}

// The owner's advises of an ending conversation are stopped as the client would have.
void dde_release_links(sys_dde_t *dde, dde_conversation_t &c) {
    for (const std::string &item : c.links) {
        char none[1] = {0};
        dde->request(dde->user, SYS_DDE_ADVISE_STOP, c.topic.c_str(), item.c_str(), none, 0);
    }
    // Cleared so that a second release finds nothing: after an 'X' the removal pass calls this
    // again for the same conversation.
    c.links.clear();
}

// Marks an item as changed and wakes the thread; the value is not stored but asked of the owner
// when it is sent. Three posts of one item before the thread gets to it thus become a single 'V'
// with the value of that moment.
int dde_mark(sys_dde_state_t *s, const char *topic, const char *item) {
    int r = sys_mutex_lock(&s->lock);
    if (r != 0) {
        sys_log_with_error(NULL, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, r, k_dde_tag,
                           "unable to lock DDE item list");
        return r;
    }
    r = 0;
    try {
        dde_item_t *found = nullptr;
        // One entry per topic and item pair, compared with case, unlike the service name.
        for (dde_item_t &i : s->items)
            if (i.topic == topic && i.item == item) {
                found = &i;
                break;
            }
        if (!found) {
            s->items.push_back(dde_item_t{topic, item, false});
            found = &s->items.back();
        }
        found->changed = true;
    } catch (const std::bad_alloc &) {
        // Caught here so that the lock is still released below.
        r = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    sys_mutex_unlock(&s->lock);
    // Woken after the unlock, so the thread does not wake up just to wait for this lock.
    if (r == 0) dde_wake(s);
    return r;
}

// Answers one decoded message. A conversation must open with 'C', which fixes its topic; only then
// are 'R', 'S', 'U' and 'X' accepted. An 'N' answer leaves the connection open, while a refusal
// ends it.
void dde_handle(sys_dde_t *dde, dde_conversation_t &c, const sys_dde_message_t &m) {
    sys_dde_state_t *s = dde->state;
    if (m.kind == 'C') {
        if (c.connected) return dde_refuse(s, c, "already connected");
        // A wrong service name is no protocol error: the client may send another 'C' on the same
        // connection.
        if (strcasecmp(m.field[0], dde->service) != 0) return dde_send(c, 'N', m.field[0]);
        c.connected = true;
        c.topic = m.field[1];
        // The owner is not asked about the topic here; it first sees it with a request for an
        // item.
        return dde_send(c, 'A', m.field[1]);
    }
    // Kinds such as 'A' or 'V' decode correctly but travel only towards the client.
    if (m.kind != 'R' && m.kind != 'S' && m.kind != 'U' && m.kind != 'X')
        return dde_refuse(s, c, "message kind is not a client's");
    if (!c.connected) return dde_refuse(s, c, "no conversation: connect first");
    const char *topic = c.topic.c_str();
    const char *item = m.field[0];
    switch (m.kind) {
    case 'R': {
        char text[SYS_DDE_TEXT_SIZE] = {0};
        if (!dde->request(dde->user, SYS_DDE_VALUE, topic, item, text, sizeof text))
            return dde_send(c, 'N', item);
        // Terminates the text whatever the owner's function wrote into the buffer.
        text[sizeof text - 1] = '\0';
        return dde_send(c, 'D', item, text);
    }
    case 'S': {
        // A repeated advise is confirmed without asking the owner, so each link has one start and
        // later one stop.
        if (c.links.count(item)) return dde_send(c, 'A', item);
        char none[1] = {0};
        if (!dde->request(dde->user, SYS_DDE_ADVISE_START, topic, item, none, 0))
            return dde_send(c, 'N', item);
        // Recorded only after the owner agreed; otherwise the release would stop an advise that
        // never started.
        c.links.insert(item);
        // Queued before the mark, so the client gets the confirmation ahead of the first 'V',
        // which a later pass sends.
        dde_send(c, 'A', item);
        // The first data at once, as every later post brings them.
        dde_mark(s, topic, item);
        return;
    }
    case 'U': {
        auto link = c.links.find(item);
        if (link == c.links.end()) return dde_send(c, 'N', item);
        // The link is gone even if the owner then answers no; item points into the message, so it
        // outlives the erased entry.
        c.links.erase(link);
        char none[1] = {0};
        bool ok = dde->request(dde->user, SYS_DDE_ADVISE_STOP, topic, item, none, 0);
        return dde_send(c, ok ? 'A' : 'N', item);
    }
    default: // 'X'
        dde_release_links(dde, c);
        c.dropped = true;
        return;
    }
}

// Reads what the client sent and answers every whole message in it.
void dde_receive(sys_dde_t *dde, dde_conversation_t &c) {
    uint8_t buf[k_dde_read_chunk];
    ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // 0 means the client closed its end; other errors are treated the same way.
    if (n <= 0) {
        c.dropped = true; // the client went away
        return;
    }
    // Appended to what an earlier read left over, because a stream may cut a message anywhere.
    c.in.insert(c.in.end(), buf, buf + n);
    size_t at = 0;
    while (!c.dropped && at < c.in.size()) {
        sys_dde_message_t m;
        size_t used = 0;
        const char *error = nullptr;
        if (sys_dde_message_decode(c.in.data() + at, c.in.size() - at, &m, &used, &error) != 0) {
            dde_refuse(dde->state, c, error);
            break;
        }
        // The next message is still incomplete. Its length has passed the decoder's limit by then,
        // so what waits in the buffer stays below 2 + SYS_DDE_MESSAGE_MAX bytes.
        if (used == 0) break;
        at += used;
        dde_handle(dde, c, m);
    }
    // If 10 bytes came and the first message took 7, the other 3 stay as the start of the next
    // one.
    c.in.erase(c.in.begin(), c.in.begin() + ptrdiff_t(at < c.in.size() ? at : c.in.size()));
}

void dde_accept(sys_dde_state_t *s) {
    int fd = accept4(s->listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        // The waiting client stays queued; without descriptors the listener would wake the
        // thread at once again, so it rests for a while.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            sys_log_with_error(NULL, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, dde_errno_code(),
                               k_dde_tag, "cannot accept a DDE client");
            s->accept_pause_ms = 1000;
        }
        return;
    }
    dde_conversation_t c;
    c.fd = fd;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials, so the name in the log does not depend on what the
    // client says.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0)
        c.peer = "uid " + std::to_string(cred.uid);
    else
        c.peer = "?";
    // Accepted first and then refused, so the client learns the reason; it never enters the list
    // and is closed here.
    if (s->conversations.size() >= SYS_DDE_CONVERSATIONS_MAX) {
        dde_refuse(s, c, "too many conversations");
        close(fd);
        return;
    }
    s->conversations.push_back(std::move(c));
}

// Sends the marked items to the conversations that advise them.
void dde_send_advises(sys_dde_t *dde) {
    sys_dde_state_t *s = dde->state;
    if (sys_mutex_lock(&s->lock) != 0) {
        sys_log_print(NULL, SYS_LOG_ERROR, k_dde_tag, "unable to lock DDE item list");
        return;
    }
    // Walked by index, as a post may append while the lock is free and move the elements. Entries
    // are never removed, so the index stays valid.
    for (size_t i = 0; i < s->items.size(); ++i) {
        if (!s->items[i].changed) continue;
        // Each post sends once: the mark goes with it.
        s->items[i].changed = false;
        // Copied for the same reason: a reference into the vector could dangle once the lock is
        // released. Because the mark is cleared before the value is fetched, a post arriving
        // meanwhile sets it again and is not lost.
        std::string topic = s->items[i].topic, item = s->items[i].item;
        sys_mutex_unlock(&s->lock);
        std::vector<dde_conversation_t *> linked;
        for (dde_conversation_t &c : s->conversations)
            if (!c.dropped && c.connected && c.topic == topic && c.links.count(item))
                linked.push_back(&c);
        // The owner is asked once per item, however many conversations advise it, and not at all
        // when none does.
        if (!linked.empty()) {
            char text[SYS_DDE_TEXT_SIZE] = {0};
            if (dde->request(dde->user, SYS_DDE_VALUE, topic.c_str(), item.c_str(), text,
                             sizeof text)) {
                text[sizeof text - 1] = '\0';
                for (dde_conversation_t *c : linked)
                    dde_send(*c, 'V', item.c_str(), text);
            }
        }
        if (sys_mutex_lock(&s->lock) != 0) {
            sys_log_print(NULL, SYS_LOG_ERROR, k_dde_tag, "unable to lock DDE item list");
            return;
        }
    }
    sys_mutex_unlock(&s->lock);
}

// The window's loop. Each pass waits, reads the clients, sends the marked items, accepts one new
// client, then flushes and removes. Removal comes last because the polled pointers must stay valid
// until then; the conversations sit in a std::list, so adding one does not move the others.
int sys_dde_thread(void *arg) {
    auto *dde = static_cast<sys_dde_t *>(arg);
    sys_dde_state_t *s = dde->state;
    sys_thread_set_name("sys_dde_thread");
    std::vector<pollfd> fds;
    std::vector<dde_conversation_t *> polled;
    int result = 0;
    while (!s->stop.load()) {
        fds.clear();
        polled.clear();
        fds.push_back({s->wake, POLLIN, 0});
        // A resting listener is left out of this wait (fd -1 is ignored by poll).
        fds.push_back({s->accept_pause_ms > 0 ? -1 : s->listener.fd, POLLIN, 0});
        for (dde_conversation_t &c : s->conversations) {
            short ev = POLLIN;
            // POLLOUT is asked for only with data queued; an idle socket is nearly always writable
            // and would end every wait at once.
            if (!c.out.empty()) ev |= POLLOUT;
            fds.push_back({c.fd, ev, 0});
            polled.push_back(&c);
        }
        int timeout = s->accept_pause_ms > 0 ? s->accept_pause_ms : -1;
        // The pause covers a single wait: whichever event ends it, the next pass listens again.
        s->accept_pause_ms = 0;
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            result = dde_errno_code();
            sys_log_with_error(NULL, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, result, k_dde_tag,
                               "DDE window wait failed");
            break;
        }
        if (fds[0].revents) {
            uint64_t v;
            // Resets the counter before the marks are looked at, so a post that comes later leaves
            // a new wake for the next pass.
            ssize_t r = read(s->wake, &v, sizeof v);
            (void)r;
            if (s->stop.load()) break;
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            dde_conversation_t &c = *polled[i];
            // Entries 0 and 1 are the wake descriptor and the listener, so conversation i sits at
            // i + 2.
            short rev = fds[i + 2].revents;
            // A hang-up or socket error is also left to the read, which then drops the
            // conversation.
            if (rev & (POLLIN | POLLHUP | POLLERR)) dde_receive(dde, c);
        }
        if (fds[0].revents) dde_send_advises(dde);
        if (fds[1].revents & POLLIN) dde_accept(s);
        for (auto it = s->conversations.begin(); it != s->conversations.end();) {
            // May itself drop the conversation, which the next test then removes in the same pass.
            if (!it->dropped && !it->out.empty()) dde_flush(*it);
            if (it->dropped) {
                dde_release_links(dde, *it);
                close(it->fd);
                it = s->conversations.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The window closes: the owner is not asked any more.
    for (dde_conversation_t &c : s->conversations)
        if (c.fd >= 0) close(c.fd);
    s->conversations.clear();
    return result;
}

} // namespace

void sys_dde_init(sys_dde_t *dde) {
    memset(dde->service, 0, sizeof dde->service);
    dde->request = nullptr;
    dde->user = nullptr;
    sys_thread_init(&dde->thread);
    dde->state = nullptr;
}

int sys_dde_open(sys_dde_t *dde, const char *service, sys_dde_request_t request, void *user) {
    if (dde == nullptr || request == nullptr || service == nullptr || !*service ||
        !dde_name_ok(service)) {
        sys_log_print(NULL, SYS_LOG_ERROR, k_dde_tag, "DDE window: bad service name or function");
        return SYS_ERROR_INVALID_PARAMETER;
    }
    sys_dde_init(dde);
    sys_dde_t *none = nullptr;
    // Claims the process's single slot atomically: of two threads opening at the same time, one
    // gets SYS_ERROR_BUSY.
    if (!g_dde_window.compare_exchange_strong(none, dde)) {
        sys_log_print(NULL, SYS_LOG_ERROR, k_dde_tag,
                      "a DDE window is open in this process already");
        return SYS_ERROR_BUSY;
    }
    auto *s = new (std::nothrow) sys_dde_state_t;
    if (s == nullptr) {
        g_dde_window.store(nullptr);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    // Done before any step that can fail, since dde_state_free closes the listener in every case.
    comm_pipe_listener_init(&s->listener);
    memcpy(dde->service, service, strlen(service) + 1);
    dde->request = request;
    dde->user = user;
    // Lower case in the pipe's name matches the comparison without case in dde_handle: the service
    // "Demo" listens on "dde-demo".
    std::string name = "dde-";
    for (const char *p = service; *p; ++p)
        name += char(tolower(static_cast<unsigned char>(*p)));
    int r = sys_mutex_init(&s->lock);
    if (r == 0) {
        s->lock_made = true;
        s->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (s->wake < 0) r = dde_errno_code();
    }
    if (r == 0) r = comm_pipe_listen(&s->listener, name.c_str());
    if (r == 0) {
        // Set before the thread is created, because the thread reads it as soon as it starts.
        dde->state = s;
        r = sys_thread_create(&dde->thread, sys_dde_thread, dde, 1);
    }
    if (r != 0) {
        sys_log_with_error(NULL, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, r, k_dde_tag,
                           "cannot open the DDE window of service \"%s\"", service);
        // The thread is the last thing created, so on a failure none is running and the state can
        // be freed here.
        dde_state_free(s);
        sys_dde_init(dde);
        g_dde_window.store(nullptr);
        return r;
    }
    return 0;
}

// Closing a window that is not open does nothing. It must not be called from the owner's request
// function, which runs on the thread joined here, and no post may overlap it, as a post works on
// the state being freed.
int sys_dde_close(sys_dde_t *dde) {
    if (dde == nullptr || dde->state == nullptr) return 0;
    sys_dde_state_t *s = dde->state;
    // Set before the wake, so the woken thread is sure to see it.
    s->stop.store(true);
    dde_wake(s);
    int exit_code = 0;
    sys_thread_join(&dde->thread, &exit_code);
    sys_thread_close(&dde->thread);
    dde_state_free(s);
    sys_dde_init(dde);
    sys_dde_t *self = dde;
    // Clears the slot only if it holds this window.
    g_dde_window.compare_exchange_strong(self, nullptr);
    return 0;
}

// Returns once the item is marked, not when it is sent; an item no client advises is accepted too.
int sys_dde_post_advise(sys_dde_t *dde, const char *topic, const char *item) {
    if (dde == nullptr || dde->state == nullptr || !dde_name_ok(topic) || !dde_name_ok(item))
        return SYS_ERROR_INVALID_PARAMETER;
    return dde_mark(dde->state, topic, item);
}

// ---- the wire format ----------------------------------------------------------------------

int sys_dde_message_fields(char kind) {
    switch (kind) {
    case 'X':
        return 0;
    case 'R':
    case 'S':
    case 'U':
    case 'A':
    case 'N':
    case 'E':
        return 1;
    case 'C':
    case 'D':
    case 'V':
        return 2;
    default:
        return -1;
    }
}

int sys_dde_message_set(sys_dde_message_t *m, char kind, const char *f0, const char *f1) {
    int count = sys_dde_message_fields(kind);
    const char *fields[2] = {f0, f1};
    if (count < 0) return SYS_ERROR_INVALID_PARAMETER;
    for (int i = 0; i < 2; ++i) {
        bool given = fields[i] != nullptr;
        // The fields given must match the kind exactly: 'D' without its text fails, and so does
        // 'X' with any field. The checks end before the record is written, so a failure leaves it
        // unchanged.
        if (given != (i < count)) return SYS_ERROR_INVALID_PARAMETER;
        if (given && strlen(fields[i]) > SYS_DDE_NAME_MAX) return SYS_ERROR_INVALID_PARAMETER;
    }
    m->kind = kind;
    m->count = uint8_t(count);
    for (int i = 0; i < 2; ++i) {
        if (i < count)
            memcpy(m->field[i], fields[i], strlen(fields[i]) + 1);
        else
            m->field[i][0] = '\0';
    }
    return 0;
}

int sys_dde_message_encode(const sys_dde_message_t *m, uint8_t *out, size_t size, size_t *written) {
    *written = 0;
    int count = sys_dde_message_fields(m->kind);
    if (count < 0 || count != m->count) return SYS_ERROR_INVALID_PARAMETER;
    // The body is the kind byte plus a length byte and the text of each field. 'R' with "temp" has
    // a body of 1 + 1 + 4 = 6 and a frame of 8 bytes: 0, 6, 'R', 4, then the four letters.
    size_t body = 1;
    size_t lengths[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        // strnlen keeps the scan inside the array even when the terminator is missing.
        lengths[i] = strnlen(m->field[i], sizeof m->field[i]);
        if (lengths[i] > SYS_DDE_NAME_MAX) return SYS_ERROR_INVALID_PARAMETER;
        body += 1 + lengths[i];
    }
    if (size < 2 + body) return SYS_ERROR_INSUFFICIENT_BUFFER;
    out[0] = uint8_t(body >> 8);
    out[1] = uint8_t(body);
    out[2] = uint8_t(m->kind);
    size_t at = 3;
    for (int i = 0; i < count; ++i) {
        out[at++] = uint8_t(lengths[i]);
        memcpy(out + at, m->field[i], lengths[i]);
        at += lengths[i];
    }
    *written = at;
    return 0;
}

// Decodes one message from the front of data. A return of 0 with nothing consumed means more bytes
// are needed; an error comes with a text that dde_receive passes on to the client.
int sys_dde_message_decode(const uint8_t *data, size_t size, sys_dde_message_t *m, size_t *consumed,
                           const char **error) {
    *consumed = 0;
    *error = nullptr;
    if (size < 2) return 0;
    // High byte first: the bytes 1 and 2 give 258.
    size_t body = size_t(data[0]) << 8 | data[1];
    if (body == 0) {
        *error = "empty message";
        return SYS_ERROR_INVALID_DATA;
    }
    // Tested before waiting for the body, so an oversized length is refused after two bytes
    // instead of being buffered.
    if (body > SYS_DDE_MESSAGE_MAX) {
        *error = "message too long";
        return SYS_ERROR_INVALID_DATA;
    }
    if (size < 2 + body) return 0;
    const uint8_t *p = data + 2;
    int count = sys_dde_message_fields(char(p[0]));
    if (count < 0 || count > 2) { // a kind has at most the two fields of the record
        *error = "unknown message kind";
        return SYS_ERROR_INVALID_DATA;
    }
    m->kind = char(p[0]);
    m->count = uint8_t(count);
    m->field[0][0] = m->field[1][0] = '\0';
    size_t at = 1;
    for (int i = 0; i < count; ++i) {
        if (at >= body) {
            *error = "message fields missing";
            return SYS_ERROR_INVALID_DATA;
        }
        size_t n = p[at++];
        // at is already past the length byte and at most body, so the subtraction cannot wrap. In
        // the 'R' example at is 2 and n is 4, which just fits a body of 6.
        if (n > body - at) {
            *error = "message field beyond the message's end";
            return SYS_ERROR_INVALID_DATA;
        }
        // The fields are handled as C strings, so an embedded NUL would silently shorten the name.
        if (memchr(p + at, 0, n) != nullptr) {
            *error = "NUL byte in a message field";
            return SYS_ERROR_INVALID_DATA;
        }
        memcpy(m->field[i], p + at, n);
        m->field[i][n] = '\0';
        at += n;
    }
    // The fields must fill the body exactly: an 'X' has a body of 1, and any byte more is an
    // error.
    if (at != body) {
        *error = "bytes after the message's fields";
        return SYS_ERROR_INVALID_DATA;
    }
    *consumed = 2 + body;
    return 0;
}
