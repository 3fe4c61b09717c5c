#pragma once

#include <cstddef>

// Descriptors that a receiver of TCP leaves free beside its connections, for
// what the program opens while it receives: a file saved, the save dialog's
// folder watch, the desktop's notification bus, the bind helper's socket,
// the listener's own set and wake-up; a few dozen at most.
constexpr std::size_t kDescriptorsKeptFree = 64;

// Raises this process's soft limit of open descriptors so that `needed` more
// fit beside what a program holds anyway, as far as the hard limit allows;
// never lowers it. The common soft limit of 1024 would leave a receiver with
// a thousand connections without a descriptor for anything else.
void RaiseDescriptorLimitFor(std::size_t needed) noexcept;

// This process's soft limit of open descriptors.
std::size_t DescriptorLimit() noexcept;

// How many of `wanted` connections fit beside the descriptors this process
// holds now, leaving kDescriptorsKeptFree free.
std::size_t ConnectionsWithinDescriptorLimit(std::size_t wanted) noexcept;
