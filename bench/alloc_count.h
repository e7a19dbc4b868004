#pragma once
// Heap allocations made so far by this benchmark program.
#include <cstdint>

std::uint64_t bench_allocations();
