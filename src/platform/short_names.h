#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace de103::platform {

// The "~1" aliases of long names, for a host whose file system gives its long names no short
// name of that form: the rule by which a component STEM~1.EXT (STEM of 1 to 6 bytes) reaches an
// entry of a folder. Pure byte logic; the back ends list the folders.

// Whether `component` is of the form STEM~1.EXT (the extension may be missing or empty).
bool is_alias(std::string_view component);

// Whether the alias `component` matches `entry_name`: the entry's upper-cased base (before its
// last point) is longer than a DOS name's base (NAME_BASE_LIMIT) and begins with STEM, and its
// upper-cased extension begins with EXT. False when `component` is no alias.
bool alias_matches(std::string_view component, std::string_view entry_name);

// The entries of one folder that a component may name, gathered from its listing, each the
// first in byte order of its kind:
// - the entry of `long_name` (the long name the user typed for an alias, upper-cased) whose
//   upper-cased name equals it, where the component is an alias that matches the long name;
// - the entry whose upper-cased name equals the component;
// - the entry that the alias matches.
// The lookup takes the first of them that there is; a host whose names tell case apart takes
// an entry of exactly the component's name before the second.
class AliasChoice {
 public:
  struct Entry {
    std::string name;
    std::size_t tag = 0;  // the caller's own: an index into its listing, say
  };

  // Both texts must outlive the choice.
  AliasChoice(std::string_view component, std::string_view long_name);

  // The long name that comes first: empty when none was given or the alias does not match it.
  std::string_view long_name() const { return long_name_; }

  void consider(std::string_view entry_name, std::size_t tag = 0);

  const std::optional<Entry>& by_long_name() const { return by_long_name_; }
  // The first of the three that there is.
  const std::optional<Entry>& chosen() const {
    return by_long_name_ ? by_long_name_ : by_case_ ? by_case_ : by_alias_;
  }

 private:
  std::string_view component_;
  std::string_view long_name_;
  std::optional<Entry> by_long_name_;
  std::optional<Entry> by_case_;
  std::optional<Entry> by_alias_;
};

}  // namespace de103::platform
