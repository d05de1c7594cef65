// The ways of reading a handle's identity, each held to the same answer for the same file (so
// that an identity read one way meets one read another way), and the order in which they are
// tried: a disk file is never left without an identity to compare.

#include "platform/win32/file_identity.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/win32/host_folder.h"

namespace de103::platform {
namespace {

HANDLE open_attributes(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A handle closed at the end of the test.
struct Handle {
  explicit Handle(HANDLE opened) : handle(opened) {}
  ~Handle() {
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) ::CloseHandle(handle);
  }
  HANDLE handle;
};

std::optional<FileId> fails(HANDLE) {
  return std::nullopt;
}
std::optional<FileId> first_file(HANDLE) {
  return FileId{1, 10};
}
std::optional<FileId> second_file(HANDLE) {
  return FileId{2, 20};
}
std::optional<FileId> index_only(HANDLE) {
  return FileId{0, 30, IdentityPart::inode};
}

TEST(FileIdentity, EveryWayGivesOneFileOneIdentityAndAnotherFileAnother) {
  HostFolder dir;
  dir.file(L"zk.csv", "a\r\n");
  dir.file(L"other.csv", "a\r\n");
  ASSERT_TRUE(
      ::CreateHardLinkW(dir.wide(L"link.csv").c_str(), dir.wide(L"zk.csv").c_str(), nullptr));
  const Handle file(open_attributes(dir.wide(L"zk.csv")));
  const Handle link(open_attributes(dir.wide(L"link.csv")));
  const Handle other(open_attributes(dir.wide(L"other.csv")));
  ASSERT_NE(file.handle, INVALID_HANDLE_VALUE);

  const std::optional<FileId> id = id_by_file_information(file.handle);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->known, IdentityPart::whole);
  for (const IdentityWay way : {id_by_file_information, id_by_file_id, id_by_final_path}) {
    EXPECT_EQ(way(file.handle), id);
    EXPECT_EQ(way(link.handle), id);
    const std::optional<FileId> another = way(other.handle);
    ASSERT_TRUE(another);
    EXPECT_NE(another, id);
  }
  // The index alone is the index of the whole identity, and tells the other file apart.
  EXPECT_EQ(index_by_file_id(file.handle), (FileId{0, id->inode, IdentityPart::inode}));
  EXPECT_TRUE(may_be_same_file(*index_by_file_id(link.handle), *id));
  EXPECT_FALSE(may_be_same_file(*index_by_file_id(other.handle), *id));
  EXPECT_EQ(file_id_of(file.handle), id);
}

TEST(FileIdentity, APipeHasNone) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  const Handle reading(read_end);
  const Handle writing(write_end);
  EXPECT_EQ(file_id_of(write_end), std::nullopt);
  EXPECT_EQ(file_id_of(read_end), std::nullopt);
}

TEST(FileIdentity, TheFirstWayThatAnswersDecidesAndADiskFileIsNeverWithout) {
  using Ways = std::array<IdentityWay, 3>;
  const HANDLE any = INVALID_HANDLE_VALUE;
  const std::array<IdentityWay, 1> partial = {index_only};
  const std::array<IdentityWay, 1> no_partial = {fails};
  EXPECT_EQ(first_identity(any, Ways{first_file, second_file, fails}, partial), (FileId{1, 10}));
  EXPECT_EQ(first_identity(any, Ways{fails, second_file, first_file}, partial), (FileId{2, 20}));
  EXPECT_EQ(first_identity(any, Ways{fails, fails, first_file}, partial), (FileId{1, 10}));
  EXPECT_EQ(first_identity(any, Ways{fails, fails, fails}, partial),
            (FileId{0, 30, IdentityPart::inode}));
  EXPECT_EQ(first_identity(any, Ways{fails, fails, fails}, no_partial).known, IdentityPart::none);
}

TEST(FileIdentity, WhatIsUnknownIsTakenForTheSameFile) {
  const FileId whole{7, 30};
  struct Case {
    FileId a;
    FileId b;
    bool same;
  };
  const Case cases[] = {
      {whole, whole, true},
      {whole, FileId{8, 30}, false},                       // another volume
      {whole, FileId{7, 31}, false},                       // another file
      {whole, FileId{0, 30, IdentityPart::inode}, true},   // the index of the same
      {whole, FileId{0, 31, IdentityPart::inode}, false},  // another index
      {FileId{0, 30, IdentityPart::inode}, FileId{0, 30, IdentityPart::inode}, true},
      {whole, FileId{0, 0, IdentityPart::none}, true},
      {FileId{0, 0, IdentityPart::none}, FileId{0, 31, IdentityPart::inode}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_be_same_file(c.a, c.b), c.same) << c.a.inode << " " << c.b.inode;
    EXPECT_EQ(may_be_same_file(c.b, c.a), c.same) << c.b.inode << " " << c.a.inode;
  }
}

}  // namespace
}  // namespace de103::platform
