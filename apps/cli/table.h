// An aligned table for people: a header row and rows of cells, columns two spaces apart.
#pragma once

#include <string>
#include <vector>

namespace Morvane::cli {

class Table {
 public:
  enum class Align { Left, Right };
  struct Column {
    std::string heading;
    Align align = Align::Left;
  };

  explicit Table(std::vector<Column> columns);
  // Rows shorter than the header get empty cells.
  void add(std::vector<std::string> row);
  bool empty() const { return rows_.empty(); }
  // Widths count UTF-8 characters, not bytes; no trailing spaces on a line.
  std::string render() const;

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace Morvane::cli
