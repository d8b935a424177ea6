#include "shell/proc_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

int proc_count_named(const char *proc_dir, const char *name, bool own_only, int enough)
{
    DIR *dir = opendir(proc_dir);
    if (dir == nullptr) return 0;
    const size_t name_len = strlen(name);
    const uid_t me = getuid();
    int found = 0;
    while (found < enough) {
        dirent *e = readdir(dir);
        if (e == nullptr) break;
        const char *p = e->d_name;
        if (*p == '\0') continue;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p != '\0') continue;
        std::string base = std::string(proc_dir) + "/" + e->d_name;
        struct stat st {};
        if (own_only && (stat(base.c_str(), &st) != 0 || st.st_uid != me)) continue;
        int fd = open((base + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buf[64];
        ssize_t n = read(fd, buf, sizeof buf - 1);
        close(fd);
        if (n <= 0) continue;
        size_t len = static_cast<size_t>(n);
        if (buf[len - 1] == '\n') --len;
        if (len == name_len && memcmp(buf, name, len) == 0) ++found;
    }
    closedir(dir);
    return found;
}
