/*
 * Parses the headers of RIFF wave data and plays wave files through ALSA, which is loaded at run
 * time. One parser serves memory and files, since its caller hands it a read function. Opening a
 * wave record only looks up its device by name; a play then opens and parses the file, sets the
 * device to the parsed format, streams the data chunk in pieces and waits for the end. The file
 * and the device are held for that one play and closed by destructors, so early returns need no
 * clean-up. ALSA errors are turned into result codes on the way out.
 */
#include "common/sys/sound.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"

namespace {

// ---- the header reader ----

// Reads n bytes at an offset of the source; false when they are not all there.
using sound_read_fn = std::function<bool(uint64_t offset, void *buf, size_t n)>;

// Takes the first "fmt " and the first "data" chunk, in either order, and stops once it has both,
// so later chunks are not looked at. *out is written only on success.
int sound_parse(const sound_read_fn &read, uint64_t file_size, sys_wave_format_t *out) {
    uint8_t head[12];
    if (file_size < sizeof head || !read(0, head, sizeof head)) return SYS_ERROR_FILE_INVALID;
    if (memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0)
        return SYS_ERROR_FILE_INVALID;
    // Computed in 64 bits, so a size field near 4 GiB cannot wrap round. A 44-byte header with
    // 1000 data bytes carries 1036 here, which gives 1044. Bytes of the file after form_end are
    // ignored; a form too short for "WAVE" or longer than the file is refused.
    const uint64_t form_end = 8 + uint64_t(vqx::get_le32(head + 4));
    if (form_end < sizeof head || form_end > file_size) return SYS_ERROR_FILE_INVALID;

    bool have_format = false, have_data = false;
    sys_wave_format_t f{};
    // Every chunk takes at least its 8-byte header, so the walk ends within form_end / 8 steps.
    for (uint64_t pos = sizeof head; pos + 8 <= form_end && !(have_format && have_data);) {
        uint8_t chunk[8];
        if (!read(pos, chunk, sizeof chunk)) return SYS_ERROR_FILE_INVALID;
        const uint64_t size = vqx::get_le32(chunk + 4);
        const uint64_t body = pos + 8;
        // Holds for skipped chunks too, so a size that runs past the form ends the parse instead
        // of moving the walk out of it.
        if (body + size > form_end) return SYS_ERROR_FILE_INVALID;
        if (!have_format && memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            // The chunk may be longer than these 16 bytes; whatever follows them is skipped with
            // the chunk.
            if (size < sizeof fmt || !read(body, fmt, sizeof fmt)) return SYS_ERROR_FILE_INVALID;
            f.format_tag = vqx::get_le16(fmt);
            f.channels = vqx::get_le16(fmt + 2);
            f.samples_per_sec = vqx::get_le32(fmt + 4);
            f.avg_bytes_per_sec = vqx::get_le32(fmt + 8);
            f.block_align = vqx::get_le16(fmt + 12);
            f.bits_per_sample = vqx::get_le16(fmt + 14);
            have_format = true;
        } else if (!have_data && memcmp(chunk, "data", 4) == 0) {
            f.data_offset = body;
            f.data_size = static_cast<uint32_t>(size);
            have_data = true;
        }
        // A 5-byte chunk at 36 has its body at 44, so the next one starts at 44 + 5 + 1 = 50. If
        // the pad byte is missing at the very end, pos merely passes form_end and the loop stops.
        pos = body + size + (size & 1); // chunks are word aligned
    }
    if (!have_format || !have_data || f.data_size == 0) return SYS_ERROR_FILE_INVALID;
    // A zero block_align must not get through: sound_pcm_open and sound_stream divide by it.
    if (f.channels == 0 || f.block_align == 0 || f.bits_per_sample == 0 ||
        f.samples_per_sec < SYS_WAVE_RATE_MIN || f.samples_per_sec > SYS_WAVE_RATE_MAX)
        return SYS_ERROR_FILE_INVALID;
    *out = f;
    return 0;
}

// An open file closed on every path.
struct sound_file {
    // Owned by this object. A copy would close the same descriptor again, so the object is handed
    // on by pointer or reference.
    int fd = -1;
    ~sound_file() {
        if (fd >= 0) ::close(fd);
    }
    // Reads all n bytes or fails: short reads are continued, and the end of the file counts as
    // failure. pread takes its own offset, so header reads and streaming share no file position.
    bool read_at(uint64_t offset, void *buf, size_t n) const {
        auto *p = static_cast<uint8_t *>(buf);
        while (n > 0) {
            ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            n -= size_t(got);
            offset += uint64_t(got);
        }
        return true;
    }
};

// Opens and parses; 2 (or the file's error) when it cannot be opened.
int sound_open_file(const char *path, sound_file *file, sys_wave_format_t *out) {
    if (path == nullptr || *path == '\0') return SYS_ERROR_FILE_NOT_FOUND;
    file->fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) return sys_errno_to_code(errno);
    struct stat st;
    if (fstat(file->fd, &st) != 0) return sys_errno_to_code(errno);
    // The parser checks its bounds against st_size, which describes the content of a regular file
    // only. The caller's sound_file closes the descriptor on this return as on the others.
    if (!S_ISREG(st.st_mode)) return SYS_ERROR_FILE_INVALID;
    return sound_parse([file](uint64_t o, void *b, size_t n) { return file->read_at(o, b, n); },
                       uint64_t(st.st_size), out);
}

