#pragma once
// The files of a run: what it reads and what it writes. Before it writes
// anything, every input is compared with every output (by path, by the path
// with its links resolved, and by device and inode); an input that is also an
// output would be destroyed before it is read, or replaced by the results,
// and is refused. Outputs left in output/ by an earlier run are named too.
#include <string>
#include <string_view>
#include <vector>

#include "run/command_line.hpp"
#include "state/model_state.hpp"

namespace vq {

struct RunFile {
    std::string path;
    std::string what; // for messages: "the roughness file (vornaquell.ctl, record 7)"
};

struct RunFiles {
    std::vector<RunFile> inputs, outputs; // outputs besides the snapshots
};

// The files the options of the command line read and write.
RunFiles option_files(const Options &o);

// Whether a file name is that of a snapshot ("eta007.mdt", "dbed***.mdt").
bool is_snapshot_name(std::string_view name);

// Every file the run reads: the control file, the inputs it names (those
// its switches have read) and those of `files`.
std::vector<RunFile> run_inputs(const ModelState &s, const RunFiles &files);

// Where a run writes its checkpoints (--checkpoint-every).
inline constexpr const char *checkpoint_file_name = "output/checkpoint.vqstate";

// Adds the inputs the control file names (those its switches have read) and
// the run's own outputs, then throws InputError naming both files of the
// first input that is also an output (a snapshot included).
void check_run_files(const ModelState &s, RunFiles files);

// Warns when output/ holds snapshots of an earlier run, which this run will
// leave where it writes no snapshot of the same name.
void warn_of_earlier_snapshots();

} // namespace vq
