/*
 * Derives the input and report names from one typed name and tells the user when an alias is used.
 * The stem is measured from the start of the whole typed name, folder included, and its length
 * decides between the plain names and the alias.
 */
#include "conversion/file_names.h"

namespace de103::conversion {
namespace {

// The folder part of a name: up to its last separator, or its drive.
std::string_view folder_of(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\/");
  if (separator != std::string_view::npos) return name.substr(0, separator + 1);
  return name.size() >= 2 && name[1] == ':' ? name.substr(0, 2) : std::string_view();
}

}  // namespace

FileNames derive_file_names(std::string_view typed_name, console::Console& console) {
  FileNames names;
  names.typed_name = typed_name;
  const std::size_t extension = typed_name.find(".CSV");
  names.stem_length = extension == std::string_view::npos ? typed_name.size() : extension;
  names.aliased = names.stem_length > SHORT_NAME_LIMIT;

  if (names.aliased) {
    const std::string_view alias_stem = typed_name.substr(0, ALIAS_STEM_LENGTH);
    names.input_name = std::string(alias_stem) + "~1.CSV";
    names.output_name = std::string(alias_stem) + "~1.TXT";
    const std::string_view folder = folder_of(typed_name);
    // Cutting at six bytes can cut into the folder, and then the long name stays empty.
    // "DATA\LONGNAME.CSV" becomes "DATA\L~1.CSV" in the same folder and keeps "LONGNAME.CSV";
    // "DATABASE\X.CSV" becomes "DATABA~1.CSV" and keeps none.
    if (folder == folder_of(names.input_name)) names.long_name = typed_name.substr(folder.size());
    console.print_line("");
    console.print_line("FILE NAME WAS GREATER THAN 8 CHARACTERS");
    console.print_text("INPUT  FILE NAME USED: ");
    console.print_line(names.input_name);
    console.print_text("OUTPUT FILE NAME USED: ");
    console.print_line(names.output_name);
  } else {
    names.input_name = typed_name;
    names.output_name = std::string(typed_name.substr(0, names.stem_length)) + ".TXT";
  }
  return names;
}

}  // namespace de103::conversion
