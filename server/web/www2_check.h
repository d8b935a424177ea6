// The web server's checks of outside input that need no connection: the local-path rule of
// "original_url", the cookie value encoding, the Basic-auth decoder and the static-file
// resolver. Pure functions (the resolver asks the file system), each with a fuzz target.
#pragma once

#include <cstddef>
#include <string>

// True when url is a path of this server that a redirect may name: one leading "/", not "//"
// or "/\", printable ASCII without blanks, ";" or ",", at most 255 characters.
bool vqxs_www2_local_url(const char *url);

// Percent-encodes a cookie value: letters, digits and "-._~" stay, every other byte becomes
// "%XX" (upper-case hex). The result is cut at out_size - 1 on a whole escape.
void vqxs_www2_cookie_encode(const char *value, char *out, size_t out_size);

// Decodes the credentials of an "Authorization" header value: "Basic " and Base64 (RFC 4648
// alphabet; decoding stops at the first "=" or foreign character; a last group of 2 or 3
// characters gives 1 or 2 bytes). The header is 7 to 256 characters long, the decoded text
// under 256 bytes with a ":" that splits it into user and password. False when any rule fails.
bool vqxs_www2_basic_decode(const char *header, std::string *user, std::string *password);

// The file a static request names, or false when it must get no answer.
//   path         the request's decoded path (leading "/"); "\" separates like "/"
//   images_dir   the images directory (root of static files)
//   image_prefix its last component, which a path may begin with
//   screen_dir   the folder of a loaded user screen that the Referer named exactly, or NULL
// The name is resolved with realpath and must lie inside the images directory or, for a path
// that does not begin with "temp" or the image prefix, inside screen_dir (when one is given:
// then only there). A name containing ".." anywhere is refused, as is every name that does not
// exist (nothing is said about what exists outside the roots). Only files of the kinds pages are
// made of are served (pictures, styles, scripts, pages, fonts, PDF, sound and video, by the
// extension of the name asked for and of the file it resolves to): the engine's own files never
// are, whatever the folders.
bool vqxs_www2_static_resolve(const char *path, const char *images_dir, const char *image_prefix,
                              const char *screen_dir, std::string *file);

// The host of a "Host" header value, as it is compared with the server's names: the part before
// the port (an IPv6 literal without its brackets), lower-case, without a trailing dot. False
// when the value names no host: empty, over 255 characters, a byte outside the printable ASCII
// letters, digits and "-._:[]", unbalanced brackets, or a port that is not 1 to 5 digits.
bool vqxs_www2_host_name(const char *header, std::string *name);
