// The hex view of the detail pane, line by line.
#include <gtest/gtest.h>

#include <string>

#include "HexView.h"

namespace {

TEST(HexViewTest, EveryLineShowsItsOffsetSixteenBytesAndTheirCharacters) {
  std::string bytes;
  for (int byte = 0x1E; byte <= 0x2F; ++byte) bytes.push_back(static_cast<char>(byte));
  bytes += std::string("\x7E\x7F\x80\xFF", 4) + "0";
  const struct {
    const char* what;
    std::string bytes;
    QString expected;
  } cases[] = {
      {"nothing", "", QString()},
      {"one byte", "A",
       QStringLiteral("00000000  41") + QString(48, QChar(u' ')) + QStringLiteral("|A|\n")},
      {"sixteen bytes, one line", "0123456789abcdef",
       QStringLiteral("00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  "
                      "|0123456789abcdef|\n")},
      // Control bytes, DEL and bytes above ASCII show as ".", the space as itself.
      {"a second and a third line", bytes,
       QStringLiteral("00000000  1e 1f 20 21 22 23 24 25  26 27 28 29 2a 2b 2c 2d  "
                      "|.. !\"#$%&'()*+,-|\n"
                      "00000010  2e 2f 7e 7f 80 ff 30                              "
                      "|./~...0|\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HexView(c.bytes), c.expected);
  }
}

}  // namespace
