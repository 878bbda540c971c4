/*
 * Saves the state of a run to a checkpoint file and takes a run up again from one.
 * CheckpointWriter::write() collects notes and values in a StateWriter, stages them and leaves the
 * flush to a thread, which settle() joins before its result is looked at or another flush begins.
 * Going on takes two calls: open_checkpoint() compares program, build, options and the digests of
 * the inputs, then resume_run() compares the input paths and fills the products, the state and the
 * schedules. The keys written and read must stay the same on both sides.
 */
#include "run/checkpoint.hpp"

#include <cerrno>
#include <charconv>
#include <system_error>
#include <unistd.h>

#include "io/console.hpp"
#include "io/errors.hpp"
#include "io/number_text.hpp"
#include "io/sha256.hpp"
#include "run/saved_state.hpp"
#include "run/snapshot.hpp"

#ifndef VQ_VERSION
#define VQ_VERSION "unknown"
#endif

namespace vq {

namespace {

std::string joined(const std::vector<std::string> &lines)
{
    std::string t;
    for (const std::string &l : lines)
        t.append(l).append("\n");
    return t;
}

// The executable, as it is on the disk: another build of the same version
// may compute otherwise, and its state may be laid out otherwise.
std::string build_digest()
{
    try {
        return file_sha256("/proc/self/exe");
    } catch (const InputError &) {
        // An executable that cannot be read gives an empty digest instead of ending the run;
        // open_checkpoint() shows it as "unknown".
        return "";
    }
}

// Puts the text of joined() on one line for a message: the lines --gauges and g.csv come out as
// '--gauges g.csv'.
std::string quoted(const std::string &text)
{
    std::string t = text;
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    for (char &c : t)
        if (c == '\n') c = ' ';
    return "'" + t + "'";
}

} // namespace

RunIdentity run_identity(const std::vector<RunFile> &inputs, const std::vector<std::string> &arguments)
{
    RunIdentity id;
    id.program = "vornaquell " VQ_VERSION;
    id.build = build_digest();
    for (const RunFile &f : inputs)
        id.inputs.push_back({f, file_sha256(f.path)});
    id.options = joined(arguments);
    return id;
}

CheckpointWriter::CheckpointWriter(float every, float from, std::string file, RunIdentity id)
    : every_(every), next_(from + every), file_(std::move(file)), id_(std::move(id))
{
}

CheckpointWriter::~CheckpointWriter()
{
    // Destroying a joinable std::thread would end the program, and the thread still uses members
    // of this object.
    if (flushing_.joinable()) flushing_.join();
}

void CheckpointWriter::settle()
{
    // The join comes first: until the thread has ended, failure_ and room_ belong to it.
    if (flushing_.joinable()) flushing_.join();
    if (failure_.empty()) {
        // Only a checkpoint that got through moves this mark on; after a failure the next one
        // counts on the same snapshots again.
        snapshots_on_disk_ = snapshots_counted_;
        return;
    }
    const std::string why = std::move(failure_);
    failure_.clear();
    throw OutputError(why);
}

void CheckpointWriter::write(ModelState &s, const Schedule &sch, RunObserver *observer)
{
    next_ = s.clock.time + every_; // also after a checkpoint that fails: the next is tried a period later
    // Joins the thread of the checkpoint before, as assigning to a std::thread that is still
    // joinable would end the program. A failure of that checkpoint is thrown here, before anything
    // new is gathered.
    settle();
    StateWriter w;
    w.note("program", id_.program);
    w.note("build", id_.build);
    w.note("options", id_.options);
    w.note("inputs", std::to_string(id_.inputs.size()));
    for (std::size_t k = 0; k < id_.inputs.size(); ++k) {
        const std::string key = "input." + std::to_string(k + 1);
        w.note(key, id_.inputs[k].file.path);
        w.note(key + ".what", id_.inputs[k].file.what);
        w.note(key + ".sha256", id_.inputs[k].sha256);
    }
    w.note("time", float_text(s.clock.time));
    w.note("console_bytes", std::to_string(console_bytes()));
    save_model_state(s, w);
    w.value("schedule.tprint", sch.tprint);
    w.value("schedule.tsnap", sch.tsnap);
    w.value("schedule.nsnap", sch.nsnap);
    w.value("schedule.completed", sch.completed);
    w.value("console.bytes", console_bytes());
    if (observer) observer->save(w);
    // The snapshots written since the checkpoint before (since the start at
    // the first: a continued run does not write those before again) reach
    // the disk before this one stands under its name.
    for (int n = snapshots_on_disk_ + 1; n <= sch.nsnap; ++n)
        for (const char *stem : {"output\\eta", "output\\u", "output\\bed", "output\\dbed"})
            w.counts_on(snapshot_name(stem, n));
    // Becomes snapshots_on_disk_ at the next settle() that finds no failure. With 3 on the disk
    // and nsnap 5, this checkpoint counts on numbers 4 and 5.
    snapshots_counted_ = sch.nsnap;
    // Done on the calling thread, so that the next steps may change the state while the flush goes
    // on.
    UnsettledFile f = w.stage(file_, room_);
    // Also grows the staging area where its capacity was too small: for 64 MiB wanted it reserves
    // 64 + 1 + 1 = 66 MiB, which leaves room for a slightly larger state.
    auto flush = [this, f]() mutable {
        try {
            vq::settle(f);
        } catch (const OutputError &e) {
            // An exception that leaves a thread's function would end the program, so its text is
            // kept for settle() to throw.
            failure_ = e.what();
        }
        // room for the next checkpoint, where this one found too little
        if (f.wanted > room_.capacity()) room_.reserve(f.wanted + f.wanted / 64 + (std::size_t{1} << 20));
    };
    try {
        // The thread gets a copy of flush, so flush can still be called below when no thread
        // starts.
        flushing_ = std::thread(flush);
    } catch (const std::system_error &) {
        flush(); // no thread to be had: the run waits for the disk
    }
}

StateReader open_checkpoint(const std::string &file, const std::vector<std::string> &arguments)
{
    StateReader r = StateReader::from_file(file);
    const auto note = [&](const char *key) {
        const std::string *v = r.note(key);
        if (!v) throw InputError(file + ": the checkpoint is damaged (it has no note '" + key + "')");
        return *v;
    };
    // No inputs are handed over: their digests are taken below, from the paths the checkpoint
    // names.
    const RunIdentity me = run_identity({}, arguments);
    const std::string program = note("program"), build = note("build");
    if (program != me.program || build != me.build)
        throw InputError(file + ": the checkpoint was written by another program (" + program + ", build " +
                         (build.empty() ? "unknown" : build.substr(0, 12)) + "); this is " + me.program + ", build " +
                         (me.build.empty() ? "unknown" : me.build.substr(0, 12)) +
                         ": a run continues only with the program that began it");
    const std::string options = note("options");
    if (options != me.options)
        throw InputError(file + ": the checkpoint was written for other options (" + quoted(options) +
                         "; this run has " + quoted(me.options) +
                         "): a run continues only with the options it began with");
    std::size_t inputs = 0;
    const std::string count = note("inputs");
    std::from_chars(count.data(), count.data() + count.size(), inputs);
    for (std::size_t k = 1; k <= inputs; ++k) {
        const std::string key = "input." + std::to_string(k);
        const std::string path = note(key.c_str()), what = note((key + ".what").c_str()),
                          sum = note((key + ".sha256").c_str());
        std::string now;
        try {
            now = file_sha256(path);
        } catch (const InputError &) {
            throw InputError(file + ": the checkpoint was written for other inputs: " + what + ", " + path +
                             ", cannot be read now");
        }
        if (now != sum)
            throw InputError(file + ": the checkpoint was written for other inputs: " + what + ", " + path +
                             ", has changed since (its SHA-256 is " + now.substr(0, 12) + "..., the checkpoint's " +
                             sum.substr(0, 12) + "...)");
    }
    return r;
}

void resume_run(const StateReader &r, const std::vector<RunFile> &inputs, ModelState &s, Schedule &sch,
                RunObserver *observer)
{
    // the same control file names the same inputs; a path that differs all
    // the same would be read without being checked
    const std::string count = std::to_string(inputs.size());
    // Compared as text: for 3 inputs the note must read "3", and input.1 to input.3 must name the
    // same paths in the same order.
    bool same = r.note("inputs") && *r.note("inputs") == count;
    for (std::size_t k = 0; same && k < inputs.size(); ++k) {
        const std::string *path = r.note("input." + std::to_string(k + 1));
        same = path && *path == inputs[k].path;
    }
    if (!same)
        throw InputError(r.file() + ": the checkpoint was written for other inputs (this run reads other files)");
    // the products first, while the state is the initial one their start takes
    if (observer) observer->resume(run_view(s), r);
    restore_model_state(s, r);
    sch.tprint = r.value<float>("schedule.tprint");
    sch.tsnap = r.value<float>("schedule.tsnap");
    sch.nsnap = r.value<int>("schedule.nsnap");
    sch.completed = r.value<float>("schedule.completed");
    set_console_bytes(r.value<long long>("console.bytes"));
}

} // namespace vq
