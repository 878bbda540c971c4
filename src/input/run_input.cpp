#include "input/run_input.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "input/control_file.hpp"
#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/input_file.hpp"
#include "io/list_reader.hpp"
#include "io/number_text.hpp"
#include "io/system_memory.hpp"
#include "io/warning.hpp"

namespace vq {

namespace {

std::string value_text(float x)
{
    return number_text(static_cast<double>(x));
}

void check_range(const std::string &file, const char *what, const char *name, int v, int lo, int hi)
{
    if (v < lo || v > hi)
        throw InputError(file + ": " + what + " " + name + " = " + std::to_string(v) +
                         " is outside the accepted range " + std::to_string(lo) + ".." + std::to_string(hi));
}

// A negative roughness or occupancy would put a negative number under the
// square root of the composite Manning coefficient.
void check_not_negative(const Field &f, int nx, int ny, const std::string &file, const char *what)
{
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j)
            if (f(i, j) < 0.0f)
                throw InputError(file + ": " + what + " at cell (i = " + std::to_string(i) + ", j = " +
                                 std::to_string(j) + ") is " + value_text(f(i, j)) + "; it must not be negative");
}

// The header reals are written again in 10 columns with 2 decimals.
void warn_if_header_real_too_wide(const std::string &file, const char *name, float x, const char *where)
{
    char field[10];
    format_fixed(field, x, 10, 2);
    if (field[0] == '*')
        warning(file + ": the header value " + name + " = " + value_text(x) +
                " does not fit the 10 columns of the header of " + where + "; it is written there as **********");
}

// No sea is deeper and no land higher than this; beyond it a value is a
// fault of the file (a fill value, a depth in millimetres), and one such cell
// would shrink the time step until the run never ends.
constexpr float max_bed_elevation = 12000.0f; // m

void check_bed_range(const ModelState &s, const std::string &file)
{
    for (int i = 1; i <= s.grid.nx; ++i)
        for (int j = 1; j <= s.grid.ny; ++j)
            if (!(std::fabs(s.bed.dep(i, j)) <= max_bed_elevation))
                throw InputError(file + ": the bed at cell (i = " + std::to_string(i) + ", j = " + std::to_string(j) +
                                 ") is " + value_text(s.bed.dep(i, j)) +
                                 " m, beyond the 12000 m of the deepest sea or the highest land; a bed or depth "
                                 "must lie within -12000..12000 m");
}

// A large grid is refused before its fields are allocated when the run
// would not fit the memory the process may still take: the fields, the text
// of one grid file while it is read (they are read one at a time), and the
// products of the run.
void check_grid_memory(const std::string &file, int nx, int ny, bool sediment, bool non_hydrostatic,
                       std::size_t product_bytes_per_cell)
{
    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    const std::size_t need = ModelState::grid_bytes(nx, ny, sediment) +
                             (non_hydrostatic ? PressureSystem::bytes_for(nx, ny) : 0) + grid_file_bytes(nx, ny) +
                             cells * product_bytes_per_cell;
    const AvailableMemory have = available_memory();
    if (need > have.bytes)
        throw InputError(file + ": a grid of " + std::to_string(nx) + " x " + std::to_string(ny) + " cells needs " +
                         bytes_text(need) + " for the fields of the model" + (sediment ? " (with sediment)" : "") +
                         (non_hydrostatic ? " (with the non-hydrostatic pressure)" : "") +
                         ", the reading of its files and the products of the run, but only " + bytes_text(have.bytes) +
                         " of memory are " + have.source);
}

} // namespace

void read_bathymetry(ModelState &s)
{
    const std::string file = s.control.depfile;
    // The header, which says how large the file may be, is in the file: it is
    // read within the limit of the largest grid the run accepts, then held to
    // the limit of its own grid.
    const int most_x = s.grid.large_grid ? large_grid_max : max_nx,
              most_y = s.grid.large_grid ? large_grid_max : max_ny;
    parse_bathymetry(s, file, read_input_file(file, grid_file_limit(most_x, most_y), "a grid of the largest size"));
}

