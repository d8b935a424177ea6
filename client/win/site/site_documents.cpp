// The documents of the site windows: their pseudo-paths and the sites, devices and rights
// they resolve.
#include "site/site_documents.h"

#include "site/site.h"
#include "site/site_list.h"
#include "site/site_menu.h"

namespace {

// Turns the pseudo-path a site window is opened with into a site and, where the path names one, a
// device or variable. The on_open_document methods take the path apart, look the site up through
// SiteDocumentsSites and answer false when none fits; a note's device and a variable that is found
// must also pass a rights check. The lookups share one function pointer, g_sites, so replacing it
// changes what every document here can find.
std::vector<CSite *> app_sites()
{
    CSiteList *list = SiteListApp();
    return list != nullptr ? list->Sites() : std::vector<CSite *>();
}

// Never null: SiteDocumentsSetSites puts app_sites back when it is given null, so
// SiteDocumentsSites calls it unchecked.
std::vector<CSite *> (*g_sites)() = app_sites;

} // namespace

void SiteDocumentsSetSites(std::vector<CSite *> (*sites)()) { g_sites = sites != nullptr ? sites : app_sites; }
std::vector<CSite *> SiteDocumentsSites() { return g_sites(); }

uint32_t SiteDocumentsLeadingNumber(const QString &text)
{
    uint64_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // The limit is tested after each digit, so value is at most UINT32_MAX before the
        // multiplication and the 64-bit sum cannot overflow. "12:5" stops at the colon with 12;
        // "4294967296" returns UINT32_MAX.
        value = value * 10 + static_cast<uint64_t>(c.unicode() - '0');
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

bool SiteDocumentsDeviceVisible(CSite &site, int device_number)
{
    CSiteMenu *menu = site.Menu();
    return menu == nullptr || menu->CanSeeDevice(device_number);
}

CSite *SiteDocumentsFindById(const QString &path, QString *rest)
{
    for (CSite *site : SiteDocumentsSites()) {
        // The colon belongs to the prefix, so site 1 does not take the path "12:" that is meant
        // for site 12.
        const QString prefix = QStringLiteral("%1:").arg(site->GetId());
        if (path.startsWith(prefix)) {
            if (rest != nullptr)
                *rest = path.mid(prefix.size());
            return site;
        }
    }
    return nullptr;
}

void SiteDocumentsSplitName(const QString &path, QString *site_name, QString *rest)
{
    // Only the first slash separates: "Hall/Temp/1" gives the site "Hall" and the rest "Temp/1".
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    *site_name = slash < 0 ? QString() : path.left(slash);
    *rest = slash < 0 ? path : path.mid(slash + 1);
}

CSite *SiteDocumentsFindByName(const QString &name)
{
    for (CSite *site : SiteDocumentsSites())
        if (site->IsConnected() && site->GetName() == name)
            return site;
    return nullptr;
}

bool CDocActiveAlarms::on_open_document(const QString &path)
{
    // Unlike the lookup by name, this one does not ask whether the site is connected.
    site_ = SiteDocumentsFindById(path);
    return site_ != nullptr;
}

bool CDocNoteEditor::on_open_document(const QString &path)
{
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    // Refuses a path without a colon (-1) and one that starts with a colon (0), so the site field
    // has at least one character.
    if (colon < 1)
        return false;
    const QStringList parts = path.split(QLatin1Char(':'));
    // At most four fields: a text keeps its own colons.
    const uint32_t site_id = SiteDocumentsLeadingNumber(parts.value(0));
    device_id_ = static_cast<int>(SiteDocumentsLeadingNumber(parts.value(1)));
    number_ = parts.size() > 2 ? SiteDocumentsLeadingNumber(parts.value(2)) : 0;
    text_.clear();
    if (parts.size() > 3) {
        qsizetype third = -1;
        // Walks to the third colon of the path itself, because split has cut the text at its own
        // colons. In "3:12:5:a:b" the third colon is at index 6, and the text is "a:b".
        for (int i = 0, from = 0; i < 3; ++i) {
            third = path.indexOf(QLatin1Char(':'), from);
            from = static_cast<int>(third + 1);
        }
        text_ = path.mid(third + 1);
    }
    site_ = nullptr;
    for (CSite *site : SiteDocumentsSites()) {
        if (site->GetId() == site_id && site->IsConnected()) {
            site_ = site;
            break;
        }
    }
    if (site_ == nullptr)
        return false;
    // Device 0 skips the rights check; a note with that number needs only the connected site.
    return device_id_ == 0 || SiteDocumentsDeviceVisible(*site_, device_id_);
}

bool CDocVar::on_open_document(const QString &path)
{
    const QByteArray full = path.toUtf8();
    // Set before the site is looked up, so the link has its name even when the open is refused
    // below.
    link_.SetName(VarNamesSiteList(), full.constData());
    QString name;
    SiteDocumentsSplitName(path, &name, &variable_);
    site_ = SiteDocumentsFindByName(name);
    if (site_ == nullptr)
        return false;
    vqxc_vars_t *vars = site_->GetVariables();
    if (vars == nullptr)
        return true;
    // The record is copied under the table's lock and decided after it: the rights of a
    // computed variable read the table themselves.
    const QByteArray wanted = variable_.toUtf8();
    bool found = false;
    int kind = 0;
    uint32_t owner = 0;
    if (!LockSiteVariables(vars))
        return false;
    // v points into the table and may be used only until the unlock, so kind and owner are copied
    // out here.
    if (const vqxc::var_entry *v = vqxc_vars_find(vars, wanted.constData())) {
        found = true;
        kind = v->kind();
        owner = v->owner();
    }
    UnlockSiteVariables(vars);
    return !found || site_->Config().CheckVariableRights(wanted.constData(), kind, owner);
}

bool CDocVars::on_open_document(const QString &path)
{
    QString name;
    SiteDocumentsSplitName(path, &name, &rest_);
    site_ = SiteDocumentsFindByName(name);
    return site_ != nullptr;
}
