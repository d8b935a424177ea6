// What the camera pictures pane computes without a window: a camera-picture record (table type
// 26) read, the relative name of its picture and the local name that name maps to, the slider's
// time and position, the record a time selects, the rectangle a picture is drawn into, and the
// loader of the missing pictures (CCameraLoader).
//
// Relative names come from the server's record path ("\" between folders). The local name maps
// "\" to "/" and is refused (empty) when it is empty, starts with "/", holds ":" (a drive letter
// or a stream) or has a component that is not one plain file name ("", ".", ".."): such a name
// is never joined to the camera folder nor asked of the server.
//
// Threads: the functions any; CCameraLoader as its comment says.
#pragma once

#include <QRect>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The record of table type 26: time (32-bit seconds since 1970), camera name (80 bytes),
// description (255), picture path (260).
constexpr size_t kCameraRecordSize = 599;
constexpr size_t kCameraRecordNameAt = 4;
constexpr size_t kCameraRecordNameSize = 80;
constexpr size_t kCameraRecordDescriptionAt = 84;
constexpr size_t kCameraRecordDescriptionSize = 255;
constexpr size_t kCameraRecordPathAt = 339;
constexpr size_t kCameraRecordPathSize = 260;

struct camera_record_t {
    int32_t time = 0;
    std::string path;
};
// The time and path of a record of kCameraRecordSize bytes (texts up to their first NUL).
camera_record_t CameraRecordFrom(const void *record);
// The record of a time, camera name and path (the description empty), as the server writes it.
std::vector<uint8_t> CameraRecordBytes(int32_t time, const std::string &camera, const std::string &path);

// The relative name of a record path, its letter case kept: when "vqx\camera\" occurs in it (in
// any case) at a position above 0, the part after it; for an absolute "/" path (the engine's
// form here) its last component; else the whole path.
std::string CameraRelativeName(const std::string &path);
// The local (and the server's) name of a relative name: "\" mapped to "/"; empty when refused.
std::string CameraLocalName(const std::string &relative);

// The slider runs over 0..kCameraSliderRange.
constexpr int kCameraSliderRange = 10000;
// The time of a slider position between the first and the last time.
int32_t CameraSliderTime(int32_t first, int32_t last, int position);
// The slider position of a time; -1 when the range is empty or the position leaves the range.
int CameraSliderPosition(int32_t first, int32_t last, int32_t current);
// The index of the record a time t selects among records in list order (first time the first
// record's, last time the largest): the first record whose time is at least min(max(t, first),
// last), else the last record; -1 without records.
int CameraPickIndex(const std::vector<int32_t> &times, int32_t first, int32_t last, int32_t t);

// The rectangle a picture of width w and height h takes in the area: the whole area, or with
// keep proportions the area narrowed on two sides to the picture's ratio.
QRect CameraPictureTarget(const QRect &area, int w, int h, bool keep);

// The loader of the pictures that are not in the client's camera folder. The pane queues the
// relative names of its list (Queue) and names the one it wants shown and could not load
// (SetPending). Each pass (RunPass) takes one name: the pending one first once its retry time
// has come, else the newest of the queue (its end); a name equal to the one handled last, or
// whose local file exists, is passed over (a pending one whose file exists is shown again). A
// fetch that fails leaves the pending picture pending and doubles its wait, from 1 s up to one
// minute; meanwhile the queue goes on draining. While the site is not connected nothing is
// taken (a pass waits one second).
//
// Threads: Queue, ClearQueue, SetPending, Pending and the functions under the queue lock from
// any thread; RunPass on the loader thread (Start) or a test's thread; Stop from the thread that
// started it. The functions given are called on the loader thread without the lock held.
class CCameraLoader {
public:
    struct hooks_t {
        std::function<bool()> connected;
        // Whether the local file of the relative name exists.
        std::function<bool(const std::string &relative)> exists;
        // The file brought from the server (nothing to do for a site in a local mode): true done.
        std::function<bool(const std::string &relative)> fetch;
        // The pending picture is there: shown again, forced (which calls SetPending or
        // ClearPending).
        std::function<void(const std::string &relative)> show;
        // Milliseconds of a monotonic clock.
        std::function<int64_t()> now_ms;
    };
    static constexpr int64_t kIdleMs = 100;
    static constexpr int64_t kDisconnectedMs = 1000;
    static constexpr int64_t kFirstRetryMs = 1000;
    static constexpr int64_t kLastRetryMs = 60000;

    explicit CCameraLoader(hooks_t hooks);
    ~CCameraLoader();
    CCameraLoader(const CCameraLoader &) = delete;
    CCameraLoader &operator=(const CCameraLoader &) = delete;

    void Queue(const std::string &relative);
    void ClearQueue();
    size_t QueueSize() const;
    // The picture wanted on screen could not be loaded: it becomes the pending one. A name other
    // than the pending one is taken at once; the same name keeps its wait.
    void SetPending(const std::string &relative);
    // The picture of that name was loaded: it is no longer pending.
    void ClearPending(const std::string &relative);
    std::string Pending() const;
    // The wait of the pending picture's next try (0 before its first).
    int64_t PendingWaitMs() const;

    // One pass: the milliseconds to wait before the next one (0: at once).
    int64_t RunPass();
    // The clock the retry waits are measured on (tests give their own); set while stopped.
    void SetClock(std::function<int64_t()> now_ms);

    // The loader thread: passes until Stop. Stop returns once the thread has ended; idle calls
    // between its waits (the pane serves its own messages there).
    void Start();
    void Stop(const std::function<void()> &idle = {});
    bool Running() const { return thread_.joinable(); }

private:
    hooks_t hooks_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    std::string pending_;
    int64_t pending_due_ = 0;
    int64_t pending_wait_ = 0;
    bool pending_tried_ = false;
    std::string last_;
    bool stop_ = false;
    bool ended_ = false;
    std::thread thread_;
};
