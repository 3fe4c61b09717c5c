// Which rows a filter lets through: text, regular expression, inversion and
// minimum severity, over the received bytes of all seven columns.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include <QLibraryInfo>
#include <QObject>
#include <QRegularExpression>

#include "GermanTranslations.h"
#include "PackedBatch.h"
#include "PackedRows.h"
#include "RowFilter.h"
#include "SeverityFromText.h"
#include "SyslogListModel.h"
#include "TestRow.h"
#include "TextFromBytes.h"

namespace {

TSyslogRow Row(std::string date, std::string peer, std::string host, std::string severity,
               std::string message) {
  return TestRow({.Date = std::move(date),
                  .Peer = std::move(peer),
                  .Host = std::move(host),
                  .Severity = std::move(severity),
                  .Message = std::move(message)});
}

class RowFilterTest : public ::testing::Test {
 protected:
  RowFilterTest() {
    std::deque<TSyslogRow> rows{
        Row("3/5/24 10:00:00 am", "192.0.2.7", "alpha", "Error: error conditions",
            "disk failure on sda"),
        Row("3/5/24 10:00:01 am", "192.0.2.8", "beta", "Informational: informational messages",
            "Gr\xC3\xB6\xC3\x9F"
            "e ge\xC3\xA4ndert"),  // UTF-8
        Row("3/5/24 10:00:02 am", "198.51.100.9", "gamma", "Warning: warning conditions",
            "Gr\xF6\xDF"
            "e"),  // Windows-1252
        Row("12/24/23", "10.0.0.1", "delta", "Emergency: system is unusable", "kernel panic"),
        Row("3/5/24 10:00:04 am", "192.0.2.7", "alpha", "Debug: debug-level messages", ""),
    };
    model.AppendBatch(Packed(rows), 1000);
  }

  std::vector<std::size_t> Passing(const TFilterSettings& settings) {
    std::vector<std::size_t> passing;
    TRowFilter(settings).Select(model, 0, model.RowCount(), passing);
    return passing;
  }

  TSyslogListModel model;
};

using Rows = std::vector<std::size_t>;

// Decides a row as the screen shows it, each column alone: the measure that
// the filter's searches over many rows at once must agree with. A severity
// text that is none of the vocabulary's ranks with the least urgent.
class ColumnByColumn {
 public:
  explicit ColumnByColumn(const TFilterSettings& settings)
      : settings_(settings),
        expression_(settings.Text, QRegularExpression::CaseInsensitiveOption) {}

  bool Passes(const TSyslogListModel& model, std::size_t row) const {
    if (settings_.MinSeverity) {
      const TIdSyslogSeverity severity =
          SeverityFromText(model.Text(row, kSeverityColumn)).value_or(slDebug);
      if (severity > *settings_.MinSeverity) return false;
    }
    if (settings_.Text.isEmpty()) return true;
    bool found = false;
    for (int column = 0; column < TSyslogListModel::ColumnCount && !found; ++column) {
      const QString shown = TextFromBytes(model.Text(row, column));
      found = settings_.RegularExpression ? expression_.match(shown).hasMatch()
                                          : shown.contains(settings_.Text, Qt::CaseInsensitive);
    }
    return found != settings_.Invert;
  }

  Rows Passing(const TSyslogListModel& model) const {
    Rows passing;
    for (std::size_t row = 0; row < model.RowCount(); ++row) {
      if (Passes(model, row)) passing.push_back(row);
    }
    return passing;
  }

 private:
  static constexpr int kSeverityColumn = 5;
  TFilterSettings settings_;
  QRegularExpression expression_;
};

TFilterSettings Text(const char* utf8, bool regex = false, bool invert = false) {
  TFilterSettings settings;
  settings.Text = QString::fromUtf8(utf8);
  settings.RegularExpression = regex;
  settings.Invert = invert;
  return settings;
}

TFilterSettings AtLeast(TIdSyslogSeverity severity, TFilterSettings settings = {}) {
  settings.MinSeverity = severity;
  return settings;
}

}  // namespace

