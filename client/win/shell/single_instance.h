// One client per user (or per machine): the mark of a running client and the hand-over of a
// second start's file argument to it.
//
// The mark is an exclusive flock on a lock file in the mark folder (the temporary folder in
// use): "VQX CLIENT <user>.lock" per user, or "VQX CLIENT.lock" for the whole machine (a site
// runs the engine inside the client, or the user name is not known). The lock ends with the
// process, so a crashed client leaves no mark behind.
//
// The running client listens on the local socket "VQX CLIENT <user>.sock" in the same folder
// (only its user may connect). A second start of the same user connects there and sends its
// file argument as one message:
//   u32 length (little-endian) = bytes of the name + 1, then the UTF-8 name and a zero byte.
// The name is cut to SINGLE_INSTANCE_NAME_MAX characters; it may be empty.
//
// Threads: everything on the user-interface thread (the socket's signals need its event loop).
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

class QLocalServer;
class QLocalSocket;

#define SINGLE_INSTANCE_NAME_MAX 260
// Longest message: the length field and a name of 260 characters of up to 4 bytes each.
#define SINGLE_INSTANCE_MESSAGE_MAX (4 + 4 * SINGLE_INSTANCE_NAME_MAX + 1)
// The mark's name is at most this long.
#define SINGLE_INSTANCE_MARK_MAX 63

// The hand-over message of a file name (cut to its first 260 characters).
std::string single_instance_encode(const std::string &file);
// Reads one message from the front of data. 0 with *file and *used (bytes of the message);
// 0 with *used 0 when more bytes are needed; 87 for a message that is not one (a length out of
// range, no closing zero, or a zero inside the name).
int single_instance_parse(const uint8_t *data, size_t size, std::string *file, size_t *used);

// Every character other than a-z, A-Z and 0-9 replaced by '_'.
QString single_instance_safe_user_name(const QString &user);
// "VQX CLIENT" (machine-wide, or an empty user name) or "VQX CLIENT <safe user>", at most 63
// characters.
QString single_instance_mark_name(const QString &user, bool machine_wide);

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    // dir: the folder of the locks and sockets; user: the login name (not yet made safe).
    CSingleInstance(const QString &dir, const QString &user, QObject *parent = nullptr);
    ~CSingleInstance() override;

    // The login name of the calling process's user; empty when it cannot be read.
    static QString CurrentUserName();

    // True when a running client of this user took the file name (it comes to the front).
    bool HandOver(const QString &file);
    // True when another client runs. Otherwise this object holds the mark (until Release or
    // its end) and takes the hand-overs of later starts.
    bool IsAnotherInstanceRunning(bool machine_wide);
    bool HoldsMark() const { return lock_fd_ >= 0; }
    void Release();

    QString LockPath(bool machine_wide) const;
    QString SocketPath() const;

signals:
    // A later start of the same user handed over its file argument (possibly empty).
    void fileReceived(const QString &file);

private:
    void OnConnection();
    void OnReadable(QLocalSocket *socket);

    QString dir_;
    QString user_;
    int lock_fd_ = -1;
    QLocalServer *server_ = nullptr;
};
