#include "site/progress_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstring>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "controls/error_box.h"
#include "controls/text_progress.h"
#include "controls/worker.h"
#include "site/site_string_ids.h"
#include "ui/message_box.h"

namespace {

constexpr qsizetype progress_status_max = 255;

progress_frame_link &progress_frame() {
    static progress_frame_link link;
    return link;
}

std::atomic<unsigned> g_progress_frame_generation{0};

// The client's texts break lines with "\r\n"; a label breaks them at "\n" alone.
QString progress_label_text(const QString &text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QWidget *progress_main_window() {
    const progress_frame_link &link = progress_frame();
    return link.main_window ? link.main_window() : nullptr;
}

} // namespace

void SetProgressFrameLink(progress_frame_link link) {
    progress_frame() = std::move(link);
    g_progress_frame_generation.fetch_add(1, std::memory_order_release);
}

unsigned ProgressFrameGeneration() {
    return g_progress_frame_generation.load(std::memory_order_acquire);
}

const progress_frame_link &ProgressFrameLink() {
    return progress_frame();
}

bool ProgressFrameAvailable() {
    return progress_main_window() != nullptr;
}

void ShowProgressNoDialog(int system_code) {
    ShowErrorMessage(static_cast<uint32_t>(system_code), vqxw::IDS_PROGRESS_NO_DIALOG);
}

// CDialogProgress

CDialogProgress::CDialogProgress(QWidget *parent) : CDialogProgress(IDD_PROGRESS, parent) {}

CDialogProgress::CDialogProgress(unsigned dialog_id, QWidget *parent)
    : vqxw::window<QDialog>(parent), dialog_id_(dialog_id) {
    sys_event_init(&answer_event_);
    if (int rc = sys_event_create(&answer_event_, 0, 0, nullptr); rc != 0)
        sys_log_print(nullptr, SYS_LOG_ERROR, "progress", "answer event not created (%d)", rc);
    build();
}

CDialogProgress::~CDialogProgress() {
    sys_event_destroy(&answer_event_);
}

void CDialogProgress::build() {
    setWindowTitle(QString::fromUtf8(u8"Czekaj ..."));
    // No system menu: neither a close box nor a window menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    icon_ = new QLabel(this);
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    title_line_ = new QLabel(this);
    title_line_->setObjectName(QStringLiteral("2121"));
    status_line_ = new QLabel(this);
    status_line_->setObjectName(QStringLiteral("1783"));
    bar_ = new CTextProgressCtrl(this);
    bar_->setObjectName(QStringLiteral("1825"));
    bar_->setMinimumSize(260, 18);
    cancel_ = new QPushButton(QString::fromUtf8(u8"Anuluj"), this);
    cancel_->setObjectName(QStringLiteral("2"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });

    // The site dialog with a title shows two title lines above the status line; the compact
    // dialogs hide the title line.
    const bool compact = dialog_id_ != IDD_SITE_PROGRESS;
    title_line_->setVisible(!compact);
    if (!compact) {
        const int line = fontMetrics().lineSpacing();
        title_line_->setMinimumHeight(2 * line);
    }

    auto *texts = new QVBoxLayout;
    texts->addWidget(title_line_);
    texts->addWidget(status_line_);
    texts->addWidget(bar_);
    auto *top = new QHBoxLayout;
    top->addWidget(icon_, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
}

void CDialogProgress::SetTitle(const QString &text) {
    title_ = text;
    if (initialised_) title_line_->setText(progress_label_text(title_));
}

void CDialogProgress::SetTitleId(unsigned string_id) {
    SetTitle(vqxw::load_string(string_id));
}

void CDialogProgress::SetStatusText(const QString &text) {
    status_ = text;
    if (!initialised_) return;
    const QString kept = text.left(progress_status_max);
    if (kept == status_shown_) return;
    status_shown_ = kept;
    status_line_->setText(progress_label_text(text));
}

void CDialogProgress::SetStatusTextId(unsigned string_id) {
    SetStatusText(vqxw::load_string(string_id));
}

void CDialogProgress::SetProgress(int value, const QString &label) {
    if (value == -1 && label.isNull()) {
        bar_->hide();
        return;
    }
    bar_->show();
    bar_->SetWindowText(label.isNull() ? QString() : label);
    bar_->SetPos(value == -1 ? 0 : value);
}

QString CDialogProgress::TitleLine() const {
    return title_line_->text();
}

QString CDialogProgress::StatusLine() const {
    return status_line_->text();
}

bool CDialogProgress::BarShown() const {
    return !bar_->isHidden();
}

bool CDialogProgress::CancelShown() const {
    return !cancel_->isHidden();
}

bool CDialogProgress::CancelEnabled() const {
    return cancel_->isEnabled();
}

int CDialogProgress::Execute(progress_operation_t operation, void *data, intptr_t user_value,
                             bool show_cancel) {
    QWidget *frame = progress_main_window();
    if (frame == nullptr) return -1;
    if (parentWidget() == nullptr) setParent(frame, windowFlags());

    show_cancel_ = show_cancel;
    operation_ = operation;
    operation_data_ = data;
    user_value_ = user_value;
    cancelled_.store(false);

    const progress_frame_link &link = progress_frame();
    if (link.set_progress_running) link.set_progress_running(true);
    OnInitDialog();
    const int ended = exec();
    operation_ = nullptr;
    if (link.set_progress_running) link.set_progress_running(false);

    if (ended != vqxw::IDOK && ended != vqxw::IDCANCEL) {
        ShowProgressNoDialog(start_error_ != 0 ? start_error_ : sys_last_error());
        return -1;
    }
    vqxc_error(error_code_, error_system_code_, "%s", error_text_.c_str());
    return result_;
}

bool CDialogProgress::ExecuteAttached(const std::function<bool(CDialogProgress *)> &attach,
                                      bool show_cancel) {
    QWidget *frame = progress_main_window();
    if (frame == nullptr) return false;
    if (parentWidget() == nullptr) setParent(frame, windowFlags());
    show_cancel_ = show_cancel;
    operation_ = nullptr; // no worker of the dialog's own
    cancelled_.store(false);

    const progress_frame_link &link = progress_frame();
    if (link.set_progress_running) link.set_progress_running(true);
    OnInitDialog();
    bool ran = true;
    if (attach(this)) {
        const int ended = exec();
        if (ended != vqxw::IDOK && ended != vqxw::IDCANCEL) {
            ShowProgressNoDialog(sys_last_error());
            ran = false;
        }
    }
    if (link.set_progress_running) link.set_progress_running(false);
    return ran;
}

void CDialogProgress::OnInitDialog() {
    if (!initialised_) {
        bar_->hide();
        initialised_ = true;
        title_line_->setText(progress_label_text(title_));
        status_shown_ = status_.left(progress_status_max);
        status_line_->setText(progress_label_text(status_));
        bar_->SetRange(0, 100);
        bar_->SetPos(0);
        bar_->SetBarColor(PROGRESS_COLOUR_BLUE);
        bar_->SetTextColor(PROGRESS_COLOUR_BLUE);
    }
    cancel_->setEnabled(show_cancel_);
    cancel_->setVisible(show_cancel_);
    if (operation_ == nullptr) return;
    {
        // A dialog used for a second operation starts from an empty record.
        std::lock_guard<std::mutex> g(record_lock_);
        record_ = progress_record_t{};
        question_open_ = false;
    }
    start_error_ = 0;
    if (BeginWorkerThread(&CDialogProgress::worker_thread, this) == nullptr) {
        // Without its worker the dialog would wait for ever: it ends at once as a dialog
        // that could not be made.
        start_error_ = sys_last_error();
        sys_log_print(nullptr, SYS_LOG_ERROR, "progress", "worker thread not started (%d)",
                      start_error_);
        QMetaObject::invokeMethod(
            this, [this] { done(-1); }, Qt::QueuedConnection);
    }
}

void CDialogProgress::OnCancel() {
    cancelled_.store(true);
    cancel_->setEnabled(false);
}

void CDialogProgress::closeEvent(QCloseEvent *event) {
    event->ignore();
    OnCancel();
}

unsigned CDialogProgress::worker_thread(void *p) {
    auto *dialog = static_cast<CDialogProgress *>(p);
    sys_thread_set_name("CDialogProgress::Thread");
    // Numbers the operation formats follow the interface's language.
    const progress_frame_link &link = progress_frame();
    if (link.apply_thread_locale) link.apply_thread_locale();
    const int result = dialog->RunOperation();
    int code = 0, system_code = 0;
    const char *text = nullptr;
    vqxc_error_get(&code, &system_code, &text);
    dialog->error_code_ = code;
    dialog->error_system_code_ = system_code;
    dialog->error_text_ = text != nullptr ? text : "";
    // The last touch of the dialog: after this the caller may end it.
    vqxw::post_message(dialog, vqxw::WM_PROGRESS_DONE, static_cast<uintptr_t>(result));
    return 0;
}

int CDialogProgress::progress_function(void *context, int kind, int value, uint32_t length,
                                       const void *data) {
    auto *dialog = static_cast<CDialogProgress *>(context);
    return dialog->OnProgress(dialog->user_value_, kind, value, length, data);
}

int CDialogProgress::RunOperation() {
    const vqxs_host_sink_t progress{&CDialogProgress::progress_function, this};
    return operation_(operation_data_, &progress);
}

int CDialogProgress::OnProgress(intptr_t, int kind, int value, uint32_t length, const void *data) {
    if (cancelled_.load()) return PROGRESS_ANSWER_CANCEL;
    // This dialog asks nothing, so it accepts nothing: a question is refused.
    const int answer = kind == PROGRESS_KIND_QUESTION ? PROGRESS_ANSWER_CANCEL : 0;
    progress_record_t fresh;
    {
        std::lock_guard<std::mutex> g(record_lock_);
        if (kind < record_.kind) return answer;
        progress_record_build(&fresh, kind, value, length, data);
        if (!progress_record_differs(fresh, record_)) return answer;
        record_ = fresh;
    }
    vqxw::post_message(this, vqxw::WM_PROGRESS_UPDATE);
    return answer;
}

progress_record_t CDialogProgress::held_record() {
    std::lock_guard<std::mutex> g(record_lock_);
    return record_;
}

intptr_t CDialogProgress::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == vqxw::WM_PROGRESS_DONE) {
        result_ = static_cast<int>(wparam);
        done(vqxw::IDOK);
        return 0;
    }
    if (msg == vqxw::WM_PROGRESS_UPDATE) {
        OnProgressUpdate();
        return 0;
    }
    return vqxw::window<QDialog>::on_message(msg, wparam, lparam);
}

