#include "console/model_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/ansi_screen.h"
#include "console/cell_screen_renderer.h"
#include "console/console_cells.h"
#include "console/renderer_runs.h"
#include "console/screen_renderer.h"

// The rules that every renderer follows: the window shows the model, its cells and its cursor;
// a window of another size than the model's shows the model at its top left, or, too small for
// it, from the line that keeps the cursor's line in sight, with the cursor where it shows.

namespace de103::console {
namespace {

using Cursor = ModelRenderer::Cursor;
using testing::change_at_random;
using testing::change_or_resize_at_random;
using testing::fill_lines;
using testing::first_shown_line;
using testing::window_cursor;

// A terminal that takes control sequences, under a ScreenRenderer.
struct OnTerminal {
  static constexpr const char* NAME = "ScreenRenderer";

  OnTerminal(int width, int height)
      : model(width, height), terminal(width, height), renderer(terminal, true) {
    renderer.begin(model);
  }

  void resize_window(int lines, int columns) {
    if (lines != this->lines() || columns != this->columns()) {
      terminal.screen.resize(columns, lines);
    }
    renderer.set_window(lines, columns);
  }
  int lines() const { return terminal.screen.height(); }
  int columns() const { return terminal.screen.width(); }

  std::string differences(int top) const { return terminal.screen.differences(model, true, top); }
  const std::vector<std::string>& faults() const { return terminal.screen.faults(); }
  bool shows(Cursor cursor) const {
    return terminal.screen.cursor_visible() == (cursor != Cursor::hidden);
  }
  std::pair<int, int> cursor_place() const {
    return {terminal.screen.cursor_line(), terminal.screen.cursor_column()};
  }
  // The cursor as it was before the run: shown, in the terminal's own shape.
  bool cursor_given_back() const {
    return terminal.screen.cursor_visible() && terminal.screen.cursor_shape() == 0;
  }

  ScreenModel model;
  testing::AnsiTerminal terminal;
  ScreenRenderer renderer;
};

// A console of character cells, under a CellScreenRenderer.
struct OnCells {
  static constexpr const char* NAME = "CellScreenRenderer";
  using CellCursor = platform::ScreenCells::Cursor;

  OnCells(int width, int height) : model(width, height), cells(width, height), renderer(cells) {
    renderer.begin(model);
  }

  void resize_window(int lines, int columns) {
    if (lines != cells.lines() || columns != cells.columns()) cells.resize(columns, lines);
    renderer.set_window(lines, columns);
  }
  int lines() const { return cells.lines(); }
  int columns() const { return cells.columns(); }

  std::string differences(int top) const { return cells.differences(model, top); }
  const std::vector<std::string>& faults() const { return cells.faults(); }
  bool shows(Cursor cursor) const {
    return cells.cursor() == (cursor == Cursor::hidden      ? CellCursor::hidden
                              : cursor == Cursor::underline ? CellCursor::underline
                                                            : CellCursor::half_block);
  }
  std::pair<int, int> cursor_place() const { return {cells.cursor_line(), cells.cursor_column()}; }
  bool cursor_given_back() const { return cells.cursor() == CellCursor::initial; }

  ScreenModel model;
  testing::ConsoleCells cells;
  CellScreenRenderer renderer;
};

template <typename Device>
class ModelRenderer : public ::testing::Test {
 protected:
  // Renders and checks that the window shows its part of the model, the cursor in its place and
  // of its shape.
  static void render_and_compare(Device& device, Cursor cursor, const std::string& step) {
    SCOPED_TRACE(step);
    device.renderer.render(device.model, cursor);
    const int top = first_shown_line(device.model, device.lines(), device.columns());
    EXPECT_EQ(device.differences(top), "");
    EXPECT_EQ(device.faults(), std::vector<std::string>{});
    EXPECT_TRUE(device.shows(cursor));
    const auto [line, column] = window_cursor(device.model);
    EXPECT_EQ(device.cursor_place(), std::pair(line - top + 1, std::min(column, device.columns())));
  }

