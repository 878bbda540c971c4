/*
 * Reads a list of gauges, finds their grid cells and writes the flow there as CSV rows, one per
 * gauge and time step. parse_gauges checks the text without knowing the grid; place_gauges needs
 * the grid and so runs when the recorder is started or resumed. After that write_rows uses only
 * the cell indices. The file itself is handled by the table, which reports its troubles at
 * snapshots and at the end.
 */
#include "products/gauges.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "io/errors.hpp"
#include "io/list_reader.hpp"
#include "io/message_text.hpp"
#include "io/number_text.hpp"
#include "products/cell_centre.hpp"
#include "products/product_file.hpp"

namespace vq {

namespace {

struct Item {
    std::string text;
    bool quoted = false;
};

bool separator(char c)
{
    // The carriage return is included so that lines ending in CR LF read like any other.
    return c == ' ' || c == '\t' || c == ',' || c == '\r';
}

// Splits a line into items; false with `why` set when a quote is left open.
bool split_items(std::string_view line, std::vector<Item> &items, std::string &why)
{
    std::size_t k = 0;
    while (k < line.size()) {
        // A run of separators counts as one, so two commas in a row make no empty item. The line
        // `"Pier 4", 12 30 # north` gives the items Pier 4, 12 and 30.
        while (k < line.size() && separator(line[k]))
            ++k;
        if (k >= line.size() || line[k] == '#') break;
        Item it;
        if (line[k] == '"' || line[k] == '\'') {
            const char q = line[k];
            const std::size_t end = line.find(q, k + 1);
            if (end == std::string_view::npos) {
                why = std::string("the quote ") + q + " of the name is not closed";
                return false;
            }
            it.text = std::string(line.substr(k + 1, end - k - 1));
            it.quoted = true;
            // Reading goes on right behind the closing quote; no separator is required there.
            k = end + 1;
        } else {
            const std::size_t start = k;
            // A # also ends an unquoted item, so a name that contains one has to be quoted.
            while (k < line.size() && !separator(line[k]) && line[k] != '#')
                ++k;
            it.text = std::string(line.substr(start, k - start));
        }
        items.push_back(std::move(it));
    }
    return true;
}

bool whole_int(const std::string &t, int &n)
{
    // std::from_chars accepts a minus but no plus, so a leading plus is stepped over. A lone + is
    // left in place and fails.
    const char *begin = t.data() + (t.size() > 1 && t[0] == '+' ? 1 : 0);
    const char *end = t.data() + t.size();
    const auto r = std::from_chars(begin, end, n);
    // The whole text must be used up, which refuses 12m, and a number too large for int gives an
    // error code.
    return r.ec == std::errc() && r.ptr == end;
}

bool whole_real(const std::string &t, double &x)
{
    const char *begin = t.data() + (t.size() > 1 && t[0] == '+' ? 1 : 0);
    const char *end = t.data() + t.size();
    const auto r = std::from_chars(begin, end, x);
    // std::from_chars also reads inf and nan, which are no positions.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(x);
}

// A cell index: digits alone, with a sign at most.
bool integer_text(const std::string &t)
{
    // This spelling alone decides between cell and metres: 12 is a cell index, while 12.0 and 1e3
    // are metres.
    const std::size_t start = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    return t.size() > start && t.find_first_not_of("0123456789", start) == std::string::npos;
}

// An item of the file as a message shows it.
std::string shown(const std::string &item)
{
    std::string out(1, '\'');
    out.append(printable(item));
    out.push_back('\'');
    return out;
}

std::string where(const std::string &file, int line)
{
    return file + ", line " + std::to_string(line) + ": ";
}

// Quotes a name only where CSV needs it or where a space at either end could get lost, and doubles
// the quotes inside: a"b becomes "a""b".
std::string csv_field(const std::string &name)
{
    if (name.find_first_of(",\"\n\r") == std::string::npos &&
        (name.empty() || (name.front() != ' ' && name.back() != ' ')))
        return name;
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string metres_text(double x)
{
    return number_text(x);
}

// Appends the shortest text that reads back as x.
char *put_number(char *p, char *end, float x)
{
    return std::to_chars(p, end, x).ptr;
}

} // namespace

std::vector<Gauge> parse_gauges(const std::string &file, std::string_view text)
{
    std::vector<Gauge> gauges;
    std::unordered_map<std::string, int> lines_of_names; // name -> its line
    const auto lines = split_lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // Blank and comment lines are counted too, so the number in a message is the line's number
        // in the file.
        const int line = static_cast<int>(n) + 1;
        std::vector<Item> items;
        std::string why;
        if (!split_items(lines[n], items, why)) throw InputError(where(file, line) + why);
        if (items.empty()) continue;
        if (items.size() != 3)
            throw InputError(where(file, line) + "a gauge is a name and two numbers (i j, or x y in metres); found " +
                             std::to_string(items.size()) + " item" + (items.size() == 1 ? "" : "s"));
        Gauge g;
        g.name = items[0].text;
        g.line = line;
        if (g.name.empty()) throw InputError(where(file, line) + "the gauge name is empty");
        const std::string &a = items[1].text;
        const std::string &b = items[2].text;
        if (items[1].quoted || items[2].quoted)
            throw InputError(where(file, line) + "the position of gauge " + shown(g.name) +
                             " is quoted; give two numbers");
        double xa = 0.0, xb = 0.0;
        // Both texts are read as reals first, even for a cell. An index such as 99999999999 thus
        // passes here, fails as an int below and is reported as too far outside, not as something
        // other than a number.
        if (!whole_real(a, xa) || !whole_real(b, xb))
            throw InputError(where(file, line) + "the position of gauge " + shown(g.name) + " (" + shown(a) + " " +
                             shown(b) + ") is not two numbers");
        if (integer_text(a) && integer_text(b)) {
            if (!whole_int(a, g.i) || !whole_int(b, g.j))
                throw InputError(where(file, line) + "the cell of gauge " + shown(g.name) + " (" + shown(a) + " " +
                                 shown(b) + ") is too far outside any grid");
        } else if (!integer_text(a) && !integer_text(b)) {
            g.x = xa;
            g.y = xb;
            g.in_metres = true;
        } else {
            throw InputError(where(file, line) + "gauge " + shown(g.name) + " mixes an integer and a real (" +
                             shown(a) + " " + shown(b) +
                             "): give the cell as two integers i j, or the position in metres as x.x y.y");
        }
        // emplace leaves an existing entry alone, so `seen` gives the line that used the name
        // first. Names are compared without their quotes: A and "A" are the same gauge.
        const auto [seen, fresh] = lines_of_names.emplace(g.name, line);
        if (!fresh)
            throw InputError(where(file, line) + "the gauge name " + shown(g.name) + " is used on line " +
                             std::to_string(seen->second) + " already");
        gauges.push_back(std::move(g));
    }
    if (gauges.empty()) throw InputError(file + ": the gauge file lists no gauge");
    return gauges;
}

// Checks each gauge against the grid and gives those in metres their cell. The position in metres
// is kept, so placing the same gauges again on the same grid gives the same cells.
void place_gauges(std::vector<Gauge> &gauges, const std::string &file, int nx, int ny, float dx)
{
    const double d = static_cast<double>(dx);
    const double width = nx * d, height = ny * d;
    for (Gauge &g : gauges) {
        if (g.in_metres) {
            // The upper edges do not belong to the grid. With dx = 10 and nx = 100, x = 25 falls
            // in column 3 and x = 0 in column 1, while x = 1000 is refused.
            if (!(g.x >= 0.0 && g.x < width && g.y >= 0.0 && g.y < height))
                throw InputError(where(file, g.line) + "gauge " + shown(g.name) + " at x = " + metres_text(g.x) +
                                 " m, y = " + metres_text(g.y) + " m lies outside the grid (x from 0 to " +
                                 metres_text(width) + " m, y from 0 to " + metres_text(height) + " m)");
            // the quotient can round up to nx at the very edge: keep the point in the last cell
            g.i = std::min(static_cast<int>(std::floor(g.x / d)) + 1, nx);
            g.j = std::min(static_cast<int>(std::floor(g.y / d)) + 1, ny);
        } else if (g.i < 1 || g.i > nx || g.j < 1 || g.j > ny) {
            throw InputError(where(file, g.line) + "gauge " + shown(g.name) + " at cell (i = " + std::to_string(g.i) +
                             ", j = " + std::to_string(g.j) + ") lies outside the grid (i = 1.." + std::to_string(nx) +
                             ", j = 1.." + std::to_string(ny) + ")");
        }
    }
}

// The table takes its path from the member csv_, as the parameter has been moved from; csv_ must
// therefore be declared before table_. The quoted names are made once, in the order of gauges_,
// because write_rows pairs the two by index.
GaugeRecorder::GaugeRecorder(std::string gauge_file, std::vector<Gauge> gauges, std::string csv)
    : gauge_file_(std::move(gauge_file)), csv_(std::move(csv)), gauges_(std::move(gauges)), table_(csv_)
{
    for (const Gauge &g : gauges_)
        csv_names_.push_back(csv_field(g.name));
}

GaugeRecorder::~GaugeRecorder() = default;

void GaugeRecorder::started(const RunView &s)
{
    // Placed before the table is opened, so a gauge outside the grid ends the run without touching
    // the output.
    place_gauges(gauges_, gauge_file_, s.grid.nx, s.grid.ny, s.grid.dx);
    if (!table_.open()) return;
    table_.rows() = "gauge,time,surface,depth,u,v,bed\n";
    write_rows(s);
    table_.put_in_place();
}

void GaugeRecorder::resume(const RunView &s, const StateReader &r)
{
    // The cells are worked out again from the gauge list and the grid, not taken from the saved
    // state.
    place_gauges(gauges_, gauge_file_, s.grid.nx, s.grid.ny, s.grid.dx);
    table_.resume(r, "gauges");
}

void GaugeRecorder::stepped(const RunView &s)
{
    if (!table_.is_open()) return;
    write_rows(s);
    table_.rows_added();
}

void GaugeRecorder::snapshot_written(const RunView &, int)
{
    table_.report();
}

void GaugeRecorder::write_rows(const RunView &s)
{
    for (std::size_t k = 0; k < gauges_.size(); ++k) {
        const int i = gauges_[k].i, j = gauges_[k].j;
        const float depth = shown_depth(s.flow, s.bed, i, j);
        // shown_depth gives either 0 or at least wet_depth, so this is the full wet test. Water
        // 0.05 m deep is written with depth, u and v of 0, while its surface keeps the true value.
        const bool wet = depth > 0.0f;
        // The order must match the header written in started.
        const float values[] = {s.clock.time,
                                s.flow.eta(i, j),
                                depth,
                                wet ? centre_u(s.flow, s.grid.nx, i, j) : 0.0f,
                                wet ? centre_v(s.flow, i, j) : 0.0f,
                                s.bed.dep(i, j)};
        // Six floats of at most 15 characters, each with a comma, and the line end take 97
        // characters at most. The name has no such limit and is therefore appended to the table
        // directly, ahead of the row's first comma.
        char row[256];
        char *const end = row + sizeof row;
        char *p = row;
        for (const float v : values) {
            *p++ = ',';
            p = put_number(p, end, v);
        }
        *p++ = '\n';
        std::string &rows = table_.rows();
        rows.append(csv_names_[k]);
        rows.append(row, static_cast<std::size_t>(p - row));
    }
}

void GaugeRecorder::finished(const RunView &)
{
    table_.close();
}

} // namespace vq
