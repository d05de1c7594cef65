// The whole conversion of one random file twice: once by the reader alone, with every transfer
// on the run's own thread, and once with the passes shared between threads in tiny parts, over
// a file system that reads in place and transfers on threads of its own. The first bytes choose
// the sharing (2 to 5 threads, parts of a few bytes to a few blocks), the pieces each read
// delivers, and the faults both runs meet alike: a read refused from some byte of one opening
// of the input on, or only the first read from that byte, a disk with little room. Checked: both
// runs end with the same exit code, the same transcript (so the same failure, at the same place),
// the same files byte for byte, and every file closed.

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "console/byte_stream_fakes.h"
#include "console/console.h"
#include "console/stream_console.h"
#include "conversion/program_flow.h"
#include "conversion/work_sharing.h"
#include "fuzz_support.h"
#include "support/fault_file_system.h"

namespace {

using namespace de103;
using platform::Refusal;

constexpr const char* INPUT_PATH = "C:\\ZK.CSV";
constexpr const char* REPORT_PATH = "C:\\ZK.TXT";

using ReadFault = testing::FaultFileSystem::ReadFault;

// The fault file system with a read fault that heals: the first read from byte `from` of the
// faulty openings of the input is refused, and the reads behind it, from there or elsewhere,
// deliver the bytes again. A read that crosses `from` before then stops at it, so that the
// refused read is the one that begins there, whoever makes it: the reader alone, or a thread
// that reads one part of the file in place.
class HealingFileSystem final : public platform::FileSystem {
 public:
  HealingFileSystem(testing::FaultFileSystem& inner, std::optional<ReadFault> fault)
      : inner_(inner), fault_(std::move(fault)) {}

  std::optional<std::string> current_directory() override { return inner_.current_directory(); }
  bool drive_exists(char letter) override { return inner_.drive_exists(letter); }
  platform::OpenResult open_read(std::string_view path) override {
    const platform::OpenResult opened = inner_.open_read(path);
    const std::lock_guard lock(mutex_);
    if (fault_ && path == fault_->path && opened.refusal == Refusal::none) {
      ++openings_;
      if (fault_->opening == testing::FaultFileSystem::EVERY_OPENING ||
          fault_->opening == openings_) {
        faulty_[opened.handle] = Reading{};
      }
    }
    return opened;
  }
  platform::OpenResult open_write(std::string_view path) override {
    return inner_.open_write(path);
  }
  Refusal create_empty(std::string_view path) override { return inner_.create_empty(path); }
  platform::TransferResult read(platform::FileHandle handle, char* buffer,
                                std::size_t size) override {
    const std::lock_guard lock(mutex_);
    const auto faulty = faulty_.find(handle);
    if (faulty == faulty_.end()) return inner_.read(handle, buffer, size);
    Reading& reading = faulty->second;
    if (const auto refused = refusal(reading, reading.position, size)) return *refused;
    const platform::TransferResult got = inner_.read(handle, buffer, size);
    reading.position += got.count;
    return got;
  }
  platform::TransferResult write(platform::FileHandle handle, const char* data,
                                 std::size_t size) override {
    return inner_.write(handle, data, size);
  }
  Refusal truncate(platform::FileHandle handle) override { return inner_.truncate(handle); }
  Refusal close(platform::FileHandle handle) override {
    {
      const std::lock_guard lock(mutex_);
      faulty_.erase(handle);
    }
    return inner_.close(handle);
  }
  bool transfers_on_any_thread() const override { return inner_.transfers_on_any_thread(); }
  bool positional_reads() const override { return inner_.positional_reads(); }
  platform::TransferResult read_at(platform::FileHandle handle, std::uint64_t offset, char* buffer,
                                   std::size_t size) override {
    const std::lock_guard lock(mutex_);
    const auto faulty = faulty_.find(handle);
    if (faulty != faulty_.end()) {
      if (const auto refused = refusal(faulty->second, offset, size)) return *refused;
    }
    return inner_.read_at(handle, offset, buffer, size);
  }
  std::optional<std::uint64_t> size_of(platform::FileHandle handle) override {
    return inner_.size_of(handle);
  }
  std::optional<platform::FileId> identity(std::string_view path) override {
    return inner_.identity(path);
  }
  std::optional<platform::FileId> identity(platform::FileHandle handle) override {
    return inner_.identity(handle);
  }

 private:
  struct Reading {
    std::uint64_t position = 0;  // of the plain reads
    bool refused = false;
  };
  // The refusal of a read of `size` bytes from `offset`, the first time it begins at the
  // fault's byte; until then `size` is cut so that no read crosses that byte.
  std::optional<platform::TransferResult> refusal(Reading& reading, std::uint64_t offset,
                                                  std::size_t& size) {
    if (reading.refused) return std::nullopt;
    if (offset == fault_->from) {
      reading.refused = true;
      return platform::TransferResult{0, fault_->refusal};
    }
    if (offset < fault_->from && fault_->from - offset < size) {
      size = static_cast<std::size_t>(fault_->from - offset);
    }
    return std::nullopt;
  }

