/*
 * Drives TTextFileWriter against real paths and checks its results, error codes and the bytes on
 * disk. Writes return nothing to check and may sit in a buffer, so a failure can surface as late
 * as Close. A failed Create leaves the writer closed but ready for another Create.
 */
#include "TextFileWriter.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace {

using TextFileWriterTest = TempDirTest;

TEST_F(TextFileWriterTest, WritesBytesUnchangedAndEmptiesAnExistingFile) {
  const std::string path = PathOf("out.txt");
  {
    // The inner scope closes this stream, so the old bytes are on disk before Create.
    std::ofstream old(path, std::ios::binary);
    old << std::string(100000, 'o');
  }
  const std::string big(200000, '\xFF');  // larger than the buffer
  TTextFileWriter file;
  ASSERT_TRUE(file.Create(path));
  // The explicit length keeps the zero byte, where a bare literal would end.
  file.Write(std::string("a\0b", 3));
  file.WriteLineEnd();
  file.Write(big);
  file.Write("");
  file.WriteLineEnd();
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadFile(path), std::string("a\0b\r\n", 5) + big + "\r\n");
}

TEST_F(TextFileWriterTest, CreationFailsBelowARegularFileOrOnAFolder) {
  const std::string regular = PathOf("plain");
  std::ofstream(regular) << "x";
  struct Case {
    std::string path;
    int error;
  } const cases[] = {
      {regular + "/list.csv", ENOTDIR},  // fails for root as well
      {PathOf("missing/list.csv"), ENOENT},
      {dir_.string(), EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TTextFileWriter file;
    EXPECT_FALSE(file.Create(c.path));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.ErrorCode(), c.error);
    // Writing without an open file must do no harm, and Close still answers false.
    file.Write("dropped");
    EXPECT_FALSE(file.Close());
  }
}

TEST_F(TextFileWriterTest, WriteFailureOnAFullDeviceIsReportedByClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TTextFileWriter file;
  ASSERT_TRUE(file.Create("/dev/full"));
  file.Write("a small line that stays in the buffer");
  file.WriteLineEnd();
  // The line is still buffered, so no error shows until Close flushes it.
  EXPECT_EQ(file.ErrorCode(), 0);
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(file.ErrorCode(), ENOSPC);
}

TEST_F(TextFileWriterTest, CreateAfterAFailureStartsClean) {
  TTextFileWriter file;
  EXPECT_FALSE(file.Create(PathOf("missing/x")));
  ASSERT_TRUE(file.Create(PathOf("fine")));
  // The ENOENT from the first Create must not linger.
  EXPECT_EQ(file.ErrorCode(), 0);
  file.Write("ok");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(PathOf("fine")), "ok");
}

}  // namespace
