#pragma once

#include <cstddef>

// Raises this process's soft limit of open descriptors so that `needed` more
// fit beside what a program holds anyway, as far as the hard limit allows;
// never lowers it. The common soft limit of 1024 would leave a receiver with
// a thousand connections without a descriptor for anything else.
void RaiseDescriptorLimitFor(std::size_t needed) noexcept;