  // A random run of 400 steps from each of `seeds`, on a device of width x height:
  // step(device, below, number) makes step `number`, below(n) drawing from 0 to n - 1. The run
  // stops at the first failure.
  template <typename Step>
  static void run_at_random(std::initializer_list<unsigned> seeds, int width, int height,
                            Step&& step) {
    for (const unsigned seed : seeds) {
      SCOPED_TRACE(seed);
      Device device(width, height);
      std::mt19937 random(seed);
      auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
      for (int number = 0; number < 400; ++number) {
        step(device, below, number);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
};

struct DeviceNames {
  template <typename Device>
  static std::string GetName(int) {
    return Device::NAME;
  }
};

using Devices = ::testing::Types<OnTerminal, OnCells>;
TYPED_TEST_SUITE(ModelRenderer, Devices, DeviceNames);

TYPED_TEST(ModelRenderer, ShowsTheModelThroughARandomRun) {
  this->run_at_random({20250301u, 20240601u}, 9, 5, [](auto& device, auto& below, int number) {
    change_at_random(device.model, below);
    if (below(3) == 0) {
      const Cursor cursor = std::array{Cursor::hidden, Cursor::underline, Cursor::block}[below(3)];
      TestFixture::render_and_compare(device, cursor, "step " + std::to_string(number));
    }
  });
}

TYPED_TEST(ModelRenderer, WindowOfAnotherSizeShowsItsPartOfTheModelAndTheSameSizeAllOfIt) {
  const struct {
    int lines;
    int columns;
    int cursor_line;
    int first_line;  // the model's line on the window's first line
  } windows[] = {
      {5, 12, 7, 3},   // smaller: the lines that end with the cursor's
      {5, 12, 2, 1},   // the cursor's line fits: from the top
      {8, 20, 7, 1},   // the size of the start: all of it, as before
      {10, 30, 4, 1},  // larger: at the top left, blanks around it
      {3, 20, 5, 3},   // fewer lines only
      {8, 6, 7, 1},    // fewer columns only: the cursor in the window's last column
      {1, 20, 7, 7},   // a single line: the cursor's
      {8, 20, 3, 1},   // back again
  };
  TypeParam device(20, 8);
  for (const auto& w : windows) {
    const std::string step = std::to_string(w.lines) + " x " + std::to_string(w.columns) +
                             ", cursor on line " + std::to_string(w.cursor_line);
    device.model.clear();
    fill_lines(device.model, w.cursor_line);
    device.resize_window(w.lines, w.columns);
    EXPECT_EQ(first_shown_line(device.model, w.lines, w.columns), w.first_line) << step;
    this->render_and_compare(device, Cursor::underline, step);
    device.model.write("typed");  // and an update after the change
    this->render_and_compare(device, Cursor::block, step + ", typed");
  }
  // At the size of the start the model is shown exactly, cell for cell.
  this->render_and_compare(device, Cursor::hidden, "at the size of the start");
}

TYPED_TEST(ModelRenderer, WindowShowsItsPartOfTheModelThroughARandomRunOfChangesAndResizes) {
  this->run_at_random({20250302u, 20260101u}, 9, 6, [](auto& device, auto& below, int number) {
    change_or_resize_at_random(
        device.model, below, [&](int lines, int columns) { device.resize_window(lines, columns); });
    if (below(2) == 0) {
      TestFixture::render_and_compare(device, Cursor::hidden, "step " + std::to_string(number));
    }
  });
}

// A report scrolls the model's whole screen, bottom line included, and no line below it.
TYPED_TEST(ModelRenderer, WindowTallerThanTheModelScrollsTheModelsWholeScreenForAReport) {
  TypeParam device(12, 6);
  device.resize_window(9, 14);
  device.model.set_bottom_line("1       2");
  for (const char* text : {"ONE", "TWO", "THREE", "FOUR", "FIVE"}) {
    device.model.write(text);
    device.model.line_end();
  }
  this->render_and_compare(device, Cursor::hidden, "the text area full");
  device.model.write_teletype("\r\nFile not found\r\n");
  this->render_and_compare(device, Cursor::hidden, "a report, in teletype mode");
  device.model.write_teletype("\r\nHit any key");
  this->render_and_compare(device, Cursor::hidden, "the wait for a key");
}

TYPED_TEST(ModelRenderer, EndLeavesTheCursorWhereTheWindowShowsIt) {
  TypeParam device(20, 8);
  fill_lines(device.model, 7);
  device.resize_window(4, 10);
  device.renderer.render(device.model, Cursor::hidden);
  device.renderer.end(device.model);
  EXPECT_EQ(device.cursor_place(), std::pair(4, 9));
  EXPECT_TRUE(device.cursor_given_back());
  EXPECT_EQ(device.faults(), std::vector<std::string>{});
}

}  // namespace
}  // namespace de103::console
