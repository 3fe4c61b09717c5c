#pragma once

// The resident memory of this process now (VmRSS), in MiB; 0 when unknown.
double ResidentMemoryMb();
