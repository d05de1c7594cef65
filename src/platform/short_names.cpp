#include "platform/short_names.h"

#include "platform/ascii_case.h"
#include "platform/dos_names.h"

namespace de103::platform {
namespace {

struct Split {
  std::string_view base;
  std::string_view extension;
};

Split split_at(std::string_view name, std::size_t point) {
  if (point == std::string_view::npos) return {name, {}};
  return {name.substr(0, point), name.substr(point + 1)};
}

// Keeps `name` when it comes before the entry kept so far in byte order.
void keep_first(std::optional<AliasChoice::Entry>& kept, std::string_view name, std::size_t tag) {
  // Byte order makes the result independent of the listing's order; of equal names the first keeps
  // its tag.
  if (!kept || name < kept->name) kept = AliasChoice::Entry{std::string(name), tag};
}

}  // namespace

bool is_alias(std::string_view component) {
  const std::string_view base = split_at(component, component.find(EXTENSION_POINT)).base;
  return base.size() > ALIAS_TAIL.size() && base.size() <= ALIAS_STEM_LENGTH + ALIAS_TAIL.size() &&
         base.ends_with(ALIAS_TAIL);
}

bool alias_matches(std::string_view component, std::string_view entry_name) {
  if (!is_alias(component)) return false;
  const Split alias = split_at(component, component.find(EXTENSION_POINT));
  const std::string_view stem = alias.base.substr(0, alias.base.size() - ALIAS_TAIL.size());

  // Only an entry whose base does not fit a DOS name has an alias.
  const std::string name = ascii_upper(entry_name);
  const Split entry = split_at(name, name.rfind(EXTENSION_POINT));
  return entry.base.size() > NAME_BASE_LIMIT && entry.base.starts_with(stem) &&
         entry.extension.starts_with(alias.extension);
}

AliasChoice::AliasChoice(std::string_view component, std::string_view long_name)
    : component_(component),
      long_name_(alias_matches(component, long_name) ? long_name : std::string_view()) {}

void AliasChoice::consider(std::string_view entry_name, std::size_t tag) {
  const std::string upper = ascii_upper(entry_name);
  if (!long_name_.empty() && upper == long_name_) keep_first(by_long_name_, entry_name, tag);
  if (upper == component_) {
    keep_first(by_case_, entry_name, tag);
  } else if (!by_case_ && alias_matches(component_, entry_name)) {
    // Once an entry of the component's name is found, no alias can be taken.
    keep_first(by_alias_, entry_name, tag);
  }
}

}  // namespace de103::platform
