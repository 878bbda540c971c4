/*
 * Turns the text of a comma-separated fault table into checked FaultRow values in metres and
 * degrees. The first line with content is the header; read_header maps its column names to
 * positions and unit factors, and parse_fault_table looks up the later rows through that map, so
 * columns may stand in any order. Refused input throws an InputError, with the line number where
 * one line is to blame. The checks build on each other: the header guarantees the columns, number
 * guarantees finite values, and only then are the ranges and the upper edge of the fault tested.
 */
#include "fault_table.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "io/errors.hpp"
#include "io/list_reader.hpp"

namespace vq::prepare {

namespace {

constexpr double pi = 3.141592653589793;

// Formats values for the error messages with six significant digits, so 12345678 reads
// 1.23457e+07; parsed values never pass through it.
std::string num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Carriage returns count as blanks, so lines with Windows endings parse alike; a line of blanks
// gives an empty string, which the parser uses to skip it.
std::string trim(std::string_view s)
{
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return "";
    const std::size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

// Empty items are kept: "a,,b" gives three items and a trailing comma adds an empty last one, so a
// missing value is reported instead of shifting the later columns. Quotes have no special meaning.
std::vector<std::string> split(std::string_view line)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t c = line.find(',', start);
        out.push_back(trim(line.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start)));
        if (c == std::string_view::npos) return out;
        start = c + 1;
    }
}

enum class Kind { text, length, slip, angle };

struct Column {
    const char *name;
    Kind kind;
};

// Every column the table may have; of x, y and lon, lat exactly one pair.
constexpr Column columns[] = {{"position", Kind::text}, {"x", Kind::length},     {"y", Kind::length},
                              {"lon", Kind::angle},     {"lat", Kind::angle},    {"depth", Kind::length},
                              {"length", Kind::length}, {"width", Kind::length}, {"strike", Kind::angle},
                              {"dip", Kind::angle},     {"rake", Kind::angle},   {"slip", Kind::slip}};

// The factor to metres (or degrees) of a unit for a kind of column; 0 for a
// unit the kind does not take.
double unit_factor(Kind k, const std::string &unit)
{
    switch (k) {
    case Kind::length:
        return unit == "m" ? 1.0 : unit == "km" ? 1000.0 : 0.0;
    case Kind::slip:
        return unit == "m" ? 1.0 : unit == "cm" ? 0.01 : 0.0;
    case Kind::angle:
        return unit == "deg" || unit == "degrees" ? 1.0 : 0.0;
    case Kind::text:
        return 1.0;
    }
    return 0.0;
}

// Names the accepted units for error messages and must agree with unit_factor. Text columns would
// fall into the default, but the caller asks only for columns that carry a unit.
const char *units_of(Kind k)
{
    switch (k) {
    case Kind::length:
        return "m or km";
    case Kind::slip:
        return "m or cm";
    default:
        return "deg";
    }
}

// Both maps are keyed by the bare column name without its unit. position has an index but no
// factor, so it must be read directly and not through the scaling lookup.
struct Header {
    std::map<std::string, std::size_t> index; // column name -> item
    std::map<std::string, double> factor;
};

Header read_header(const std::string &file, int line, const std::vector<std::string> &items)
{
    Header h;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string &item = items[k];
        const std::string where = file + ": line " + std::to_string(line) + ": column \"" + item + "\"";
        std::string name = item, unit;
        // Either bracket style works, but it must close with its own partner and end the item.
        // "depth [km]" splits into name "depth" and unit "km", which gives the factor 1000.
        const std::size_t open = item.find_first_of("[(");
        if (open != std::string::npos) {
            const char close = item[open] == '[' ? ']' : ')';
            const std::size_t end = item.find(close, open);
            if (end == std::string::npos || trim(item.substr(end + 1)) != "")
                throw InputError(where + ": write the unit in brackets after the name, as \"depth [km]\"");
            name = trim(item.substr(0, open));
            unit = trim(item.substr(open + 1, end - open - 1));
        }
        const Column *col = nullptr;
        for (const Column &c : columns)
            if (name == c.name) col = &c;
        if (!col) {
            std::string known;
            for (const Column &c : columns)
                known += std::string(known.empty() ? "" : ", ") + c.name;
            throw InputError(where + ": not a column of a fault table (" + known + ")");
        }
        if (col->kind != Kind::text) {
            if (unit.empty())
                throw InputError(where + ": no unit; write it in brackets, as \"" + name + " [" +
                                 (col->kind == Kind::length ? "km"
                                  : col->kind == Kind::slip ? "m"
                                                            : "deg") +
                                 "]\" (" + units_of(col->kind) + ")");
            const double f = unit_factor(col->kind, unit);
            // The exact comparison with 0.0 is sound because unit_factor returns that literal for
            // a refused unit and no real factor is zero.
            if (f == 0.0) throw InputError(where + ": unit \"" + unit + "\" is not one of " + units_of(col->kind));
            h.factor[name] = f;
        }
        // Refusing duplicates also keeps the size of index equal to the number of header items,
        // which the item count of each row is compared with.
        if (!h.index.emplace(name, k).second) throw InputError(where + ": the column is given twice");
    }
    // One column of a pair is enough to choose it, and the loop below then demands the other: a
    // header with lon alone is refused for the lack of lat. With neither pair, x and y are
    // demanded.
    const bool xy = h.index.count("x") || h.index.count("y");
    const bool ll = h.index.count("lon") || h.index.count("lat");
    if (xy && ll) throw InputError(file + ": line " + std::to_string(line) + ": give x, y or lon, lat, not both");
    for (const Column &c : columns) {
        const std::string n = c.name;
        if ((n == "x" || n == "y") && ll) continue;
        if ((n == "lon" || n == "lat") && !ll) continue;
        if (!h.index.count(n))
            throw InputError(file + ": line " + std::to_string(line) + ": no column \"" + n + "\"" +
                             (n == "position" ? " (top-centre or lower-left: which point of the fault x, y and "
                                                "depth give)"
                                              : ""));
    }
    return h;
}

