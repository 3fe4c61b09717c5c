#pragma once

#include <string>
#include <string_view>

// Buffered output of one text file, bytes unchanged. Create makes the file or
// empties an existing one; Write and WriteLineEnd append; Close flushes and
// releases it. A failure of a write or of the close is remembered (the first
// one wins) and reported by Close, so a full disk is never taken for success.
// Not thread-safe: one thread uses an object at a time.
class TTextFileWriter {
 public:
  TTextFileWriter();
  // Closes a file still open; a failure there goes unreported.
  ~TTextFileWriter();
  TTextFileWriter(const TTextFileWriter&) = delete;
  TTextFileWriter& operator=(const TTextFileWriter&) = delete;

  // Opens `path` for writing, creating it or emptying it. False when it cannot
  // be created; ErrorCode() then holds the system's error code. A file still
  // open from before is closed first.
  bool Create(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }

  // Appends bytes; after a failure, or when no file is open, they are dropped
  // and the failure stands.
  void Write(std::string_view bytes);
  // Appends a carriage return and a line feed.
  void WriteLineEnd() { Write("\r\n"); }

  // Writes what is buffered and closes the file. True only when every byte
  // appended since Create reached the file and the close succeeded.
  bool Close();
  // The system's error code of the first failure since Create; 0 if none.
  int ErrorCode() const { return error_; }

 private:
  void Flush();
  void Fail(int error);

  int fd_ = -1;
  int error_ = 0;
  std::string buffer_;
};
