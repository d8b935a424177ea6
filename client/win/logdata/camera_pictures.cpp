// The camera pictures pane's computations and its loader (camera_pictures.h).
#include "logdata/camera_pictures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "common/sys/file.h"

namespace {

std::string camrec_text(const uint8_t *at, size_t size)
{
    const void *end = std::memchr(at, 0, size);
    return std::string(reinterpret_cast<const char *>(at),
                       end != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(end) - at) : size);
}

void camrec_put(std::vector<uint8_t> &record, size_t at, size_t size, const std::string &text)
{
    std::memcpy(record.data() + at, text.data(), std::min(text.size(), size - 1));
}

} // namespace

camera_record_t CameraRecordFrom(const void *record)
{
    const auto *bytes = static_cast<const uint8_t *>(record);
    camera_record_t r;
    std::memcpy(&r.time, bytes, sizeof r.time);
    r.path = camrec_text(bytes + kCameraRecordPathAt, kCameraRecordPathSize);
    return r;
}

std::vector<uint8_t> CameraRecordBytes(int32_t time, const std::string &camera, const std::string &path)
{
    std::vector<uint8_t> record(kCameraRecordSize, 0);
    std::memcpy(record.data(), &time, sizeof time);
    camrec_put(record, kCameraRecordNameAt, kCameraRecordNameSize, camera);
    camrec_put(record, kCameraRecordPathAt, kCameraRecordPathSize, path);
    return record;
}

std::string CameraRelativeName(const std::string &path)
{
    // The server's record path is its camera folder and the picture's name. In the "\" form,
    // the name follows the folder's "vqx\camera\" (found in any case). The engine on this
    // system writes an absolute "/" path with its pictures directly in its camera folder: the
    // name is the last component. Letter case is kept either way: the engine's file names are
    // case-sensitive, so a lowered name would not be found there.
    std::string lowered = path;
    for (char &c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const std::string marker = "vqx\\camera\\";
    const size_t at = lowered.find(marker);
    if (at != std::string::npos && at > 0) return path.substr(at + marker.size());
    if (!path.empty() && path.front() == '/') return path.substr(path.rfind('/') + 1);
    return path;
}

std::string CameraLocalName(const std::string &relative)
{
    std::string name = relative;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos) return std::string();
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!sys_file_name_plain(part.c_str())) return std::string();
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return name;
}

int32_t CameraSliderTime(int32_t first, int32_t last, int position)
{
    const double span = static_cast<double>(last) - static_cast<double>(first);
    return static_cast<int32_t>(std::trunc(span * (position / static_cast<double>(kCameraSliderRange)) + first + 0.05));
}

int CameraSliderPosition(int32_t first, int32_t last, int32_t current)
{
    if (!(first < last)) return -1;
    const double at = std::trunc((static_cast<double>(current) - first) / (static_cast<double>(last) - first) *
                                     kCameraSliderRange +
                                 0.5);
    return at >= 0 && at <= kCameraSliderRange ? static_cast<int>(at) : -1;
}

int CameraPickIndex(const std::vector<int32_t> &times, int32_t first, int32_t last, int32_t t)
{
    if (times.empty()) return -1;
    const int32_t wanted = std::min(std::max(t, first), last);
    for (size_t i = 0; i < times.size(); ++i)
        if (times[i] >= wanted) return static_cast<int>(i);
    return static_cast<int>(times.size()) - 1;
}

QRect CameraPictureTarget(const QRect &area, int w, int h, bool keep)
{
    QRect target = area;
    const int W = area.width(), H = area.height();
    if (!keep || w <= 0 || h <= 0 || W <= 0 || H == 0) return target;
    const double m = static_cast<double>(w) / h;
    if (static_cast<double>(W) / H > m) {
        const int in = static_cast<int>(std::trunc(W - H * m)) / 2;
        target.adjust(in, 0, -in, 0);
    } else if (m > 0) {
        const int in = static_cast<int>(std::trunc(H - W / m)) / 2;
        target.adjust(0, in, 0, -in);
    }
    return target;
}

// ---- the loader ----

CCameraLoader::CCameraLoader(hooks_t hooks) : hooks_(std::move(hooks))
{
    if (!hooks_.now_ms)
        hooks_.now_ms = [] {
            return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
        };
}

CCameraLoader::~CCameraLoader() { Stop(); }

void CCameraLoader::Queue(const std::string &relative)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back(relative);
    }
    wake_.notify_all();
}

void CCameraLoader::ClearQueue()
{
    std::lock_guard<std::mutex> guard(lock_);
    queue_.clear();
}

size_t CCameraLoader::QueueSize() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}

void CCameraLoader::SetPending(const std::string &relative)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (relative == pending_) return;
        pending_ = relative;
        pending_due_ = 0;
        pending_wait_ = 0;
    }
    wake_.notify_all();
}

void CCameraLoader::ClearPending(const std::string &relative)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (relative != pending_) return;
    pending_.clear();
    pending_due_ = 0;
    pending_wait_ = 0;
}

std::string CCameraLoader::Pending() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return pending_;
}

int64_t CCameraLoader::PendingWaitMs() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return pending_wait_;
}

int64_t CCameraLoader::RunPass()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (pending_.empty() && queue_.empty()) return kIdleMs;
    }
    if (hooks_.connected && !hooks_.connected()) return kDisconnectedMs;
    const int64_t now = hooks_.now_ms();
    std::string name;
    bool pending = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!pending_.empty() && now >= pending_due_) {
            name = pending_;
            pending = true;
            // The next try of this name waits longer; a load that succeeds clears it.
            pending_wait_ = pending_wait_ == 0 ? kFirstRetryMs : std::min(pending_wait_ * 2, kLastRetryMs);
            pending_due_ = now + pending_wait_;
        } else if (!queue_.empty()) {
            name = queue_.back();
            queue_.pop_back();
        } else {
            return std::clamp<int64_t>(pending_due_ - now, 1, kIdleMs);
        }
    }
    if (pending) {
        last_ = name;
        if ((hooks_.exists && hooks_.exists(name)) || (hooks_.fetch && hooks_.fetch(name))) {
            if (hooks_.show) hooks_.show(name);
        }
        return 0;
    }
    if (name == last_) return 0;
    if (hooks_.exists && hooks_.exists(name)) return 0;
    last_ = name;
    if (!hooks_.fetch || !hooks_.fetch(name)) return 0;
    bool wanted;
    {
        std::lock_guard<std::mutex> guard(lock_);
        wanted = name == pending_;
    }
    if (wanted && hooks_.show) hooks_.show(name);
    return 0;
}

void CCameraLoader::SetClock(std::function<int64_t()> now_ms)
{
    if (now_ms) hooks_.now_ms = std::move(now_ms);
}

void CCameraLoader::Start()
{
    Stop();
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = false;
        ended_ = false;
        last_.clear();
    }
    thread_ = std::thread([this] {
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (stop_) break;
            }
            const int64_t wait = RunPass();
            std::unique_lock<std::mutex> hold(lock_);
            if (wait > 0) wake_.wait_for(hold, std::chrono::milliseconds(wait), [this] { return stop_; });
            if (stop_) break;
        }
        std::lock_guard<std::mutex> guard(lock_);
        ended_ = true;
        wake_.notify_all();
    });
}

void CCameraLoader::Stop(const std::function<void()> &idle)
{
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            if (wake_.wait_for(hold, std::chrono::milliseconds(10), [this] { return ended_; })) break;
        }
        if (idle) idle();
    }
    thread_.join();
}
