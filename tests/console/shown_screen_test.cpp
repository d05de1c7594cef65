/*
 * Checks the record of what the terminal's window shows of a ScreenModel, from which follows what
 * must still be drawn. Scrolls and the demand to draw all anew are used up when taken, and
 * draw_changes counts the stretches it reports as shown. State therefore carries over from call to
 * call, and the order of the calls in each test matters.
 */
#include "console/shown_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace de103::console {
namespace {

using Anew = ShownScreen::Anew;
using Draw = std::tuple<int, int, int>;  // the model's line, the first and the last column

std::vector<Draw> changes(ShownScreen& shown, const ScreenModel& model) {
  std::vector<Draw> draws;
  shown.draw_changes(model,
                     [&](int line, int first, int last) { draws.emplace_back(line, first, last); });
  return draws;
}

TEST(ShownScreen, ALineIsDrawnWholeWhereUnknownElseFromItsFirstToItsLastChange) {
  ScreenModel model(10, 4);
  ShownScreen shown;
  shown.begin(model);
  EXPECT_EQ(changes(shown, model),
            (std::vector<Draw>{{1, 1, 10}, {2, 1, 10}, {3, 1, 10}, {4, 1, 10}}));
  EXPECT_EQ(changes(shown, model), std::vector<Draw>{});
  model.set_cell(2, 3, 'x');
  model.set_cell(2, 7, 'y');
  model.set_cell(3, 10, 'z');
  EXPECT_EQ(changes(shown, model), (std::vector<Draw>{{2, 3, 7}, {3, 10, 10}}));
  shown.forget_lines();
  EXPECT_EQ(changes(shown, model),
            (std::vector<Draw>{{1, 1, 10}, {2, 1, 10}, {3, 1, 10}, {4, 1, 10}}));
  // The lines now count as blank instead of unknown, so just the stretches where the model holds
  // something are left to draw.
  shown.blank_lines();
  EXPECT_EQ(changes(shown, model), (std::vector<Draw>{{2, 3, 7}, {3, 10, 10}}));
}

TEST(ShownScreen, ScrollsMoveTheLinesShownAndTheLinesScrolledInAreKnownBlank) {
  ScreenModel model(10, 4);
  ShownScreen shown;
  shown.begin(model);
  // The text area's scroll leaves the bottom line where it is; the lines it moves stay unknown.
  model.scroll_text_area(1);
  const ShownScreen::Scrolls scrolls = shown.take_scrolls(model);
  EXPECT_EQ(scrolls.text, 1);
  EXPECT_EQ(scrolls.screen, 0);
  EXPECT_EQ(changes(shown, model), (std::vector<Draw>{{1, 1, 10}, {2, 1, 10}, {4, 1, 10}}));
  // No more lines than the region holds.
  model.scroll_text_area(7);
  EXPECT_EQ(shown.take_scrolls(model).text, 3);
  EXPECT_EQ(changes(shown, model), std::vector<Draw>{});
}

TEST(ShownScreen, ASmallerWindowShowsTheCursorsLineAndTakesNoScrolls) {
  ScreenModel model(10, 4);
  ShownScreen shown;
  shown.begin(model);
  shown.set_window(2, 5);
  EXPECT_FALSE(shown.holds_model(model));

  const struct {
    int line;
    int column;
    std::string text;  // written at the cursor
    int window_line;
    int window_column;
    Anew anew;
  } cases[] = {
      {1, 1, "", 1, 1, Anew::window_changed},  // the change of size
      {2, 4, "", 2, 4, Anew::no},              // lines 1 and 2 in sight
      {3, 8, "", 2, 5, Anew::window_changed},  // lines 2 and 3, the column within the window
      {3, 1, "0123456789", 2, 1, Anew::window_changed},  // past the line's end: line 4, column 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + "," + std::to_string(c.column) + " " + c.text);
    model.move_cursor(c.line, c.column);
    model.write(c.text);
    const ShownScreen::Place place = shown.follow_cursor(model);
    EXPECT_EQ(place.line, c.window_line);
    EXPECT_EQ(place.column, c.window_column);
    EXPECT_EQ(shown.take_anew(model), c.anew);
  }
  model.scroll_text_area(1);
  const ShownScreen::Scrolls scrolls = shown.take_scrolls(model);
  EXPECT_EQ(scrolls.text, 0);
  EXPECT_EQ(model.take_text_scrolls(), 0) << "taken, to be drawn as the cells they changed";
  shown.forget_lines();
  // Lines go by their number in the model, 3 and 4, not by window row, and the columns end at the
  // window's fifth.
  EXPECT_EQ(changes(shown, model), (std::vector<Draw>{{3, 1, 5}, {4, 1, 5}}));
}

TEST(ShownScreen, AClearOrAChangeOfTheWindowDropsTheScrollsPending) {
  ScreenModel model(10, 4);
  ShownScreen shown;
  shown.begin(model);
  EXPECT_EQ(shown.take_anew(model), Anew::no);
  shown.set_window(4, 10);
  EXPECT_EQ(shown.take_anew(model), Anew::no) << "the same size";

  model.scroll_text_area(2);
  model.clear();
  EXPECT_EQ(shown.take_anew(model), Anew::cleared);
  EXPECT_EQ(shown.take_scrolls(model).text, 0);

  model.scroll_text_area(2);
  model.clear();
  shown.draw_all_next();
  // The change of the window outranks the clear, and one call uses up both: the next returns no.
  EXPECT_EQ(shown.take_anew(model), Anew::window_changed);
  EXPECT_EQ(shown.take_anew(model), Anew::no);
  EXPECT_EQ(shown.take_scrolls(model).text, 0);
}

}  // namespace
}  // namespace de103::console
