/*
 * Splits a text file into rows of numbers in a single pass: each line loses its comment, is cut
 * into items, and is then parsed, skipped or refused. The first line with content may be a header;
 * after it, an item that is not a number is an error.
 */
#include "text_table.hpp"

#include <charconv>
#include <cmath>

#include "io/errors.hpp"

namespace vq::prepare {

std::vector<TableRow> read_table(const std::string &file, std::size_t columns)
{
    const std::string text = read_whole_file(file);
    std::vector<TableRow> rows;
    std::size_t start = 0;
    int line = 0;
    bool first_content = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(start, end - start);
        start = end + 1;
        ++line;
        if (const std::size_t h = l.find('#'); h != std::string::npos) l.erase(h);
        std::vector<std::string> items;
        std::string item;
        // The added blank ends the last item of the line. Separators in a row count as one, so "1,
        // 2" and "1,,2" both give two items.
        for (const char c : l + ' ') {
            if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r') {
                if (!item.empty()) items.push_back(item);
                item.clear();
            } else {
                item += c;
            }
        }
        // Leaves first_content set, so column names may follow blank or comment lines.
        if (items.empty()) continue;
        TableRow row;
        row.line = line;
        bool numeric = true;
        for (const std::string &t : items) {
            double x = 0.0;
            const char *b = t.data();
            // from_chars does not accept a leading plus sign.
            if (*b == '+') ++b;
            const auto r = std::from_chars(b, t.data() + t.size(), x);
            // The whole item has to be used up, which refuses "12m"; isfinite refuses "inf" and
            // "nan", which from_chars does parse.
            if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(x)) {
                numeric = false;
                if (!first_content)
                    throw InputError(file + ": line " + std::to_string(line) + ": \"" + t + "\" is not a number");
                break;
            }
            row.v.push_back(x);
        }
        // One item that is not a number is enough to make this line a header, and its number of
        // items is not checked.
        const bool header = first_content && !numeric;
        first_content = false;
        if (header) continue; // column names
        if (row.v.size() != columns)
            throw InputError(file + ": line " + std::to_string(line) + ": " + std::to_string(row.v.size()) +
                             " values where " + std::to_string(columns) + " are expected");
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace vq::prepare
