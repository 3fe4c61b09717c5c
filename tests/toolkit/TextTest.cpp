#include <gtest/gtest.h>

#include <string>

#include "ErrorReport.h"
#include "TextFromBytes.h"

TEST(ErrorReportTextTest, AppendsFullStopOnlyAfterCharactersAboveFullStop) {
  const struct {
    const char16_t* message;
    const char16_t* shown;
  } cases[] = {
      {u"", u""},
      {u"Socket error", u"Socket error."},
      {u"Port 514", u"Port 514."},
      {u"Already done.", u"Already done."},
      {u"Fehler!", u"Fehler!"},
      {u"(in use)", u"(in use)"},
      {u"trailing space ", u"trailing space "},
      {u"comma,", u"comma,"},
      {u"dash-", u"dash-"},
      {u"slash/", u"slash/."},  // "/" is 47, just above "."
      {u"colon:", u"colon:."},
      {u"Grüße", u"Grüße."},
  };
  for (const auto& c : cases) {
    const QString message = QString::fromUtf16(c.message);
    SCOPED_TRACE(message.toStdString());
    EXPECT_EQ(ErrorReportText(message), QString::fromUtf16(c.shown));
  }
}

TEST(TextFromBytesTest, ReadsValidUtf8AsUtf8AndAnythingElseAsWindows1252) {
  const struct {
    std::string bytes;
    const char16_t* text;
  } cases[] = {
      {"", u""},
      {"plain ascii", u"plain ascii"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC",
       u"Grüße €"},
      {"Gr\xFC\xDF"
       "e",
       u"Grüße"},
      {"\x80 \x8A \x9F", u"€ Š Ÿ"},
      {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
      {"cut \xC3", u"cut Ã"},
      {"overlong \xC0\xAF", u"overlong À¯"},
      {"surrogate \xED\xA0\x80", u"surrogate í\u00A0€"},
      {"beyond \xF4\x90\x80\x80", u"beyond ô\u0090€€"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      // A lead byte at the end after whole UTF-8 characters is a character
      // cut short, not Windows-1252 (see ReadsUtf8CutWithinItsLastCharacter).
      {"valid \xC3\xA4 then bad \xE4", u"valid ä then bad \uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(TextFromBytes(c.bytes), QString::fromUtf16(c.text));
  }
}

TEST(TextFromBytesTest, KeepsZeroBytes) {
  const std::string bytes("a\0b\0\xFC", 5);
  const QString text = TextFromBytes(bytes);
  ASSERT_EQ(text.size(), 5);
  EXPECT_EQ(text, QString(QStringLiteral("a_b_ü")).replace(u'_', QChar(0)));
}

// A long text is cut at a byte count, which may fall within a character. What
// stands before the cut still reads as UTF-8; the cut character shows as
// U+FFFD. A lone lead byte at the end of an otherwise plain text is no sign of
// UTF-8 and stays Windows-1252 (see "cut \xC3" above).
TEST(TextFromBytesTest, ReadsUtf8CutWithinItsLastCharacter) {
  const std::string german =
      "Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln: ";
  const std::u16string germanText = u"Grüße aus Köln: ";
  const std::string grin = "\xF0\x9F\x98\x80";
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {german + "\xC3", germanText + u"\uFFFD"},
      {german + "\xE2\x82", germanText + u"\uFFFD"},
      {german + "\xE2", germanText + u"\uFFFD"},
      {grin + " " + grin.substr(0, 1), u"\U0001F600 \uFFFD"},
      {grin + " " + grin.substr(0, 2), u"\U0001F600 \uFFFD"},
      {grin + " " + grin.substr(0, 3), u"\U0001F600 \uFFFD"},
      {"plain " + grin.substr(0, 2), u"plain \uFFFD"},
      {"plain " + grin.substr(0, 3), u"plain \uFFFD"},
      // Not the start of any character: overlong, surrogate, beyond U+10FFFF.
      {german + "\xE0\x80", u"GrÃ¼ÃŸe aus KÃ¶ln: à€"},
      {german + "\xED\xA0", u"GrÃ¼ÃŸe aus KÃ¶ln: í\u00A0"},
      {german + "\xF4\x90", u"GrÃ¼ÃŸe aus KÃ¶ln: ô\u0090"},
      // A broken character before the end is no cut.
      {german + "\xC3 x", u"GrÃ¼ÃŸe aus KÃ¶ln: Ã x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(TextFromBytes(c.bytes), QString::fromStdU16String(c.text));
  }
}
