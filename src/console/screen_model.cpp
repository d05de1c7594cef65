/*
 * Keeps a grid of cells and a cursor in step with the text written to it, and counts scrolls and
 * bells and notes clears for a renderer to take. write() sends each byte through write_byte(),
 * where control codes act and other bytes reach put(); line_end() moves down or scrolls.
 * write_teletype() shares put() and line_end() but sets teletype_, which lets the cursor enter the
 * bottom line. The height must be at least 2 for a text area to exist.
 */
#include "console/screen_model.h"

#include <algorithm>
#include <utility>

namespace de103::console {
namespace {

constexpr int TAB_STOP = 8;

}  // namespace

ScreenModel::ScreenModel(int width, int height)
    : width_(width),
      height_(height),
      cells_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

void ScreenModel::clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{});
  cursor_line_ = 1;
  cursor_column_ = 1;
  // The counted scrolls moved lines that are gone now, so they must not be replayed; bells_ is
  // kept, and those bells still sound.
  text_scrolls_ = 0;
  screen_scrolls_ = 0;
  cleared_ = true;
}

void ScreenModel::blank_line(int line) {
  std::fill_n(&at(line, 1), width_, Cell{});
}

void ScreenModel::scroll(int first_line, int last_line) {
  // The ranges overlap, which std::copy allows because the destination starts before the source.
  std::copy(&at(first_line + 1, 1), &at(last_line, 1) + width_, &at(first_line, 1));
  blank_line(last_line);
}

void ScreenModel::line_end() {
  cursor_column_ = 1;
  const int last = teletype_ ? height_ : height_ - 1;
  if (cursor_line_ < last) {
    ++cursor_line_;
  } else if (teletype_) {
    scroll(1, height_);
    ++screen_scrolls_;
  } else {
    scroll(1, height_ - 1);
    ++text_scrolls_;
  }
}

void ScreenModel::put(unsigned char byte) {
  // The wrap waits for the next byte: with 80 columns the 80th byte leaves the cursor at column
  // 81, and a line end that follows makes no extra blank line.
  if (cursor_column_ > width_) line_end();
  at(cursor_line_, cursor_column_) = Cell{byte, ATTRIBUTE};
  ++cursor_column_;
}

void ScreenModel::write_byte(unsigned char byte) {
  const int last_line = height_ - 1;
  switch (byte) {
    case 7:
      ++bells_;
      break;
    case 9:
      // Blanks to the next tab stop, or to the end of the line when no stop is left on it.
      do {
        // At least one blank is put: column 1 goes to 9, and 9 to 17. From width + 1 the first
        // blank wraps to the next line.
        put(' ');
      } while ((cursor_column_ - 1) % TAB_STOP != 0 && cursor_column_ <= width_);
      break;
    case 10:
    case 13:
      line_end();
      break;
    case 11:
      cursor_line_ = 1;
      cursor_column_ = 1;
      break;
    case 12:
      clear();
      break;
    case 28:  // right; from the last column on to the next line, but not out of the text area
      if (cursor_column_ < width_) {
        ++cursor_column_;
      } else if (cursor_line_ < last_line) {
        ++cursor_line_;
        cursor_column_ = 1;
      }
      break;
    case 29:  // left; from column 1 back to the line above
      if (cursor_column_ > 1) {
        cursor_column_ = std::min(cursor_column_ - 1, width_);
      } else if (cursor_line_ > 1) {
        --cursor_line_;
        cursor_column_ = width_;
      }
      break;
    case 30:
      if (cursor_line_ > 1) --cursor_line_;
      break;
    case 31:
      if (cursor_line_ < last_line) ++cursor_line_;
      break;
    default:
      put(byte);
  }
}

void ScreenModel::write(std::string_view text) {
  for (const char c : text) write_byte(static_cast<unsigned char>(c));
}

void ScreenModel::scroll_text_area(int count) {
  for (int i = 0; i < count; ++i) {
    scroll(1, height_ - 1);
    ++text_scrolls_;
  }
}

void ScreenModel::move_cursor(int line, int column) {
  // The bottom line is out of reach here; column width + 1 is allowed, as it stands for a full
  // line.
  cursor_line_ = std::clamp(line, 1, height_ - 1);
  cursor_column_ = std::clamp(column, 1, width_ + 1);
}

void ScreenModel::write_teletype(std::string_view bytes) {
  teletype_ = true;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r') {
      cursor_column_ = 1;
    } else if (byte == '\n') {
      // line_end() sets column 1, but a teletype's LF keeps the column, so it is put back
      // afterwards.
      const int column = cursor_column_;
      line_end();
      cursor_column_ = column;
    } else {
      put(byte);
    }
  }
  teletype_ = false;
}

void ScreenModel::set_bottom_line(std::string_view text) {
  blank_line(height_);
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(width_));
  for (std::size_t i = 0; i < count; ++i) {
    at(height_, static_cast<int>(i) + 1) = Cell{static_cast<unsigned char>(text[i]), ATTRIBUTE};
  }
}

// Taking a count resets it, so only one renderer can follow a model.
int ScreenModel::take_text_scrolls() { return std::exchange(text_scrolls_, 0); }
int ScreenModel::take_screen_scrolls() { return std::exchange(screen_scrolls_, 0); }
int ScreenModel::take_bells() { return std::exchange(bells_, 0); }
bool ScreenModel::take_cleared() { return std::exchange(cleared_, false); }

}  // namespace de103::console
