/*
 * Opens an existing file with share mode 0, so other opens for reading or writing fail while the
 * returned object lives; its destructor closes the handle, and a failed open gives null.
 */
#include "e2e/held_file.h"

#include <windows.h>

namespace de103::e2e {
namespace {

class UnsharedFile final : public HeldFile {
 public:
  explicit UnsharedFile(HANDLE handle) : handle_(handle) {}
  ~UnsharedFile() override { ::CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<HeldFile> hold_file(const std::filesystem::path& path) {
  const HANDLE handle = ::CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<UnsharedFile>(handle);
}

}  // namespace de103::e2e
