/*
 * Checks on plain strings, without a file system, how a DOS name is cut into its folder, its
 * components and its drive.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace de103::platform {
namespace {

// The folder keeps its closing separator or colon, and the last of either kind of slash counts:
// "A\B/ZK.CSV" gives "A\B/".
TEST(DosNames, FolderOfANameIsUpToItsLastSeparatorOrItsDrive) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ZK.CSV", ""},
      {"C:ZK.CSV", "C:"},
      {"C:\\ZK.CSV", "C:\\"},
      {"DATA\\ZK.CSV", "DATA\\"},
      {"DATA/SUB\\ZK", "DATA/SUB\\"},
      {"A\\B/ZK.CSV", "A\\B/"},
      {"", ""},
      {"C", ""},
      {":\\X", ":\\"},
  };
  for (const auto& [name, folder] : cases) EXPECT_EQ(folder_of(name), folder) << name;
}

// Empty parts vanish: the doubled slash and the closing backslash add no component, and a bare
// root gives an empty list.
TEST(DosNames, ComponentsOfAPathBehindItsDrive) {
  using Components = std::vector<std::string_view>;
  EXPECT_EQ(dos_path_components("C:\\DATA\\ZK.CSV"), (Components{"DATA", "ZK.CSV"}));
  EXPECT_EQ(dos_path_components("C:/DATA//ZK.CSV\\"), (Components{"DATA", "ZK.CSV"}));
  EXPECT_EQ(dos_path_components("C:\\"), Components{});
  EXPECT_EQ(dos_path_components("DATA\\ZK"), (Components{"DATA", "ZK"}));
}

// The colon must stand second: "\C:" has it third.
TEST(DosNames, ADriveIsALetterPlaceAndAColon) {
  EXPECT_TRUE(has_drive("C:"));
  EXPECT_TRUE(has_drive("c:ZK.CSV"));
  EXPECT_FALSE(has_drive("C"));
  EXPECT_FALSE(has_drive("\\C:"));
  EXPECT_TRUE(is_path_separator('\\'));
  EXPECT_TRUE(is_path_separator('/'));
  EXPECT_FALSE(is_path_separator(':'));
}

}  // namespace
}  // namespace de103::platform
