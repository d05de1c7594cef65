#include "platform/printer.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "platform/win32/handles.h"

namespace de103::platform {

// A RAW job on the default printer, through the spooler.
struct Printer::Job {
  HANDLE printer = nullptr;
  bool started = false;
};

namespace {

// Opens the default printer and starts a RAW document on it; false when there is no default
// printer or the spooler refuses.
bool start(HANDLE& printer) {
  DWORD size = 0;
  ::GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return false;
  std::vector<wchar_t> name(size);
  if (!::GetDefaultPrinterW(name.data(), &size)) return false;
  if (!::OpenPrinterW(name.data(), &printer, nullptr)) {
    printer = nullptr;
    return false;
  }
  wchar_t document[] = L"de103";
  wchar_t datatype[] = L"RAW";
  DOC_INFO_1W info{document, nullptr, datatype};
  if (::StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info)) == 0 ||
      !::StartPagePrinter(printer)) {
    ::ClosePrinter(printer);
    printer = nullptr;
    return false;
  }
  return true;
}

}  // namespace

Printer::Printer() : job_(std::make_unique<Job>()) {}

Printer::~Printer() { finish_job(false); }

Printer::Status Printer::write(std::string_view bytes) {
  Job& job = *job_;
  if (!job.started) {
    if (!start(job.printer)) return Status::not_ready;
    job.started = true;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WritePrinter(job.printer, const_cast<char*>(bytes.data()), transfer_size(bytes.size()),
                        &written) ||
        written == 0) {
      // The spooler stopped taking bytes: the job is given up.
      ::AbortPrinter(job.printer);
      ::ClosePrinter(job.printer);
      job = Job{};
      return Status::fault;
    }
    bytes.remove_prefix(written);
  }
  return Status::ok;
}

Printer::Status Printer::finish() { return finish_job(true); }

// The spooler takes the job at once: there is nothing to wait for that a signal could end.
Printer::Status Printer::finish_job(bool) {
  Job& job = *job_;
  if (!job.started) return Status::ok;
  const bool ended = ::EndPagePrinter(job.printer) && ::EndDocPrinter(job.printer);
  ::ClosePrinter(job.printer);
  job = Job{};
  return ended ? Status::ok : Status::not_ready;
}

}  // namespace de103::platform
