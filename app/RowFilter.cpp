#include "RowFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "SeverityFromText.h"
#include "SyslogListModel.h"
#include "TextFromBytes.h"

namespace {

constexpr std::size_t kColumns = 7;
constexpr std::size_t kSeverityColumn = 5;
constexpr std::size_t kBlockRows = 512;
constexpr auto kNotFound = TAsciiCaseFinder::NotFound;
// Our texts are valid UTF-16 (converted from bytes, cut only at line feeds):
// checking them again would read the whole block for every match.
constexpr auto kNoSubjectCheck = QRegularExpression::DontCheckSubjectStringMatchOption;

bool IsAscii(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    if ((word & 0x8080808080808080ull) != 0) return false;
  }
  for (; left > 0; ++p, --left) {
    if (*p >= 0x80) return false;
  }
  return true;
}

#ifdef __SSE2__
constexpr std::size_t kWidenBeyond = 16;
#else
constexpr std::size_t kWidenBeyond = 0;
#endif

// Copies `text` to `out` as UTF-16 when it is all ASCII and returns the end
// of the copy; returns null when it holds other bytes. May read up to
// `readable` bytes from the text's start and write up to kWidenBeyond
// characters beyond the copy's end.
char16_t* WidenAscii(std::string_view text, std::size_t readable, char16_t* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  unsigned high = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  __m128i highs = zero;
  const auto copy16 = [&](std::size_t at) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    highs = _mm_or_si128(highs, sixteen);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(sixteen, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(sixteen, zero));
  };
  for (; i < size && i + 16 <= readable; i += 16) copy16(i);
  // The last sixteen bytes again, rather than one by one.
  if (i < size && size >= 16) {
    copy16(size - 16);
    i = size;
  }
  // Bytes read beyond the text count too, which only costs the slow way.
  high = static_cast<unsigned>(_mm_movemask_epi8(highs));
#endif
  for (; i < size; ++i) {
    high |= bytes[i] & 0x80u;
    out[i] = static_cast<char16_t>(bytes[i]);
  }
  return high == 0 ? out + size : nullptr;
}

bool IsAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// How a pattern may be searched over a block of rows, each column followed
// by a line feed, in multi-line mode. Read over the pattern's escapes; a
// construct inside a character class counts too, which only costs speed.
struct PatternTraits {
  // Something whose outcome may differ when text stands before or after the
  // column (start and end of subject, look-around, atomic or possessive
  // parts, verbs, option resets): only column by column is exact.
  bool boundToSubject = false;
  // A line anchor or word boundary: a block match still needs confirming.
  bool asserts = false;
};

PatternTraits TraitsOf(const QString& pattern) {
  PatternTraits traits;
  const auto at = [&](qsizetype i) { return i < pattern.size() ? pattern[i].unicode() : u'\0'; };
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i].unicode();
    const char16_t next = at(i + 1);
    if (c == u'\\') {
      if (std::u16string_view(u"AzZGK").find(next) != std::u16string_view::npos) {
        traits.boundToSubject = true;
      }
      if (next == u'b' || next == u'B') traits.asserts = true;
      ++i;
    } else if (c == u'^' || c == u'$') {
      traits.asserts = true;
    } else if (c == u'(' && (next == u'?' || next == u'*')) {
      const char16_t third = at(i + 2);
      if (next == u'*' || third == u'=' || third == u'!' || third == u'>' || third == u'-' ||
          third == u'^' || third == u'C' ||
          (third == u'<' && (at(i + 3) == u'=' || at(i + 3) == u'!'))) {
        traits.boundToSubject = true;
      }
    } else if ((c == u'*' || c == u'+' || c == u'?' || c == u'}') && next == u'+') {
      traits.boundToSubject = true;
    }
  }
  return traits;
}

}  // namespace

