#pragma once
// Small text tables of numbers (a wave record, a class table): one row a
// line, items separated by commas, semicolons, blanks or tabs, `#` starting a
// comment, and a first line of column names allowed.
#include <string>
#include <vector>

namespace vq::prepare {

struct TableRow {
    int line = 0; // 1-based line in the file
    std::vector<double> v;
};

// Reads the rows of `file`, each with exactly `columns` numbers. Throws
// InputError naming the file, the line and the item for anything else.
std::vector<TableRow> read_table(const std::string &file, std::size_t columns);

} // namespace vq::prepare