void CDialogProgress::apply_step(const progress_show_t &step, const progress_record_t &record) {
    if (step.set_colour) {
        bar_->SetBarColor(step.colour);
        bar_->SetTextColor(step.colour);
    }
    QString text;
    if (step.string_id != 0) {
        if (step.arg == PROGRESS_ARG_TEXT)
            text = vqxw::format_string(step.string_id, QString::fromUtf8(record.text));
        else if (step.arg == PROGRESS_ARG_NUMBER)
            text = vqxw::format_string(step.string_id, step.number);
        else
            text = vqxw::load_string(step.string_id);
    }
    switch (step.what) {
    case PROGRESS_SHOW_STATUS:
        if (!text.isEmpty()) SetStatusText(text);
        break;
    case PROGRESS_SHOW_QUESTION_MARK:
        SetStatusText(QStringLiteral("?"));
        break;
    case PROGRESS_SHOW_BAR:
        SetProgress(step.position, step.string_id != 0 ? text : QString());
        break;
    case PROGRESS_SHOW_HIDE_BAR:
        SetProgress(-1);
        break;
    default:
        break;
    }
}

void CDialogProgress::OnProgressUpdate() {
    const progress_record_t r = held_record();
    apply_step(progress_generic_show(r), r);
}

// CSiteProgress

