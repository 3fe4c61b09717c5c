/*
 * Fixes which texts count as a 32-bit integer and how each reader reports a refusal: StrToInt
 * throws, TryStrToInt returns false and StrToIntDef returns the caller's default. TryReadInteger
 * takes the accepted syntax as an argument, and the trimming functions are checked last.
 */
#include <gtest/gtest.h>

#include "Exception.h"
#include "StrToInt.h"

TEST(StrToIntTest, ReadsDecimalAndHexadecimalForms) {
  // Hexadecimal may fill all 32 bits, so $FFFFFFFF wraps to -1, while decimal stops at 2147483647.
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"0", 0},
               {"42", 42},
               {"  7", 7},
               {"+5", 5},
               {"-5", -5},
               {"007", 7},
               {"$1F", 31},
               {"x10", 16},
               {"0x10", 16},
               {"0X1f", 31},
               {"-$10", -16},
               {"$FFFFFFFF", -1},
               {"2147483647", 2147483647},
               {"-2147483648", -2147483647 - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToInt(c.text), c.value);
  }
}

TEST(StrToIntTest, RefusesWhatIsNotAWholeNumber) {
  // Leading spaces are accepted elsewhere, but a trailing space or a leading tab is refused.
  // $100000000 needs 33 bits.
  const char* cases[] = {"",    " ",          "+", "-",  "1.5",        "12a", "7 ",
                         "\t7", "2147483648", "$", "0x", "$100000000", "a1"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    int value = 0;
    EXPECT_FALSE(TryStrToInt(text, value));
    EXPECT_EQ(StrToIntDef(text, -9), -9);
  }
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
}

// The spin box's numbers: no bare "x", and hexadecimal within the signed range.
TEST(StrToIntTest, SyntaxWithoutBareXAndWithSignedHexadecimal) {
  constexpr IntegerSyntax kSigned{.BareXIsHex = false, .HexUsesAll32Bits = false};
  // The range applies to the signed result: -$80000000 is the lowest int and is read, $80000000 is
  // one too many.
  struct Case {
    const char* text;
    bool read;
    int value;
  } const cases[] = {{"$7FFFFFFF", true, 2147483647},
                     {"-$80000000", true, -2147483647 - 1},
                     {"0x10", true, 16},
                     {"-12", true, -12},
                     {"$80000000", false, 0},
                     {"$FFFFFFFF", false, 0},
                     {"x10", false, 0},
                     {"X10", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int value = 0;
    EXPECT_EQ(TryReadInteger(c.text, value, kSigned), c.read);
    if (c.read) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(StrToIntTest, TrimRemovesSpacesAndControlBytesAtBothEnds) {
  // The explicit length of 10 keeps the final zero byte, where a plain literal would end.
  EXPECT_EQ(Trim(std::string("\t \x01 a b\r\n\0", 10)), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a \n"), "  a");
  // Bytes from 0x80 up are negative where char is signed, so a plain comparison with a space would
  // strip them.
  EXPECT_EQ(Trim("\x80x\xff"), "\x80x\xff");
}
