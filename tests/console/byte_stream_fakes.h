#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/byte_stream.h"

namespace de103::testing {

// A redirected standard input: the bytes of a script, then the end of the stream.
class ScriptedInput final : public platform::ByteInput {
 public:
  explicit ScriptedInput(std::string bytes = {}) : bytes_(std::move(bytes)) {}

  std::optional<unsigned char> read_byte() override {
    if (position_ == bytes_.size()) return std::nullopt;
    return static_cast<unsigned char>(bytes_[position_++]);
  }

  std::size_t consumed() const { return position_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// A redirected standard output that keeps everything written to it.
class CapturedOutput final : public platform::ByteOutput {
 public:
  bool write(std::string_view bytes) override {
    log.append(bytes);
    return true;
  }

  std::string log;
};

}  // namespace de103::testing