TRowFilter::TRowFilter(const TFilterSettings& settings)
    : invert_(settings.Invert), minSeverity_(settings.MinSeverity) {
  if (!settings.Text.isEmpty()) {
    if (settings.RegularExpression) {
      const auto options = QRegularExpression::CaseInsensitiveOption;
      column_ = QRegularExpression(settings.Text, options);
      if (column_.isValid()) {
        column_.optimize();
        const PatternTraits traits = TraitsOf(settings.Text);
        blockUsable_ = !traits.boundToSubject;
        confirmInColumn_ = !traits.asserts;
        if (blockUsable_) {
          block_ = QRegularExpression(settings.Text, options | QRegularExpression::MultilineOption);
          blockUsable_ = block_.isValid();
          block_.optimize();
        }
        kind_ = Kind::Expression;
      } else {
        error_ = column_.errorString() +
                 QStringLiteral(" (Stelle %1)").arg(column_.patternErrorOffset() + 1);
      }
    } else {
      folded_ = settings.Text.toCaseFolded();
      if (IsAscii(folded_)) {
        ascii_ = TAsciiCaseFinder(folded_.toLatin1().toStdString());
        kind_ = Kind::Ascii;
      } else {
        kind_ = Kind::Unicode;
      }
    }
  }
  DecideSharedTexts();
  for (const TColumnCondition& condition : settings.Conditions) {
    if (condition.Column < 0 || condition.Column >= static_cast<int>(kColumns)) continue;
    ColumnMatch match{condition.Column, condition.Keep, condition.Value, std::nullopt};
    if (IsAscii(condition.Value)) match.Ascii = condition.Value.toLatin1().toStdString();
    conditions_.push_back(std::move(match));
  }
  std::stable_sort(conditions_.begin(), conditions_.end(),
                   [](const ColumnMatch& a, const ColumnMatch& b) { return a.Column < b.Column; });
}

bool TRowFilter::ColumnMatch::In(const TPackedRows& rows, std::size_t row) const {
  const std::string_view text = rows.Text(row, Column);
  if (Ascii) return text == *Ascii;
  // Pure ASCII bytes show as themselves, so never as this value.
  return !IsAscii(text) && TextFromBytes(text) == Value;
}

bool TRowFilter::ConditionsPass(const TPackedRows& rows, std::size_t row) const {
  for (auto it = conditions_.begin(); it != conditions_.end();) {
    const int column = it->Column;
    bool keepAsked = false;
    bool kept = false;
    for (; it != conditions_.end() && it->Column == column; ++it) {
      if (it->Keep) {
        keepAsked = true;
        kept = kept || it->In(rows, row);
      } else if (it->In(rows, row)) {
        return false;
      }
    }
    if (keepAsked && !kept) return false;
  }
  return true;
}

void TRowFilter::DecideSharedTexts() {
  for (std::size_t number = 1; number < kSharedTexts; ++number) {
    const std::string_view text = SharedText(static_cast<TSharedText>(number));
    // A text that is none of the vocabulary's ranks with the least urgent.
    sharedSeverity_[number] = SeverityFromText(text).value_or(slDebug);
    sharedFound_[number] = kind_ != Kind::None && !text.empty() && ColumnFound(text);
    anySharedFound_ = anySharedFound_ || sharedFound_[number];
  }
}

bool TRowFilter::Filters() const {
  return kind_ != Kind::None || minSeverity_.has_value() || !conditions_.empty();
}

bool TRowFilter::ColumnFound(std::string_view text) const {
  switch (kind_) {
    case Kind::None:
      return true;
    case Kind::Ascii:
      return ascii_.In(text);
    case Kind::Unicode:
      // A needle with other characters than ASCII cannot be in a pure ASCII text.
      return !IsAscii(text) && TextFromBytes(text).contains(folded_, Qt::CaseInsensitive);
    case Kind::Expression:
      return column_.match(TextFromBytes(text)).hasMatch();
  }
  return false;
}

bool TRowFilter::SeverityPasses(const TStoredTexts& texts) const {
  if (!minSeverity_) return true;
  const TSharedText shared = texts.Shared[kSeverityColumn];
  const TIdSyslogSeverity severity =
      shared != 0 ? sharedSeverity_[shared]
                  : SeverityFromText(texts.Texts[kSeverityColumn]).value_or(slDebug);
  return severity <= *minSeverity_;
}

bool TRowFilter::SharedFound(const TStoredTexts& texts) const {
  for (std::size_t column = 0; column < kColumns; ++column) {
    if (texts.Shared[column] != 0 && sharedFound_[texts.Shared[column]]) return true;
  }
  return false;
}

bool TRowFilter::TextFound(const TStoredTexts& texts) const {
  if (SharedFound(texts)) return true;
  if (kind_ == Kind::Ascii) return AsciiFoundInOwn(texts);
  // Only a text with other bytes than ASCII can hold such a needle.
  if (kind_ == Kind::Unicode && IsAscii(texts.Own)) return false;
  for (std::size_t column = 0; column < kColumns; ++column) {
    if (texts.Shared[column] == 0 && ColumnFound(texts.Texts[column])) return true;
  }
  return false;
}

