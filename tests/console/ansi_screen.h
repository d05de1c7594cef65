#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/glyphs.h"
#include "console/screen_model.h"
#include "platform/byte_stream.h"

namespace de103::testing {

// A terminal emulator of the few sequences the screen renderer speaks, as xterm interprets
// them: cursor positioning, the scroll region, index, erase, the attribute 07h, the cursor's
// visibility and shape, the bell, and UTF-8 glyphs with the pending wrap at the last column.
// Anything else it meets is noted as a fault, and so is a glyph drawn while the cursor shows.
class AnsiScreen {
 public:
  enum class Attribute { before_the_run, grey_on_black, reset };
  struct Cell {
    std::string glyph;
    Attribute attribute;
  };

  // The screen as the user left it before the run: every cell `fill`, in the user's colours.
  AnsiScreen(int width, int height, std::string fill = "#")
      : width_(width),
        height_(height),
        bottom_(height),
        cells_(static_cast<std::size_t>(width * height),
               Cell{std::move(fill), Attribute::before_the_run}) {}

  void feed(std::string_view bytes) {
    for (const char c : bytes) take(static_cast<unsigned char>(c));
  }

  // The window takes a new size. What terminals then show differs (xterm keeps the top left,
  // tmux moves lines into its history), so every cell here shows `fill`, for the renderer to
  // draw over. The scroll region becomes the whole window, as on a real terminal.
  void resize(int width, int height, std::string fill = "~") {
    width_ = width;
    height_ = height;
    cells_.assign(static_cast<std::size_t>(width * height),
                  Cell{std::move(fill), Attribute::before_the_run});
    top_ = 1;
    bottom_ = height;
    line_ = std::min(line_, height);
    column_ = std::min(column_, width);
    wrap_pending_ = false;
  }
  int width() const { return width_; }
  int height() const { return height_; }

  const Cell& cell(int line, int column) const {
    return cells_[static_cast<std::size_t>((line - 1) * width_ + column - 1)];
  }
  int cursor_line() const { return line_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return visible_; }
  int cursor_shape() const {
    return shape_;
  }  // the DECSCUSR number: 0 default, 2 block, 4 underline
  int bells() const { return bells_; }
  const std::vector<std::string>& faults() const { return faults_; }

  // The cells that differ from the model's lines first_line on, from the screen's line 1 (glyph
  // or attribute), at most a few; empty when the screen shows them. Cells of the screen beyond
  // the model must be blank.
  std::string differences(const console::ScreenModel& model, bool utf8, int first_line = 1) const {
    std::string found;
    int count = 0;
    for (int line = 1; line <= height_; ++line) {
      const int model_line = first_line + line - 1;
      for (int column = 1; column <= width_; ++column) {
        const bool in_model = model_line <= model.height() && column <= model.width();
        const Cell& shown = cell(line, column);
        const std::string_view expected =
            in_model ? console::glyph(model.cell(model_line, column).byte, utf8) : " ";
        if (shown.glyph == expected && shown.attribute == Attribute::grey_on_black) continue;
        if (++count > 5) return found + " ...";
        found += " line " + std::to_string(line) + " column " + std::to_string(column) +
                 ": shows \"" + shown.glyph + "\"" +
                 (shown.attribute == Attribute::grey_on_black ? "" : " in other colours") +
                 " for \"" + std::string(expected) + "\";";
      }
    }
    return found;
  }

