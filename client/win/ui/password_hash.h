// The digest under which the client stores passwords (site passwords in "vqxc.cfg", the
// administrator password): MD5 of the text's bytes, 32 lower-case hexadecimal characters.
#pragma once

#include <string>

std::string MakePasswordHash(const std::string &text);