// ---- the sound system ----

// The sound library is loaded at run time, once, and stays loaded: a machine without it has no
// device to play on.
#define SOUND_ALSA_FUNCTIONS(X)                                                                    \
    X(snd_lib_error_set_handler)                                                                   \
    X(snd_device_name_hint)                                                                        \
    X(snd_device_name_get_hint)                                                                    \
    X(snd_device_name_free_hint)                                                                   \
    X(snd_pcm_open)                                                                                \
    X(snd_pcm_close)                                                                               \
    X(snd_pcm_hw_params_malloc)                                                                    \
    X(snd_pcm_hw_params_free)                                                                      \
    X(snd_pcm_hw_params_any)                                                                       \
    X(snd_pcm_hw_params_set_access)                                                                \
    X(snd_pcm_hw_params_set_format)                                                                \
    X(snd_pcm_hw_params_set_channels)                                                              \
    X(snd_pcm_hw_params_set_rate)                                                                  \
    X(snd_pcm_hw_params_set_period_size_near)                                                      \
    X(snd_pcm_hw_params_set_buffer_size_near)                                                      \
    X(snd_pcm_hw_params)                                                                           \
    X(snd_pcm_prepare)                                                                             \
    X(snd_pcm_writei)                                                                              \
    X(snd_pcm_recover)                                                                             \
    X(snd_pcm_drain)

// One pointer for each function of the list, with the type the ALSA header declares. A new
// function needs only its line in the list to be declared here and loaded below.
struct sound_alsa_api {
#define SOUND_ALSA_FIELD(name) decltype(&::name) name;
    SOUND_ALSA_FUNCTIONS(SOUND_ALSA_FIELD)
#undef SOUND_ALSA_FIELD
};

#define SOUND_ALSA_LIBRARY "libasound.so.2"

// The sound library's own messages would go to standard error; its failures reach the caller
// as result codes instead.
void sound_alsa_quiet(const char *, int, const char *, int, const char *, ...) {}

