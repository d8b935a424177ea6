// The configuration wizard's import readers over the files a user points to: a client
// configuration file and a server configuration file, and the folder the user screens are
// taken from.
//
// Input: the client file's bytes up to a NUL, the chosen path up to a NUL, then the rest as the
// server file's bytes.
//
// What holds: the client reader accepts exactly the files without a NUL byte that the
// configuration parser takes, and hands back their bytes unchanged; the server reader's tree,
// saved as the import saves it and read again, is the same tree; the screens' folder is a
// prefix of the path, shorter than it unless the path has no separator.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <QString>

#include "common/cfg.h"
#include "fuzz.h"
#include "shell/config_wizard_transfer.h"

namespace {

const std::string &fwi_dir()
{
    // Kept until the end of the run (the clean-up below runs after static destructors).
    static const std::string &dir = *new std::string([] {
        const char *tmp = getenv("TMPDIR");
        std::string base = (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + std::string("/fuzz_wizard_import.XXXXXX");
        if (mkdtemp(base.data()) == nullptr)
            abort();
        // The folder goes with the run.
        atexit([] {
            for (const char *name : {"/vqxc.cfg", "/vqxs.cfg", "/saved.cfg"})
                unlink((fwi_dir() + name).c_str());
            rmdir(fwi_dir().c_str());
        });
        return base;
    }());
    return dir;
}

void fwi_write(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        abort();
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        abort();
    fclose(f);
}

std::string fwi_text(const cfg_node_t *tree)
{
    char *out = nullptr;
    std::string text = cfg_to_text(tree, &out) == 0 && out != nullptr ? out : "(none)";
    free(out);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    fuzz::reader in(data, size);
    const std::string client = in.text();
    const std::string chosen = in.text();
    const std::string server = in.rest();

    const std::string client_path = fwi_dir() + "/vqxc.cfg";
    fwi_write(client_path, client);
    std::optional<std::string> text;
    const int rc = ConfigWizardReadClientFile(client_path, &text);
    cfg_node_t parsed;
    cfg_init(&parsed);
    const bool parses = cfg_parse_text(&parsed, client.c_str()) == 0;
    cfg_destroy(&parsed);
    FUZZ_CHECK((rc == 0) == parses); // (the text reader stops at the NUL fuzz::reader ended on)
    FUZZ_CHECK(rc != 0 || (text.has_value() && *text == client));

    const std::string server_path = fwi_dir() + "/vqxs.cfg";
    fwi_write(server_path, server);
    cfg_node_t tree;
    cfg_init(&tree);
    if (ConfigWizardReadServerFile(server_path, &tree) == 0) {
        const std::string saved = fwi_dir() + "/saved.cfg";
        FUZZ_CHECK(cfg_save(&tree, saved.c_str()) == 0);
        cfg_node_t again;
        cfg_init(&again);
        FUZZ_CHECK(ConfigWizardReadServerFile(saved, &again) == 0);
        FUZZ_CHECK(fwi_text(&again) == fwi_text(&tree));
        cfg_destroy(&again);
    }
    cfg_destroy(&tree);

    const QString path = QString::fromUtf8(chosen.data(), static_cast<qsizetype>(chosen.size()));
    const QString folder = ConfigWizardFileFolder(path);
    FUZZ_CHECK(path.startsWith(folder));
    const bool separated = path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\'));
    FUZZ_CHECK(separated ? folder.size() < path.size() : folder == path);
    return 0;
}
