// The Configure of each control kind that has a property dialog (control_prop_dialogs.h).
#include <QWidget>

#include "screens/analog_meter.h"
#include "screens/collective_edit.h"
#include "screens/control_prop_dialogs.h"
#include "screens/gauge_controls.h"
#include "screens/screen_label.h"

namespace {

// The dialogs are owned by the top-level window around the control, not by the small control
// window. Without a control window the owner is null.
QWidget *scrprop_owner(const CCollectiveControl &control)
{
    QWidget *w = control.GetControlWindow();
    return w != nullptr ? w->window() : nullptr;
}

} // namespace

void CCollectiveControlStatic::Configure()
{
    CDialogCollectiveStaticConfig dialog(scrprop_owner(*this));
    // The dialog edits a copy of the settings, so leaving it with anything but IDOK changes
    // neither the record nor the label.
    dialog.m_settings = m_record.settings;
    if (dialog.DoModal() != vqxw::IDOK) return;
    m_record.settings = dialog.m_settings;
    ApplyRecord();
}

void CCollectiveControlHyperlink::Configure()
{
    // The target list is made from the site's screens, so without a site the dialog is not opened.
    if (GetSite() == nullptr) return;
    CDialogCollectiveHyperlinkConfig dialog(scrprop_owner(*this));
    dialog.m_settings = m_record.settings;
    dialog.m_site = GetSite();
    dialog.m_holder_screen = m_holder;
    if (dialog.DoModal() != vqxw::IDOK) return;
    collective_settings_t &s = m_record.settings;
    s = dialog.m_settings;
    // The target kept outside the settings has to follow them, and it does so before the label
    // test, with or without a label.
    m_target = s.screen;
    if (!m_label) return;
    m_label->SetLabelText(QString::fromUtf8(s.static_text));
    m_label->EnableTooltip(false);
    QFont font = LabelFontFromRecord(m_label->GetLabelFont(), s.font_height, s.font_name, s.font_italic != 0,
                                     s.font_wieght);
    // The record's font fields passed above hold no underline, so it is set again each time the
    // font is rebuilt.
    font.setUnderline(true);
    m_label->SetLabelFont(font);
    m_label->SetLabelBkColor(s.bk_color);
    m_label->SetLabelTextColor(s.text_color);
}

void CCollectiveControlEdit::Configure()
{
    CDialogCollectiveEditConfig dialog(scrprop_owner(*this));
    dialog.m_settings = m_record.settings;
    // The second name belongs to the first enabled slot, and so on.
    size_t next = 1;
    // Alarm names are stored without gaps. With alarm flags 0, 1, 0, 1 and names A, B, C, row 1
    // gets B and row 3 gets C, while A stays the field's own variable.
    for (int i = 0; i < CDialogCollectiveEditConfig::kRows; ++i) {
        if (m_record.settings.alarm[i] == 0) continue;
        if (next < m_record.GetVarCount()) dialog.m_alarm_var[static_cast<size_t>(i)] = m_record.GetVarName(next);
        ++next;
    }
    if (dialog.DoModal() != vqxw::IDOK) return;
    collective_settings_t &s = m_record.settings;
    s = dialog.m_settings;
    // Copied out before the list is cleared, then put back first even when empty, so that the
    // alarm names still start at index 1.
    const std::string first = m_record.GetVarCount() > 0 ? m_record.GetVarName(0) : std::string();
    m_record.var_names.clear();
    m_record.AddVarName(first);
    for (int i = 0; i < CDialogCollectiveEditConfig::kRows; ++i)
        if (s.alarm[i] != 0) m_record.AddVarName(dialog.m_alarm_var[static_cast<size_t>(i)]);
    // A field bound to nothing keeps no empty first name.
    if (first.empty() && m_record.GetVarCount() == 1) m_record.var_names.clear();
    SetNormalBkColor(s.bk_color);
    for (int i = 0; i < 4; ++i) {
        SetSpecialColor(i, s.bk_alarm_color[i]);
        SetSpecialEnabled(i, s.alarm[i] != 0);
    }
    SetTextColor(s.text_color);
    SetInputColor(s.edit_color);
    SetShowUnit(s.show_unit != 0);
    SetValueFont(s.font_height, s.font_name, s.font_italic != 0, s.font_wieght);
}

void CCollectiveControlAnalogMeter::Configure()
{
    CDialogCollectiveAnalogMeterConfig dialog(scrprop_owner(*this));
    dialog.m_range_min = m_record.settings.range_min;
    dialog.m_range_max = m_record.settings.range_max;
    if (dialog.DoModal() != vqxw::IDOK) return;
    // No check is needed here, because the dialog refuses to end with IDOK unless the minimum is
    // below the maximum.
    m_record.settings.range_min = dialog.m_range_min;
    m_record.settings.range_max = dialog.m_range_max;
    SetMeterRange(dialog.m_range_min, dialog.m_range_max);
}

void CCollectiveControlBCGKnob::Configure()
{
    CDialogCollectiveKnobConfig dialog(scrprop_owner(*this));
    // The whole record is copied because the preview is made from it, control type included. Just
    // the settings come back, so position and variable names stay as they were.
    dialog.m_record.CopyFrom(m_record);
    if (dialog.DoModal() != vqxw::IDOK) return;
    m_record.settings = dialog.m_record.settings;
    ApplyKnobSettings();
}

void CCollectiveControlBCGLinearGauge::Configure()
{
    CDialogCollectiveSlideConfig dialog(scrprop_owner(*this));
    dialog.m_record.CopyFrom(m_record);
    CGaugeLinear *l = Linear();
    // A live gauge tells its own direction. Without one the sides decide: 40 wide by 200 high is
    // vertical, 100 by 100 is not.
    dialog.m_vertical = l != nullptr ? l->IsVertical() : m_record.right - m_record.left < m_record.bottom - m_record.top;
    if (dialog.DoModal() != vqxw::IDOK) return;
    m_record.settings = dialog.m_record.settings;
    ApplyGaugeSettings();
}

void CCollectiveControlBCGSwitch::Configure()
{
    CDialogCollectiveSwitchConfig dialog(scrprop_owner(*this));
    dialog.m_record.CopyFrom(m_record);
    // Narrow means higher than wide, and the dialog shapes its preview accordingly; a square
    // switch counts as wide.
    dialog.m_narrow = m_record.right - m_record.left < m_record.bottom - m_record.top;
    if (dialog.DoModal() != vqxw::IDOK) return;
    m_record.settings = dialog.m_record.settings;
    ApplySwitchSettings();
}
