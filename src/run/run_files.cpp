/*
 * Stops a run whose inputs include a file it would write over. The files the options read and
 * write are listed first; the control file and the files its records name join the inputs, and the
 * fixed outputs and the temporaries join the outputs. Each input is then compared with those
 * outputs and with the snapshots found in the output folder, and the first match throws
 * InputError. Paths are compared by spelling, by resolved links and by device and inode. The
 * warning about earlier snapshots stands apart and lets the run go on.
 */
#include "run/run_files.hpp"

#include <filesystem>
#include <sys/stat.h>

#include "input/control_file.hpp"
#include "input/run_input.hpp"
#include "io/errors.hpp"
#include "io/output_file.hpp"
#include "io/warning.hpp"
#include "products/boundary_output.hpp"
#include "products/gauges.hpp"
#include "products/netcdf_output.hpp"

namespace vq {

namespace fs = std::filesystem;

namespace {

constexpr const char *output_folder = "output";

// The two spellings of a path that resolve to the same place: as written,
// made absolute and normal ("./a/../b" is "b"), and with its links resolved.
struct Place {
    fs::path plain, resolved;
    // dev and ino mean something only when this is true; a file not yet written keeps both at 0.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

Place place_of(const std::string &path)
{
    Place p;
    std::error_code ec;
    p.plain = fs::absolute(path, ec).lexically_normal();
    // The weak form accepts a path whose last parts do not exist, as an output before its first
    // run; if it fails, the plain spelling stands in.
    p.resolved = fs::weakly_canonical(path, ec);
    if (ec) p.resolved = p.plain;
    struct stat st;
    // stat follows links, so a symbolic link gets the numbers of the file it points to.
    if (::stat(path.c_str(), &st) == 0) {
        p.exists = true;
        p.dev = st.st_dev;
        p.ino = st.st_ino;
    }
    return p;
}

bool same(const Place &a, const Place &b)
{
    if (a.plain == b.plain || a.resolved == b.resolved) return true;
    // Finds hard links, whose paths differ even when resolved. Both must exist, or two absent
    // files would match with their zeros.
    return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino;
}

std::string ctl_record(int n)
{
    return std::string(" (") + control_file_name + ", record " + std::to_string(n) + ")";
}

// A snapshot name, or the temporary name of one.
bool is_snapshot_or_temporary(std::string name)
{
    // ".eta001.mdt.tmp" has 15 characters; without the leading dot and the last four, the 10 of
    // "eta001.mdt" are left.
    if (name.size() > 5 && name[0] == '.' && name.substr(name.size() - 4) == ".tmp")
        name = name.substr(1, name.size() - 5);
    return is_snapshot_name(name);
}

[[noreturn]] void refuse(const RunFile &in, const std::string &out, const std::string &out_what)
{
    throw InputError(in.path + ", " + in.what + ", is also " + out + ", " + out_what +
                     ", which this run writes: it would be destroyed or replaced before it is read; give the input "
                     "another name");
}

} // namespace

bool is_snapshot_name(std::string_view name)
{
    for (const std::string_view stem : {"eta", "u", "bed", "dbed"}) {
        // The 7 are three places for the number and the four of ".mdt": "eta012.mdt" fits with 3 +
        // 7 = 10, "eta0012.mdt" does not.
        if (name.size() != stem.size() + 7 || name.substr(0, stem.size()) != stem) continue;
        const std::string_view num = name.substr(stem.size(), 3);
        if (name.substr(stem.size() + 3) != ".mdt") continue;
        if (num == "***") return true;
        bool digits = true;
        for (const char c : num)
            digits = digits && c >= '0' && c <= '9';
        if (digits) return true;
    }
    return false;
}

// A product that is not asked for adds no output here, so an input that happens to bear its name
// is accepted.
RunFiles option_files(const Options &o)
{
    RunFiles f;
    if (!o.gauges.empty()) {
        f.inputs.push_back({o.gauges, "the gauge file (--gauges)"});
        f.outputs.push_back({gauge_csv_name, "the gauge records"});
    }
    if (!o.inflow.empty()) f.inputs.push_back({o.inflow, "the boundary record (--inflow)"});
    if (!o.initial_surface.empty()) f.inputs.push_back({o.initial_surface, "the initial surface (--initial-surface)"});
    if (!o.initial_bed_change.empty())
        f.inputs.push_back({o.initial_bed_change, "the bed change (--initial-bed-change)"});
    if (o.boundary_out > 0) f.outputs.push_back({boundary_csv_name, "the boundary column (--boundary-out)"});
    if (o.netcdf) f.outputs.push_back({netcdf_file_name, "the NetCDF file (--netcdf)"});
    if (o.maxima)
        for (const char *m : {"output/max_depth.mdt", "output/max_speed.mdt", "output/max_momentum_flux.mdt",
                              "output/max_depth_velocity.mdt", "output/max_hazard_rating.mdt",
                              "output/arrival_time.mdt", "output/time_wet.mdt"})
            f.outputs.push_back({m, "a map of the maxima (--maxima)"});
    if (o.checkpoint_every > 0.0f) f.outputs.push_back({checkpoint_file_name, "the checkpoint (--checkpoint-every)"});
    // The same condition under which Products hands the log's name to the NetCDF output, so a
    // restarted run lists it even without new checkpoints.
    if ((o.checkpoint_every > 0.0f || !o.restart.empty()) && o.netcdf)
        f.outputs.push_back({netcdf_record_log_name, "the log of the NetCDF records (--checkpoint-every)"});
    return f;
}

// Needs the control records already read into s. An optional file is listed only when its switch
// puts it to use, so a name left in an unused record cannot stop the run.
std::vector<RunFile> run_inputs(const ModelState &s, const RunFiles &files)
{
    std::vector<RunFile> inputs = files.inputs;
    inputs.insert(inputs.begin(), {control_file_name, "the control file"});
    inputs.push_back({s.control.depfile, "the bathymetry" + ctl_record(4)});
    if (s.control.irgh != 0) inputs.push_back({s.control.rghfile, "the roughness file" + ctl_record(7)});
    if (s.control.iocc != 0) inputs.push_back({s.control.occfile, "the occupancy file" + ctl_record(9)});
    if (!switch_equals(s.control.sedsw, "no")) {
        inputs.push_back({s.control.maskfile, "the non-erodible mask" + ctl_record(11)});
        if (s.control.Ksedc != 0) {
            inputs.push_back({s.control.msfile, "the bed-load coefficient file" + ctl_record(13)});
            inputs.push_back({s.control.d50file, "the grain-size file" + ctl_record(15)});
        }
    }
    return inputs;
}

// The lists are taken by value and extended here, so the caller's copy stays as it was. Must run
// before the first output is opened.
void check_run_files(const ModelState &s, RunFiles files)
{
    files.inputs = run_inputs(s, files);
    files.outputs.push_back({echo_file_name, "the echo of the sediment records"});
    files.outputs.push_back({processed_bathymetry_name, "the bed as the model uses it"});
    // Taken before the loop because the loop appends to the same vector: bounded by the growing
    // size, it would go on to temporaries of temporaries without end.
    const std::size_t fixed = files.outputs.size();
    for (std::size_t k = 0; k < fixed; ++k)
        files.outputs.push_back({temporary_name(files.outputs[k].path), "the temporary of " + files.outputs[k].path});

    // Kept in the order of files.outputs, so that index k finds the path and description for the
    // message.
    std::vector<Place> outputs;
    for (const RunFile &o : files.outputs)
        outputs.push_back(place_of(o.path));
    const Place folder = place_of(output_folder);
    // the snapshots a file of output/ may be, by device and inode
    std::vector<std::pair<std::string, Place>> snapshots;
    std::error_code ec;
    // If the folder cannot be opened, the error code leaves an empty range and the list stays
    // empty.
    for (const auto &e : fs::directory_iterator(output_folder, ec))
        if (is_snapshot_or_temporary(e.path().filename().string()))
            snapshots.emplace_back(e.path().string(), place_of(e.path().string()));

    for (const RunFile &in : files.inputs) {
        const Place p = place_of(in.path);
        for (std::size_t k = 0; k < outputs.size(); ++k)
            if (same(p, outputs[k])) refuse(in, files.outputs[k].path, files.outputs[k].what);
        // Judges by folder and name alone, so it also refuses an input named like a snapshot that
        // is not there yet, which the list above cannot hold.
        const bool in_output = p.plain.parent_path() == folder.plain || p.resolved.parent_path() == folder.resolved;
        if (in_output && (is_snapshot_or_temporary(p.plain.filename().string()) ||
                          is_snapshot_or_temporary(p.resolved.filename().string())))
            refuse(in, in.path, "a snapshot");
        // The other way round: an input with a harmless name that is a link to a snapshot already
        // there, such as a hard link to output/eta003.mdt.
        for (const auto &[name, snap] : snapshots)
            if (same(p, snap)) refuse(in, name, "a snapshot");
    }
}

void warn_of_earlier_snapshots()
{
    std::size_t n = 0;
    std::string first;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(output_folder, ec)) {
        const std::string name = e.path().filename().string();
        if (!is_snapshot_name(name)) continue;
        // The folder is read in no particular order; keeping the smallest name makes the message
        // the same each time.
        if (first.empty() || name < first) first = name;
        ++n;
    }
    if (n == 0) return;
    warning(std::string(output_folder) + "/ already holds " + std::to_string(n) + " snapshot file" +
            (n == 1 ? "" : "s") + " of an earlier run (" + first + (n > 1 ? ", ..." : "") +
            "); this run replaces those it writes again and leaves the others, so the folder will mix the two runs; "
            "empty it first for the snapshots of this run alone");
}

} // namespace vq
