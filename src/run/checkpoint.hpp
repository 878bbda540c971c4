#pragma once
// Checkpoints: the whole state a run needs to go on, in one file, and the
// continuation of a run from it.
//
// A checkpoint is taken at the end of a time step, after its snapshot: the
// state the steps carry on (run/saved_state.hpp), the clock and the
// schedules, the count of console bytes, and what each product keeps (the
// maxima so far, the length of its tables, the records of the NetCDF file),
// whose files are first made whole on the disk. It names the program that
// wrote it and the SHA-256 of every input and the options of the run; a
// continuation is refused, naming the reason, for a damaged file, another
// program, or other inputs or options.
//
// A continued run reads its input again as the first run did, without
// printing again what that printed; it then takes the state from the
// checkpoint, cuts the tables back to their length at the checkpoint and
// writes over the NetCDF records and snapshots the stopped run wrote after
// it. Its files therefore end, byte for byte, as those of a run never
// stopped, and its console lines are those that run printed after the
// checkpoint.
#include <string>
#include <thread>
#include <vector>

#include "io/state_file.hpp"
#include "products/run_observer.hpp"
#include "run/run_files.hpp"
#include "run/time_loop.hpp"

namespace vq {

// What a run is: the program, the digests of its inputs, its options.
struct RunIdentity {
    std::string program; // "vornaquell VERSION"
    std::string build;   // SHA-256 of the executable; empty where it cannot be read
    struct Input {
        RunFile file;
        std::string sha256;
    };
    std::vector<Input> inputs;
    std::string options; // the run's arguments, one a line
};

// The identity of this program, with the digests of `inputs` taken now.
RunIdentity run_identity(const std::vector<RunFile> &inputs, const std::vector<std::string> &arguments);

// Writes the checkpoints of one run.
//
// The run waits while the state is copied into a staging area kept for the
// run (the first checkpoint, which finds none yet, is written into the
// system's buffers); the write of the staging area to the disk, the flush of
// the outputs it counts on, and its rename into place go on beside the next
// steps, on a thread of its own, which takes little processor time: the
// device reads the staging area itself. Until it is in place the
// checkpoint before stands under the name, whole.
class CheckpointWriter {
  public:
    // Every `every` simulated seconds from `from`, into `file`.
    CheckpointWriter(float every, float from, std::string file, RunIdentity id);
    // Waits for the checkpoint still on its way to the disk.
    ~CheckpointWriter();
    CheckpointWriter(const CheckpointWriter &) = delete;
    CheckpointWriter &operator=(const CheckpointWriter &) = delete;
    bool due(float time) const { return time >= next_; }
    // The state at the end of a step, its products' included; throws
    // OutputError when its bytes cannot be written. The checkpoint before
    // must have settled.
    void write(ModelState &s, const Schedule &sch, RunObserver *observer);
    // Waits until the last checkpoint written is on the disk under its name;
    // throws OutputError naming it when it could not be put there.
    void settle();
    const std::string &file() const { return file_; }

  private:
    float every_, next_;
    std::string file_;
    RunIdentity id_;
    std::thread flushing_;
    std::string failure_; // of the flush, written by its thread before it ends
    StagingArea room_;    // the flush's until it ends
    // snapshots known on the disk, and those the checkpoint on its way counts on
    int snapshots_on_disk_ = 0, snapshots_counted_ = 0;
};

// Reads the checkpoint `file` and checks it against this program and
// `arguments` and against the inputs it names, as they are now; throws
// InputError naming what differs.
StateReader open_checkpoint(const std::string &file, const std::vector<std::string> &arguments);

// After the start-up (with its console lines and warnings held back): the
// inputs the run reads must be those of the checkpoint; then the products
// (which take what they need of the initial state, as at their start), the
// state and the schedules as the checkpoint left them.
void resume_run(const StateReader &r, const std::vector<RunFile> &inputs, ModelState &s, Schedule &sch,
                RunObserver *observer);

} // namespace vq
