/*
 * Checks the failure number that each pairing of file operation and refusal gives, and that
 * number's message, against the shared table of expected failures, then checks that this table
 * leaves out no refusal.
 */
#include "datafile/refusal_failures.h"

#include <gtest/gtest.h>

#include "run/run_error.h"
#include "support/expected_failures.h"

namespace de103::datafile {
namespace {

using platform::Refusal;
using testing::expected_failure;
using testing::RefusedStep;

TEST(RefusalFailures, GiveEachOperationItsNumberForEveryRefusal) {
  const struct {
    FileOperation operation;
    RefusedStep step;
  } operations[] = {
      {FileOperation::open, RefusedStep::open_input},
      {FileOperation::read, RefusedStep::read_input},
      {FileOperation::create, RefusedStep::open_report},
      {FileOperation::write, RefusedStep::write_report},
  };
  for (const testing::RefusalRow& row : testing::REFUSAL_ROWS) {
    SCOPED_TRACE(row.name);
    for (const auto& o : operations) {
      const testing::ExpectedFailure expected = expected_failure(o.step, row.refusal);
      EXPECT_EQ(refusal_failure(o.operation, row.refusal), expected.number)
          << static_cast<int>(o.operation);
      // Looks the message up by the expected number, so a wrong result of refusal_failure shows
      // only in the check above.
      EXPECT_EQ(run::failure_message(expected.number), expected.message);
    }
  }
}

// The table of expected failures has a row for every refusal the host can give.
TEST(RefusalFailures, EveryRefusalHasItsRowOfExpectedFailures) {
  // Relies on `other` being the last enumerator: a refusal added behind it would go unchecked.
  for (int value = static_cast<int>(Refusal::none) + 1; value <= static_cast<int>(Refusal::other);
       ++value) {
    const auto refusal = static_cast<Refusal>(value);
    EXPECT_NO_THROW(testing::refusal_row(refusal)) << value;
  }
  // Holds only while `none` is 0 and the values have no gaps; a duplicate row breaks it.
  EXPECT_EQ(std::size(testing::REFUSAL_ROWS), static_cast<std::size_t>(Refusal::other));
}

}  // namespace
}  // namespace de103::datafile
