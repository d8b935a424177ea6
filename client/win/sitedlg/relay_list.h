// The texts of the relay and archive dialogs, apart from the windows: the relay's list of the
// servers registered at it, cut into the five cells of a row, and the size of an archive file
// as the archive list shows it.
//
// The relay's list: lines ended by "\n" (the last may lack it), each "name:a1:a2:a3:version:
// system:computer"; the address cell is the three address parts joined again by ":". A short
// line gives empty cells for what it lacks; fields after the computer are not shown; an empty
// line gives no row. The text ends at its first NUL.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using relay_list_row_t = std::array<std::string, 5>;

std::vector<relay_list_row_t> RelayListRows(std::string_view text);

// "%.01f MB" from 1,048,576 bytes, "%.01f KB" from 1024, else the bytes in decimal.
std::string ArchiveFileSizeText(uint32_t size);
