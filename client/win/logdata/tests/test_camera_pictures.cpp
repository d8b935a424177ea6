// The camera pictures pane's computations: the record paths mapped to local names (and the
// names refused before they reach the camera folder or the server), the slider's time and
// position, the record a time selects, the picture's rectangle; and the loader on a fake
// clock: newest first, a name queued twice fetched once, the pending picture retried with
// growing waits while the queue drains, nothing taken while the site is away.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "logdata/camera_pictures.h"
#include "vqx_test.h"

namespace {

TEST(CameraPictures, RecordPathsToLocalNames)
{
    struct {
        const char *path;
        const char *relative;
        const char *local; // "" refused
    } const cases[] = {
        {"D:\\Data\\VQX\\Camera\\Cam1\\20240101_120000.jpg", "Cam1\\20240101_120000.jpg", "Cam1/20240101_120000.jpg"},
        {"C:\\vqx\\camera\\Kam1_1000.JPG", "Kam1_1000.JPG", "Kam1_1000.JPG"},
        // The engine's own form: an absolute path into its camera folder, the name's case kept.
        {"/var/lib/vqx/camera/Plac - Kamera - 20261229T101500Z.jpg", "Plac - Kamera - 20261229T101500Z.jpg",
         "Plac - Kamera - 20261229T101500Z.jpg"},
        {"/etc/passwd", "passwd", "passwd"},
        {"/srv/camera/..", "..", ""},
        {"/srv/camera/", "", ""},
        {"Kam1.jpg", "Kam1.jpg", "Kam1.jpg"},
        // The marker at the very start is no prefix: the whole path stays.
        {"VQX\\Camera\\x.jpg", "VQX\\Camera\\x.jpg", "VQX/Camera/x.jpg"},
        // No marker: the whole path, whose drive letter is refused.
        {"D:\\Inne\\x.jpg", "D:\\Inne\\x.jpg", ""},
        {"C:\\VQX\\Camera\\..\\..\\x", "..\\..\\x", ""},
        {"..\\..\\x", "..\\..\\x", ""},
        {"\\\\serwer\\udzial\\x.jpg", "\\\\serwer\\udzial\\x.jpg", ""},
        {"C:\\VQX\\Camera\\a\\\\b.jpg", "a\\\\b.jpg", ""},
        {"C:\\VQX\\Camera\\a\\.\\b.jpg", "a\\.\\b.jpg", ""},
        {"C:\\VQX\\Camera\\.ukryty", ".ukryty", ""},
        {"C:\\VQX\\Camera\\plik.jpg:strumien", "plik.jpg:strumien", ""},
        {"C:\\VQX\\Camera\\", "", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CameraRelativeName(c.path), c.relative);
        EXPECT_EQ(CameraLocalName(CameraRelativeName(c.path)), c.local);
        // The pane maps a relative name again when it shows it: that keeps it as it is.
        EXPECT_EQ(CameraRelativeName(CameraRelativeName(c.path)), c.relative);
    }
}

TEST(CameraPictures, RecordBytesRoundTrip)
{
    const std::vector<uint8_t> bytes = CameraRecordBytes(1700000123, "Zaklad/Kam1", "C:\\VQX\\Camera\\k.jpg");
    ASSERT_EQ(bytes.size(), kCameraRecordSize);
    const camera_record_t r = CameraRecordFrom(bytes.data());
    EXPECT_EQ(r.time, 1700000123);
    EXPECT_EQ(r.path, "C:\\VQX\\Camera\\k.jpg");
    // A path filling its whole field has no terminator: it ends at the field's end.
    std::vector<uint8_t> full = bytes;
    std::fill(full.begin() + kCameraRecordPathAt, full.end(), 'a');
    EXPECT_EQ(CameraRecordFrom(full.data()).path, std::string(kCameraRecordPathSize, 'a'));
}

TEST(CameraPictures, SliderAndSelection)
{
    const std::vector<int32_t> times = {1000, 1600, 2000};
    // 5000 over 1000..2000 is 1500.05, so 1500, which selects the picture at 1600.
    EXPECT_EQ(CameraSliderTime(1000, 2000, 5000), 1500);
    EXPECT_EQ(CameraPickIndex(times, 1000, 2000, CameraSliderTime(1000, 2000, 5000)), 1);
    struct {
        int32_t t;
        int index;
    } const picks[] = {{0, 0}, {1000, 0}, {1001, 1}, {1600, 1}, {1999, 2}, {2000, 2}, {99999, 2}};
    for (const auto &p : picks) EXPECT_EQ(CameraPickIndex(times, 1000, 2000, p.t), p.index) << p.t;
    EXPECT_EQ(CameraPickIndex({}, 0, 0, 5), -1);

    struct {
        int32_t first, last, current;
        int position;
    } const positions[] = {
        {1000, 2000, 2000, 10000}, {1000, 2000, 1000, 0}, {1000, 2000, 1600, 6000},
        {1000, 4000, 1001, 3},     {1000, 1000, 1000, -1}, {1000, 2000, 2500, -1}, {1000, 2000, 500, -1},
    };
    for (const auto &p : positions)
        EXPECT_EQ(CameraSliderPosition(p.first, p.last, p.current), p.position) << p.first << " " << p.current;
    // The slider's ends give the range's ends.
    EXPECT_EQ(CameraSliderTime(1000, 2000, 0), 1000);
    EXPECT_EQ(CameraSliderTime(1000, 2000, kCameraSliderRange), 2000);
}

TEST(CameraPictures, PictureTarget)
{
    const QRect area(200, 0, 400, 200);
    struct {
        int w, h;
        bool keep;
        QRect target;
    } const cases[] = {
        {100, 100, true, QRect(300, 0, 200, 200)},  // narrower: left and right move in
        {400, 100, true, QRect(200, 50, 400, 100)}, // wider: top and bottom move in
        {400, 200, true, area},
        {100, 100, false, area},
        {0, 100, true, area},
    };
    for (const auto &c : cases) EXPECT_EQ(CameraPictureTarget(area, c.w, c.h, c.keep), c.target) << c.w << "x" << c.h;
    EXPECT_EQ(CameraPictureTarget(QRect(0, 0, 0, 10), 10, 10, true), QRect(0, 0, 0, 10));
}

// A loader over a fake clock, a set of local files and a server that has the files of `served`.
struct camload_fixture {
    int64_t now = 1000000;
    bool connected = true;
    std::set<std::string> local;
    std::set<std::string> served;
    std::set<std::string> unreadable; // local files the pane cannot read
    std::vector<std::string> fetched;
    std::vector<std::string> shown;
    CCameraLoader loader{CCameraLoader::hooks_t{
        [this] { return connected; },
        [this](const std::string &n) { return local.count(n) != 0; },
        [this](const std::string &n) {
            fetched.push_back(n);
            if (served.count(n) == 0) return false;
            local.insert(n);
            return true;
        },
        [this](const std::string &n) {
            shown.push_back(n);
            if (unreadable.count(n) == 0)
                loader.ClearPending(n);
            else
                loader.SetPending(n);
        },
        [this] { return now; }}};

