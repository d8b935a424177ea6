// The Wi-Fi loggers' diagnostics views.
#include "loggers/view_wifi_debug.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

#include <ctime>

#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "controls/wnd_attr.h"
#include "device/device_document.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt512_device.h"
#include "loggers/zt512_family.h"
#include "loggers/zt527_device.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_view_wifi_debug.h"

namespace {

using namespace vqxw;

// Reads diagnostics from a directly connected Wi-Fi logger and shows them as a text report and a
// tree. The refresh button leads through OnRefresh to WifiReadDiagnostics, whose reply is turned
// into texts and handed to Analyse. Separately, UpdateView sets the last-connection label from the
// device's current record, under the device lock. The two derived views supply their dialog, their
// command and the way the connection flag is read from their own logger type.
constexpr unsigned kZt512WifiDebugDialog = 907;
constexpr unsigned kZt527WifiDebugDialog = 927;
constexpr int kWifiDebugTreeId = 1700;
constexpr int kWifiDebugColumnMin = 200;

// The first logger of the record under the lock the caller holds (null: none).
template <class Logger> const Logger *wifidebug_first(CDeviceGeneric *device)
{
    vqxc::device *d = device != nullptr ? device->LibraryDevice() : nullptr;
    // The size is checked before the cast, so a missing or short record gives null. The pointer
    // returned leads into the record itself and must not be used after the lock is released.
    if (d == nullptr || d->record() == nullptr || d->record_size() < sizeof(vqxc_zt512_data_t))
        return nullptr;
    const auto *data = static_cast<const vqxc_zt512_data_t *>(d->record());
    const Logger *first = nullptr;
    Zt512EachLogger<Logger>(data, [&](const Logger &l) {
        first = &l;
        // False ends the walk; otherwise later loggers would overwrite the first.
        return false;
    });
    return first;
}

QString wifidebug_edit_text(QString text)
{
    // Turns "\r\n" into "\n", so that the edit gets one kind of line end.
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

bool WifiReadDiagnostics(CDeviceZt512Family &device, QWidget *owner, vqxc_zt512_wifi_diag_t *reply)
{
    // Without communication or a direct connection nothing is sent and the reply stays untouched.
    if (!device.CheckCommunication() || !device.IsDirectConnection())
        return false;
    // The reply must have room for the full structure, as its whole size is passed on. Any result
    // other than 1 counts as a failure.
    return device.RequestRecords(false, IDS_DEVICE_REQ_READ_SETTINGS,
                                 DeviceRequestOut<vqxc_zt512_wifi_diag_t>(
                                     ZT512_FN_DIAGNOSTICS, vqxc_zt512_wifi_diag_serialize),
                                 nullptr, 0, reply, sizeof *reply, owner) == 1;
}

bool WifiSendTestMeasurements(CDeviceZt512Family &device, QWidget *owner)
{
    if (!device.CheckCommunication() || !device.IsDirectConnection())
        return false;
    // The request has no payload and no reply buffer, so true says just that the request itself
    // succeeded.
    return device.RequestBytes(false, IDS_DEVICE_REQ_READ_SETTINGS, ZT512_FN_TEST_MEASUREMENTS,
                               QByteArray(), nullptr, owner) == 1;
}

CViewWifiDebug::CViewWifiDebug(CDocDevice &document, unsigned dialog_id, int command)
    : CViewDeviceData(document, dialog_id), form_(std::make_unique<Ui::CViewWifiDebugForm>())
{
    viewParam = command;
    // Creates the buttons, so it has to run before they are connected.
    form_->setupUi(this);
    connect(form_->id2341, &QPushButton::clicked, this, [this] { OnRefresh(); });
    connect(form_->id3479, &QPushButton::clicked, this, [this] { OnSendTest(); });
}

CViewWifiDebug::~CViewWifiDebug() = default;

QPlainTextEdit *CViewWifiDebug::Edit() const { return form_->id3503; }
QLabel *CViewWifiDebug::Label() const { return form_->id3504; }
QPushButton *CViewWifiDebug::RefreshButton() const { return form_->id2341; }
QPushButton *CViewWifiDebug::SendTestButton() const { return form_->id3479; }

CDeviceZt512Family *CViewWifiDebug::Family() const
{
    // Null for a device outside this family; the button handlers then show the same message as for
    // a failed request.
    return dynamic_cast<CDeviceZt512Family *>(Device());
}

bool CViewWifiDebug::InitView()
{
    CWndAttr bold;
    bold.AttachControl(form_->id3504);
    bold.SetBold(true);
    // The tree takes the placeholder's place in the layout.
    tree_ = new CReportCtrl(this, RCS_TREE | RCS_TOOLTIPS | RCS_NOSORT);
    tree_->setObjectName(QStringLiteral("id%1").arg(kWifiDebugTreeId));
    tree_->setFrameShape(QFrame::StyledPanel);
    CReportModel::structSUBITEM column;
    column.title = load_string(IDS_DEVICE_REPORT_NAME).toStdString();
    column.width = kWifiDebugColumnMin;
    column.flags = HDF_LEFT | HDF_STRING;
    tree_->DefineColumn(0, column);
    tree_->ActivateColumn(0, 0);
    // The size is taken from the placeholder before it leaves the layout.
    tree_->setMinimumSize(form_->id2685->minimumSize());
    // replaceWidget hands the old layout item to the caller, who must delete it. The placeholder
    // widget is not deleted with it and remains a child of the view, hence the hide below.
    if (QLayoutItem *replaced = layout()->replaceWidget(form_->id2685, tree_))
        delete replaced;
    form_->id2685->hide();
    form_->id3503->setPlainText(wifidebug_edit_text(load_string(IDS_WIFIDBG_INTRO)));
    FitColumn();
    return false;
}

bool CViewWifiDebug::UpdateView(bool device_ok)
{
    // Without a working device the label keeps its last text.
    if (!device_ok || Device() == nullptr)
        return false;
    QString text;
    // LastConnectionText follows a pointer into the record, so the lock covers that call; the
    // label is set after the lock is released.
    Device()->Lock();
    const bool set = LastConnectionText(&text);
    Device()->Unlock();
    if (set)
        form_->id3504->setText(text);
    return false;
}

void CViewWifiDebug::resizeEvent(QResizeEvent *event)
{
    CViewDeviceData::resizeEvent(event);
    FitColumn();
}

void CViewWifiDebug::FitColumn()
{
    // Resize events may come before InitView has made the tree.
    if (tree_ == nullptr)
        return;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree_);
    // A tree 500 wide with a 17 wide scroll bar gets a column of 478; one 200 wide would get 178
    // and is held at 200.
    tree_->SetColumnWidth(0, std::max(kWifiDebugColumnMin, tree_->width() - bar - 5));
}

void CViewWifiDebug::OnRefresh()
{
    CDeviceZt512Family *device = Family();
    auto reply = std::make_unique<vqxc_zt512_wifi_diag_t>();
    // On failure the handler leaves before Analyse, so the previous report and tree stay on
    // display.
    if (device == nullptr || !WifiReadDiagnostics(*device, ProgressOwner(), reply.get())) {
        message_box(this, load_string(IDS_WIFIDBG_READ_ERROR), QString(), MB_OK);
        return;
    }
    Analyse(WifiDiagTexts(*reply));
}

void CViewWifiDebug::OnSendTest()
{
    CDeviceZt512Family *device = Family();
    // Success shows no message here.
    if (device == nullptr || !WifiSendTestMeasurements(*device, ProgressOwner()))
        message_box(this, load_string(IDS_WIFIDBG_ERROR), QString(), MB_OK);
}

void CViewWifiDebug::Analyse(const wifi_diag_texts_t &texts, const QString &time_text)
{
    QString now = time_text;
    // A caller can supply the time shown in the report; an empty text means the current time.
    if (now.isEmpty()) {
        std::string formatted;
        FormatDateTime(formatted, static_cast<uint32_t>(std::time(nullptr)));
        now = QString::fromStdString(formatted);
    }
    form_->id3503->setPlainText(wifidebug_edit_text(WifiDiagReport(WifiDiagAnalyse(texts), now)));
    if (tree_ == nullptr)
        return;
    // Each analysis replaces the whole tree, so repeated refreshes do not pile up sections.
    tree_->DeleteAllItems();
    const auto add = [&](const QString &text, report_tree_node *parent) {
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_TEXT;
        info.iSubItem = 0;
        info.text = text.toStdString();
        // A null parent means the root, and adding at the end keeps the sections and rows in the
        // order they were given.
        return tree_->InsertTreeItem(info, parent != nullptr ? parent : RCTI_ROOT, RCTI_LAST);
    };
    for (const wifi_diag_section_t &section : WifiDiagSections(texts)) {
        report_tree_node *top = add(load_string(section.caption), nullptr);
        // If the section's row was not made, its nodes are skipped: with a null parent they would
        // land at the root. The test of row below guards the children in the same way.
        if (top == nullptr)
            continue;
        for (const wifi_diag_node_t &node : section.nodes) {
            report_tree_node *row = add(node.text, top);
            for (const QString &child : node.children)
                if (row != nullptr)
                    add(child, row);
        }
        tree_->ExpandTree(top, 1, 0);
    }
}

CViewZT512WifiDebug::CViewZT512WifiDebug(CDocDevice &document)
    : CViewWifiDebug(document, kZt512WifiDebugDialog, ZT512_CMD_DIAGNOSTICS)
{
}

bool CViewZT512WifiDebug::LastConnectionText(QString *text) const
{
    const auto *device = dynamic_cast<const CDeviceZT512 *>(Device());
    // Above 10002 means 10003 and later, which is 1.0.3. Older firmware gets an empty label, as
    // does a record without a logger.
    const auto *first = wifidebug_first<vqxc_zt512_logger_t>(Device());
    // The flag is the firmware's from 1.0.3 on.
    if (device == nullptr || first == nullptr || !device->FirmwareAbove(first, 10002))
        *text = QString();
    else
        *text = load_string(first->last_conn_error != 0 ? IDS_WIFIDBG_LAST_ERROR : IDS_WIFIDBG_LAST_OK);
    // True in the empty case too, so that UpdateView clears the label instead of leaving an old
    // result there.
    return true;
}

CViewZT527WifiDebug::CViewZT527WifiDebug(CDocDevice &document)
    : CViewWifiDebug(document, kZt527WifiDebugDialog, ZT527_CMD_DIAGNOSTICS)
{
}

bool CViewZT527WifiDebug::LastConnectionText(QString *text) const
{
    // Index of the last-connection flag in the logger's block; any value other than 0 is shown as
    // an error. No firmware test is made for this type.
    constexpr int kLastConnError = 63;
    const auto *first = wifidebug_first<vqxc_zt527_logger_t>(Device());
    if (first == nullptr)
        *text = QString();
    else
        *text = load_string(first->block[kLastConnError] != 0 ? IDS_WIFIDBG_LAST_ERROR : IDS_WIFIDBG_LAST_OK);
    return true;
}

void WifiRegisterDebugViews(doc_template_registry &templates)
{
    // Each template is looked up by itself, so one that is absent does not keep the other from
    // getting its factory.
    if (doc_template *tpl = templates.find_template(QStringLiteral("CViewZT512WifiDebug")))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * {
            return new CViewZT512WifiDebug(doc);
        });
    if (doc_template *tpl = templates.find_template(QStringLiteral("CViewZT527WifiDebug")))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * {
            return new CViewZT527WifiDebug(doc);
        });
}

#include "moc_view_wifi_debug.cpp"
