// Sound output: wave files played to a named playback device of the sound system (ALSA), the
// list of those devices, and the reader of a wave file's header.
//
// A wave record (sys_wave_t) belongs to its user (an alarm output's thread) and is used by one
// thread at a time; it holds no open device between calls: sys_wave_play opens the device,
// streams the file and closes both before it returns. No lock of ours is taken.
//
// Devices are ALSA's playback PCMs as the sound system lists them (their names, such as "null",
// "default" or "hw:CARD=PCH,DEV=0"); the index of a device is its place in that list. The
// default playback (device -1) is the PCM "default". A machine without a sound card has no
// device to play on: the play answers SYS_E_NO_SOUND_DEVICE ("no sound device").
//
// Streaming: the file's data is read in pieces of at most SYS_WAVE_BUFFER_SIZE bytes (whole
// frames) and queued to the device, whose ring holds SYS_WAVE_BUFFERS such pieces; the play
// returns once the device has played the last one.
#pragma once

#include <cstddef>
#include <cstdint>

#define SYS_WAVE_BUFFERS 8
#define SYS_WAVE_BUFFER_SIZE 8192u
#define SYS_WAVE_NAME_SIZE 256

// Wave format tags this player knows.
#define SYS_WAVE_FORMAT_PCM 1
#define SYS_WAVE_FORMAT_IEEE_FLOAT 3

typedef struct sys_wave_t {
    int32_t device;                // index in the device list, -1 for the default playback
    char name[SYS_WAVE_NAME_SIZE]; // the chosen device's name, empty for the default
    uint32_t pieces;               // what the last play queued: pieces ...
    uint64_t queued;               // ... and data bytes
} sys_wave_t;

// What a wave file's header says: the first 16 bytes of its "fmt " chunk and where its "data"
// chunk lies in the file.
typedef struct sys_wave_format_t {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_sec;
    uint32_t avg_bytes_per_sec;
    uint16_t block_align;
    uint16_t bits_per_sample;
    uint64_t data_offset; // of the first data byte, from the start of the file
    uint32_t data_size;
} sys_wave_format_t;

void sys_wave_init(sys_wave_t *wave);
void sys_wave_close(sys_wave_t *wave);

// An empty or NULL name selects the default playback (device -1). Otherwise the first device
// of the list whose name equals `name` (case-sensitive); 2 when none does.
int sys_wave_open(sys_wave_t *wave, const char *name);

// Plays the file to its end and returns once it has been played. Default playback: 31 when the
// file cannot be played. A chosen device: 2 when the file cannot be opened, 1006 when its
// header is malformed (sys_wave_parse). Device failures: 87 bad device, 170 device busy, 8 no
// memory, 13 a format the device cannot play, 0x20000004 anything else; on both roads
// SYS_E_NO_SOUND_DEVICE when the device does not exist (no sound card).
int sys_wave_play(sys_wave_t *wave, const char *path);

// The number of playback devices and a malloc'ed text of their names, each followed by "\n"
// (free it with free()); no devices give 0 and NULL. 8 when memory runs out.
int sys_wave_list_devices(uint32_t *count, char **text);

// Reads the header of a wave file held in memory. The file must be a RIFF form "WAVE" whose
// chunks stay inside the form and the form inside the file, with a "fmt " chunk of at least 16
// bytes and a non-empty "data" chunk; channels, block alignment and bits must not be 0 and the
// rate must lie between SYS_WAVE_RATE_MIN and SYS_WAVE_RATE_MAX. Anything else gives 1006.
int sys_wave_parse(const void *data, size_t size, sys_wave_format_t *out);
// The same for a file; 2 (or the file's error) when it cannot be opened.
int sys_wave_parse_file(const char *path, sys_wave_format_t *out);

#define SYS_WAVE_RATE_MIN 1000u
#define SYS_WAVE_RATE_MAX 768000u

// 0 when this player can play the format (PCM of 8, 16, 24 or 32 bits, IEEE float of 32 or 64
// bits, with the block alignment of its channels and bits), else 13.
int sys_wave_check_format(const sys_wave_format_t *format);