bool TRowFilter::AsciiFoundInOwn(const TStoredTexts& texts) const {
  // One search over the texts that lie together; a hit across the end of a
  // text is none, and the search goes on behind its start.
  const std::string_view own = texts.Own;
  for (std::size_t at = ascii_.Find(own); at != kNotFound; at = ascii_.Find(own, at + 1)) {
    if (InOwnText(texts, own.data() + at)) return true;
  }
  return false;
}

bool TRowFilter::InOwnText(const TStoredTexts& texts, const char* hit) const {
  for (std::size_t column = 0; column < kColumns; ++column) {
    if (texts.Shared[column] != 0) continue;
    const std::string_view text = texts.Texts[column];
    if (hit >= text.data() && hit + ascii_.Length() <= text.data() + text.size()) return true;
  }
  return false;
}

bool TRowFilter::SeverityPasses(const TPackedRows& rows, std::size_t row) const {
  const TSharedText shared = rows.Shared(row, static_cast<int>(kSeverityColumn));
  const TIdSyslogSeverity severity =
      shared != 0
          ? sharedSeverity_[shared]
          : SeverityFromText(rows.Text(row, static_cast<int>(kSeverityColumn))).value_or(slDebug);
  return severity <= *minSeverity_;
}

bool TRowFilter::SharedFound(const TPackedRows& rows, std::size_t row) const {
  for (std::size_t column = 0; column < kColumns; ++column) {
    if (sharedFound_[rows.Shared(row, static_cast<int>(column))]) return true;
  }
  return false;
}

bool TRowFilter::Passes(const TStoredTexts& texts) const {
  if (!SeverityPasses(texts)) return false;
  if (kind_ == Kind::None) return true;
  return TextFound(texts) != invert_;
}

void TRowFilter::Select(const TSyslogListModel& rows, std::size_t first, std::size_t count,
                        std::vector<std::size_t>& passing) const {
  if (conditions_.empty()) {
    SelectByText(rows, first, count, passing);
    return;
  }
  if (kind_ == Kind::None && !minSeverity_) {
    for (std::size_t row = first; row < first + count; ++row) {
      if (ConditionsPass(rows.Stored(), row)) passing.push_back(row);
    }
    return;
  }
  const std::size_t from = passing.size();
  SelectByText(rows, first, count, passing);
  const auto failing = [&](std::size_t row) { return !ConditionsPass(rows.Stored(), row); };
  passing.erase(
      std::remove_if(passing.begin() + static_cast<std::ptrdiff_t>(from), passing.end(), failing),
      passing.end());
}

void TRowFilter::SelectByText(const TSyslogListModel& rows, std::size_t first, std::size_t count,
                              std::vector<std::size_t>& passing) const {
  if (kind_ == Kind::Expression && blockUsable_) {
    SelectByExpression(rows, first, count, passing);
    return;
  }
  if (kind_ == Kind::Ascii) {
    SelectByAsciiText(rows.Stored(), first, count, passing);
    return;
  }
  TStoredTexts texts;
  for (std::size_t row = first; row < first + count; ++row) {
    rows.Stored().StoredTexts(row, static_cast<int>(kColumns), texts);
    if (Passes(texts)) passing.push_back(row);
  }
}

void TRowFilter::SelectByAsciiText(const TPackedRows& rows, std::size_t first, std::size_t count,
                                   std::vector<std::size_t>& passing) const {
  // The needle is searched over runs of rows that lie together; only a row
  // with a hit is read text by text, to see whether the hit lies in one of
  // its columns.
  TStoredTexts texts;
  const std::size_t end = first + count;
  for (std::size_t row = first; row < end;) {
    std::string_view run;
    const std::size_t runEnd = row + rows.Run(row, end - row, run);
    const char* const base = run.data();
    std::size_t hit = ascii_.Find(run);
    for (; row < runEnd; ++row) {
      const char* const next = row + 1 < runEnd ? rows.RowStart(row + 1) : base + run.size();
      const auto rowEnd = static_cast<std::size_t>(next - base);
      if (minSeverity_ && !SeverityPasses(rows, row)) continue;
      bool found = anySharedFound_ && SharedFound(rows, row);
      for (; !found && hit < rowEnd; hit = ascii_.Find(run, hit + 1)) {
        rows.StoredTexts(row, static_cast<int>(kColumns), texts);
        found = InOwnText(texts, base + hit);
      }
      // The hits left in this row do not matter.
      if (hit < rowEnd) hit = ascii_.Find(run, rowEnd);
      if (found != invert_) passing.push_back(row);
    }
  }
}

