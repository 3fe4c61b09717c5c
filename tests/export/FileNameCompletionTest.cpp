#include "FileNameCompletion.h"

#include <gtest/gtest.h>

#include "FileType.h"

namespace {

TEST(FileNameCompletionTest, AddsTheFileTypesExtensionOnlyToNamesWithout) {
  struct Case {
    const char* name;
    int fileType;
    const char* completed;
  } const cases[] = {
      {"/home/u/list", 1, "/home/u/list.csv"},
      {"/home/u/list", 2, "/home/u/list.txt"},
      {"/home/u/list", 3, "/home/u/list.txt"},
      {"/home/u/list", 0, "/home/u/list.txt"},
      {"/home/u/list", 7, "/home/u/list.txt"},
      // An extension of its own is kept whatever the file type.
      {"/home/u/list.txt", 1, "/home/u/list.txt"},
      {"/home/u/list.csv", 2, "/home/u/list.csv"},
      {"/home/u/list.log", 3, "/home/u/list.log"},
      {"/home/u/list.tar.gz", 1, "/home/u/list.tar.gz"},
      // A name ending in a dot has an extension.
      {"/home/u/list.", 1, "/home/u/list."},
      {"/home/u/.hidden", 1, "/home/u/.hidden"},
      // A dot in a folder name does not count, whichever separator follows it.
      {"/home/u/my.logs/list", 1, "/home/u/my.logs/list.csv"},
      {"/home/u/my.logs/list", 2, "/home/u/my.logs/list.txt"},
      {"C:\\my.logs\\list", 1, "C:\\my.logs\\list.csv"},
      {"a.b:list", 2, "a.b:list.txt"},
      {"/home/u/my.logs/", 1, "/home/u/my.logs/.csv"},
      {"", 1, ".csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(c.fileType));
    EXPECT_EQ(CompleteFileName(c.name, c.fileType), c.completed);
  }
}

TEST(FileNameCompletionTest, FormatFollowsTheFileTypeAlone) {
  EXPECT_EQ(ListFormatOfFileType(1), TListFormat::Csv);
  for (int other : {0, 2, 3, 4, -1}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(ListFormatOfFileType(other), TListFormat::FixedWidth);
  }
}

}  // namespace
