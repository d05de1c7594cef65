#include "platform/processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <optional>

#include "platform/win32/cpu_rate_cap.h"

namespace de103::platform {
namespace {

unsigned machine_processors() {
  const DWORD active = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return active > 0 ? static_cast<unsigned>(active) : 1;
}

// The processors of the process's affinity, in its processor group.
std::optional<unsigned> affinity_processors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0) {
    return {};
  }
  return static_cast<unsigned>(std::popcount(process));
}

// The bound of the hard cap on the CPU rate of the job the process is in; nothing outside a
// job, for a job without a hard cap (none, or a weight against other jobs), and where the host
// does not tell (wine).
std::optional<unsigned> job_cap_processors() {
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
  if (!::QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate,
                                   nullptr)) {
    return {};
  }
  constexpr DWORD HARD_CAP =
      JOB_OBJECT_CPU_RATE_CONTROL_ENABLE | JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP;
  if ((rate.ControlFlags & HARD_CAP) != HARD_CAP) return {};
  if ((rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_WEIGHT_BASED) != 0) return {};
  return hard_cap_processors(rate.CpuRate, machine_processors());
}

}  // namespace

unsigned usable_processors() {
  unsigned usable = affinity_processors().value_or(machine_processors());
  if (const std::optional<unsigned> allowed = job_cap_processors()) {
    usable = std::min(usable, *allowed);
  }
  return std::max(usable, 1u);
}

}  // namespace de103::platform
