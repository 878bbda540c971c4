/*
 * Turns the JSON text of a georef file into a checked Georef and derives from its transform the
 * north-up grid of the site. parse_georef fetches the keys through member and whole, which throw
 * an InputError naming the file and the key, and stops at the first problem. It ends by running
 * site_grid and discarding the result, so a Georef it returns has a transform that site_grid
 * accepts.
 */
#include "input/georef.hpp"

#include <cmath>

#include "io/errors.hpp"
#include "io/json.hpp"

namespace vq {

namespace {

// The kind must match exactly, so a null counts as the wrong type. The reference comes from doc
// and must not outlive it.
const JsonValue &member(const JsonValue &doc, const char *key, JsonValue::Kind kind, const std::string &file)
{
    const JsonValue *v = doc.find(key);
    if (!v) throw InputError(file + ": key \"" + key + "\" is missing");
    if (v->kind != kind) throw InputError(file + ": key \"" + key + "\" has a value of the wrong type");
    return *v;
}

int whole(const JsonValue &doc, const char *key, const std::string &file, int lo, int hi)
{
    const double v = member(doc, key, JsonValue::Kind::number, file).number;
    // The range is tested while the value is still a double, because converting one that does not
    // fit an int is undefined. A fraction such as 2.5 differs from its floor and is refused.
    if (v != std::floor(v) || v < lo || v > hi)
        throw InputError(file + ": key \"" + key + "\": " + json_number(v) + " is not a whole number from " +
                         std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int>(v);
}

// The tolerance is relative to scale: for cells of 10 m, lengths may differ by 1e-8 m.
bool same(double a, double b, double scale)
{
    return std::fabs(a - b) <= 1e-9 * scale;
}

} // namespace

Georef parse_georef(const std::string &text, const std::string &file)
{
    const JsonValue doc = parse_json(text, file);
    if (doc.kind != JsonValue::Kind::object) throw InputError(file + ": not a JSON object");
    Georef g;
    if (member(doc, "format", JsonValue::Kind::string, file).text != "vornaquell-georef")
        throw InputError(file + ": key \"format\" is not \"vornaquell-georef\"");
    if (whole(doc, "version", file, 0, 1000000) != 1)
        throw InputError(file + ": key \"version\": only version 1 is known");
    g.crs_wkt = member(doc, "crs_wkt", JsonValue::Kind::string, file).text;
    if (g.crs_wkt.empty()) throw InputError(file + ": key \"crs_wkt\" is empty");
    // The code is optional: a missing key and an explicit null both leave epsg empty.
    if (const JsonValue *e = doc.find("epsg"); e && e->kind != JsonValue::Kind::null)
        g.epsg = whole(doc, "epsg", file, 1, 2147483647);
    g.dx = member(doc, "dx", JsonValue::Kind::number, file).number;
    if (!(g.dx > 0.0)) throw InputError(file + ": key \"dx\": " + json_number(g.dx) + " is not positive");
    g.nx = whole(doc, "nx", file, 1, 1000000);
    g.ny = whole(doc, "ny", file, 1, 1000000);
    g.offshore = member(doc, "offshore", JsonValue::Kind::string, file).text;
    if (g.offshore != "west" && g.offshore != "north" && g.offshore != "east" && g.offshore != "south")
        throw InputError(file + ": key \"offshore\": \"" + g.offshore + "\" is not west, north, east or south");
    g.turn_degrees = whole(doc, "turn_degrees", file, 0, 270);
    // The range 0 to 270 is already checked, so the remainder leaves just the four quarter turns.
    if (g.turn_degrees % 90 != 0)
        throw InputError(file + ": key \"turn_degrees\": " + std::to_string(g.turn_degrees) +
                         " is not 0, 90, 180 or 270");
    const JsonValue &t = member(doc, "cell_centre_transform", JsonValue::Kind::array, file);
    if (t.items.size() != 6) throw InputError(file + ": key \"cell_centre_transform\" does not hold 6 numbers");
    for (std::size_t k = 0; k < 6; ++k) {
        if (t.items[k].kind != JsonValue::Kind::number)
            throw InputError(file + ": key \"cell_centre_transform\" does not hold 6 numbers");
        g.cell_centre_transform[k] = t.items[k].number;
    }
    // site_grid does not know the file, so its message is caught and thrown again with the name in
    // front.
    try {
        (void)site_grid(g);
    } catch (const InputError &e) {
        throw InputError(file + ": " + e.what());
    }
    return g;
}

Georef read_georef(const std::string &file)
{
    return parse_georef(read_whole_file(file), file);
}

SiteGrid site_grid(const Georef &g)
{
    const auto &t = g.cell_centre_transform;
    const double d = g.dx;
    SiteGrid s;
    s.dx = d;
    s.nx = g.nx;
    s.ny = g.ny;
    // Either x depends on i alone and y on j alone, or the other way round. The off-axis terms
    // must be exactly zero; the step lengths may differ from dx by rounding.
    const bool along_i = t[2] == 0.0 && t[4] == 0.0 && same(std::fabs(t[1]), d, d) && same(std::fabs(t[5]), d, d);
    const bool across = t[1] == 0.0 && t[5] == 0.0 && same(std::fabs(t[2]), d, d) && same(std::fabs(t[4]), d, d);
    if (!along_i && !across)
        throw InputError("key \"cell_centre_transform\": not a grid of cells of dx = " + json_number(d) +
                         " m turned by a multiple of 90 degrees");
    s.x_along_i = along_i;
    if (along_i) {
        s.cols = g.nx;
        s.rows = g.ny;
        // A positive step means that the index grows towards the east or north; model_cell and
        // site_cell count backwards for a negative one.
        s.i_forward = t[1] > 0.0;
        s.j_forward = t[5] > 0.0;
    } else {
        s.cols = g.ny;
        s.rows = g.nx;
        s.j_forward = t[2] > 0.0;
        s.i_forward = t[4] > 0.0;
    }
    // Moves from the centre of model cell (1, 1) to the lowest coordinates. With t[0] = 100, a
    // step of -10 along i and nx = 5, the western centre is 100 - 40 = 60. Positive steps add
    // nothing.
    s.x0 = t[0] + std::fmin(0.0, t[1] * (g.nx - 1)) + std::fmin(0.0, t[2] * (g.ny - 1));
    s.y0 = t[3] + std::fmin(0.0, t[4] * (g.nx - 1)) + std::fmin(0.0, t[5] * (g.ny - 1));
    return s;
}

} // namespace vq
