/*
 * Fills a dialog's device combo box from the configuration tree and reads the choice back as a
 * device id. The id travels as the entry's item data, so the names shown may be empty or repeated
 * without confusing the choice. Nothing here writes to the tree.
 */
#include "alarmcond/alarm_out_helper.h"

#include <QComboBox>

#include <cstring>

#include "srvcfg/site_config_tree.h"

bool CConfigAlarmOutHelper::FillDeviceCombo(QComboBox *combo, const char *type) const
{
    if (combo == nullptr || type == nullptr || m_config == nullptr)
        return false;
    const cfg_node_t *tree = m_config->Tree();
    int added = 0;
    cfg_iter_t it;
    if (cfg_children_begin(tree, "device", &it)) {
        while (auto *device = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *kind = cfg_get_value(tree, device, "type");
            if (kind == nullptr || std::strcmp(kind, type) != 0)
                continue;
            const char *name = cfg_get_value(tree, device, "name");
            combo->addItem(QString::fromUtf8(name != nullptr ? name : ""),
                           cfg_get_int(tree, device, "id", 0));
            ++added;
        }
    }
    // Nothing chosen unless the output's device is listed, or a new output has one device to
    // choose (a combo box would otherwise show its first entry as chosen).
    int select = -1;
    if (!m_outputPath.empty()) {
        const int wanted = cfg_get_int_at(tree, m_outputPath.c_str(), "device_id", 0);
        // findData gives -1 when the output's device is not listed, which leaves the box without a
        // choice instead of showing some other device.
        select = added > 0 ? combo->findData(wanted) : -1;
    } else if (added == 1) {
        // The box is not cleared before filling, so the one device just added is the last entry,
        // not necessarily entry 0.
        select = combo->count() - 1;
    }
    combo->setCurrentIndex(select);
    return added > 0;
}

QString CConfigAlarmOutHelper::GetName() const
{
    if (m_config == nullptr || m_outputPath.empty())
        return QString();
    const char *name = cfg_get_value_at(m_config->Tree(), m_outputPath.c_str(), "name");
    return QString::fromUtf8(name != nullptr ? name : "");
}

int CConfigAlarmOutHelper::GetSelectedDeviceId(const QComboBox *combo)
{
    if (combo == nullptr || combo->currentIndex() < 0)
        return 0;
    bool ok = false;
    const int id = combo->itemData(combo->currentIndex()).toInt(&ok);
    // A device without an "id" was added with 0, so choosing it reads the same as choosing
    // nothing.
    return ok && id > 0 ? id : 0;
}
