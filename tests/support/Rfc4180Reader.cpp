/*
 * Parses CSV text in one forward pass with a single position shared by all the methods. Records
 * loops over ReadRecord, which alternates between a field and the separator after it. The first
 * broken rule ends the whole parse with nullopt, dropping records already read.
 */
#include "Rfc4180Reader.h"

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<std::vector<CsvRecord>> Records() {
    std::vector<CsvRecord> records;
    while (pos_ < text_.size()) {
      CsvRecord record;
      if (!ReadRecord(record)) return std::nullopt;
      records.push_back(std::move(record));
    }
    return records;
  }

 private:
  bool ReadRecord(CsvRecord& record) {
    for (;;) {
      std::string field;
      if (!ReadField(field)) return false;
      record.push_back(std::move(field));
      // Tested only after a field is read, so "a," gives two fields, the second empty.
      if (pos_ == text_.size()) return true;
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_.substr(pos_, 2) != "\r\n") return false;
      pos_ += 2;
      return true;
    }
  }

  bool ReadField(std::string& field) {
    if (pos_ < text_.size() && text_[pos_] == '"') return ReadQuoted(field);
    const std::size_t end = text_.find_first_of(",\"\r\n", pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    field.assign(text_.substr(pos_, stop - pos_));
    pos_ = stop;
    // Stopping at a double quote or a lone LF is an error; a CR is left for ReadRecord, which
    // requires the LF after it.
    return pos_ == text_.size() || text_[pos_] == ',' || text_[pos_] == '\r';
  }

  bool ReadQuoted(std::string& field) {
    ++pos_;
    for (;;) {
      const std::size_t quote = text_.find('"', pos_);
      if (quote == std::string_view::npos) return false;
      field.append(text_.substr(pos_, quote - pos_));
      pos_ = quote + 1;
      // A doubled quote stands for one and the field goes on: "a""b" in the text yields a"b.
      if (pos_ < text_.size() && text_[pos_] == '"') {
        field.push_back('"');
        ++pos_;
        continue;
      }
      return true;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<CsvRecord>> ReadRfc4180(std::string_view text) {
  return Reader(text).Records();
}