TEST_F(RowFilterTest, LetsThroughTheRowsThatTheSettingsAskFor) {
  struct Case {
    const char* what;
    TFilterSettings settings;
    Rows expected;
  } const cases[] = {
      {"empty filter", Text(""), {0, 1, 2, 3, 4}},
      {"empty filter inverted", Text("", false, true), {0, 1, 2, 3, 4}},
      {"any case", Text("ALPHA"), {0, 4}},
      {"inverted", Text("alpha", false, true), {1, 2, 3}},
      {"only in the date", Text("12/24"), {3}},
      {"only in the sender", Text("198.51"), {2}},
      {"umlauts in UTF-8 and Windows-1252", Text("größe"), {1, 2}},
      {"umlauts in capitals", Text("GRÖßE"), {1, 2}},
      {"text and severity", AtLeast(slError, Text("a")), {0, 3}},
      {"severity alone", AtLeast(slWarning), {0, 2, 3}},
      {"the most urgent", AtLeast(slEmergency), {3}},
      {"debug lets all through", AtLeast(slDebug), {0, 1, 2, 3, 4}},
      {"regex anchored to one column", Text("^gamma$", true), {2}},
      {"regex at a column's start", Text("^disk", true), {0}},
      {"regex at a column's end, inverted", Text("sda$", true, true), {1, 2, 3, 4}},
      {"regex never spans two columns", Text("alpha.*disk", true), {}},
      {"regex with word boundaries", Text("\\bkernel\\b", true), {3}},
      {"regex with look-behind", Text("(?<=panic)", true), {3}},
      {"regex matching an empty column", Text("^$", true), {4}},
      {"regex with umlauts", Text("gr(ö|oe)ße", true), {1, 2}},
      {"regex without case", Text("10:00:0[12] AM", true), {1, 2}},
      {"invalid regex filters nothing", Text("[", true), {0, 1, 2, 3, 4}},
      {"invalid regex, severity still", AtLeast(slError, Text("(", true)), {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Passing(c.settings), c.expected);
  }
}

TEST_F(RowFilterTest, AnInvalidExpressionSaysWhyAndFiltersNothing) {
  // The reason in the German the window shows, whatever ran before in this process.
  QObject translations;
  InstallGermanTranslations(&translations, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  const TRowFilter invalid(Text("disk(", true));
  EXPECT_FALSE(invalid.Error().isEmpty());
  // Why, and at which character, counted from 1.
  EXPECT_EQ(invalid.Error().toStdString(), "fehlende schließende Klammer (Stelle 6)");
  EXPECT_EQ(TRowFilter(Text("a)b", true)).Error().toStdString(),
            "überzählige schließende Klammer (Stelle 2)");
  EXPECT_FALSE(invalid.Filters());
  EXPECT_TRUE(TRowFilter(Text("disk", true)).Error().isEmpty());
  EXPECT_FALSE(TRowFilter(Text("")).Filters());
  EXPECT_TRUE(TRowFilter(AtLeast(slDebug)).Filters());
}

// The expression is searched over many rows at once and confirmed column by
// column; whatever the pattern, that must give what testing each column alone gives.
TEST(RowFilterBlockSearch, GivesWhatTestingEachColumnAloneGives) {
  std::mt19937 random(17);
  const std::string letters = "ab x\n\t";
  const auto text = [&] {
    std::string result(random() % 9, ' ');
    for (char& c : result) c = letters[random() % letters.size()];
    return result;
  };
  std::deque<TSyslogRow> rows;
  for (int i = 0; i < 700; ++i) {
    TSyslogRow row;
    for (std::string& column : row.Texts) column = text();
    row.Texts[5] = SeverityText(static_cast<TIdSyslogSeverity>(random() % 8));
    rows.push_back(std::move(row));
  }
  TSyslogListModel model;
  model.AppendBatch(Packed(rows), 100000);

  const char* patterns[] = {
      "a",       "x*",     "^a",       "a$",     "\\ba", "b\\B",     "\\s",    "\\n",
      "[^x]{3}", "a.*b",   "(?s)a.*b", "(?m)^b", "^",    "$",        "\\d+$",  "[ab]{2,}\\s*$",
      "^$",      "a\\s+b", "(?-m)^b",  "\\Aa",   "b\\z", "a(?=\\n)", "a(?!b)", "x++a",
      "(?>a+)b", "\\x{a}", "(a|b)\\1", "\\h$"};
  int round = 0;
  for (const char* pattern : patterns) {
    for (const bool invert : {false, true}) {
      // With and without a minimum severity, which leaves rows out of the blocks.
      for (const int severity : {++round % 2 == 0 ? -1 : 4}) {
        SCOPED_TRACE(testing::Message()
                     << pattern << (invert ? " inverted" : "") << " severity " << severity);
        TFilterSettings settings = Text(pattern, true, invert);
        if (severity >= 0) settings.MinSeverity = static_cast<TIdSyslogSeverity>(severity);
        const TRowFilter filter(settings);
        ASSERT_TRUE(filter.Error().isEmpty()) << filter.Error().toStdString();
        const Rows expected = ColumnByColumn(settings).Passing(model);
        std::vector<std::size_t> selected;
        // Not aligned to the blocks, as the live list hands rows over.
        filter.Select(model, 0, 300, selected);
        filter.Select(model, 300, model.RowCount() - 300, selected);
        EXPECT_EQ(selected, expected);
      }
    }
  }
}

// A text is searched over many rows as they lie in storage at once: whatever
// the needle, that must give what testing each column alone gives, also for
// shared vocabulary texts, texts beyond the seven columns, a needle across two
// texts, and rows that fill several chunks.
TEST(RowFilterRunSearch, GivesWhatTestingEachColumnAloneGives) {
  std::mt19937 random(16);
  const std::string letters = "abAB e:";
  const auto text = [&](std::size_t most) {
    std::string result(random() % most, ' ');
    for (char& c : result) c = letters[random() % letters.size()];
    return result;
  };
  TPackedRows packed;
  std::vector<std::string> texts(TSyslogRow::TextCount);
  for (int i = 0; i < 3000; ++i) {
    TRowTexts row;
    for (std::size_t t = 0; t < texts.size(); ++t) {
      texts[t] = text(t == 6 ? 60 : 6);
      row.Texts[t] = texts[t];
    }
    const auto severity = static_cast<TIdSyslogSeverity>(random() % 8);
    if (random() % 2 == 0) {
      ShareVocabulary(row, static_cast<TIdSyslogFacility>(random() % 24), severity);
    } else {
      texts[5] = SeverityText(severity);
      row.Texts[5] = texts[5];
    }
    packed.Append(row);
  }
  TSyslogListModel model;
  model.AppendBatch(packed, 100000);

  const char* needles[] = {"a",      "ab",     "B A",      "e:", "aaa",
                           "kernel", "error:", "Error: e", " ",  "b:a"};
  int round = 0;
  for (const char* needle : needles) {
    for (const bool invert : {false, true}) {
      const int severity = ++round % 3 == 0 ? 3 : -1;
      SCOPED_TRACE(testing::Message()
                   << needle << (invert ? " inverted" : "") << " severity " << severity);
      TFilterSettings settings = Text(needle, false, invert);
      if (severity >= 0) settings.MinSeverity = static_cast<TIdSyslogSeverity>(severity);
      const TRowFilter filter(settings);
      const Rows expected = ColumnByColumn(settings).Passing(model);
      std::vector<std::size_t> selected;
      filter.Select(model, 0, 1001, selected);
      filter.Select(model, 1001, model.RowCount() - 1001, selected);
      EXPECT_EQ(selected, expected);
    }
  }
}

// A text cut within its last character still reads as UTF-8 on the screen,
// and the filter finds in it what the screen shows.
TEST(RowFilterCutText, FindsWhatTheScreenShows) {
  std::string message =
      "Gr\xC3\xBC\xC3\x9F"
      "e";
  while (message.size() < 1000) message += " K\xC3\xB6ln";
  message += " \xC3";
  std::deque<TSyslogRow> rows{Row("3/5/24", "192.0.2.7", "alpha", "x", message)};
  TSyslogListModel model;
  model.AppendBatch(Packed(rows), 1000);
  const QString shown = model.data(model.index(0, TSyslogListModel::MessageColumn)).toString();
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("Grüße Köln"))) << shown.left(20).toStdString();
  std::vector<std::size_t> passing;
  TRowFilter(Text("GR\xC3\x9C\xC3\x9F"
                  "E K\xC3\x96LN"))
      .Select(model, 0, model.RowCount(), passing);
  EXPECT_EQ(passing, Rows{0});
}
