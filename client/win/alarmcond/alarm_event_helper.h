// CAlarmEventHelper: the lower half every alarm dialog shares (the dialog of one alarm of any
// kind and the dialogs of alarm sets): whether the alarm is active, when it is signalled, its
// name, and the outputs it drives, each optionally with settings of its own for this alarm.
//
// The dialog owns one instance, points it at its controls (null for a control it lacks) and at
// ints that say whether a part is enabled (null: enabled; the set dialogs point them at flags
// that say whether all alarms of the set agree on that setting), and calls it in this order:
// CreateOutputsList, LoadOutputs and FillOutputsList when it opens, EnableControls last; on OK
// CheckStateBoxes, then (after its own record is saved) StoreAlarmName and StoreCommon.
//
// The output references are edited in a private tree ("out_cfg/<n>" children, the working copy
// of the alarm's "out_cfg"); the configuration changes only in StoreCommon (StoreOutputs), so
// Cancel leaves it as it was.
//
// The user-interface thread, inside the modal dialog that owns it.
#pragma once

#include <QString>
#include <string>

#include "common/cfg.h"
#include "controls/config_tree.h"

class CReportCtrl;
class CSite;
class CSiteConfig;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QWidget;

class CAlarmEventHelper {
  public:
    static constexpr unsigned IDC_OUTPUTS = 2686;
    static constexpr int kExtraControls = 5;

    CAlarmEventHelper();
    ~CAlarmEventHelper();
    CAlarmEventHelper(const CAlarmEventHelper &) = delete;
    CAlarmEventHelper &operator=(const CAlarmEventHelper &) = delete;

    // The owner's alarm kind: "db", "device", "general", "log", "periodical_report", "var".
    std::string m_kind;
    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;

    // The controls (null when the dialog lacks one). The placeholder's place in its layout
    // receives the outputs list.
    QWidget *m_outputsPlace = nullptr;
    QLabel *m_statesLabel = nullptr;
    QCheckBox *m_stateOn = nullptr;
    QCheckBox *m_stateOff = nullptr;
    QWidget *m_delay = nullptr;
    QWidget *m_extra[kExtraControls] = {};
    QWidget *m_pair[2] = {};
    QCheckBox *m_active = nullptr;
    QAbstractButton *m_add = nullptr;
    QAbstractButton *m_edit = nullptr;
    QAbstractButton *m_remove = nullptr;

    // The enable flags (null: enabled, 0: disabled).
    const int *m_statesFlag = nullptr;
    const int *m_delayFlag = nullptr;
    const int *m_outputsFlag = nullptr;
    const int *m_activeFlag = nullptr;
    const int *m_nameFlag = nullptr;
    const int *m_extraFlag[kExtraControls] = {};
    const int *m_pairFlag = nullptr;

    // ---- The outputs list and the private references

    // Puts the outputs list in the placeholder's place (hidden) of parent, with its columns
    // "Wyjście alarmowe" and "Ustawienia dodatkowe", and connects the list and the three
    // buttons to the operations below. Nothing without a placeholder.
    void CreateOutputsList(QWidget *parent);
    CReportCtrl *OutputsList() const { return m_list; }
    // Empties the private tree, then copies the references of alarm (null: none) whose
    // "cfg_id" is not 0, key by key under their names. false after the warning of a key or
    // value of 512 characters or more (the copy stops there).
    bool LoadOutputs(const cfg_node_t *alarm);
    // One row per private reference with a nonzero "cfg_id", in the tree's order; Edit and
    // Remove disabled.
    void FillOutputsList();
    // The referenced output's name; "< tylko rejestracja >" for "cfg_id" 0; box 1249 and empty
    // for an id no output has. reference is a node of the private tree.
    QString GetOutputName(const cfg_node_t *reference) const;
    // The referenced output's "type"; empty for "cfg_id" 0; box 1249 and empty when unknown.
    QString GetOutputKind(const cfg_node_t *reference) const;
    // The own settings of the reference as the list shows them ("dźwięk: a.wav, powtarzanie
    // co 5 min."); empty for kinds without any and for "cfg_id" 0.
    QString GetParamsText(const cfg_node_t *reference) const;
    // Whether the private reference carries settings of its own (HasOutputParams on the
    // private tree).
    bool HasOwnParams(const cfg_node_t *reference) const;

    // The list's buttons and keys (Insert, Delete, double click, selection change).
    void OnAddOutput();
    void OnEditOutput();
    void OnRemoveOutput();
    void OnOutputSelChanged();
    // Runs the own-settings dialog of the output id's kind when own is set and the kind has
    // one (its Cancel changes nothing), then rebuilds the reference (reference: the private
    // one being changed, null for a new one) with "cfg_id" and the dialog's keys, or "cfg_id"
    // alone; refills the list. false when no output has that id or a key was refused.
    bool EditAlarmOutputParams(int id, bool own, const cfg_node_t *reference);

    // The private tree (its "out_cfg" children are the working references).
    const cfg_node_t *PrivateTree() const { return m_private.Tree(); }
    cfg_node_t *PrivateTree() { return m_private.Tree(); }

    // ---- Checks and storing

    // false after warning 5077 when both state boxes exist and neither is checked.
    bool CheckStateBoxes() const;
    // Stores name (trimmed; empty: the generated one) as the alarm's "alarm_name" after the
    // name check; true when stored or when the name flag is 0.
    bool StoreAlarmName(cfg_node_t *alarm, const QString &name) const;
    // The active box ("off" removed or written empty), the outputs (when the list exists and
    // its flag is set) and the removal of "valid"; false at the first failure.
    bool StoreCommon(cfg_node_t *alarm) const;
    bool StoreOutputs(cfg_node_t *alarm) const;
    void DeleteAlarmOutputs(cfg_node_t *alarm) const;
    // Disables the controls whose flag is 0; the outputs list and its buttons also without a
    // list.
    void EnableControls();
    // Empties the private tree; the alarm's references with a nonzero "cfg_id" (0 for null).
    int CountOutputs(const cfg_node_t *alarm);
    // Both alarms have as many references, and each of a's finds one of b with the same
    // "cfg_id" and the same own settings.
    bool SameOutputs(const cfg_node_t *a, const cfg_node_t *b) const;
    bool SameOutputParams(const cfg_node_t *a, const cfg_node_t *b) const;

  private:
    bool OutputsEnabled() const;
    cfg_node_t *RebuildReference(const cfg_node_t *reference);

    CConfigTree m_private;
    CReportCtrl *m_list = nullptr;
};

// Copies the values of source (a node of from) into destination (a node of to) key by key,
// refusing a key or value of 512 characters or more with its warning: false then (the copy
// stops there).
bool AlarmEventCopyKeys(const cfg_node_t *from, const cfg_node_t *source, cfg_node_t *to,
                        cfg_node_t *destination);
