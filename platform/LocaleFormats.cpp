/*
 * Turns a locale's strftime formats for date and time into a RegionalFormats. ReadRegionalFormats
 * fetches the LC_TIME texts and passes them to FormatsFromLangInfo, which starts from the defaults
 * and lets ReadDateFormat and ReadTimeFormat overwrite them. Both work on the list of pieces that
 * SplitFormat makes, so neither parses percent signs itself. A time format without an hour leaves
 * the default time settings in place.
 */
#include "LocaleFormats.h"

#include <langinfo.h>
#include <locale.h>

#include <string_view>
#include <vector>

namespace {

// One piece of a strftime format: a conversion (its letter and whether the
// "-" or "_" flag asks for no zero padding, or "0" for zero padding) or literal text.
struct FormatPiece {
  char conversion = 0;  // 0 for literal text
  char flag = 0;
  std::string literal;
};

// Neighbouring characters join into one literal piece, so a separator of two characters such as ".
// " can be compared as a whole. An empty piece counts as literal because its conversion is 0.
void AppendLiteral(std::vector<FormatPiece>& pieces, char c) {
  if (pieces.empty() || pieces.back().conversion != 0) pieces.push_back({});
  pieces.back().literal += c;
}

// Splits a strftime format; %D, %F, %T, %R and %r are expanded in place.
void SplitFormat(std::string_view format, std::string_view ampmFormat,
                 std::vector<FormatPiece>& pieces, int depth = 0) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A "%" that ends the format has no letter to go with it and is kept as text.
    if (format[i] != '%' || i + 1 >= format.size()) {
      AppendLiteral(pieces, format[i]);
      continue;
    }
    ++i;
    char flag = 0;
    // Of several flags the last one counts: "%-0d" is stored with '0'.
    while (i < format.size() &&
           std::string_view("-_0^#").find(format[i]) != std::string_view::npos) {
      flag = format[i++];
    }
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;  // field width
    // The E and O modifiers ask for alternative numerals or eras, which RegionalFormats cannot
    // express, so "%Ey" is treated as "%y".
    if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
    if (i >= format.size()) break;
    const char c = format[i];
    std::string_view expansion;
    switch (c) {
      case '%':
        AppendLiteral(pieces, '%');
        // This continues the for loop, not the switch, and so skips the expansion below.
        continue;
      case 'n':
        AppendLiteral(pieces, '\n');
        continue;
      case 't':
        AppendLiteral(pieces, '\t');
        continue;
      case 'D':
        expansion = "%m/%d/%y";
        break;
      case 'F':
        expansion = "%Y-%m-%d";
        break;
      case 'T':
        expansion = "%H:%M:%S";
        break;
      case 'R':
        expansion = "%H:%M";
        break;
      case 'r':
        // The depth limit below allows two nested expansions: if ampmFormat is itself "%r", the
        // third "%r" met adds nothing.
        expansion = ampmFormat.empty() ? "%I:%M:%S %p" : ampmFormat;
        break;
      default:
        pieces.push_back({c, flag, {}});
        continue;
    }
    // A locale whose %r refers to itself must not recurse for ever.
    if (depth < 2) SplitFormat(expansion, ampmFormat, pieces, depth + 1);
  }
}

// "_" pads with blanks; RegionalFormats knows only a leading zero or none, so it counts as no
// padding.
bool NoPadding(char flag) { return flag == '-' || flag == '_'; }

// Quotes literal date text so that its letters and slashes are not read as fields.
std::string QuotedLiteral(const std::string& text) {
  // Text such as ". " needs no quotes, while " de " holds a "d" and would otherwise be read as a
  // day field.
  if (text.find_first_of("dDmMyY/\"'") == std::string::npos) return text;
  const char quote = text.find('"') == std::string::npos ? '"' : '\'';
  return quote + text + quote;
}

