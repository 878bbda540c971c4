/*
 * Turns the words of the command line, and those of an options file where there is one, into one
 * Options. parse_options() reads a list of words, fills the fields and records in `given` what was
 * named, with its value as text. resolve_options() merges such lists by name, adds the members of
 * a scheme set and parses the merged words afresh; it then looks at options that need or exclude
 * each other. Bad input leaves as a UsageError at the first fault found, so the caller gets no
 * half-read Options. The help and version texts are put together here too.
 */
#include "run/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "io/message_text.hpp"
#include "products/netcdf_output.hpp"
#include "run/scheme_sets.hpp"

#ifndef VQ_VERSION
// Must be a string literal, since version_text() joins it to the literal before it at compile
// time. src/run/checkpoint.cpp has the same fallback for the program name it puts into a
// checkpoint.
#define VQ_VERSION "unknown"
#endif

namespace vq {

namespace {

constexpr std::string_view see_help = " ('vornaquell --help' lists the options)";

// Never returns, so the code after a call runs only where the check before it passed.
[[noreturn]] void usage_error(const std::string &what)
{
    throw UsageError(what + std::string(see_help));
}

// Serves both the request for a missing value and the complaint about a wrong one. A new choice
// has to be added here, in shoreline_choices() and in the help text.
constexpr std::string_view shoreline_words =
    "all, or a comma-separated list of centre-bed, film, open-front, head-front, subgrid";

// The choices of --shoreline: 'all', or a list of the choices' names.
ShorelineChoices shoreline_choices(std::string_view list)
{
    // Words only switch choices on, so their order does not matter and a repeated word changes
    // nothing.
    ShorelineChoices c;
    // Stands for the first three choices, without head-front and subgrid. It is known only as the
    // whole text: in 'all,film' the word 'all' is refused below.
    if (list == "all") return ShorelineChoices{true, true, true};
    std::size_t start = 0;
    // Runs up to and including size(), so that an empty last word is seen: 'film,' has 5
    // characters, the second round starts at 5 with an empty word, and that is refused. An empty
    // list is refused in the same way in its first round.
    while (start <= list.size()) {
        // After the last comma find() gives npos; min() turns it into the end of the text, and
        // start then becomes size() + 1, which ends the loop.
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string_view word = list.substr(start, end - start);
        // head-front takes in the three choices before it, and subgrid takes in all of them.
        // head-front hands c.subgrid on, so that 'subgrid,head-front' does not lose the subgrid.
        if (word == "centre-bed")
            c.centre_bed = true;
        else if (word == "film")
            c.film = true;
        else if (word == "open-front")
            c.open_front = true;
        else if (word == "head-front")
            c = ShorelineChoices{true, true, true, true, c.subgrid};
        else if (word == "subgrid")
            c = ShorelineChoices{true, true, true, true, true};
        else
            usage_error("option --shoreline takes " + std::string(shoreline_words) + ", got '" + printable(list) + "'");
        start = end + 1;
    }
    return c;
}

constexpr std::string_view courant_words = "FLOW[,WAVE]: Courant numbers > 0 of the flow speed and of the long wave";

// A Courant number of --courant: a finite number > 0, all of the text.
bool courant_number_text(std::string_view text, float &number)
{
    // from_chars stops at the first character that does not fit: '0.45x' leaves c.ptr at the x and
    // is refused. It does read 'inf' and 'nan'; the comparison with max() refuses the first and
    // the one with 0 the second.
    const auto c = std::from_chars(text.data(), text.data() + text.size(), number);
    return c.ec == std::errc() && c.ptr == text.data() + text.size() && number > 0.0f &&
           number <= std::numeric_limits<float>::max();
}

// The rule of --courant FLOW[,WAVE]; WAVE is FLOW when left out, and never
// below it: the long wave is the implicit part of the scheme.
TimeStepRule courant_rule(std::string_view value)
{
    // Without a comma substr(0, npos) is the whole text, and WAVE is the same: '0.5' gives 0.5 and
    // 0.5, while '0.45,1' gives 0.45 and 1. In '0.5,' WAVE is empty, which is no number and is
    // refused; a second comma stays in WAVE and is refused there.
    const std::size_t comma = value.find(',');
    const std::string_view flow = value.substr(0, comma);
    const std::string_view wave = comma == std::string_view::npos ? flow : value.substr(comma + 1);
    TimeStepRule r;
    // Also the mark by which parse_options() notices a second --courant.
    r.on = true;
    if (!courant_number_text(flow, r.flow) || !courant_number_text(wave, r.wave))
        usage_error("option --courant takes " + std::string(courant_words) + ", got '" + printable(value) + "'");
    // Both texts have been read as numbers by now, so they go into the message as typed. Equal
    // values pass.
    if (r.wave < r.flow)
        usage_error("option --courant: the long wave's Courant number may not be below the flow's, got '" +
                    printable(value) + "' (WAVE " + std::string(wave) + " < FLOW " + std::string(flow) + ")");
    return r;
}

} // namespace

// Compares with the names as recorded: '--help' also finds a given -h, while '-h' finds nothing.
bool GivenOptions::names(const std::string &name) const
{
    for (const GivenOption &g : given)
        if (g.name == name) return true;
    return false;
}

// Goes through the words once; k moves on by one more where an option takes the next word as its
// value. The lambdas work on name, value and has_value of the current round, so a branch with a
// value has to keep their order: the check for a repeat, take_value(), the check of the value,
// then valued(), which records the text that value was given.
GivenOptions parse_options(const std::vector<std::string> &words)
{
    GivenOptions r;
    Options &o = r.options;
    const std::size_t n = words.size();
    for (std::size_t k = 0; k < n; ++k) {
        // A view into `words`, as are name and value; what outlives the call is copied into
        // strings.
        const std::string_view arg = words[k];
        std::string_view name = arg, value;
        bool has_value = false;
        // Only words with two dashes are split, and at the first '=': '--gauges=a=b.csv' gives the
        // name --gauges and the value a=b.csv. '-h=1' stays whole and ends as an unknown option.
        if (arg.substr(0, 2) == "--") {
            const std::size_t eq = arg.find('=');
            if (eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                has_value = true;
            }
        }
        // The field itself is the mark of a repeat, so '-h --help' counts as given twice. Both
        // spellings are recorded as --help, so that merging by name sees one option.
        const auto flag = [&](bool &b) {
            if (has_value) usage_error("option " + std::string(name) + " takes no value, got '" + printable(arg) + "'");
            if (b) usage_error("option " + std::string(name) + " is given twice");
            b = true;
            r.given.push_back({std::string(name == "-h" ? "--help" : name), "", false});
        };
        // Records the text and not the number read from it, so that resolve_options() can parse it
        // a second time with the same result.
        const auto valued = [&](std::string_view v) { r.given.push_back({std::string(name), std::string(v), true}); };
        // The value of an option: after '=' or the next word.
        const auto take_value = [&](const std::string &needs) {
            // After '=' even an empty value counts as given, so '--restart=' does not swallow the
            // next word.
            if (has_value) return;
            if (k + 1 >= n) usage_error("option " + std::string(name) + " needs " + needs);
            // Moves the loop past the value, which would otherwise be read as an option in the
            // next round. The word is taken whatever it looks like: '--boundary-out --maxima' is
            // refused for its column number '--maxima'.
            value = words[++k];
        };
        // Sets the mark through the reference where the option has a field for it. Where a branch
        // hands over a local bool, the mark is the value field it fills afterwards.
        const auto once = [&](bool &given) {
            if (given) usage_error("option " + std::string(name) + " is given twice");
            given = true;
        };
        // An option of two words, the second of which turns `on` a choice.
        const auto either = [&](bool &given, std::string_view off_word, std::string_view on_word, bool &on) {
            once(given);
            const std::string words_text = std::string(off_word) + " or " + std::string(on_word);
            take_value("a value (" + words_text + ")");
            // The first word of the pair leaves `on` as it stands, so the field's default has to
            // mean the same as that word.
            if (value == on_word)
                on = true;
            else if (value != off_word)
                usage_error("option " + std::string(name) + " takes " + words_text + ", got '" + printable(value) +
                            "'");
            valued(value);
        };
        // A time T > 0 (T >= 0 where zero is allowed), finite, in the unit named.
        const auto time_value = [&](const std::string &unit, bool zero) {
            take_value("a time in " + unit);
            float t = 0.0f;
            // The whole text has to be a finite number. The comparisons are put so that a NaN
            // fails them, being neither above zero nor at most max(); infinity fails only the
            // second.
            const auto c = std::from_chars(value.data(), value.data() + value.size(), t);
            if (c.ec != std::errc() || c.ptr != value.data() + value.size() || !(zero ? t >= 0.0f : t > 0.0f) ||
                !(t <= std::numeric_limits<float>::max()))
                usage_error("option " + std::string(name) + " needs a time T " + (zero ? ">=" : ">") + " 0 in " + unit +
                            ", got '" + printable(value) + "'");
            valued(value);
            return t;
        };
        if (name == "-h" || name == "--help") {
            flag(o.help);
        } else if (name == "--version") {
            flag(o.version);
        } else if (name == "--maxima") {
            flag(o.maxima);
        } else if (name == "--netcdf") {
            flag(o.netcdf);
        } else if (name == "--side-walls") {
            flag(o.scheme.side_walls);
        } else if (name == "--sea-friction") {
            flag(o.scheme.sea_friction);
        } else if (name == "--open-east-edge") {
            flag(o.scheme.open_east_edge);
        } else if (name == "--non-hydrostatic") {
            flag(o.scheme.non_hydrostatic);
        } else if (name == "--no-options-file") {
            flag(o.no_options_file);
        } else if (name == "--inflow-boundary") {
            either(o.inflow_boundary_given, "imposed", "absorbing", o.scheme.absorbing_inflow);
        } else if (name == "--line-order") {
            either(o.line_order_given, "sequential", "parallel", o.scheme.parallel_lines);
        } else if (name == "--courant") {
            bool given = o.scheme.courant.on;
            once(given);
            take_value("a value (" + std::string(courant_words) + ")");
            o.scheme.courant = courant_rule(value);
            valued(value);
        } else if (name == "--scheme") {
            bool given = !o.scheme_set.empty();
            once(given);
            take_value("a value (" + scheme_set_names() + ")");
            if (find_scheme_set(value) == nullptr)
                usage_error("option --scheme takes " + scheme_set_names() + ", got '" + printable(value) + "'");
            // Only the name is kept here. The members are added in resolve_options(), where it is
            // known what the other sources name.
            o.scheme_set = std::string(value);
            valued(value);
        } else if (name == "--shoreline") {
            once(o.shoreline_given);
            take_value("a value (" + std::string(shoreline_words) + ")");
            o.scheme.shoreline = shoreline_choices(value);
            valued(value);
        } else if (name == "--large-grid") {
            flag(o.large_grid);
        } else if (name == "--gauges" || name == "--inflow" || name == "--initial-surface" ||
                   name == "--initial-bed-change") {
            // The four options share the checks below through this reference. A field that is not
            // empty marks its option as given, which is one reason why an empty name is refused.
            std::string &file = name == "--gauges"            ? o.gauges
                                : name == "--inflow"          ? o.inflow
                                : name == "--initial-surface" ? o.initial_surface
                                                              : o.initial_bed_change;
            const std::string opt(name);
            if (!file.empty()) usage_error("option " + opt + " is given twice");
            if (!has_value) {
                if (k + 1 >= n) usage_error("option " + opt + " needs a file name");
                value = words[++k];
                // In '--gauges --maxima' the file name was most likely forgotten. A name that does
                // begin with a dash can be given as '--gauges=-x.csv', which skips this check.
                if (value.substr(0, 1) == "-")
                    usage_error("option " + opt + " needs a file name, got '" + printable(value) + "'");
            }
            if (value.empty()) usage_error("option " + opt + " needs a file name");
            file = std::string(value);
            valued(value);
        } else if (name == "--checkpoint-every") {
            // Zero can mean "not given" because time_value() refuses 0 for this option.
            // --rise-time allows 0 and therefore has a flag of its own.
            bool given = o.checkpoint_every > 0.0f;
            once(given);
            o.checkpoint_every = time_value("simulated seconds", false);
        } else if (name == "--rise-time") {
            once(o.rise_time_given);
            o.rise_time = time_value("seconds", true);
        } else if (name == "--restart") {
            bool given = !o.restart.empty();
            once(given);
            take_value("the checkpoint file");
            if (value.empty()) usage_error("option --restart needs the checkpoint file");
            o.restart = std::string(value);
            valued(value);
        } else if (name == "--boundary-out") {
            // 0 is free to mean "not given", as a column is at least 1. The upper bound depends on
            // the grid, which is not known here.
            bool given = o.boundary_out != 0;
            once(given);
            take_value("a column number");
            int column = 0;
            const auto c = std::from_chars(value.data(), value.data() + value.size(), column);
            // A number too large for int sets c.ec, so 99999999999 is refused and not wrapped
            // round; '12a' is refused because c.ptr stops before the end.
            if (c.ec != std::errc() || c.ptr != value.data() + value.size() || column < 1)
                usage_error("option --boundary-out needs a column number i >= 1, got '" + printable(value) + "'");
            o.boundary_out = column;
            valued(value);
        } else if (!arg.empty() && arg[0] == '-') {
            // Shows the whole word as typed, any '=' and value included.
            usage_error("unknown option '" + printable(arg) + "'");
        } else {
            // An empty word ends here as well.
            usage_error("unexpected argument '" + printable(arg) +
                        "': vornaquell runs the scenario of the current folder and takes no file names");
        }
    }
    return r;
}

// An option named in both places is taken whole from the command line. With --maxima and --courant
// 0.5 in the file and --courant 0.45,1 on the command line, --maxima and --courant 0.45,1 are in
// effect. Of both arguments only the lists of given options are used, not the fields already
// parsed. `file` is null where there is no options file.
Options resolve_options(const GivenOptions *file, const std::string &file_name, const GivenOptions &command_line)
{
    // The file's options the command line does not name, then the command
    // line's, then the members of the set that neither names.
    std::vector<GivenOption> in_effect;
    // A name left in from both lists would come up twice, and the parse of the merged words would
    // refuse it as a repeat.
    if (file != nullptr)
        for (const GivenOption &g : file->given)
            if (!command_line.names(g.name)) in_effect.push_back(g);
    in_effect.insert(in_effect.end(), command_line.given.begin(), command_line.given.end());
    // At most one --scheme is left by now, the command line's if it names one.
    std::string set_name;
    for (const GivenOption &g : in_effect)
        if (g.name == "--scheme") set_name = g.value;
    if (const SchemeSet *set = find_scheme_set(set_name))
        for (const std::string_view member : set->members) {
            // A member reads like one word of the command line, '--name=value' or a bare flag;
            // without '=' substr(0, npos) keeps it whole.
            const std::string name(member.substr(0, member.find('=')));
            // What the user names wins over the set: if a set holds --line-order=parallel and the
            // file says --line-order sequential, the member is left out and sequential stays.
            if ((file == nullptr || !file->names(name)) && !command_line.names(name))
                in_effect.push_back(parse_options({std::string(member)}).given.front());
        }

    std::vector<std::string> words;
    std::string text;
    for (const GivenOption &g : in_effect) {
        // One word with '=' and not two: a file name that begins with a dash then passes the
        // second parse as it passed the first, and a value that holds '=' itself comes back whole.
        words.push_back(g.has_value ? g.name + "=" + g.value : g.name);
        text += (text.empty() ? "" : " ") + g.name;
        // In this text a value with a space gets quotes, so that its end can be seen, as in
        // --gauges 'my points.csv'; in `words` it stays bare.
        if (g.has_value) text += " " + (g.value.find(' ') == std::string::npos ? g.value : "'" + g.value + "'");
    }
    // Starts from fresh fields, so a value that was overridden leaves no trace in the result.
    Options o = parse_options(words).options;
    o.options_file = file != nullptr ? file_name : "";
    o.in_effect = text;
    // what makes the run what it is: every option in effect but those of the
    // checkpoints, each name and value a word
    for (const GivenOption &g : in_effect) {
        // A continuation names --restart where the run it continues need not have done so, and may
        // save at another interval. The rest goes in as in_effect has it, so the same options in
        // another order make another list.
        if (g.name == "--checkpoint-every" || g.name == "--restart") continue;
        o.run_arguments.push_back(g.name);
        if (g.has_value) o.run_arguments.push_back(g.value);
    }
    // Asks the flag and not the time, because --rise-time 0 needs the file too. With --help or
    // --version this check and the two below are passed over, so that these can be answered beside
    // a combination that could not run.
    if (o.rise_time_given && o.initial_surface.empty() && !o.help && !o.version)
        throw UsageError("option --rise-time: a rise of the initial surface needs --initial-surface FILE" +
                         std::string(see_help));
    // the pressure correction moves a cell's surface by its flux divergence,
    // which over the subgrid bed is not the change of the cell's volume
    if (o.scheme.non_hydrostatic && o.scheme.shoreline.subgrid && !o.help && !o.version)
        throw UsageError("option --non-hydrostatic does not run with --shoreline subgrid: its correction of the "
                         "surface does not keep the volume over the subgrid bed" +
                         std::string(see_help));
    if (o.netcdf && !netcdf_supported() && !o.help && !o.version)
        throw UsageError("option --netcdf: this vornaquell was built without NetCDF support "
                         "(install libnetcdf-dev and build it again)");
    return o;
}

Options parse_command_line(int argc, const char *const *argv)
{
    // Leaves out the program's name. With argc 0 there is none, and the range from argv to argv +
    // 0 is empty.
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The null list stands for no options file, so the command line and its scheme set decide
    // alone.
    return resolve_options(nullptr, "", parse_options(words));
}

// Put together in pieces, because some lines depend on the build and on the scheme sets. The text
// of the options is written by hand and has to be changed along with parse_options().
std::string usage_text()
{
    std::string t = "Usage: vornaquell [OPTION]...\n"
                    "Runs the scenario of the current folder: reads vornaquell.ctl and the grid\n"
                    "files it names, writes checkwrite.dat, depth.mdt and the snapshots in output/.\n"
                    "The options add products computed alongside the run; they change nothing\n"
                    "of the run, its console lines or those files; except --inflow, which\n"
                    "replaces the boundary series of the control file, the initial grids of\n"
                    "a source, --large-grid, which\n"
                    "lets grids beyond the limits through, and the choices of the scheme.\n"
                    "\n"
                    "Options:\n"
                    "  --maxima        keep, per cell over every time step, the largest water\n"
                    "                  depth, speed and momentum flux h*|u|^2, the largest d*v and\n"
                    "                  hazard rating d*(v+0.5) of one step, the arrival time and\n"
                    "                  the time wet; written when the run ends normally as\n"
                    "                    output/max_depth.mdt          m\n"
                    "                    output/max_speed.mdt          m/s\n"
                    "                    output/max_momentum_flux.mdt  m3/s2\n"
                    "                    output/max_depth_velocity.mdt m2/s\n"
                    "                    output/max_hazard_rating.mdt  m2/s\n"
                    "                    output/arrival_time.mdt       s  (-1: never reached)\n"
                    "                    output/time_wet.mdt           s\n"
                    "  --gauges FILE   record surface, depth, u, v and bed at the gauges of FILE\n"
                    "                  (one a line: a name, then the cell i j as integers or x y\n"
                    "                  in metres from the grid origin) at the start and after\n"
                    "                  every time step, into output/gauges.csv\n"
                    "  --netcdf        write output/vornaquell.nc (NetCDF-4, CF conventions): every\n"
                    "                  snapshot (depth, u, v, bed, bed change) and the maxima\n";
    if (!netcdf_supported()) t += "                  (not available: this build has no NetCDF support)\n";
    t += "  --boundary-out I  record the surface along column I (every row j) at the\n"
         "                  start and after every time step into output/boundary.csv\n"
         "                  (and the NetCDF file): the --inflow record of a nested grid\n";
    t += "  --inflow FILE   take the surface of the western boundary from FILE instead of\n"
         "                  the series of the control file: CSV 'time,surface' (scaled\n"
         "                  along the edge by bfac1..bfacn) or 'time,j1,...,jN' (one\n"
         "                  surface per boundary row), or NetCDF time, surface(time, j);\n"
         "                  times in s from the start, interpolated linearly\n"
         "  --initial-surface FILE\n"
         "                  start with the sea lifted (lowered) above still water by\n"
         "                  the grid file FILE (m, the bathymetry's nx x ny cells) in\n"
         "                  every cell still water covers; dry land stays dry\n"
         "  --initial-bed-change FILE\n"
         "                  move the bed by the grid file FILE (m, up positive) at the\n"
         "                  start, land included; bed changes are measured from the\n"
         "                  moved bed (vornaquell-prepare source writes both files)\n"
         "  --rise-time T   the initial surface rises at a uniform rate over the first\n"
         "                  T seconds (the time the sea floor takes to move) instead\n"
         "                  of standing at t = 0; the bed change stays at t = 0\n"
         "  --checkpoint-every T\n"
         "                  every T simulated seconds, and when SIGTERM, SIGINT or\n"
         "                  SIGUSR1 stops the run, write the whole state the run needs\n"
         "                  to go on into output/checkpoint.vqstate (removed when the\n"
         "                  run ends normally)\n"
         "  --restart FILE  continue the run stopped at checkpoint FILE, with the same\n"
         "                  inputs and options; its files end as those of a run never\n"
         "                  stopped\n"
         "  --large-grid    accept grids beyond 1099 x 1599 cells, as far as the memory\n"
         "                  holds (the bytes of the fields are estimated first)\n"
         "\n"
         "Choices of the scheme (these change the run):\n"
         "  --inflow-boundary imposed|absorbing\n"
         "                  imposed (the default): column 1 holds the surface of the\n"
         "                  series; absorbing: the series (or the --inflow record)\n"
         "                  gives the incident wave, which enters through a\n"
         "                  characteristic condition that lets waves coming back\n"
         "                  from the grid leave\n"
         "  --side-walls    the southern and northern edges are slip walls (no flux,\n"
         "                  no shear) instead of open edges; a flume or a basin then\n"
         "                  needs no rows of high land\n"
         "  --sea-friction  the roughness input sets the bed friction below still\n"
         "                  water too (Manning n^2 as on land), instead of a fixed\n"
         "                  factor at sea\n"
         "  --open-east-edge  the column before the eastern edge is advanced like\n"
         "                  the interior, so that the edge lets the waves out that\n"
         "                  reach it; without it that column keeps its surface and\n"
         "                  throws them back (with --inflow-boundary absorbing and a\n"
         "                  still series, a source inside the grid leaves on all sides)\n"
         "  --non-hydrostatic\n"
         "                  after each hydrostatic step, a non-hydrostatic pressure\n"
         "                  corrects the fluxes and the surface: waves short against\n"
         "                  the depth travel at their dispersive speed (wet cells\n"
         "                  only; nearly dry and breaking cells stay hydrostatic)\n"
         "  --line-order sequential|parallel\n"
         "                  sequential (the default): the lines of each sweep of the\n"
         "                  momentum solver one after the other; parallel: every\n"
         "                  second line, then the others, sixteen at a time in the\n"
         "                  vector unit on all threads (the same solution to the\n"
         "                  rounding of the maps)\n"
         "  --courant FLOW[,WAVE]\n"
         "                  the time step from two Courant numbers: the flow crosses\n"
         "                  at most FLOW of a cell per step, the long wave at most\n"
         "                  WAVE (>= FLOW; FLOW when left out), instead of 0.45 of a\n"
         "                  cell for the two speeds added; the inner iteration then\n"
         "                  takes the surface's answer to the fluxes into its lines\n"
         "                  (--courant 0.45,1: some 2.3 times fewer steps)\n"
         "  --scheme NAME   a set of these choices, each member given unless the\n"
         "                  command line or the options file names it:\n";
    // Taken from the table of sets, so a new set shows up here without a change to the text.
    for (const SchemeSet &set : scheme_sets()) {
        std::string members;
        for (const std::string_view m : set.members) {
            std::string word(m);
            // Shows a member as the two words a user can type: --line-order=parallel becomes
            // --line-order parallel. Only the first '=' is replaced, the one parse_options()
            // splits at.
            if (const std::size_t eq = word.find('='); eq != std::string::npos) word[eq] = ' ';
            members += (members.empty() ? "" : " ") + word;
        }
        // A set without members gets its reason alone, without an empty pair of brackets.
        t += "                    " + std::string(set.name) + ": " + std::string(set.why) +
             (members.empty() ? "" : "\n                      (" + members + ")") + "\n";
    }
    t += "\n"
         "Options file: a file vornaquell.options in the scenario folder holds options\n"
         "the folder is meant to run with, one a line as on the command line (--name\n"
         "or --name VALUE; # starts a comment line). It is read before the command\n"
         "line, which overrides it: an option the command line names takes its value\n"
         "from there alone. Its paths are relative to the scenario folder.\n"
         "  --no-options-file  run without the options of vornaquell.options\n"
         "  --shoreline all|CHOICES\n"
         "                  the moving shoreline treated as in staggered schemes for\n"
         "                  flooding: CHOICES is a comma-separated list of\n"
         "                  centre-bed (the bed of a cell at its centre, of a face the\n"
         "                  higher of its cells), film (faces carry their depth down\n"
         "                  to 1 cm instead of 0.4 m), open-front (a face opens as\n"
         "                  soon as the water of one side stands above its bed) and\n"
         "                  head-front (the three, faces carrying the depth of the\n"
         "                  cell their flux comes from, and an advection that keeps\n"
         "                  the energy head where the flow accelerates) and subgrid\n"
         "                  (the head front over a bed known finer than the cells:\n"
         "                  sloping inside each cell and along each face); all: the\n"
         "                  first three\n"
         "\n"
         "  -h, --help      print this help and exit\n"
         "  --version       print the version and exit\n"
         "\n"
         "Exit status: 0 normal end; 1 bad input, an output file that cannot be\n"
         "written, or another run holding the folder; 2 bad command line; 3 run\n"
         "stopped (solution not finite, or the time step no longer advances the\n"
         "clock); 130, 143 stopped by SIGINT, SIGTERM (138: SIGUSR1 with\n"
         "--checkpoint-every).\n";
    return t;
}

std::string version_text()
{
    std::string t = "vornaquell " VQ_VERSION;
    // The library is asked for its version only in a build that has NetCDF support.
    if (netcdf_supported())
        t += " (NetCDF output with netCDF-C " + netcdf_library_version() + ")";
    else
        t += " (without NetCDF output)";
    return t + "\n";
}

} // namespace vq