  // The text of a line, glyph by glyph, trailing blanks cut.
  std::string line_text(int line) const {
    std::string text;
    for (int column = 1; column <= width_; ++column) text += cell(line, column).glyph;
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

 private:
  Cell& at(int line, int column) {
    return cells_[static_cast<std::size_t>((line - 1) * width_ + column - 1)];
  }

  void take(unsigned char byte) {
    switch (state_) {
      case State::ground:
        if (byte == 0x1B) {
          state_ = State::escape;
        } else if (byte == 0x07) {
          ++bells_;
        } else if (byte < 0x20 || byte == 0x7F) {
          faults_.push_back("control byte " + std::to_string(byte));
        } else {
          glyph_byte(byte);
        }
        return;
      case State::escape:
        if (byte == '[') {
          state_ = State::csi;
          parameters_.clear();
          intermediates_.clear();
        } else {
          state_ = State::ground;
          if (byte == 'D') {
            index();
          } else {
            faults_.push_back(std::string("ESC ") + static_cast<char>(byte));
          }
        }
        return;
      case State::csi:
        if (byte >= 0x30 && byte <= 0x3F) {
          parameters_ += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte <= 0x2F) {
          intermediates_ += static_cast<char>(byte);
        } else {
          state_ = State::ground;
          control_sequence(static_cast<char>(byte));
        }
        return;
    }
  }

  std::vector<int> numbers() const {
    std::vector<int> values;
    std::size_t start = 0;
    while (start <= parameters_.size()) {
      const std::size_t end = std::min(parameters_.find(';', start), parameters_.size());
      const std::string part = parameters_.substr(start, end - start);
      values.push_back(part.empty() ? 0 : std::stoi(part));
      start = end + 1;
    }
    return values;
  }

  void control_sequence(char final_byte) {
    const std::string sequence = "CSI " + parameters_ + intermediates_ + final_byte;
    if (final_byte == 'H' && intermediates_.empty()) {
      const std::vector<int> values = numbers();
      line_ = std::clamp(values.size() > 0 && values[0] > 0 ? values[0] : 1, 1, height_);
      column_ = std::clamp(values.size() > 1 && values[1] > 0 ? values[1] : 1, 1, width_);
      wrap_pending_ = false;
    } else if (final_byte == 'r' && intermediates_.empty()) {
      const std::vector<int> values = numbers();
      top_ = values.size() > 0 && values[0] > 0 ? values[0] : 1;
      bottom_ = values.size() > 1 && values[1] > 0 ? values[1] : height_;
      // Without parameters it is the whole screen, even one of a single line.
      if (!parameters_.empty() && (top_ >= bottom_ || bottom_ > height_)) {
        faults_.push_back("bad region " + sequence);
      }
      line_ = 1;
      column_ = 1;
      wrap_pending_ = false;
    } else if (final_byte == 'J' && parameters_ == "2") {
      std::fill(cells_.begin(), cells_.end(), Cell{" ", attribute_});
    } else if (final_byte == 'm' && parameters_ == "0;37;40") {
      attribute_ = Attribute::grey_on_black;
    } else if (final_byte == 'm' && (parameters_ == "0" || parameters_.empty())) {
      attribute_ = Attribute::reset;
    } else if ((final_byte == 'l' || final_byte == 'h') && parameters_ == "?25") {
      visible_ = final_byte == 'h';
    } else if (final_byte == 'q' && intermediates_ == " ") {
      shape_ = numbers()[0];
    } else {
      faults_.push_back("unknown " + sequence);
    }
  }

  void glyph_byte(unsigned char byte) {
    if (pending_glyph_.empty()) {
      pending_length_ = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    }
    pending_glyph_ += static_cast<char>(byte);
    if (static_cast<int>(pending_glyph_.size()) < pending_length_) return;
    print(pending_glyph_);
    pending_glyph_.clear();
  }

  void scroll_up(int first, int last) {
    std::copy(cells_.begin() + first * width_, cells_.begin() + last * width_,
              cells_.begin() + (first - 1) * width_);
    std::fill(cells_.begin() + (last - 1) * width_, cells_.begin() + last * width_,
              Cell{" ", attribute_});
  }

  void index() {
    if (line_ == bottom_) {
      scroll_up(top_, bottom_);
    } else if (line_ < height_) {
      ++line_;
    }
    wrap_pending_ = false;
  }

  void print(const std::string& glyph) {
    if (visible_) faults_.push_back("\"" + glyph + "\" drawn while the cursor shows");
    if (wrap_pending_) {
      column_ = 1;
      index();
    }
    at(line_, column_) = Cell{glyph, attribute_};
    if (column_ == width_) {
      wrap_pending_ = true;
    } else {
      ++column_;
    }
  }

  enum class State { ground, escape, csi };

  int width_;
  int height_;
  int top_ = 1;
  int bottom_;
  std::vector<Cell> cells_;
  int line_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  bool visible_ = true;
  int shape_ = 0;
  int bells_ = 0;
  Attribute attribute_ = Attribute::before_the_run;
  State state_ = State::ground;
  std::string parameters_;
  std::string intermediates_;
  std::string pending_glyph_;
  int pending_length_ = 0;
  std::vector<std::string> faults_;
};

// A terminal: every write reaches the emulated screen, and the writes are kept one by one.
class AnsiTerminal final : public platform::ByteOutput {
 public:
  AnsiTerminal(int width, int height) : screen(width, height) {}

  bool write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    screen.feed(bytes);
    return true;
  }

  AnsiScreen screen;
  std::vector<std::string> writes;
};

}  // namespace de103::testing
