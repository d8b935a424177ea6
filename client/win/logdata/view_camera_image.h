// CViewLogDataCameraImage: the camera pictures of a site's cache. The cameras (the tables of
// type 26) are listed on the left, under them the picture times of the chosen camera within a
// time range; the chosen picture is drawn scaled into the rest of the pane, and a slider under
// it runs through the range. Tool bar 236 of its frame: "Ustawienia" (the time range) and
// "Zachowaj proporcje". A saved window profile keeps it as kind 14.
//
// Pictures are read from the client's camera folder of the site. The loader (CCameraLoader,
// camera_pictures.h) fetches the missing ones from the server in the background, newest first,
// and the wanted one as soon as it can, retrying it with growing waits while it fails.
//
// The openers (CDocLogData::OpenCameraImages, OpenCameraImageRange) ask the time range first
// (preset 8, "za ostatnie 7 dni"), then hand the view the camera filter, the range and its
// preset before the initial update; the site's own opener opens it on all cameras.
//
// Threads: the user-interface thread and the loader's; the picture and its name are shared
// under the picture lock, the queue and the pending name under the loader's.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/profile_view.h"
#include "logdata/camera_pictures.h"
#include "logdata/log_document.h"
#include "ui/message.h"

class CReportCtrl;
class CViewFrame;
class QSlider;
namespace vqxw {
class doc_template_registry;
}

class CViewLogDataCameraImage : public vqxw::window<QWidget>, public CLogDataView {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewLogDataCameraImage";
    static constexpr unsigned kToolBar = 236;
    static constexpr unsigned IDC_CAMERAS = 2990;
    static constexpr unsigned IDC_PICTURES = 3732;
    static constexpr unsigned IDC_SLIDER = 3618;
    // The width of the lists' column and the slider's height.
    static constexpr int kListWidth = 200;
    static constexpr int kSliderHeight = 50;
    static constexpr int kDefaultWidth = 800;
    static constexpr int kDefaultHeight = 560;

    explicit CViewLogDataCameraImage(CDocLogData &doc, QWidget *parent = nullptr);
    ~CViewLogDataCameraImage() override;

    // Set by the opener (or a restored profile) before the initial update.
    std::string m_camera;               // the current camera table ("" : the first listed)
    std::vector<std::string> m_filter;  // camera tables shown unless m_all_cameras
    bool m_all_cameras = true;
    int32_t m_from = 0;
    int32_t m_to = 0;
    int m_kind = 8;
    int32_t m_current = 0;              // the time of the picture shown (0: the newest)
    bool m_keep_proportions = true;

    // The tool bar and its commands, a profile being applied, the lists, the first fill, the
    // newest picture shown, the loader started.
    void OnInitialUpdate();
    void FillCameraList();
    void LoadPictureList();
    // The picture of the first record at or after t (within the range of the list) shown.
    void SelectPictureAt(int32_t t);
    // The picture of a relative name loaded from the camera folder (unless it is shown already
    // and not forced); a missing or unreadable one becomes the loader's pending picture.
    // Any thread.
    void ShowPicture(const std::string &relative, bool forced);
    // The picture list's row and (unless list_only) the slider set to the current time.
    void Synchronise(bool list_only);
    // The slider moved to a position (0..10000).
    void OnSlider(int position);
    // "Ustawienia": the time range asked again (true on OK).
    bool OnSettings();
    void OnKeepProportions();

    void ApplyViewState(const CProfileView::ProfileWnd &record);
    // The kind-14 record of WM_SAVE_VIEW_STATE (kind -1 without a site).
    void CaptureViewState(CProfileView::ProfileWnd &record) const;

    void StartLoader();
    // Stops the loader, serving the pane's own posted events meanwhile.
    void StopLoader();

    // The local file of a relative name ("" when the name is refused or there is no folder).
    std::string LocalPath(const std::string &relative) const;
    std::string ShownName() const;
    QImage Picture() const;
    // The rectangle the picture is drawn into.
    QRect PictureArea() const;
    int32_t FirstTime() const { return first_; }
    int32_t LastTime() const { return last_; }
    size_t RecordCount() const { return records_.size(); }
    const std::vector<std::string> &CameraNames() const { return names_; }
    CReportCtrl *CameraList() const { return cameras_; }
    CReportCtrl *PictureList() const { return pictures_; }
    QSlider *Slider() const { return slider_; }
    CCameraLoader &Loader() { return *loader_; }
    CDocLogData &Document() const { return doc_; }

    const char *LogViewClass() const override { return kViewClass; }
    bool GetInfoPackKey(log_info_pack_key_t *) const override { return false; }
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    QSize sizeHint() const override { return QSize(kDefaultWidth, kDefaultHeight); }

    // The clock of a restored range, seconds (tests give their own).
    std::function<int64_t()> clock;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct picture_row_t {
        int32_t time;
        std::string relative;
    };
    void Layout();
    void OnCameraChanged();
    void OnPictureChanged();
    int ItemOfTime(int32_t t) const;

    CDocLogData &doc_;
    CViewFrame *frame_ = nullptr;
    CReportCtrl *cameras_ = nullptr;
    CReportCtrl *pictures_ = nullptr;
    QSlider *slider_ = nullptr;
    std::vector<std::string> names_;
    std::vector<picture_row_t> records_;
    int32_t first_ = 0;
    int32_t last_ = 0;
    std::string folder_;
    bool initialised_ = false;
    bool filling_ = false;
    mutable std::mutex picture_lock_;
    std::string shown_;
    QImage picture_;
    std::unique_ptr<CCameraLoader> loader_;
};

// The camera template's factories and the documents' openers of the pane.
void LogDataSetCameraImageTemplate(vqxw::doc_template_registry &templates);
