#pragma once

#include <string>

namespace de103::datafile {

// The tests' own choice of the kernel that the walk over many fields and the rows of the report
// take (call_fastest_kernel), so that whole runs, end to end or fuzzed, take each kernel of the
// build on a machine that has a faster one: the environment variable names a kernel, as its
// NAME says ("scalar", "SSE2", "AVX2"; the case does not count). No user needs it; without it
// the fastest kernel that the processor runs is taken.
inline constexpr const char* TEST_BYTE_KERNEL_VARIABLE = "DE103_TEST_BYTE_KERNEL";

// Which kernel the variable picks, read once.
enum class ChosenByteKernel { fastest, scalar, sse2 };
ChosenByteKernel chosen_byte_kernel();

// Why the variable's choice cannot be made, for the start of a run to refuse it: a kernel that
// the build lacks or the processor does not run; empty when it can (or no kernel is named). A
// choice that cannot be made is never run: the fastest kernel is taken in its place.
std::string byte_kernel_refusal();

}  // namespace de103::datafile