void parse_bathymetry(ModelState &s, const std::string &file, std::string_view text)
{
    ListReader r(file, text);
    int nx = 0, ny = 0;
    float r1 = 0.0f, r2 = 0.0f, dx = 0.0f;
    r.begin_record(1, "bathymetry header");
    r.integer(nx, "nx");
    r.integer(ny, "ny");
    r.real(r1, "first header real");
    r.real(r2, "second header real");
    r.real(dx, "dx");
    r.end_record();
    check_range(file, "number of cells in x", "nx", nx, 2, s.grid.large_grid ? large_grid_max : max_nx);
    check_range(file, "number of cells in y", "ny", ny, 2, s.grid.large_grid ? large_grid_max : max_ny);
    if (!(dx > 0.0f))
        throw InputError(file + ": grid spacing dx = " + value_text(dx) + " is not positive (it must be > 0)");
    const std::uint64_t limit = grid_file_limit(nx, ny);
    if (text.size() > limit)
        refuse_size(file, text.size(), limit,
                    "a grid of " + std::to_string(nx) + " x " + std::to_string(ny) + " cells");
    warn_if_header_real_too_wide(file, "first header real", r1, processed_bathymetry_name);
    warn_if_header_real_too_wide(file, "second header real", r2, processed_bathymetry_name);
    warn_if_header_real_too_wide(file, "dx", dx, "depth.mdt and of every snapshot");
    if (s.grid.large_grid)
        check_grid_memory(file, nx, ny, !switch_equals(s.control.sedsw, "no"), s.scheme.non_hydrostatic,
                          s.grid.product_bytes_per_cell);

    s.allocate_grid(nx, ny);
    s.grid.bathy_header_r1 = r1;
    s.grid.bathy_header_r2 = r2;
    s.grid.bathy_header_line = std::string(text.substr(0, text.find('\n')));
    s.grid.dx = dx;
    read_blocks(file, LineCursor(text, r.next_line_start()), r.next_line(), s.bed.dep, nx, ny, 2);
    s.grid.dy = s.grid.dx;
    if (s.control.isign != 0)
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i)
                s.bed.dep(i, j) = -s.bed.dep(i, j);
    check_bed_range(s, file);
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j) {
            s.flow.eta(i, j) = 0.0f;
            s.flow.etao(i, j) = 0.0f;
            s.flow.D(i, j) = std::max(s.flow.etao(i, j) - s.bed.dep(i, j), 0.0f);
        }
}

void write_processed_bathymetry(const ModelState &s)
{
    const GridHeader h{s.grid.nx, s.grid.ny, s.grid.bathy_header_r1, s.grid.bathy_header_r2, s.grid.dx};
    write_grid_file(processed_bathymetry_name, h, 2, [&](int i, int j) { return s.bed.dep(i, j); });
}

namespace {

// A field of the cells as its records give it: one uniform value, or a grid
// file when the switch of the record is set; a negative value is refused
// either way.
struct CellFieldInput {
    int record;              // the record of the switch and the uniform value
    const char *what;        // "roughness", "occupancy"
    const char *name;        // the name of the uniform value
    int from_file;           // the switch
    float uniform;           // the uniform value
    const std::string &file; // the grid file
    int decimals;            // of the values in the file
};

void set_cell_field(Field &f, int nx, int ny, const CellFieldInput &in)
{
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
            f(i, j) = in.uniform;
    if (in.from_file != 0) {
        read_grid_file(in.file, f, nx, ny, in.decimals);
        check_not_negative(f, nx, ny, in.file, in.what);
    } else if (in.uniform < 0.0f) {
        throw InputError(std::string(control_file_name) + ", record " + std::to_string(in.record) + ": uniform " +
                         in.what + " " + in.name + " = " + value_text(in.uniform) + " must not be negative");
    }
}

} // namespace

void set_roughness_and_occupancy(ModelState &s)
{
    s.bed.rgh.fill(0.0f);
    set_cell_field(s.bed.rgh, s.grid.nx, s.grid.ny,
                   {6, "roughness", "rgh0", s.control.irgh, s.control.rgh0, s.control.rghfile, 5});
    set_cell_field(s.bed.occ, s.grid.nx, s.grid.ny,
                   {8, "occupancy", "occ0", s.control.iocc, s.control.occ0, s.control.occfile, 2});
    // The building term divides by 100 - occ.
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i)
            s.bed.occ(i, j) = std::min(s.bed.occ(i, j), 99.0f);
}

