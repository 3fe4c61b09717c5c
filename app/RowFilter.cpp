#include "RowFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "SeverityFromText.h"
#include "SyslogListModel.h"
#include "TextFromBytes.h"

namespace {

constexpr int kColumns = 7;
constexpr int kSeverityColumn = 5;
constexpr std::size_t kBlockRows = 512;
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
  if (settings.Text.isEmpty()) return;
  if (settings.RegularExpression) {
    const auto options = QRegularExpression::CaseInsensitiveOption;
    column_ = QRegularExpression(settings.Text, options);
    if (!column_.isValid()) {
      error_ = column_.errorString() +
               QStringLiteral(" (Stelle %1)").arg(column_.patternErrorOffset() + 1);
      return;
    }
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
    return;
  }
  folded_ = settings.Text.toCaseFolded();
  if (IsAscii(folded_)) {
    ascii_ = TAsciiCaseFinder(folded_.toLatin1().toStdString());
    kind_ = Kind::Ascii;
  } else {
    kind_ = Kind::Unicode;
  }
}

bool TRowFilter::Filters() const { return kind_ != Kind::None || minSeverity_.has_value(); }

bool TRowFilter::SeverityPasses(const TSyslogListModel& rows, std::size_t row) const {
  if (!minSeverity_) return true;
  const std::string_view text = rows.Text(row, kSeverityColumn);
  // A text that is none of the vocabulary's ranks with the least urgent.
  const TIdSyslogSeverity severity = SeverityFromText(text).value_or(slDebug);
  return severity <= *minSeverity_;
}

bool TRowFilter::TextFound(const TSyslogListModel& rows, std::size_t row) const {
  for (int column = 0; column < kColumns; ++column) {
    const std::string_view text = rows.Text(row, column);
    switch (kind_) {
      case Kind::None:
        return true;
      case Kind::Ascii:
        if (ascii_.In(text)) return true;
        break;
      case Kind::Unicode:
        // A needle with other characters than ASCII cannot be in a pure ASCII text.
        if (!IsAscii(text) && TextFromBytes(text).contains(folded_, Qt::CaseInsensitive)) {
          return true;
        }
        break;
      case Kind::Expression:
        if (column_.match(TextFromBytes(text)).hasMatch()) return true;
        break;
    }
  }
  return false;
}

bool TRowFilter::Passes(const TSyslogListModel& rows, std::size_t row) const {
  if (!SeverityPasses(rows, row)) return false;
  if (kind_ == Kind::None) return true;
  return TextFound(rows, row) != invert_;
}

void TRowFilter::Select(const TSyslogListModel& rows, std::size_t first, std::size_t count,
                        std::vector<std::size_t>& passing) const {
  if (kind_ == Kind::Expression && blockUsable_) {
    SelectByExpression(rows, first, count, passing);
    return;
  }
  for (std::size_t row = first; row < first + count; ++row) {
    if (Passes(rows, row)) passing.push_back(row);
  }
}

void TRowFilter::SelectByExpression(const TSyslogListModel& rows, std::size_t first,
                                    std::size_t count, std::vector<std::size_t>& passing) const {
  std::vector<std::size_t> candidates;
  candidates.reserve(std::min(count, kBlockRows));
  for (std::size_t start = first; start < first + count; start += kBlockRows) {
    candidates.clear();
    const std::size_t end = std::min(first + count, start + kBlockRows);
    for (std::size_t row = start; row < end; ++row) {
      if (SeverityPasses(rows, row)) candidates.push_back(row);
    }
    if (candidates.empty()) continue;
    FillBlock(rows, candidates);
    const std::size_t blockRows = candidates.size();
    std::size_t nextRow = 0;  // candidates before it are decided
    const auto decide = [&](std::size_t upTo, std::size_t found) {
      // Rows skipped over held no match; `found` did, if it is below upTo.
      for (; nextRow < upTo; ++nextRow) {
        const bool hit = nextRow == found;
        if (hit != invert_) passing.push_back(candidates[nextRow]);
      }
    };
    qsizetype position = 0;
    while (nextRow < blockRows) {
      const QRegularExpressionMatch match =
          block_.match(blockText_, position, QRegularExpression::NormalMatch, kNoSubjectCheck);
      if (!match.hasMatch()) break;
      const qsizetype startAt = match.capturedStart();
      // Only an empty match can start behind the last line feed.
      if (startAt >= columnStarts_.back()) break;
      const auto column = static_cast<std::size_t>(
          std::upper_bound(columnStarts_.begin(), columnStarts_.end(), startAt) -
          columnStarts_.begin() - 1);
      const std::size_t blockRow = column / kColumns;
      // The text of the column ends before its line feed.
      const qsizetype columnEnd = columnStarts_[column + 1] - 1;
      const bool inColumn = match.capturedEnd() <= columnEnd;
      const bool hit = (confirmInColumn_ && inColumn) || BlockRowMatches(blockRow);
      decide(blockRow + 1, hit ? blockRow : blockRows);
      position = columnStarts_[(blockRow + 1) * kColumns];
    }
    decide(blockRows, blockRows);
  }
}

void TRowFilter::FillBlock(const TSyslogListModel& rows,
                           const std::vector<std::size_t>& candidates) const {
  blockText_.resize(0);
  columnStarts_.clear();
  for (const std::size_t row : candidates) {
    for (int column = 0; column < kColumns; ++column) {
      columnStarts_.push_back(blockText_.size());
      const std::string_view text = rows.Text(row, column);
      if (IsAscii(text)) {
        blockText_.append(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
      } else {
        blockText_.append(TextFromBytes(text));
      }
      blockText_.append(QChar(u'\n'));
    }
  }
  columnStarts_.push_back(blockText_.size());
}

bool TRowFilter::BlockRowMatches(std::size_t blockRow) const {
  for (std::size_t column = blockRow * kColumns; column < (blockRow + 1) * kColumns; ++column) {
    const qsizetype start = columnStarts_[column];
    const qsizetype length = columnStarts_[column + 1] - 1 - start;
    const QStringView text = QStringView(blockText_).mid(start, length);
    if (column_.match(text, 0, QRegularExpression::NormalMatch, kNoSubjectCheck).hasMatch()) {
      return true;
    }
  }
  return false;
}
