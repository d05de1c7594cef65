/*
 * Turns one typed name into the input and report names, switching both to a short alias and
 * announcing it on the console when the stem is too long.
 */
#include "conversion/file_names.h"

#include "platform/dos_names.h"

namespace de103::conversion {

using platform::folder_of;

FileNames derive_file_names(std::string_view typed_name, console::Console& console) {
  FileNames names;
  names.typed_name = typed_name;
  const std::size_t extension = typed_name.find(".CSV");
  names.stem_length = extension == std::string_view::npos ? typed_name.size() : extension;
  // The stem counts drive and directories, so "C:\DATA\A.CSV" measures 9, not 1.
  names.aliased = names.stem_length > platform::SHORT_NAME_LIMIT;

  if (names.aliased) {
    const std::string alias = std::string(typed_name.substr(0, platform::ALIAS_STEM_LENGTH)) +
                              std::string(platform::ALIAS_TAIL);
    names.input_name = alias + ".CSV";
    names.output_name = alias + ".TXT";
    const std::string_view folder = folder_of(typed_name);
    // The cut can fall inside the folder part; the alias then names another folder and long_name
    // stays empty.
    if (folder == folder_of(names.input_name)) names.long_name = typed_name.substr(folder.size());
    console.print_line("");
    console.print_line("FILE NAME WAS GREATER THAN 8 CHARACTERS");
    console.print_text("INPUT  FILE NAME USED: ");
    console.print_line(names.input_name);
    console.print_text("OUTPUT FILE NAME USED: ");
    console.print_line(names.output_name);
  } else {
    // A name without ".CSV" stays as typed here, whereas an alias gains the extension.
    names.input_name = typed_name;
    names.output_name = std::string(typed_name.substr(0, names.stem_length)) + ".TXT";
  }
  return names;
}

}  // namespace de103::conversion