namespace {

// The grains the transport laws describe. Finer than 1 micrometre, particles
// are colloids that do not settle; coarser than 256 mm, stones are boulders,
// which neither bed load nor suspension moves. Beyond these bounds a value is
// a slip of units (a diameter in millimetres, 0.1 mm units in dmean), and a
// diameter like 1e30 m makes the grain parameters and then the bed infinite.
constexpr float min_grain_diameter = 1.0e-6f; // m
constexpr float max_grain_diameter = 0.256f;  // m

bool plausible_grain(float d)
{
    return d >= min_grain_diameter && d <= max_grain_diameter;
}

const char *const grain_bounds = "a grain diameter must lie between 1e-06 m (finer particles are colloids, which "
                                 "do not settle) and 0.256 m (coarser stones are boulders, which the flow does not "
                                 "move as sediment)";

} // namespace

// Grain parameters need a positive grain size, grains heavier than water and
// a porosity below 1 (the bulk factor is 1/(1 - porosity)); otherwise every
// derived value is infinite or not a number. The grain size must moreover be
// that of a plausible grain.
void check_sediment_values(const ModelState &s)
{
    const std::string ctl = control_file_name;
    if (!(s.control.porosity >= 0.0f && s.control.porosity < 1.0f))
        throw InputError(ctl + ", record 16: porosity = " + value_text(s.control.porosity) +
                         " is outside the accepted range 0 <= porosity < 1");
    if (!(s.control.density > 1.0f))
        throw InputError(ctl + ", record 17: relative density = " + value_text(s.control.density) +
                         " must be greater than 1 (grains heavier than water)");
    for (int i = 1; i <= s.grid.nx; ++i)
        for (int j = 1; j <= s.grid.ny; ++j) {
            const float d = s.sed.d50(i, j);
            if (d > 0.0f && plausible_grain(d)) continue;
            const std::string cell = "(i = " + std::to_string(i) + ", j = " + std::to_string(j) + ")";
            if (!(d > 0.0f)) {
                if (s.control.Ksedc == 0)
                    throw InputError(ctl + ", record 14: grain diameter dmean = " + value_text(s.control.dmean) +
                                     " must be positive");
                throw InputError(s.control.d50file + ": grain size at cell " + cell + " is " +
                                 value_text(d * 10000.0f) + "; it must be positive");
            }
            if (s.control.Ksedc == 0)
                throw InputError(ctl + ", record 14: grain diameter dmean = " + value_text(s.control.dmean) +
                                 " m is not a plausible grain; " + grain_bounds);
            throw InputError(s.control.d50file + ": grain size at cell " + cell + " is " + value_text(d * 10000.0f) +
                             " (0.1 mm), " + value_text(d) + " m, not a plausible grain; " + grain_bounds);
        }
}

void set_sediment_grids(ModelState &s)
{
    s.allocate_sediment();
    read_grid_file(s.control.maskfile, s.sed.mask, s.grid.nx, s.grid.ny, 2);
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i) {
            s.sed.msf(i, j) = s.control.m_s;
            s.sed.d50(i, j) = s.control.dmean;
        }
    if (s.control.Ksedc != 0) {
        read_grid_file(s.control.msfile, s.sed.msf, s.grid.nx, s.grid.ny, 2);
        read_grid_file(s.control.d50file, s.sed.d50, s.grid.nx, s.grid.ny, 5);
        // the grain-size file is in units of 0.1 mm
        for (int j = 1; j <= s.grid.ny; ++j)
            for (int i = 1; i <= s.grid.nx; ++i)
                s.sed.d50(i, j) = s.sed.d50(i, j) / 10000.0f;
    }
}

void read_run_input(ModelState &s, const std::function<void(const ModelState &)> &before_writing)
{
    read_control_file(s);
    if (before_writing) before_writing(s);
    write_echo_file(s);
    read_bathymetry(s);
    write_processed_bathymetry(s);
    set_roughness_and_occupancy(s);
    if (!switch_equals(s.control.sedsw, "no")) {
        set_sediment_grids(s);
        check_sediment_values(s);
    }
    s.bed.dep0 = s.bed.dep;
}

} // namespace vq
