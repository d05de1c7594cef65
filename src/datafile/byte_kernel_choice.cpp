/*
 * Turns the environment variable into a kernel choice and, where it cannot be met, a text saying
 * why. Both public functions read one cached Choice, so the kernel and the refusal always belong
 * to the same reading of the variable.
 */
#include "datafile/byte_kernel_choice.h"

#include <cstdlib>
#include <type_traits>

#include "datafile/byte_kernels.h"
#include "platform/ascii_case.h"

namespace de103::datafile {
namespace {

struct Choice {
  ChosenByteKernel kernel = ChosenByteKernel::fastest;
  std::string refusal;
};

Choice choice_of(const char* variable) {
  if (variable == nullptr || *variable == '\0') return {};
  const std::string name = platform::ascii_upper(variable);
  const std::string told = std::string(TEST_BYTE_KERNEL_VARIABLE) + "=" + variable + ": ";
  // Both sides are upper-cased, as NAME itself is in lower case.
  if (name == platform::ascii_upper(ScalarByteKernel::NAME)) return {ChosenByteKernel::scalar, {}};
  if (name == "SSE2") {
    if constexpr (std::is_same_v<DefaultByteKernel, ScalarByteKernel>) {
      return {ChosenByteKernel::fastest, told + "this build has no SSE2 kernel"};
    } else {
      return {ChosenByteKernel::sse2, {}};
    }
  }
  if (name == "AVX2") {
    // A build without AVX2 makes both names the same type, which is how its absence shows here.
    if constexpr (std::is_same_v<FastestByteKernel, DefaultByteKernel>) {
      return {ChosenByteKernel::fastest, told + "this build has no AVX2 kernel"};
    } else {
      if (!FastestByteKernel::usable()) {
        return {ChosenByteKernel::fastest, told + "this processor does not run the AVX2 kernel"};
      }
      return {ChosenByteKernel::fastest, {}};
    }
  }
  return {ChosenByteKernel::fastest, told + "no such kernel (scalar, SSE2 or AVX2)"};
}

const Choice& choice() {
  // Initialised on the first call; a later change of the environment has no effect.
  static const Choice chosen = choice_of(std::getenv(TEST_BYTE_KERNEL_VARIABLE));
  return chosen;
}

}  // namespace

ChosenByteKernel chosen_byte_kernel() {
  return choice().kernel;
}

std::string byte_kernel_refusal() {
  return choice().refusal;
}

}  // namespace de103::datafile