double number(const std::string &file, int line, const std::string &name, const std::string &item)
{
    const std::string where = file + ": line " + std::to_string(line) + ": " + name + " \"" + item + "\"";
    if (item.empty()) throw InputError(file + ": line " + std::to_string(line) + ": no value of " + name);
    char *end = nullptr;
    // strtod stops at the first character it cannot use, so the end must meet the end of the item:
    // "12km" is refused. The finite test turns away nan, inf and overflow such as 1e999.
    const double v = std::strtod(item.c_str(), &end);
    if (end != item.c_str() + item.size() || !std::isfinite(v)) throw InputError(where + " is not a number");
    return v;
}

} // namespace

// For a lower-left position, depth belongs to the lower edge, and the rise along the dipping width
// is subtracted. Depth 20000 m, width 10000 m and dip 30 deg give 20000 - 10000 * 0.5 = 15000 m.
double FaultRow::top_depth() const
{
    return top_centre ? depth : depth - width * std::sin(dip * pi / 180.0);
}

FaultTable parse_fault_table(const std::string &file, const std::string &text)
{
    FaultTable t;
    Header h;
    bool have_header = false;
    int line = 0;
    for (const std::string_view raw : split_lines(text)) {
        // Counted before comments and blank lines are dropped, so the numbers in messages match
        // the file as an editor shows it.
        ++line;
        std::string_view l = raw;
        const std::size_t hash = l.find('#');
        if (hash != std::string_view::npos) l = l.substr(0, hash);
        if (trim(l).empty()) continue;
        const std::vector<std::string> items = split(l);
        if (!have_header) {
            h = read_header(file, line, items);
            have_header = true;
            t.lon_lat = h.index.count("lon") != 0;
            continue;
        }
        if (items.size() != h.index.size())
            throw InputError(file + ": line " + std::to_string(line) + ": " + std::to_string(items.size()) +
                             " items; the header names " + std::to_string(h.index.size()) + " columns");
        // Reads an item of the current row and scales it: 12 under "depth [km]" becomes 12000. The
        // lookups cannot miss, because read_header has refused a table that lacks a needed column.
        const auto value = [&](const std::string &name) {
            return number(file, line, name, items[h.index.at(name)]) * h.factor.at(name);
        };
        FaultRow r;
        r.line = line;
        const std::string &pos = items[h.index.at("position")];
        if (pos == "top-centre" || pos == "top-center")
            r.top_centre = true;
        else if (pos == "lower-left")
            r.top_centre = false;
        else
            throw InputError(file + ": line " + std::to_string(line) + ": position \"" + pos +
                             "\" is not top-centre or lower-left");
        // x and y hold longitude and latitude in degrees when lon_lat is set, so they mean nothing
        // without that flag.
        r.x = value(t.lon_lat ? "lon" : "x");
        r.y = value(t.lon_lat ? "lat" : "y");
        r.depth = value("depth");
        r.length = value("length");
        r.width = value("width");
        r.strike = value("strike");
        r.dip = value("dip");
        r.rake = value("rake");
        r.slip = value("slip");
        const std::string at = file + ": line " + std::to_string(line) + ": ";
        if (!(r.dip >= 0.0 && r.dip <= 90.0))
            throw InputError(at + "dip " + num(r.dip) +
                             " deg is outside 0 to 90 deg (the fault dips to the right of "
                             "its strike; turn the strike by 180 deg for the other way)");
        if (!(r.length > 0.0)) throw InputError(at + "length " + num(r.length) + " m is not positive");
        if (!(r.width > 0.0)) throw InputError(at + "width " + num(r.width) + " m is not positive");
        if (!(r.slip > 0.0))
            throw InputError(at + "slip " + num(r.slip) + " m is not positive (turn the rake instead)");
        // Longitudes up to 360 either way are accepted, which covers both the -180 to 180 and the
        // 0 to 360 convention.
        if (t.lon_lat && !(std::fabs(r.y) <= 90.0 && std::fabs(r.x) <= 360.0))
            throw InputError(at + "lon " + num(r.x) + ", lat " + num(r.y) + " is no place on the Earth");
        // Comes after the checks of dip and width, which top_depth uses. A lower-left depth of
        // 2000 m with width 10000 m and dip 30 deg gives -3000 m and is refused; an edge exactly
        // at the sea floor passes.
        if (r.top_depth() < 0.0)
            throw InputError(at + "the fault's upper edge lies " + num(-r.top_depth()) +
                             " m above the sea floor (depth " + num(r.depth) + " m of its " +
                             (r.top_centre ? "top centre" : "lower-left corner") + ", width " + num(r.width) +
                             " m, dip " + num(r.dip) + " deg); depths are measured down from the sea floor");
        t.rows.push_back(r);
    }
    // Tells a file without content from one that has a header but no rows, so a returned table
    // holds at least one fault.
    if (!have_header) throw InputError(file + ": the table is empty (a header line and one fault a row are needed)");
    if (t.rows.empty()) throw InputError(file + ": the table holds no fault");
    return t;
}

FaultTable read_fault_table(const std::string &file)
{
    return parse_fault_table(file, read_whole_file(file));
}

} // namespace vq::prepare
