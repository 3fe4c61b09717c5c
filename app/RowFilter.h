#pragma once

#include <QRegularExpression>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AsciiCaseFinder.h"
#include "IdSyslogVocabulary.h"
#include "PackedRows.h"

class TSyslogListModel;

// "Nur Meldungen mit diesem Wert" (Keep) or "Meldungen mit diesem Wert
// ausblenden" for one column: the column's text as the screen shows it,
// compared whole and with regard to case.
struct TColumnCondition {
  int Column = 0;
  QString Value;
  bool Keep = true;
  bool operator==(const TColumnCondition&) const = default;
};

// What the filter bar asks for.
struct TFilterSettings {
  // Searched in all seven column texts, without regard to case; empty: any row.
  QString Text;
  // Reads Text as a regular expression, matched against each column alone.
  bool RegularExpression = false;
  // Shows the rows in which Text is not found.
  bool Invert = false;
  // Shows only rows of this severity or a more urgent one; none: all.
  std::optional<TIdSyslogSeverity> MinSeverity;
  // All hold besides the text: of the kept values of a column, the row shows
  // one; it shows none of the hidden ones.
  std::vector<TColumnCondition> Conditions;
};

// Decides which rows of the message list a filter lets through. Works on the
// received bytes: ASCII letters are compared without case on the bytes
// themselves; a text with other characters is compared as the screen shows it.
// The vocabulary's facility and severity texts are decided once per filter,
// not per row. An ASCII text is searched over all of a row's own bytes at once.
// A regular expression is run over many rows at once and confirmed column by
// column, which spares the expression's fixed cost for every row that cannot
// match. Main thread only (it keeps scratch buffers).
class TRowFilter {
 public:
  explicit TRowFilter(const TFilterSettings& settings);

  // False when every row passes: no text, or an invalid expression, no
  // minimum severity and no column condition.
  bool Filters() const;
  // Why the expression is invalid; empty when it is valid or none is used.
  const QString& Error() const { return error_; }

  // Appends the rows among [first, first + count) of `rows` that pass, in order.
  void Select(const TSyslogListModel& rows, std::size_t first, std::size_t count,
              std::vector<std::size_t>& passing) const;

 private:
  enum class Kind { None, Ascii, Unicode, Expression };
  static constexpr std::size_t kSharedTexts = 256;

  // A column condition read for the received bytes.
  struct ColumnMatch {
    int Column = 0;
    bool Keep = true;
    QString Value;
    // The value's bytes when it is ASCII, which only those bytes show as.
    std::optional<std::string> Ascii;
    bool In(const TPackedRows& rows, std::size_t row) const;
  };

  void SelectByText(const TSyslogListModel& rows, std::size_t first, std::size_t count,
                    std::vector<std::size_t>& passing) const;
  bool ConditionsPass(const TPackedRows& rows, std::size_t row) const;

  void DecideSharedTexts();
  bool ColumnFound(std::string_view text) const;
  bool SeverityPasses(const TStoredTexts& texts) const;
  bool SharedFound(const TStoredTexts& texts) const;
  bool TextFound(const TStoredTexts& texts) const;
  bool AsciiFoundInOwn(const TStoredTexts& texts) const;
  // Whether the needle found at `hit` lies within one of the row's own texts.
  bool InOwnText(const TStoredTexts& texts, const char* hit) const;
  bool SeverityPasses(const TPackedRows& rows, std::size_t row) const;
  bool SharedFound(const TPackedRows& rows, std::size_t row) const;
  void SelectByAsciiText(const TPackedRows& rows, std::size_t first, std::size_t count,
                         std::vector<std::size_t>& passing) const;
  bool Passes(const TStoredTexts& texts) const;
  void SelectByExpression(const TSyslogListModel& rows, std::size_t first, std::size_t count,
                          std::vector<std::size_t>& passing) const;
  void AddToBlock(const TStoredTexts& texts) const;
  bool BlockRowMatches(std::size_t blockRow) const;

  Kind kind_ = Kind::None;
  bool invert_ = false;
  std::optional<TIdSyslogSeverity> minSeverity_;
  TAsciiCaseFinder ascii_{""};
  QString folded_;
  QRegularExpression column_;
  // The same expression over a block of rows; only finds candidates.
  QRegularExpression block_;
  bool blockUsable_ = false;
  // A block match inside one column is a column match without a second look.
  bool confirmInColumn_ = false;
  QString error_;
  // By shared text number: whether that text holds what is searched, and the
  // severity it ranks as.
  std::array<bool, kSharedTexts> sharedFound_{};
  std::array<TIdSyslogSeverity, kSharedTexts> sharedSeverity_{};
  bool anySharedFound_ = false;
  // Grouped by column, the kept values of a column one after another.
  std::vector<ColumnMatch> conditions_;

  // The candidate rows' own column texts, each followed by a line feed, in
  // the first blockSize_ characters; the rest is room to write into.
  mutable std::vector<char16_t> blockText_;
  mutable qsizetype blockSize_ = 0;
  // Start of each column text in blockText_, and one past the last.
  mutable std::vector<qsizetype> columnStarts_;
  // Per candidate row: its first column in columnStarts_, and one past the last row.
  mutable std::vector<std::size_t> rowColumns_;
};
