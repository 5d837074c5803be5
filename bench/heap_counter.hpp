// Counts heap requests made by this process (malloc, calloc, realloc and the
// aligned forms; operator new goes through malloc).
#pragma once

#include <cstdint>

namespace latfft::bench {
std::uint64_t heap_requests();
}