void TRowFilter::SelectByExpression(const TSyslogListModel& rows, std::size_t first,
                                    std::size_t count, std::vector<std::size_t>& passing) const {
  std::vector<std::size_t> candidates;
  // Candidates found by their shared texts alone: they take no room in the block.
  std::vector<bool> foundShared;
  TStoredTexts texts;
  for (std::size_t start = first; start < first + count; start += kBlockRows) {
    candidates.clear();
    foundShared.clear();
    blockSize_ = 0;
    columnStarts_.clear();
    rowColumns_.clear();
    const std::size_t end = std::min(first + count, start + kBlockRows);
    for (std::size_t row = start; row < end; ++row) {
      rows.Stored().StoredTexts(row, static_cast<int>(kColumns), texts);
      if (!SeverityPasses(texts)) continue;
      candidates.push_back(row);
      rowColumns_.push_back(columnStarts_.size());
      foundShared.push_back(SharedFound(texts));
      if (!foundShared.back()) AddToBlock(texts);
    }
    if (candidates.empty()) continue;
    rowColumns_.push_back(columnStarts_.size());
    columnStarts_.push_back(blockSize_);
    const QStringView block(blockText_.data(), blockSize_);
    const std::size_t blockRows = candidates.size();
    std::size_t nextRow = 0;  // candidates before it are decided
    const auto decide = [&](std::size_t upTo, std::size_t found) {
      // Rows skipped over held no match; `found` did, if it is below upTo.
      for (; nextRow < upTo; ++nextRow) {
        const bool hit = nextRow == found || foundShared[nextRow];
        if (hit != invert_) passing.push_back(candidates[nextRow]);
      }
    };
    qsizetype position = 0;
    while (nextRow < blockRows) {
      const QRegularExpressionMatch match =
          block_.match(block, position, QRegularExpression::NormalMatch, kNoSubjectCheck);
      if (!match.hasMatch()) break;
      const qsizetype startAt = match.capturedStart();
      // Only an empty match can start behind the last line feed.
      if (startAt >= columnStarts_.back()) break;
      const auto column = static_cast<std::size_t>(
          std::upper_bound(columnStarts_.begin(), columnStarts_.end(), startAt) -
          columnStarts_.begin() - 1);
      const auto blockRow = static_cast<std::size_t>(
          std::upper_bound(rowColumns_.begin(), rowColumns_.end(), column) - rowColumns_.begin() -
          1);
      // The text of the column ends before its line feed.
      const qsizetype columnEnd = columnStarts_[column + 1] - 1;
      const bool inColumn = match.capturedEnd() <= columnEnd;
      const bool hit = (confirmInColumn_ && inColumn) || BlockRowMatches(blockRow);
      decide(blockRow + 1, hit ? blockRow : blockRows);
      position = columnStarts_[rowColumns_[blockRow + 1]];
    }
    decide(blockRows, blockRows);
  }
}

void TRowFilter::AddToBlock(const TStoredTexts& texts) const {
  const std::string_view own = texts.Own;
  // A text's UTF-16 is never longer than its bytes.
  const std::size_t room =
      static_cast<std::size_t>(blockSize_) + own.size() + kColumns + kWidenBeyond;
  if (blockText_.size() < room) blockText_.resize(std::max(room, 2 * blockText_.size()));
  char16_t* const start = blockText_.data();
  char16_t* out = start + blockSize_;
  for (std::size_t column = 0; column < kColumns; ++column) {
    if (texts.Shared[column] != 0) continue;
    const std::string_view text = texts.Texts[column];
    columnStarts_.push_back(out - start);
    // ASCII, the usual case, is widened in place; other bytes are read as
    // the screen reads them.
    const auto readable = static_cast<std::size_t>(own.data() + own.size() - text.data());
    char16_t* end = WidenAscii(text, readable, out);
    if (end == nullptr) {
      const QString screen = TextFromBytes(text);
      end = std::copy(screen.utf16(), screen.utf16() + screen.size(), out);
    }
    out = end;
    *out++ = u'\n';
  }
  blockSize_ = out - start;
}

bool TRowFilter::BlockRowMatches(std::size_t blockRow) const {
  for (std::size_t column = rowColumns_[blockRow]; column < rowColumns_[blockRow + 1]; ++column) {
    const qsizetype start = columnStarts_[column];
    const qsizetype length = columnStarts_[column + 1] - 1 - start;
    const QStringView text(blockText_.data() + start, length);
    if (column_.match(text, 0, QRegularExpression::NormalMatch, kNoSubjectCheck).hasMatch()) {
      return true;
    }
  }
  return false;
}