  testing::FaultFileSystem& inner_;
  const std::optional<ReadFault> fault_;
  std::mutex mutex_;
  int openings_ = 0;
  std::map<platform::FileHandle, Reading> faulty_;
};

// What both runs are given alike.
struct Setting {
  std::string input;
  bool old_report = false;
  std::size_t read_chunk = SIZE_MAX;
  std::optional<ReadFault> read_fault;
  bool fault_heals = false;
  std::optional<std::uint64_t> disk_room;
};

struct Outcome {
  int code = -1;
  std::string transcript;
  std::map<std::string, std::string> files;
};

Outcome convert(const Setting& setting, bool on_threads, const conversion::WorkSharing& sharing) {
  testing::FaultFileSystem fs;
  fs.transfers_on_threads = on_threads;
  fs.files[INPUT_PATH] = setting.input;
  if (setting.old_report) fs.files[REPORT_PATH] = "an older report";
  fs.read_chunk = setting.read_chunk;
  if (!setting.fault_heals) fs.read_fault = setting.read_fault;
  fs.disk_room = setting.disk_room;
  HealingFileSystem file_system(
      fs, setting.fault_heals ? setting.read_fault : std::optional<ReadFault>());

  testing::ScriptedInput in("ZK.CSV\r\r");
  testing::CapturedOutput out;
  console::StreamConsoleOutput output(out, console::StreamConsoleOutput::REDIRECTED_WIDTH);
  console::StreamKeyInput keys(in);
  console::Console console(output, keys);
  Outcome outcome;
  outcome.code = conversion::run_program(console, file_system, false, nullptr, sharing);
  outcome.transcript = out.log;
  outcome.files = fs.files;
  DE103_FUZZ_CHECK(fs.all_closed());
  DE103_FUZZ_CHECK(fs.files.at(INPUT_PATH) == setting.input);
  return outcome;
}

// A number of up to two bytes, below `limit`.
std::uint64_t number(fuzz::Bytes& bytes, std::uint64_t limit) {
  const std::uint64_t high = bytes.byte();
  return (high << 8 | bytes.byte()) % limit;
}

// Both transcripts on standard error, to tell where a difference begins.
void show(const Outcome& alone, const Outcome& shared) {
  std::fprintf(stderr,
               "alone: exit code %d, transcript:\n%s\nshared: exit code %d, transcript:\n%s\n",
               alone.code, alone.transcript.c_str(), shared.code, shared.transcript.c_str());
}

constexpr Refusal READ_REFUSALS[] = {
    Refusal::hardware,          Refusal::unknown_media, Refusal::not_ready, Refusal::no_such_device,
    Refusal::sharing_violation, Refusal::access_denied, Refusal::other};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes bytes(data, size);
  const std::uint8_t flags = bytes.byte();
  conversion::WorkSharing sharing;
  sharing.threads = 2 + flags % 4;
  // A file shared from a few bytes on, in parts from a byte to a few blocks.
  sharing.min_share = 1 + bytes.byte() % 16;
  sharing.part_bytes = 1 + number(bytes, 4096);
  sharing.scan_part_bytes = 1 + number(bytes, 4096);

  Setting setting;
  setting.old_report = flags & 4;
  if (flags & 8) setting.read_chunk = 1 + bytes.byte();
  std::optional<ReadFault> read_fault;
  if (flags & 16) {
    // Opening 0 is every opening, 1 to 3 one pass alone.
    const int opening = bytes.byte() % 4;
    const std::uint64_t from = number(bytes, 1 << 16);
    const Refusal refusal = READ_REFUSALS[bytes.byte() % std::size(READ_REFUSALS)];
    read_fault = ReadFault{INPUT_PATH, opening, from, refusal};
    setting.fault_heals = flags & 64;
  }
  if (flags & 32) setting.disk_room = number(bytes, 1 << 16);
  setting.input = std::string(bytes.rest());
  if (read_fault) {
    // From a byte inside the file.
    read_fault->from %= setting.input.size() + 1;
    setting.read_fault = read_fault;
  }

  const Outcome alone = convert(setting, false, {});
  const Outcome shared = convert(setting, true, sharing);
  if (shared.code != alone.code || shared.transcript != alone.transcript) show(alone, shared);
  DE103_FUZZ_CHECK(shared.code == alone.code);
  DE103_FUZZ_CHECK(shared.transcript == alone.transcript);
  DE103_FUZZ_CHECK(shared.files == alone.files);
  return 0;
}
