// The manual's list of failure messages (its DIAGNOSTICS section) against the program's own
// table, and its SYNOPSIS, OPTIONS and EXIT STATUS against what `de103 --help` shows, so that
// neither can change without the other.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/run_error.h"

namespace {

using de103::run::failure_message;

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

// --- The command line -----------------------------------------------------------------------

// What the built program shows for --help.
std::string help_text() {
  std::string text;
  FILE* pipe = ::popen("'" DE103_BINARY "' --help", "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    text.append(buffer, got);
  }
  EXPECT_EQ(::pclose(pipe), 0);
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The lines of a section as a reader sees them in fill mode: the words of the text and macro
// lines joined by blanks, a .br ending a line. The arguments of .B and .I stand apart; those of
// the alternating font macros (.BR, .RB, .IR, ...) run together.
std::vector<std::string> section_text(const std::string& name) {
  std::vector<std::string> lines;
  std::string current;
  bool in_section = false;
  const auto add = [&](const std::string& words) {
    if (!current.empty()) current += ' ';
    current += words;
  };
  for (const std::string& line : manual_lines()) {
    if (line.rfind(".SH", 0) == 0) {
      in_section = line == ".SH " + name;
      continue;
    }
    if (!in_section) continue;
    if (line == ".br") {
      lines.push_back(current);
      current.clear();
    } else if (line.rfind(".B ", 0) == 0 || line.rfind(".I ", 0) == 0) {
      std::string words;
      for (const std::string& argument : macro_arguments(line)) {
        words += (words.empty() ? "" : " ") + argument;
      }
      add(words);
    } else if (line.size() >= 3 && line[0] == '.' && (line.size() == 3 || line[3] == ' ')) {
      std::string words;
      for (const std::string& argument : macro_arguments(line)) words += argument;
      add(words);
    } else {
      add(unescaped(line));
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

// The tags of a section: the text of each line after a .TP.
std::vector<std::string> section_tags(const std::string& name) {
  std::vector<std::string> tags;
  bool in_section = false;
  bool tag_follows = false;
  for (const std::string& line : manual_lines()) {
    if (line.rfind(".SH", 0) == 0) {
      in_section = line == ".SH " + name;
      continue;
    }
    if (!in_section) continue;
    if (tag_follows) {
      const bool apart = line.rfind(".B ", 0) == 0 || line.rfind(".I ", 0) == 0;
      std::string tag;
      for (const std::string& argument : macro_arguments(line)) {
        tag += (apart && !tag.empty() ? " " : "") + argument;
      }
      tags.push_back(tag);
    }
    tag_follows = line == ".TP";
  }
  return tags;
}

TEST(Manual, SynopsisIsTheUsageThatHelpShows) {
  // "Usage: de103", then each further form under the first.
  std::vector<std::string> forms;
  for (const std::string& line : lines_of(help_text())) {
    if (line.rfind("Usage: ", 0) == 0) {
      forms.push_back(line.substr(7));
    } else if (!forms.empty() && line.rfind("       de103", 0) == 0) {
      forms.push_back(line.substr(7));
    } else if (!forms.empty()) {
      break;
    }
  }
  ASSERT_FALSE(forms.empty()) << "no usage in the help";
  EXPECT_EQ(section_text("SYNOPSIS"), forms);
}

TEST(Manual, OptionsAreTheOptionsThatHelpShows) {
  // Lines of the help that begin with two blanks and a dash: the option, then two blanks or
  // more and what it does.
  std::vector<std::string> options;
  for (const std::string& line : lines_of(help_text())) {
    if (line.rfind("  -", 0) == 0) options.push_back(line.substr(2, line.find("  ", 2) - 2));
  }
  ASSERT_FALSE(options.empty()) << "no options in the help";
  EXPECT_EQ(section_tags("OPTIONS"), options);
}

TEST(Manual, ExitStatusNamesEveryCodeThatHelpShows) {
  const std::string help = help_text();
  const std::size_t start = help.find("Exit status:");
  ASSERT_NE(start, std::string::npos) << "the help names no exit status";
  std::string rest = help.substr(start);
  std::set<std::string> codes;
  static const std::regex CODE(R"(\b([0-9]+) (when|for)\b)");
  for (std::smatch match; std::regex_search(rest, match, CODE); rest = match.suffix()) {
    codes.insert(match[1]);
  }
  ASSERT_EQ(codes.size(), 3u);
  const std::vector<std::string> tags = section_tags("EXIT STATUS");
  const std::set<std::string> in_manual(tags.begin(), tags.end());
  EXPECT_EQ(in_manual, codes);
}

}  // namespace
