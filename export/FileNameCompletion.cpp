/*
 * Looks only at the last dot or separator of a name: a.b/c gets an extension added, c. does not.
 */
#include "FileNameCompletion.h"

#include "FileType.h"

bool HasExtension(std::string_view fileName) {
  const std::size_t last = fileName.find_last_of("./\\:");
  return last != std::string_view::npos && fileName[last] == '.';
}

std::string CompleteFileName(std::string_view fileName, int fileType) {
  std::string completed(fileName);
  if (!HasExtension(fileName)) completed.append(ExtensionOfFileType(fileType));
  return completed;
}