CSiteProgress::CSiteProgress(CSiteProgressSite *site, QWidget *parent)
    : CDialogProgress(site != nullptr && site->RunsServerInProcess() ? IDD_SITE_PROGRESS_LOCAL
                                                                     : IDD_SITE_PROGRESS,
                      parent != nullptr ? parent : progress_main_window()),
      site_(site) {}

CSiteProgress::CSiteProgress(QWidget *parent) : CSiteProgress(nullptr, parent) {}

void CSiteProgress::set_site_title() {
    const QString name = site_ != nullptr ? site_->GetDisplayName() : QString();
    if (device_ != nullptr)
        SetTitle(vqxw::format_string(vqxw::IDS_PROGRESS_TITLE_DEVICE, name, device_->GetName()));
    else
        SetTitle(vqxw::format_string(vqxw::IDS_PROGRESS_TITLE_SITE, name,
                                     site_ != nullptr ? site_->GetAddressText() : QString()));
}

int CSiteProgress::Run(progress_operation_t operation, void *data, intptr_t user_value,
                       bool show_cancel) {
    set_site_title();
    return Execute(operation, data, user_value, show_cancel);
}

void CSiteProgress::PrepareDeviceRequest(CSiteProgressDevice *device, unsigned title_id) {
    SetStatusTextId(title_id);
    device_ = device;
    site_ = device != nullptr ? device->GetSite() : nullptr;
    set_site_title();
}

int CSiteProgress::RunDeviceRequest(CSiteProgressDevice *device, void *request, unsigned title_id,
                                    bool show_cancel) {
    if (device == nullptr) return 0;
    PrepareDeviceRequest(device, title_id);
    struct device_call {
        CSiteProgressDevice *device;
        void *request;
    } call{device, request};
    const int result = Run(
        [](void *d, const vqxs_host_sink_t *progress) -> int {
            auto *c = static_cast<device_call *>(d);
            return c->device->RunRequest(c->request, progress) ? 1 : 0;
        },
        &call, 0, show_cancel);
    return result == 1 ? 1 : 0;
}

