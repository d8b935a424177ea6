// Zip archives (diagnostic packages of configuration, logs and databases) written with zlib
// and its minizip part. The library functions are held in a record that is loaded once;
// every call made before the load gives 0x20000000.
//
// Entry names are relative paths inside the archive: a name that is empty, absolute, holds a
// drive colon or a ".." component (with '/' or '\' as separators) is refused, so that nothing
// unpacked from an archive of ours lands outside the folder it is unpacked into.
#pragma once

#include <cstddef>
#include <cstdint>

#define ZIP_E_NOT_LOADED 0x20000000
#define ZIP_E_ENTRY 0x20000002

typedef void *zip_handle_t;

typedef struct zip_library_t {
    // zlib
    void *(*fn_gzopen)(const char *path, const char *mode);
    int (*fn_gzclose)(void *file);
    int (*fn_gzwrite)(void *file, const void *buf, unsigned len);
    int (*fn_compress)(unsigned char *dest, unsigned long *dest_len, const unsigned char *source,
                    unsigned long source_len);
    unsigned long (*fn_compressBound)(unsigned long source_len);
    // minizip
    void *(*fn_zipOpen)(const char *path, int append);
    int (*fn_zipOpenNewFileInZip)(void *file, const char *name, const void *info,
                               const void *extra_local, unsigned extra_local_size,
                               const void *extra_global, unsigned extra_global_size,
                               const char *comment, int method, int level);
    int (*fn_zipWriteInFileInZip)(void *file, const void *buf, unsigned len);
    int (*fn_zipClose)(void *file, const char *comment);
    uint8_t loaded;
} zip_library_t;

void zip_library_init(zip_library_t *lib);
// Does nothing when loaded. 0 or a code (logged at level 3 under "zip").
int zip_library_load(zip_library_t *lib);
void zip_library_unload(zip_library_t *lib);

// Creates a new archive at path (an existing file is replaced). 0 and *out; the archive cannot
// be created: its system code; not loaded: 0x20000000.
int zip_open(zip_library_t *lib, const char *path, zip_handle_t *out);
// Adds the file at path under name (deflate, level 9, the file's last-write time). The file
// cannot be opened: -1 (the archive is left as it was); a refused name: 87; the entry cannot
// be opened or written: 0x20000002 (logged). The entry is finished by the next add or the
// close.
int zip_add_file(zip_library_t *lib, zip_handle_t handle, const char *path, const char *name);
// Finishes the archive; 0, 0x20000002 when it could not be finished, 0x20000000 not loaded.
int zip_close(zip_library_t *lib, zip_handle_t handle);

// True when name is acceptable as an entry name (see above).
bool zip_entry_name_valid(const char *name);

// Reads the archive at path (one that came from elsewhere: a server's diagnostic package)
// entry by entry and hands each entry's name and unpacked bytes to fn in archive order; a
// folder entry (name ending in '/') is skipped. fn's non-zero result ends the walk and is
// returned. The archive cannot be opened or is damaged (a bad check word included): 0x20000002;
// an entry with a refused name or larger than max_size bytes unpacked: 87, before fn sees it;
// not loaded: 0x20000000.
typedef int (*zip_entry_fn)(void *ctx, const char *name, const void *data, size_t size);
int zip_read_entries(zip_library_t *lib, const char *path, size_t max_size, zip_entry_fn fn,
                     void *ctx);
