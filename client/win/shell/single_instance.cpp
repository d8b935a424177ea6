#include "shell/single_instance.h"

#include "shell/proc_list.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>

#include "common/log.h"
#include "common/sys/error.h"

// How long a second start waits for the running client's socket to take its message. The
// socket is local: both steps end at once unless the running client hangs.
#define SINGLE_INSTANCE_IO_MS 2000

std::string single_instance_encode(const std::string &file) {
    // Cut after 260 characters (UTF-8 lead bytes).
    size_t end = 0, chars = 0;
    while (end < file.size()) {
        unsigned char c = static_cast<unsigned char>(file[end]);
        if ((c & 0xC0) != 0x80) {
            if (chars == SINGLE_INSTANCE_NAME_MAX) break;
            ++chars;
        }
        ++end;
    }
    std::string name = file.substr(0, end);
    // A zero inside would end the name early on the other side.
    name = name.substr(0, name.find('\0'));
    uint32_t len = static_cast<uint32_t>(name.size() + 1);
    std::string out;
    out.reserve(4 + len);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((len >> (8 * i)) & 0xFF));
    out += name;
    out.push_back('\0');
    return out;
}

int single_instance_parse(const uint8_t *data, size_t size, std::string *file, size_t *used) {
    *used = 0;
    if (size < 4) return 0;
    uint32_t len = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                   static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    if (len < 1 || len > SINGLE_INSTANCE_MESSAGE_MAX - 4) return SYS_ERROR_INVALID_PARAMETER;
    if (size - 4 < len) return 0;
    const uint8_t *name = data + 4;
    if (name[len - 1] != 0) return SYS_ERROR_INVALID_PARAMETER;
    if (memchr(name, 0, len - 1) != nullptr) return SYS_ERROR_INVALID_PARAMETER;
    file->assign(reinterpret_cast<const char *>(name), len - 1);
    *used = 4 + len;
    return 0;
}

QString single_instance_safe_user_name(const QString &user) {
    QString out = user;
    for (QChar &c : out) {
        char16_t u = c.unicode();
        bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!keep) c = QLatin1Char('_');
    }
    return out;
}

QString single_instance_mark_name(const QString &user, bool machine_wide) {
    if (machine_wide || user.isEmpty()) return QStringLiteral("VQX CLIENT");
    return (QStringLiteral("VQX CLIENT ") + single_instance_safe_user_name(user))
        .left(SINGLE_INSTANCE_MARK_MAX);
}

namespace {

// True when at least count processes named exactly "vqxcwin" run (only the user's own when
// per_user).
bool single_instance_count_clients(int count, bool per_user) {
    return proc_count_named("/proc", "vqxcwin", per_user, count) >= count;
}

} // namespace

CSingleInstance::CSingleInstance(const QString &dir, const QString &user, QObject *parent)
    : QObject(parent), dir_(dir), user_(user) {}

CSingleInstance::~CSingleInstance() {
    Release();
}

QString CSingleInstance::CurrentUserName() {
    struct passwd pw {};
    struct passwd *res = nullptr;
    char buf[1024];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) != 0 || res == nullptr) return {};
    return QString::fromUtf8(res->pw_name).left(256);
}

QString CSingleInstance::LockPath(bool machine_wide) const {
    return dir_ + QLatin1Char('/') + single_instance_mark_name(user_, machine_wide) +
           QStringLiteral(".lock");
}

QString CSingleInstance::SocketPath() const {
    return dir_ + QLatin1Char('/') + single_instance_mark_name(user_, false) +
           QStringLiteral(".sock");
}

bool CSingleInstance::HandOver(const QString &file) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(SINGLE_INSTANCE_IO_MS)) return false;
    std::string msg = single_instance_encode(file.toStdString());
    socket.write(msg.data(), static_cast<qint64>(msg.size()));
    bool sent = socket.waitForBytesWritten(SINGLE_INSTANCE_IO_MS) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (!sent)
        sys_log_print(nullptr, SYS_LOG_WARNING, "vqxcwin",
                      "the running client did not take the hand-over");
    return sent;
}

bool CSingleInstance::IsAnotherInstanceRunning(bool machine_wide) {
    if (lock_fd_ >= 0) return false;
    bool wide = machine_wide || user_.isEmpty();
    QByteArray path = LockPath(wide).toLocal8Bit();
    // Another user's machine-wide lock file can still be locked through a read-only open.
    int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES) fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        sys_log_print(nullptr, SYS_LOG_WARNING, "vqxcwin", "client mark %s: %s", path.constData(),
                      strerror(err));
        if (err != EACCES) return true;
        // No mark to be had: count the clients instead (this one is one of them).
        return single_instance_count_clients(2, !wide);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return true;
    }
    lock_fd_ = fd;

    // The hand-overs of later starts. A socket left by a client that ended is replaced: the
    // lock says no client of this user runs.
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(SocketPath());
    if (!server_->listen(SocketPath())) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "vqxcwin", "client hand-over socket: %s",
                      server_->errorString().toLocal8Bit().constData());
    }
    connect(server_, &QLocalServer::newConnection, this, &CSingleInstance::OnConnection);
    return false;
}

void CSingleInstance::Release() {
    if (server_ != nullptr) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    if (lock_fd_ >= 0) {
        close(lock_fd_);
        lock_fd_ = -1;
    }
}

void CSingleInstance::OnConnection() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0) OnReadable(socket);
    }
}

void CSingleInstance::OnReadable(QLocalSocket *socket) {
    // One message per connection: bytes wait in the socket until it is whole.
    QByteArray head = socket->peek(SINGLE_INSTANCE_MESSAGE_MAX);
    std::string file;
    size_t used = 0;
    int rc = single_instance_parse(reinterpret_cast<const uint8_t *>(head.constData()),
                                   static_cast<size_t>(head.size()), &file, &used);
    if (rc != 0) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "vqxcwin",
                      "client hand-over: a message that is not one");
        socket->abort();
        return;
    }
    if (used == 0) return;
    socket->read(static_cast<qint64>(used));
    socket->disconnectFromServer();
    emit fileReceived(QString::fromStdString(file));
}

#include "moc_single_instance.cpp"