int CSiteProgress::OnProgress(intptr_t, int kind, int value, uint32_t length, const void *data) {
    bool changed;
    {
        std::lock_guard<std::mutex> g(record_lock_);
        if (kind < record_.kind) return cancelled_.load() ? PROGRESS_ANSWER_CANCEL : 0;
        const progress_record_t before = record_;
        progress_record_build(&record_, kind, value, length, data);
        changed = progress_record_differs(before, record_);
        if (kind == 3) question_open_ = true;
    }
    if (kind < 3) {
        if (cancelled_.load()) return PROGRESS_ANSWER_CANCEL;
        if (!changed) return 0;
        vqxw::post_message(this, vqxw::WM_PROGRESS_UPDATE);
        return 0;
    }
    vqxw::post_message(this, vqxw::WM_PROGRESS_UPDATE);
    if (kind != 3) return 0;
    int signalled = 0;
    sys_event_wait_with_timeout(&answer_event_, SYS_INFINITE, &signalled);
    std::lock_guard<std::mutex> g(record_lock_);
    return record_.answer;
}

void CSiteProgress::answer_question(const progress_record_t &r) {
    {
        // Each question is answered once, however many updates were posted for it.
        std::lock_guard<std::mutex> g(record_lock_);
        if (!question_open_) return;
    }
    int answer = PROGRESS_ANSWER_CANCEL;
    if (r.value == VQXC_REPORT_CERTIFICATE && site_ != nullptr &&
        site_->AskServerCertificate(this) == vqxw::IDOK)
        answer = 0;
    {
        std::lock_guard<std::mutex> g(record_lock_);
        record_.answer = answer;
        question_open_ = false;
    }
    sys_event_set(&answer_event_);
}

void CSiteProgress::OnProgressUpdate() {
    const progress_record_t r = held_record();
    if (r.kind == 3) {
        answer_question(r);
        return;
    }
    apply_step(progress_site_show(r), r);
}

int CSiteProgress::run_call(
    bool show_cancel, const std::function<int(vqxc::site *, const vqxs_host_sink_t *)> &call) {
    vqxc::site *site = site_ != nullptr ? site_->LibrarySite() : nullptr;
    if (site == nullptr) return vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_INVALID_PARAMETER, "no site");
    struct packed {
        const std::function<int(vqxc::site *, const vqxs_host_sink_t *)> *call;
        vqxc::site *site;
    } record{&call, site};
    return Run(
        [](void *d, const vqxs_host_sink_t *progress) -> int {
            auto *p = static_cast<packed *>(d);
            return (*p->call)(p->site, progress);
        },
        &record, 0, show_cancel);
}

// The wrappers. Each runs its command on the site's channel; cancel is offered where the
// operation can take long and stops cleanly.

int CSiteProgress::ConnectLocal(const vqxs_open_params_t *params) {
    return run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return s->vqxc_site_connect_local(p, params);
    });
}

int CSiteProgress::ConnectRemote(const char *login, const char *password) {
    return run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return s->vqxc_site_connect_remote(p, login, password);
    });
}

int CSiteProgress::Disconnect() {
    return run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return s->vqxc_site_disconnect(p);
    });
}

int CSiteProgress::Start() {
    return run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return s->vqxc_site_start(p);
    });
}

int CSiteProgress::ColWaterCommand(uint8_t operation,
                                   const std::vector<vqx_water_plan_entry_t> &entries) {
    std::vector<vqx_water_command_t> commands;
    commands.reserve(entries.size());
    for (const vqx_water_plan_entry_t &e : entries) commands.push_back({operation, e});
    // Pausing and resuming carry no entry: the operation goes alone.
    if (entries.empty() && (operation == VQX_WATER_RESUME || operation == VQX_WATER_PAUSE))
        commands.push_back({operation, {}});
    return run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_watering(s->channel(), p, commands);
    });
}

CDialogProgress *OpenProgressPreview(QWidget *parent, const QString &title, const QString &status,
                                     int percentage) {
    auto *dialog = new CSiteProgress(nullptr, parent);
    dialog->SetTitle(title);
    dialog->SetStatusText(status);
    dialog->InitWindow();
    dialog->SetProgress(percentage);
    dialog->setModal(false);
    dialog->show();
    return dialog;
}

#include "moc_progress_dialog.cpp"
