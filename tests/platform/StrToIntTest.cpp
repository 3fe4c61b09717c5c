#include <gtest/gtest.h>

#include "Exception.h"
#include "StrToInt.h"

TEST(StrToIntTest, ReadsDecimalAndHexadecimalForms) {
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

TEST(StrToIntTest, TrimRemovesSpacesAndControlBytesAtBothEnds) {
  EXPECT_EQ(Trim(std::string("\t \x01 a b\r\n\0", 10)), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a \n"), "  a");
  EXPECT_EQ(Trim("\x80x\xff"), "\x80x\xff");
}