    // Passes until one asks to wait; that wait (0 when count passes ran without one).
    int64_t run(int count = 50)
    {
        for (int i = 0; i < count; ++i)
            if (const int64_t wait = loader.RunPass(); wait > 0) return wait;
        return 0;
    }
};

TEST(CameraLoader, NewestFirstOnceEachAndNothingWhileAway)
{
    camload_fixture f;
    f.served = {"a", "b", "c"};
    f.local = {"b"};
    for (const char *n : {"a", "b", "c", "c"}) f.loader.Queue(n);
    f.connected = false;
    EXPECT_EQ(f.run(), CCameraLoader::kDisconnectedMs);
    EXPECT_TRUE(f.fetched.empty());
    f.connected = true;
    EXPECT_EQ(f.run(), CCameraLoader::kIdleMs);
    // The newest first; "b" is there already; the second "c" follows the first at once.
    EXPECT_EQ(f.fetched, (std::vector<std::string>{"c", "a"}));
    EXPECT_TRUE(f.shown.empty());
    EXPECT_EQ(f.loader.QueueSize(), 0u);

    // A name queued twice in a row whose fetch fails is asked once.
    f.fetched.clear();
    f.loader.Queue("x");
    f.loader.Queue("x");
    EXPECT_EQ(f.run(), CCameraLoader::kIdleMs);
    EXPECT_EQ(f.fetched, (std::vector<std::string>{"x"}));
}

TEST(CameraLoader, PendingRetriedWithGrowingWaitsWhileTheQueueDrains)
{
    camload_fixture f;
    f.served = {"q1", "q2"};
    f.loader.Queue("q1");
    f.loader.Queue("q2");
    f.loader.SetPending("p");
    // The pending picture first, then the queue while its retry waits (polled every 100 ms).
    EXPECT_EQ(f.run(), CCameraLoader::kIdleMs);
    EXPECT_EQ(f.fetched, (std::vector<std::string>{"p", "q2", "q1"}));
    EXPECT_EQ(f.loader.PendingWaitMs(), 1000);
    // Each failed try doubles the wait, up to one minute; no try before its time.
    const int64_t waits[] = {2000, 4000, 8000, 16000, 32000, 60000, 60000};
    int64_t wait = 1000;
    for (const int64_t next : waits) {
        f.fetched.clear();
        f.now += wait - 1;
        EXPECT_EQ(f.run(), 1);
        EXPECT_TRUE(f.fetched.empty());
        f.now += 1;
        f.loader.Queue("q1"); // there already: not fetched again
        EXPECT_EQ(f.run(), CCameraLoader::kIdleMs);
        EXPECT_EQ(f.fetched, (std::vector<std::string>{"p"}));
        EXPECT_EQ(f.loader.PendingWaitMs(), next);
        wait = next;
    }
    // Once the server has it, the next try fetches and shows it; it is no longer pending.
    f.served.insert("p");
    f.now += wait;
    f.fetched.clear();
    EXPECT_EQ(f.run(), CCameraLoader::kIdleMs);
    EXPECT_EQ(f.fetched, (std::vector<std::string>{"p"}));
    EXPECT_EQ(f.shown, (std::vector<std::string>{"p"}));
    EXPECT_EQ(f.loader.Pending(), "");

    // Another pending name starts again from a try at once.
    f.loader.SetPending("r");
    f.fetched.clear();
    EXPECT_EQ(f.run(), CCameraLoader::kIdleMs);
    EXPECT_EQ(f.fetched, (std::vector<std::string>{"r"}));
    EXPECT_EQ(f.loader.PendingWaitMs(), 1000);
    EXPECT_EQ(f.loader.Pending(), "r");
}

TEST(CameraLoader, PendingFileThatCannotBeReadWaitsAsAFailedFetch)
{
    camload_fixture f;
    f.local = {"p"};
    f.unreadable = {"p"};
    f.loader.SetPending("p");
    for (int i = 0; i < 100; ++i) f.loader.Queue("p"); // the queue holds it too
    EXPECT_EQ(f.run(200), CCameraLoader::kIdleMs);
    EXPECT_EQ(f.loader.PendingWaitMs(), 1000);
    // Shown again once, never fetched; the copies in the queue are passed over.
    EXPECT_EQ(f.shown, (std::vector<std::string>{"p"}));
    EXPECT_TRUE(f.fetched.empty());
    EXPECT_EQ(f.loader.QueueSize(), 0u);
    f.now += 1000;
    EXPECT_EQ(f.run(), CCameraLoader::kIdleMs);
    EXPECT_EQ(f.loader.PendingWaitMs(), 2000);
    EXPECT_EQ(f.shown.size(), 2u);
}

TEST(CameraLoader, ThreadDrainsTheQueueAndStops)
{
    std::atomic<int> fetches{0};
    CCameraLoader loader{CCameraLoader::hooks_t{[] { return true; }, [](const std::string &) { return false; },
                                                [&](const std::string &) {
                                                    ++fetches;
                                                    return false;
                                                },
                                                {}, {}}};
    loader.Start();
    EXPECT_TRUE(loader.Running());
    loader.Queue("a");
    loader.Queue("b");
    EXPECT_TRUE(vqx_test::wait_until([&] { return fetches.load() == 2; }));
    loader.Stop([] {});
    EXPECT_FALSE(loader.Running());
    EXPECT_EQ(fetches.load(), 2);
}

} // namespace
