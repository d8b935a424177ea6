/*
 * Edits the limits of a value axis as fixed-point integers: the text is formatted from and parsed
 * to a whole number of m_decimals places. OnInitDialog fills the controls, the automatic box
 * enables or disables the two edits, and OnOK parses both before it stores either limit.
 */
#include "logdata/log_graph_axis_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <limits>

#include "controls/client_config.h"
#include "controls/graph_series.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_graph_axis_dialog.h"

bool GraphAxisParseNumber(const std::string &text, char separator, int decimals, int32_t *out)
{
    // The bound applies to the magnitude, so negating it at the end cannot overflow, and
    // -2147483648 is refused.
    constexpr int64_t limit = std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    bool negative = false;
    bool after = false;
    int fraction = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' && i == 0) {
            negative = true;
        } else if (c == separator && !after) {
            after = true;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            // Checked after every digit, which keeps the 64-bit product far from overflow; digits
            // that would be cut off later count too.
            if (value > limit) return false;
            if (after) ++fraction;
        } else {
            return false;
        }
    }
    // With two decimals "1,5" is read as 15 with one fraction digit and becomes 150.
    for (; fraction < decimals; ++fraction) {
        value *= 10;
        if (value > limit) return false;
    }
    // Surplus digits are dropped without rounding: "12,349" with two decimals goes from 12349 to
    // 1234. Reaching zero ends the loop early.
    for (; fraction > decimals && value != 0; --fraction) value /= 10;
    *out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

CDialogLogDataGraphAxisRange::CDialogLogDataGraphAxisRange(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataGraphAxisRange)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id1091, &QCheckBox::toggled, this, [this] { EnableEdits(); });
}

CDialogLogDataGraphAxisRange::~CDialogLogDataGraphAxisRange() = default;

void CDialogLogDataGraphAxisRange::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.check(form_->id1091, m_auto);
}

void CDialogLogDataGraphAxisRange::OnInitDialog()
{
    form_->id1096->setTitle(vqxw::format_string(vqxw::IDS_LOG_GRAPH_AXIS_TITLE, m_axisName));
    std::string text;
    FormatFixedDecimal(text, m_min, m_decimals);
    form_->id1092->setText(QString::fromStdString(text));
    FormatFixedDecimal(text, m_max, m_decimals);
    form_->id1093->setText(QString::fromStdString(text));
    form_->id1094->setText(m_unit);
    form_->id1095->setText(m_unit);
    vqxw::dialog::OnInitDialog();
    // Needed here as well, because toggled is not emitted when loading leaves the box in the state
    // it already had.
    EnableEdits();
}

void CDialogLogDataGraphAxisRange::EnableEdits()
{
    const bool edits = !form_->id1091->isChecked();
    form_->id1092->setEnabled(edits);
    form_->id1093->setEnabled(edits);
}

bool CDialogLogDataGraphAxisRange::ParseEdit(unsigned id, int32_t *out)
{
    auto *edit = Control<QLineEdit>(id);
    const CClientConfig *cfg = GetClientConfig();
    // Without a client configuration the comma is the separator.
    const char separator = cfg != nullptr ? cfg->GetDecimalSeparator() : ',';
    if (GraphAxisParseNumber(edit->text().toStdString(), separator, m_decimals, out)) return true;
    vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_GRAPH_BAD_NUMBER), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
    edit->setFocus();
    return false;
}

void CDialogLogDataGraphAxisRange::OnOK()
{
    if (!UpdateData(true)) return;
    int32_t lo = 0, hi = 0;
    // Both texts must parse even in automatic mode, where the edits are disabled; a bad one gets
    // the focus and the dialog stays open.
    if (!ParseEdit(IDC_MIN, &lo) || !ParseEdit(IDC_MAX, &hi)) return;
    // Equal limits are refused too, since they would leave a manual range of no height.
    if (!m_auto && lo >= hi) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_GRAPH_MIN_ABOVE_MAX), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    m_min = lo;
    m_max = hi;
    EndDialog(vqxw::IDOK);
}

#include "moc_log_graph_axis_dialog.cpp"