// For example, "%d.%m.%Y" gives the pattern "dd/mm/yyyy" with "." as DateSeparator.
void ReadDateFormat(std::string_view dateFormat, RegionalFormats& result) {
  std::vector<FormatPiece> pieces;
  SplitFormat(dateFormat, {}, pieces);
  // Date fields only; what else the locale puts in its short date is dropped.
  std::vector<FormatPiece> kept;
  for (auto& piece : pieces) {
    if (piece.conversion == 0 ||
        std::string_view("deimyY").find(piece.conversion) != std::string_view::npos) {
      kept.push_back(std::move(piece));
    }
  }
  // The date separator is the first text standing between two fields.
  std::string separator;
  // The first and last pieces are left out because they cannot stand between two fields. In "%Y.
  // %m. %d." the separator is ". ", and the final "." stays literal, giving "yyyy/mm/dd.". Writing
  // i + 1 < size also keeps an empty list from wrapping around.
  for (std::size_t i = 1; i + 1 < kept.size(); ++i) {
    if (kept[i].conversion == 0 && kept[i - 1].conversion != 0 && kept[i + 1].conversion != 0) {
      separator = kept[i].literal;
      break;
    }
  }
  std::string pattern;
  for (const auto& piece : kept) {
    switch (piece.conversion) {
      case 0:
        pattern += !separator.empty() && piece.literal == separator ? std::string("/")
                                                                    : QuotedLiteral(piece.literal);
        break;
      case 'd':
        pattern += NoPadding(piece.flag) ? "d" : "dd";
        break;
      // Unlike %d, strftime's %e pads with a blank, so it takes a leading zero only when the "0"
      // flag asks for one.
      case 'e':
        pattern += piece.flag == '0' ? "dd" : "d";
        break;
      case 'm':
        pattern += NoPadding(piece.flag) ? "m" : "mm";
        break;
      case 'y':
        pattern += "yy";
        break;
      case 'Y':
        pattern += "yyyy";
        break;
      default:
        break;
    }
  }
  if (pattern.find_first_of("dDmMyY") == std::string::npos) return;  // keep the defaults
  result.ShortDateFormat = pattern;
  // May be empty: "%Y%m%d" has no text between its fields and gives "yyyymmdd".
  result.DateSeparator = separator;
}

void ReadTimeFormat(std::string_view timeFormat, std::string_view ampmFormat,
                    RegionalFormats& result) {
  std::vector<FormatPiece> pieces;
  SplitFormat(timeFormat, ampmFormat, pieces);
  // Positions in `pieces`, with -1 for not found. The first hour and the first designator count.
  int hourAt = -1;
  int designatorAt = -1;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const char c = pieces[i].conversion;
    if (hourAt < 0 && c != 0 && std::string_view("HIkl").find(c) != std::string_view::npos) {
      hourAt = static_cast<int>(i);
    }
    if (designatorAt < 0 && (c == 'p' || c == 'P')) designatorAt = static_cast<int>(i);
  }
  if (hourAt < 0) return;  // keep the defaults
  const FormatPiece& hour = pieces[static_cast<std::size_t>(hourAt)];
  result.TwelveHour = hour.conversion == 'I' || hour.conversion == 'l';
  result.HourLeadingZero =
      hour.conversion == 'H' || hour.conversion == 'I' ? !NoPadding(hour.flag) : hour.flag == '0';
  const auto next = static_cast<std::size_t>(hourAt) + 1;
  // The text right after the hour is taken for all separators: "%H.%M.%S" gives ".". An hour
  // followed directly by another conversion, or by nothing, gives ":".
  result.TimeSeparator =
      next < pieces.size() && pieces[next].conversion == 0 ? pieces[next].literal : ":";
  // In "%p %I:%M:%S" the designator is piece 0 and the hour piece 2, so it comes first.
  result.DesignatorFirst = designatorAt >= 0 && designatorAt < hourAt;
}

// Changes only the bytes A to Z, so the bytes of multi-byte UTF-8 letters stay intact and the
// global locale has no influence.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsCLocale(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.substr(0, 2) == "C.";
}

}  // namespace

// %P is the lower-case form of %p, so it turns "AM" into "am", also when it is reached through %r.
// The designators replace the defaults even when the locale's texts are empty.
RegionalFormats FormatsFromLangInfo(const LangInfoTexts& texts) {
  RegionalFormats result;
  ReadDateFormat(texts.DateFormat, result);
  ReadTimeFormat(texts.TimeFormat, texts.TimeFormatAmPm, result);
  const bool lowerCase = texts.TimeFormat.find("%P") != std::string::npos ||
                         (texts.TimeFormat.find("%r") != std::string::npos &&
                          texts.TimeFormatAmPm.find("%P") != std::string::npos);
  result.TimeAMString = lowerCase ? AsciiLower(texts.AM) : texts.AM;
  result.TimePMString = lowerCase ? AsciiLower(texts.PM) : texts.PM;
  return result;
}

RegionalFormats ReadRegionalFormats(const char* localeName) {
  locale_t locale = newlocale(LC_TIME_MASK, localeName, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return {};
  RegionalFormats result;
  // Asks the loaded locale for its name, because a localeName of "" does not tell which locale the
  // environment selected.
  if (!IsCLocale(nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), locale))) {
    LangInfoTexts texts;
    texts.DateFormat = nl_langinfo_l(D_FMT, locale);
    texts.TimeFormat = nl_langinfo_l(T_FMT, locale);
    texts.TimeFormatAmPm = nl_langinfo_l(T_FMT_AMPM, locale);
    texts.AM = nl_langinfo_l(AM_STR, locale);
    texts.PM = nl_langinfo_l(PM_STR, locale);
    result = FormatsFromLangInfo(texts);
  }
  // The texts were copied into strings before this; the pointers from nl_langinfo_l may not be
  // used once the locale is freed.
  freelocale(locale);
  return result;
}
