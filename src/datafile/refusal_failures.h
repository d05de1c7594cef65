#pragma once

#include "platform/file_system.h"

namespace de103::datafile {

// The operations on the data files that the host may refuse. The input is opened and read, the
// report created and written; each fails with numbers of its own.
enum class FileOperation {
  open,    // opening the input for reading
  read,    // a read of the input
  create,  // creating the report: opening it for writing, or making the empty file first
  write,   // a block write of the report, the cut of the old report in front of it, its close
};

// The failure number with which the host's refusal fails `operation`.
int refusal_failure(FileOperation operation, platform::Refusal refusal);

}  // namespace de103::datafile