// The loaded library's entry points, or NULL when it cannot be loaded.
const sound_alsa_api *sound_alsa() {
    static sound_alsa_api api;
    // The initializer of a local static runs once, and threads that arrive meanwhile wait for it.
    // A failure is kept as well: once the library could not be loaded, later calls get NULL
    // without another attempt.
    static const sound_alsa_api *loaded = []() -> const sound_alsa_api * {
        static sys_dll_t dll;
        sys_dll_init(&dll);
        if (sys_dll_open(&dll, SOUND_ALSA_LIBRARY) != 0) return nullptr;
        void *fn = nullptr;
// The return leaves the initializer, so one missing function gives up the whole library. Callers
// that get the table can therefore use each entry without testing it.
#define SOUND_ALSA_LOAD(name)                                                                      \
    if (sys_dll_symbol(&dll, #name, &fn) != 0) {                                                   \
        sys_log_print(nullptr, SYS_LOG_ERROR, "sound", "%s lacks %s", SOUND_ALSA_LIBRARY, #name);  \
        sys_dll_close(&dll);                                                                       \
        return nullptr;                                                                            \
    }                                                                                              \
    api.name = reinterpret_cast<decltype(api.name)>(fn);
        SOUND_ALSA_FUNCTIONS(SOUND_ALSA_LOAD)
#undef SOUND_ALSA_LOAD
        api.snd_lib_error_set_handler(sound_alsa_quiet);
        return &api;
    }();
    return loaded;
}

// A result code for a failure of the sound system (a negative errno).
int sound_alsa_code(int err) {
    // Codes arrive negative, so -ENODEV is matched as ENODEV. EBADFD is ALSA's answer to a call
    // that does not fit the stream's current state.
    switch (-err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return SYS_E_NO_SOUND_DEVICE;
    case EBUSY:
    case EAGAIN:
        return SYS_ERROR_BUSY;
    case ENOMEM:
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
    case EBADFD:
        return SYS_ERROR_INVALID_PARAMETER;
    default:
        return SYS_E_UNKNOWN;
    }
}

// The names of the playback devices in the sound system's order.
int sound_device_names(std::vector<std::string> *names) {
    const sound_alsa_api *alsa = sound_alsa();
    if (alsa == nullptr) return 0; // no sound system, no devices
    void **hints = nullptr;
    // Card -1 asks for the devices of all cards. The list ends with a NULL entry and is freed as a
    // whole below.
    int err = alsa->snd_device_name_hint(-1, "pcm", &hints);
    if (err < 0) return sound_alsa_code(err);
    int rc = 0;
    // Caught here rather than in the callers, so that the hint list is still freed. The names may
    // then be incomplete, and the result code says so.
    try {
        for (void **h = hints; *h != nullptr; ++h) {
            // Both strings are malloc'ed copies or NULL, so they are freed for skipped devices
            // too.
            char *name = alsa->snd_device_name_get_hint(*h, "NAME");
            char *io = alsa->snd_device_name_get_hint(*h, "IOID");
            // Devices without a direction play and record.
            if (name != nullptr && (io == nullptr || strcmp(io, "Output") == 0))
                names->emplace_back(name);
            free(name);
            free(io);
        }
    } catch (const std::bad_alloc &) {
        rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    alsa->snd_device_name_free_hint(hints);
    return rc;
}

// Finds the ALSA sample format for a wave format, or refuses it. *out counts only when the result
// is 0: it may already be set when the frame size check fails.
int sound_alsa_format(const sys_wave_format_t *f, snd_pcm_format_t *out) {
    if (f->format_tag == SYS_WAVE_FORMAT_PCM) {
        switch (f->bits_per_sample) {
        // Wave files store 8-bit samples unsigned and wider PCM samples signed and little-endian.
        case 8:
            *out = SND_PCM_FORMAT_U8;
            break;
        case 16:
            *out = SND_PCM_FORMAT_S16_LE;
            break;
        // Three bytes per sample, packed without padding.
        case 24:
            *out = SND_PCM_FORMAT_S24_3LE;
            break;
        case 32:
            *out = SND_PCM_FORMAT_S32_LE;
            break;
        default:
            return SYS_ERROR_INVALID_DATA;
        }
    } else if (f->format_tag == SYS_WAVE_FORMAT_IEEE_FLOAT && f->bits_per_sample == 32) {
        *out = SND_PCM_FORMAT_FLOAT_LE;
    } else if (f->format_tag == SYS_WAVE_FORMAT_IEEE_FLOAT && f->bits_per_sample == 64) {
        *out = SND_PCM_FORMAT_FLOAT64_LE;
    } else {
        return SYS_ERROR_INVALID_DATA;
    }
    // A frame must be exactly its samples: 16-bit stereo needs 2 * 16 / 8 = 4 bytes. Stereo 24-bit
    // samples padded to 32 bits have a block_align of 8 where 6 is expected and are refused, as
    // ALSA would read them shifted.
    if (uint32_t(f->block_align) != uint32_t(f->channels) * f->bits_per_sample / 8)
        return SYS_ERROR_INVALID_DATA;
    return 0;
}

// An open playback device, closed on every path.
struct sound_pcm {
    const sound_alsa_api *alsa = nullptr;
    snd_pcm_t *pcm = nullptr;
    ~sound_pcm() {
        if (pcm != nullptr) alsa->snd_pcm_close(pcm);
    }
};

// Opens the device and sets it to the file's format: the ring holds SYS_WAVE_BUFFERS pieces.
int sound_pcm_open(sound_pcm *out, const char *device, const sys_wave_format_t *f) {
    snd_pcm_format_t format;
    // Checked before the library is loaded, so an unsupported format gets the same answer on a
    // machine without sound.
    int rc = sound_alsa_format(f, &format);
    if (rc != 0) return rc;
    const sound_alsa_api *alsa = sound_alsa();
    if (alsa == nullptr) return SYS_E_NO_SOUND_DEVICE;
    // Set before the open, because the destructor closes pcm through this table.
    out->alsa = alsa;
    int err = alsa->snd_pcm_open(&out->pcm, device, SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
        // Keeps the destructor from closing a device that was never opened.
        out->pcm = nullptr;
        return sound_alsa_code(err);
    }
    snd_pcm_hw_params_t *hw = nullptr;
    if (alsa->snd_pcm_hw_params_malloc(&hw) < 0) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    // ALSA counts in frames, not bytes: with 4-byte frames a period is a quarter as many frames as
    // the buffer has bytes.
    snd_pcm_uframes_t period = SYS_WAVE_BUFFER_SIZE / f->block_align;
    snd_pcm_uframes_t ring = period * SYS_WAVE_BUFFERS;
    // Starts from everything the device can do; each call below narrows that down. The rate is
    // asked for exactly, not as the nearest one, so a file is refused rather than played at the
    // wrong speed.
    err = alsa->snd_pcm_hw_params_any(out->pcm, hw);
    // The format is the device's to refuse: any refusal of these settings means it cannot
    // play this file.
    if (err >= 0 &&
        (alsa->snd_pcm_hw_params_set_access(out->pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
         alsa->snd_pcm_hw_params_set_format(out->pcm, hw, format) < 0 ||
         alsa->snd_pcm_hw_params_set_channels(out->pcm, hw, f->channels) < 0 ||
         alsa->snd_pcm_hw_params_set_rate(out->pcm, hw, f->samples_per_sec, 0) < 0))
        err = -EINVAL;
    if (err >= 0) {
        // These are wishes: the device may settle on other sizes, and their results are not
        // checked. Playback does not depend on them, because sound_pcm_write continues after
        // partial writes.
        alsa->snd_pcm_hw_params_set_period_size_near(out->pcm, hw, &period, nullptr);
        alsa->snd_pcm_hw_params_set_buffer_size_near(out->pcm, hw, &ring);
        err = alsa->snd_pcm_hw_params(out->pcm, hw);
    }
    alsa->snd_pcm_hw_params_free(hw);
    // Covers the refusals above and an EINVAL from ALSA itself, both meaning that this file does
    // not suit the device.
    if (err == -EINVAL) return SYS_ERROR_INVALID_DATA;
    if (err < 0) return sound_alsa_code(err);
    err = alsa->snd_pcm_prepare(out->pcm);
    return err < 0 ? sound_alsa_code(err) : 0;
}

// Queues whole frames; an underrun or a suspended device is recovered once per write.
int sound_pcm_write(const sound_pcm &out, const uint8_t *data, snd_pcm_uframes_t frames,
                    uint32_t frame_size) {
    while (frames > 0) {
        snd_pcm_sframes_t n = out.alsa->snd_pcm_writei(out.pcm, data, frames);
        if (n < 0) {
            // After a successful recovery the same frames are written again, as neither data nor
            // frames has moved. Errors that snd_pcm_recover does not handle come back negative and
            // end the play. The last argument keeps it from printing messages.
            int err = out.alsa->snd_pcm_recover(out.pcm, int(n), 1);
            if (err < 0) return sound_alsa_code(err);
            continue;
        }
        // The count written is in frames and may be less than asked for: 100 frames of 4 bytes
        // move data on by 400.
        data += size_t(n) * frame_size;
        frames -= snd_pcm_uframes_t(n);
    }
    return 0;
}

// Streams the data chunk to the device and waits until it has been played.
int sound_stream(sys_wave_t *wave, const char *device, const sound_file &file,
                 const sys_wave_format_t &f) {
    sound_pcm out;
    int rc = sound_pcm_open(&out, device, &f);
    if (rc != 0) return rc;
    // A piece holds whole frames only.
    const uint32_t piece_max = SYS_WAVE_BUFFER_SIZE - SYS_WAVE_BUFFER_SIZE % f.block_align;
    std::vector<uint8_t> buffer(SYS_WAVE_BUFFER_SIZE);
    uint64_t offset = f.data_offset;
    uint32_t left = f.data_size;
    while (left > 0) {
        const uint32_t piece = left < piece_max ? left : piece_max;
        // The parser found the whole chunk inside the file, so a failure here means that the file
        // has become shorter or cannot be read.
        if (!file.read_at(offset, buffer.data(), piece)) return SYS_ERROR_FILE_INVALID;
        // The division drops an incomplete last frame: a final piece of 10 bytes with 4-byte
        // frames plays 2 frames, though queued still grows by 10.
        rc = sound_pcm_write(out, buffer.data(), piece / f.block_align, f.block_align);
        if (rc != 0) return rc;
        // Counted only after the device took the piece, so after a failure both counters show how
        // far the play got.
        wave->pieces++;
        wave->queued += piece;
        offset += piece;
        left -= piece;
    }
    // Blocks until the queued frames have been heard. Closing the device without it would cut off
    // the end of the sound, as happens on the error returns above.
    int err = out.alsa->snd_pcm_drain(out.pcm);
    return err < 0 ? sound_alsa_code(err) : 0;
}

} // namespace

void sys_wave_init(sys_wave_t *wave) {
    if (wave == nullptr) return;
    memset(wave, 0, sizeof *wave);
    // A negative device stands for the system's default one; sys_wave_play tests for it.
    wave->device = -1;
}

// A reset is enough, since the record keeps no device or file open between plays.
void sys_wave_close(sys_wave_t *wave) {
    sys_wave_init(wave);
}

int sys_wave_open(sys_wave_t *wave, const char *name) {
    if (wave == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // Done before the look-up, so a record whose open failed is left on the default device, not on
    // its former one.
    sys_wave_init(wave);
    if (name == nullptr || *name == '\0') return 0;
    try {
        std::vector<std::string> names;
        int rc = sound_device_names(&names);
        if (rc != 0) return rc;
        for (size_t i = 0; i < names.size(); ++i) {
            // The first exact match wins. The stored number is its place among the playback
            // devices listed, not an ALSA card number.
            if (names[i] != name) continue;
            // A shortened name could select another device when it is played, so one that does not
            // fit counts as not found.
            if (names[i].size() >= sizeof wave->name) return SYS_ERROR_FILE_NOT_FOUND;
            memcpy(wave->name, names[i].c_str(), names[i].size() + 1);
            wave->device = int32_t(i);
            return 0;
        }
        return SYS_ERROR_FILE_NOT_FOUND;
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
}

int sys_wave_play(sys_wave_t *wave, const char *path) {
    if (wave == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The counters describe one play and start again even if the file then fails to open.
    wave->pieces = 0;
    wave->queued = 0;
    const bool system_default = wave->device < 0;
    try {
        sound_file file;
        sys_wave_format_t f{};
        int rc = sound_open_file(path, &file, &f);
        // The file is checked before any device is touched. A missing file therefore shows as its
        // own error on a named device, and as SYS_ERROR_GEN_FAILURE on the default one.
        if (rc == 0) rc = sound_stream(wave, system_default ? "default" : wave->name, file, f);
        // The default playback reports only that the sound was not played, unless there is
        // nothing to play on.
        if (system_default && rc != 0 && rc != SYS_E_NO_SOUND_DEVICE) rc = SYS_ERROR_GEN_FAILURE;
        return rc;
    } catch (const std::bad_alloc &) {
        // Follows the same rule as above: the default device does not report the cause.
        return system_default ? SYS_ERROR_GEN_FAILURE : SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
}

int sys_wave_list_devices(uint32_t *count, char **text) {
    if (count == nullptr || text == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    *count = 0;
    *text = nullptr;
    try {
        std::vector<std::string> names;
        int rc = sound_device_names(&names);
        if (rc != 0) return rc;
        // No devices is a success with the 0 and NULL set above.
        if (names.empty()) return 0;
        std::string out;
        for (const std::string &n : names)
            out += n + "\n";
        // Allocated with malloc so that the caller can use free. Devices "default" and "hw:0" give
        // "default\nhw:0\n" and a count of 2. Text and count are set only once the copy is
        // complete, so a failure leaves 0 and NULL.
        char *s = static_cast<char *>(malloc(out.size() + 1));
        if (s == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        memcpy(s, out.c_str(), out.size() + 1);
        *text = s;
        *count = uint32_t(names.size());
        return 0;
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
}

int sys_wave_parse(const void *data, size_t size, sys_wave_format_t *out) {
    // NULL with size 0 is let through as empty data, which the parser then refuses as an invalid
    // file.
    if ((data == nullptr && size != 0) || out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    const auto *bytes = static_cast<const uint8_t *>(data);
    return sound_parse(
        [bytes, size](uint64_t o, void *b, size_t n) {
            // Written as a subtraction because o + n could wrap round; the first test keeps size -
            // o from doing so.
            if (o > size || n > size - o) return false;
            memcpy(b, bytes + o, n);
            return true;
        },
        size, out);
}

int sys_wave_parse_file(const char *path, sys_wave_format_t *out) {
    if (out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    try {
        // Needed for the parse only and closed on return; the sound library is not loaded for
        // this.
        sound_file file;
        return sound_open_file(path, &file, out);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Answers from the format alone, without loading the library or asking a device. Success means
// that the format has an ALSA equivalent; a particular device may still refuse it when it is
// played.
int sys_wave_check_format(const sys_wave_format_t *format) {
    if (format == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    snd_pcm_format_t unused;
    return sound_alsa_format(format, &unused);
}
