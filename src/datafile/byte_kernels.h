#pragma once

#include <utility>

#include "datafile/byte_kernel.h"
#include "datafile/byte_kernel_avx2.h"
#include "datafile/byte_kernel_choice.h"
#include "datafile/byte_kernel_scalar.h"
#include "datafile/byte_kernel_sse2.h"

namespace de103::datafile {

// The byte kernels of this build. DefaultByteKernel is the one that the instruction set the
// build is made for allows everywhere: every path that looks at bytes inlines it. Where the
// processor runs FastestByteKernel (its usable()), the walk over many fields and the rows of the
// report take that one instead, through call_fastest_kernel. AllByteKernels names every kernel
// of the build, the scalar one first, as the parameters of a List (the tests run each of them).
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
using DefaultByteKernel = Sse2ByteKernel;
using FastestByteKernel = Avx2ByteKernel;
template <template <class...> class List>
using AllByteKernels = List<ScalarByteKernel, Sse2ByteKernel, Avx2ByteKernel>;
#elif defined(__SSE2__)
using DefaultByteKernel = Sse2ByteKernel;
using FastestByteKernel = Sse2ByteKernel;
template <template <class...> class List>
using AllByteKernels = List<ScalarByteKernel, Sse2ByteKernel>;
#else
using DefaultByteKernel = ScalarByteKernel;
using FastestByteKernel = ScalarByteKernel;
template <template <class...> class List>
using AllByteKernels = List<ScalarByteKernel>;
#endif

static_assert(ByteKernel<ScalarByteKernel> && ByteKernel<DefaultByteKernel> &&
              ByteKernel<FastestByteKernel>);

// Work::with<Kernel>(args...) with the fastest kernel that the processor runs, or with the one
// that a test chose (byte_kernel_choice.h).
template <class Work, class... Args>
inline auto call_fastest_kernel(Args&&... args) {
  static const bool fastest = FastestByteKernel::usable();
  static const ChosenByteKernel chosen = chosen_byte_kernel();
  if (chosen != ChosenByteKernel::fastest) [[unlikely]] {
    if (chosen == ChosenByteKernel::scalar) {
      return ScalarByteKernel::call<Work>(std::forward<Args>(args)...);
    }
    return DefaultByteKernel::call<Work>(std::forward<Args>(args)...);
  }
  if (fastest) return FastestByteKernel::call<Work>(std::forward<Args>(args)...);
  return DefaultByteKernel::call<Work>(std::forward<Args>(args)...);
}

}  // namespace de103::datafile
