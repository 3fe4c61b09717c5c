#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "SyslogRow.h"

// Rows as twenty devices send them: hosts host01 to host20, mostly
// informational and notice messages with some warnings and a few errors and
// worse, message texts of 20 to 1000 bytes, about 120 on average. The same
// `seed` gives the same rows.
std::deque<TSyslogRow> RealisticRows(std::size_t count, std::uint32_t seed);
