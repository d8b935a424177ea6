// Checks of outside input for the web server (see www2_check.h).
#include "web/www2_check.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// The real path of a name, or "" when it does not resolve.
std::string real_path(const std::string &name) {
    char buf[PATH_MAX];
    if (realpath(name.c_str(), buf) == nullptr) return std::string();
    return std::string(buf);
}

// Whether the resolved name lies strictly inside the resolved root.
bool inside(const std::string &file, const std::string &root) {
    if (root.empty() || file.size() <= root.size()) return false;
    if (root == "/") return true;
    return file.compare(0, root.size(), root) == 0 && file[root.size()] == '/';
}

bool starts_component(const std::string &rest, const char *name) {
    size_t n = strlen(name);
    return n > 0 && rest.size() > n && rest.compare(0, n, name) == 0 && rest[n] == '/';
}

// Whether a file name is of a kind the web pages and user screens are made of: pictures,
// styles, scripts, pages, fonts, PDF documents, sound and video, by the name's last extension
// (any case). Everything else, the engine's own files among them (configuration, logs,
// databases, keys and certificates, state and cache files, programs and libraries, whose names
// end otherwise or have no extension), is never served, whatever folder it lies in.
bool servable_kind(const std::string &name) {
    static const char *const k_kinds[] = {
        "png", "gif",  "jpg", "jpeg", "bmp", "ico", "svg",  "webp", "avif",
        "tif", "tiff", "css", "js",   "mjs", "htm", "html", "woff", "woff2",
        "ttf", "otf",  "eot", "pdf",  "mp3", "wav", "ogg",  "mp4",  "webm",
    };
    size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = base.rfind('.');
    // Hidden files (".htpasswd", an editor's ".x.swp") and names without a kind stay out.
    if (dot == std::string::npos || dot == 0 || base[0] == '.') return false;
    std::string kind = base.substr(dot + 1);
    for (char &c : kind)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char *k : k_kinds)
        if (kind == k) return true;
    return false;
}

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

bool vqxs_www2_local_url(const char *url) {
    if (url == nullptr || url[0] != '/') return false;
    if (url[1] == '/' || url[1] == '\\') return false;
    size_t n = 0;
    for (const char *p = url; *p != '\0'; ++p, ++n) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c >= 0x7F || c == ';' || c == ',') return false;
        if (n >= 255) return false;
    }
    return true;
}

void vqxs_www2_cookie_encode(const char *value, char *out, size_t out_size) {
    if (out_size == 0) return;
    static const char hex[] = "0123456789ABCDEF";
    size_t n = 0;
    for (const char *p = value != nullptr ? value : ""; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        size_t need = plain ? 1 : 3;
        if (n + need >= out_size) break;
        if (plain) {
            out[n++] = static_cast<char>(c);
        } else {
            out[n++] = '%';
            out[n++] = hex[c >> 4];
            out[n++] = hex[c & 15];
        }
    }
    out[n] = '\0';
}

bool vqxs_www2_basic_decode(const char *header, std::string *user, std::string *password) {
    if (header == nullptr) return false;
    size_t len = strlen(header);
    if (len < 7 || len > 256 || strncmp(header, "Basic ", 6) != 0) return false;
    std::string text;
    uint32_t acc = 0;
    int bits = 0;
    for (const char *p = header + 6; *p != '\0'; ++p) {
        int v = base64_value(*p);
        if (v < 0) break; // "=" or a foreign character ends the data
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            text.push_back(static_cast<char>((acc >> bits) & 0xFF));
            acc &= (1u << bits) - 1;
        }
    }
    if (text.size() >= 256 || text.find('\0') != std::string::npos) return false;
    size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    *user = text.substr(0, colon);
    *password = text.substr(colon + 1);
    return true;
}

bool vqxs_www2_static_resolve(const char *path, const char *images_dir, const char *image_prefix,
                              const char *screen_dir, std::string *file) {
    file->clear();
    if (path == nullptr || path[0] != '/' || images_dir == nullptr || images_dir[0] == '\0')
        return false;
    std::string rest(path + 1);
    for (char &c : rest)
        if (c == '\\') c = '/';
    if (rest.empty() || rest.find("..") != std::string::npos ||
        rest.find('\0') != std::string::npos)
        return false;
    const char *prefix = image_prefix != nullptr ? image_prefix : "";
    bool image_path = starts_component(rest, "temp") || starts_component(rest, prefix);
    std::string root;
    std::string name;
    if (screen_dir != nullptr && !image_path) {
        root = real_path(screen_dir);
        name = std::string(screen_dir) + "/" + rest;
    } else {
        // "/<prefix>/x" names x of the images directory, as "/x" does.
        if (starts_component(rest, prefix)) rest.erase(0, strlen(prefix) + 1);
        root = real_path(images_dir);
        name = std::string(images_dir) + "/" + rest;
    }
    if (name.size() > 4096 || !servable_kind(name)) return false;
    std::string real = real_path(name);
    if (real.empty()) {
        // A missing file inside a root is named as such, so that it is answered "not found".
        size_t slash = name.rfind('/');
        std::string folder = real_path(name.substr(0, slash));
        if (folder.empty() || (folder != root && !inside(folder, root))) return false;
        struct stat st;
        if (lstat(name.c_str(), &st) == 0) return false; // there, but does not resolve
        *file = folder + name.substr(slash);
        return true;
    }
    if (!inside(real, root) || !servable_kind(real)) return false;
    struct stat st;
    if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *file = real;
    return true;
}

bool vqxs_www2_host_name(const char *header, std::string *name) {
    name->clear();
    if (header == nullptr) return false;
    size_t len = strlen(header);
    if (len == 0 || len > 255) return false;
    std::string host;
    const char *port = nullptr;
    if (header[0] == '[') {
        const char *end = strchr(header, ']');
        if (end == nullptr || end == header + 1) return false;
        host.assign(header + 1, static_cast<size_t>(end - header - 1));
        if (end[1] == ':')
            port = end + 2;
        else if (end[1] != '\0')
            return false;
        if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) return false;
    } else {
        const char *colon = strchr(header, ':');
        host.assign(header, colon != nullptr ? static_cast<size_t>(colon - header) : len);
        if (colon != nullptr) port = colon + 1;
        if (host.empty()) return false;
        for (char c : host) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
            if (!ok) return false;
        }
    }
    if (port != nullptr) {
        size_t digits = strspn(port, "0123456789");
        if (digits == 0 || digits > 5 || port[digits] != '\0') return false;
    }
    for (char &c : host)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (host.size() > 1 && host.back() == '.') host.pop_back();
    if (host.empty() || host == ".") return false;
    *name = host;
    return true;
}
