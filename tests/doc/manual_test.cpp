// The manual's list of failure messages (its DIAGNOSTICS section) against the program's own
// table, so that neither can change without the other.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "textio/run_error.h"

namespace {

using de103::textio::failure_message;

// Every distinct message that a failure number from 1 to 255 can show, less the one that
// stands for a number without a message of its own.
std::set<std::string> program_messages() {
  std::set<std::string> messages;
  for (int number = 1; number <= 255; ++number) {
    const std::string message(failure_message(number));
    if (message != "Unprintable error") messages.insert(message);
  }
  return messages;
}

std::vector<std::string> manual_lines() {
  std::ifstream file(DE103_MANUAL_SOURCE);
  EXPECT_TRUE(file) << "cannot read " << DE103_MANUAL_SOURCE;
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The text of a roff line as a reader sees it: "\-" is a minus, "\e" a backslash, "\&" and
// the font changes nothing.
std::string unescaped(const std::string& line) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      text += line[i];
      continue;
    }
    const char next = line[++i];
    if (next == '-') {
      text += '-';
    } else if (next == 'e') {
      text += '\\';
    } else if (next == 'f' && i + 1 < line.size()) {
      ++i;  // \fB, \fR, \fI
    } else if (next != '&') {
      text += '\\';
      text += next;
    }
  }
  return text;
}

// The arguments of a macro line, split at blanks, with double quotes holding blanks together.
std::vector<std::string> macro_arguments(const std::string& line) {
  std::vector<std::string> arguments;
  std::size_t i = line.find(' ');
  while (i != std::string::npos && i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) break;
    std::string argument;
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      argument = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      const std::size_t end = line.find(' ', i);
      argument = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end;
    }
    arguments.push_back(unescaped(argument));
  }
  return arguments;
}

// The tags of the DIAGNOSTICS section: the bold words of each line after a .TP. A tag line
// ".BR "A" ", " "B"" names the messages A and B.
std::set<std::string> manual_messages() {
  std::set<std::string> messages;
  bool in_section = false;
  bool tag_follows = false;
  for (const std::string& line : manual_lines()) {
    if (line.rfind(".SH", 0) == 0) {
      in_section = line == ".SH DIAGNOSTICS";
      continue;
    }
    if (!in_section) continue;
    if (tag_follows) {
      tag_follows = false;
      if (line.rfind(".B ", 0) == 0) {
        messages.insert(unescaped(line.substr(3)));
      } else if (line.rfind(".BR ", 0) == 0) {
        const std::vector<std::string> arguments = macro_arguments(line);
        for (std::size_t i = 0; i < arguments.size(); i += 2) messages.insert(arguments[i]);
      } else {
        ADD_FAILURE() << "a .TP in DIAGNOSTICS without a bold tag: " << line;
      }
    }
    tag_follows = line == ".TP";
  }
  return messages;
}

TEST(Manual, NamesEveryFailureMessageOfTheProgram) {
  const std::set<std::string> in_manual = manual_messages();
  const std::set<std::string> in_program = program_messages();
  ASSERT_FALSE(in_program.empty());
  for (const std::string& message : in_program) {
    EXPECT_TRUE(in_manual.count(message)) << "the manual does not list: " << message;
  }
}

TEST(Manual, ListsNoFailureMessageThatTheProgramLacks) {
  const std::set<std::string> in_manual = manual_messages();
  ASSERT_FALSE(in_manual.empty()) << "no failure message found in the manual's DIAGNOSTICS";
  const std::set<std::string> in_program = program_messages();
  for (const std::string& message : in_manual) {
    EXPECT_TRUE(in_program.count(message)) << "the program has no failure: " << message;
  }
}

}  // namespace
