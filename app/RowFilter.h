#pragma once

#include <QRegularExpression>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "AsciiCaseFinder.h"
#include "IdSyslogVocabulary.h"

class TSyslogListModel;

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
};

// Decides which rows of the message list a filter lets through. Works on the
// received bytes: ASCII letters are compared without case on the bytes
// themselves; a text with other characters is compared as the screen shows it.
// A regular expression is run over many rows at once and confirmed column by
// column, which spares the expression's fixed cost for every row that cannot
// match. Main thread only (it keeps scratch buffers).
class TRowFilter {
 public:
  explicit TRowFilter(const TFilterSettings& settings);

  // False when every row passes: no text, or an invalid expression, and no
  // minimum severity.
  bool Filters() const;
  // Why the expression is invalid; empty when it is valid or none is used.
  const QString& Error() const { return error_; }

  // Appends the rows among [first, first + count) of `rows` that pass, in order.
  void Select(const TSyslogListModel& rows, std::size_t first, std::size_t count,
              std::vector<std::size_t>& passing) const;
  bool Passes(const TSyslogListModel& rows, std::size_t row) const;

 private:
  enum class Kind { None, Ascii, Unicode, Expression };

  bool SeverityPasses(const TSyslogListModel& rows, std::size_t row) const;
  bool TextFound(const TSyslogListModel& rows, std::size_t row) const;
  void SelectByExpression(const TSyslogListModel& rows, std::size_t first, std::size_t count,
                          std::vector<std::size_t>& passing) const;
  void FillBlock(const TSyslogListModel& rows, const std::vector<std::size_t>& candidates) const;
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

  mutable QString blockText_;
  // Start of each column text in blockText_, and one past the last.
  mutable std::vector<qsizetype> columnStarts_;
};
