"""One member: its folder built from the base, the model run in it, the
outcome kept in status.json (also when the run fails)."""

import json
import os
import shutil
import signal
import subprocess
import threading
import time

from vqensemble import config, forcing, scenario

# Files the model writes into its folder: an input of that name is copied,
# never linked, so that the base is never written to.
MODEL_WRITES = ("depth.mdt", "checkwrite.dat")
# Names the workflow itself writes or links in a member's folder: an input of
# the base named so is linked under a name of its own (the base is never
# written through a link, and no input stands where another file must).
WORKFLOW_NAMES = ("vornaquell.ctl", "console.txt", "stderr.txt", "status.json", "status.json.tmp",
                  "status.failed.json", "continued.json", "inflow.csv", "gauges.txt", "georef.json",
                  "vornaquell.options", "output") + tuple(
                      key + suffix for key in config.SOURCE_GRIDS for suffix in (".dat", ".tif", ".nc"))
OPTIONS = ["--maxima", "--netcdf"]
# Largest grid the program takes without --large-grid.
LARGEST_GRID = (1099, 1599)
# A member writes this many checkpoints over its run; one that was stopped
# (a cluster's time limit, a pre-emption, the ensemble interrupted) goes on
# from its last when it runs again.
CHECKPOINTS_PER_RUN = 10
CHECKPOINT = os.path.join("output", "checkpoint.vqstate")
# Kept across the continuations of a member: what it wrote, and from where it went on.
KEPT = ("output", "console.txt", "stderr.txt", "continued.json")
# Exit statuses of a run stopped by SIGINT, SIGUSR1 or SIGTERM after a checkpoint.
STOPPED = (130, 138, 143)


class Interrupted(Exception):
    """The member's run was stopped and left a checkpoint: it has no outcome
    yet, and goes on from the checkpoint when it runs again."""


def _items_text(items):
    out = []
    for it in items:
        if it.startswith("\0"):
            out.append("'" + it[1:].replace("'", "''") + "'")
        else:
            out.append(it)
    return ", ".join(out)


def _link(src, dst):
    if os.path.basename(dst) in MODEL_WRITES:
        shutil.copyfile(src, dst)
    else:
        os.symlink(os.path.realpath(src), dst)


def _clear(d, keep_output):
    """The member's folder emptied; a member that goes on from its checkpoint
    keeps its outputs and logs (its inputs are made again, the same)."""
    if not keep_output:
        if os.path.lexists(d):
            shutil.rmtree(d)
        return
    for e in os.listdir(d):
        p = os.path.join(d, e)
        if e in KEPT:
            continue
        if os.path.isdir(p) and not os.path.islink(p):
            shutil.rmtree(p)
        else:
            os.unlink(p)


def build(ens, m, program, keep_output=False):
    """Builds the member's folder from the base; returns the model's command line."""
    d = ens.member_dir(m.name)
    _clear(d, keep_output)
    os.makedirs(os.path.join(d, "output"), exist_ok=True)
    c = ens.control
    changes, note = {}, f"   ensemble member {m.name}"
    duration = m.duration if m.duration is not None else c.comp_time
    r1 = list(c.records[1].items)
    if duration != c.comp_time:
        r1[1] = scenario.number_text(duration)
        changes[1] = _items_text(r1) + note
    args = OPTIONS + m.options
    if duration > 0.0:
        args += ["--checkpoint-every", scenario.number_text(duration / CHECKPOINTS_PER_RUN)]
    if ens.nx > LARGEST_GRID[0] or ens.ny > LARGEST_GRID[1]:
        args.append("--large-grid")
    inflow = forcing.read_inflow(m.inflow, duration) if m.inflow else None
    if inflow is not None and forcing.program_has_inflow(program):
        forcing.write_scaled_inflow(os.path.join(d, "inflow.csv"), *inflow, m.inflow_factor)
        args += ["--inflow", "inflow.csv"]
        rec3 = forcing.record3(c, duration, 1.0) if duration != c.comp_time else None
    else:
        rec3 = forcing.record3(c, duration, m.inflow_factor, inflow)
    if rec3 is not None:
        nts, ts = rec3
        if nts != c.nts:
            r2 = list(c.records[2].items)
            r2[2] = str(nts)
            changes[2] = _items_text(r2) + note
        changes[3] = " ".join(scenario.number_text(v) for v in ts) + note
    files = c.input_files()
    rewritten = {}
    if m.offset != 0.0:
        g = scenario.Grid(os.path.join(ens.base, files[4]), ens.nx, ens.ny, scenario.DECIMALS[4])
        # The still water rises by the offset: the bed, measured from it, sinks.
        g.values = g.values + m.offset if c.isign != 0 else g.values - m.offset
        rewritten[4] = g
    if m.roughness_factor != 1.0:
        if c.irgh == 0:
            r6 = list(c.records[6].items)
            r6[1] = scenario.number_text(c.rgh0 * m.roughness_factor)
            changes[6] = _items_text(r6) + note
        else:
            g = scenario.Grid(os.path.join(ens.base, files[7]), ens.nx, ens.ny, scenario.DECIMALS[7])
            g.values = g.values * m.roughness_factor
            rewritten[7] = g
    for n, name in files.items():
        local = name
        if n in rewritten or "/" in name or name in ("", ".", "..") or name in WORKFLOW_NAMES:
            local = f"ens_r{n:02d}.dat"
            changes[n] = f"'{local}'" + note
        dst = os.path.join(d, local)
        if n in rewritten:
            rewritten[n].write(dst)
        elif not os.path.lexists(dst):
            _link(os.path.join(ens.base, name), dst)
    # Beside its georef.json the program writes its NetCDF file on the site's map.
    georef = os.path.join(ens.base, "georef.json")
    if os.path.isfile(georef):
        _link(georef, os.path.join(d, "georef.json"))
    if ens.gauges:
        _link(ens.gauges, os.path.join(d, "gauges.txt"))
        args += ["--gauges", "gauges.txt"]
    # the member's tsunami source, under a name of the folder's own
    for key, option in config.SOURCE_GRIDS.items():
        grid = getattr(m, key)
        if grid:
            local = key + (config.raster_suffix(grid) or ".dat")
            _link(grid, os.path.join(d, local))
            args += [option, local]
    c.write(os.path.join(d, scenario.CONTROL), changes)
    return [program] + args


def _own_file(path, append=False):
    """A file of the member's own, never one a link under its name leads to."""
    if os.path.islink(path):
        os.unlink(path)
    how = os.O_APPEND if append else os.O_TRUNC
    return os.fdopen(os.open(path, os.O_WRONLY | os.O_CREAT | how | os.O_NOFOLLOW | os.O_CLOEXEC, 0o666), "ab")


def _message(stderr_path, status):
    try:
        with open(stderr_path, encoding="utf-8", errors="replace") as f:
            lines = [l.strip() for l in f if l.strip() and not l.startswith("warning")]
    except OSError:
        lines = []
    if lines:
        return lines[-1]
    return f"killed by signal {-status}" if status < 0 else f"exit status {status}"


def _checkpoint_note(path, key):
    """A note of the checkpoint's header ("time", "console_bytes")."""
    with open(path, "rb") as f:
        for line in f:
            if line == b"\n":
                break
            k, _, v = line.decode("utf-8", "replace").rstrip("\n").partition(" ")
            if k == key:
                return v
    raise ValueError(f"{path}: no {key} in its header")


def _continued(d):
    try:
        with open(os.path.join(d, "continued.json"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return []


def _call(command, d, env, resume, in_job):
    """Runs the model in the member's folder; its console lines go on where
    the checkpoint left them. Returns its exit status."""
    console = os.path.join(d, "console.txt")
    if resume:
        keep = int(_checkpoint_note(os.path.join(d, CHECKPOINT), "console_bytes"))
        with _own_file(console, append=True) as out:
            out.truncate(keep)
    with _own_file(console, append=True) as out, _own_file(os.path.join(d, "stderr.txt"), append=resume) as err:
        # In a cluster's job, the scheduler's warning and its stop reach every
        # process of the job: they are the model's to act on (it writes a
        # checkpoint, then stops), and this process waits for it to end.
        # (Caught here, they are the default again in the model.)
        if in_job:
            for sig in (signal.SIGTERM, signal.SIGUSR1, signal.SIGINT):
                signal.signal(sig, lambda _s, _f: None)
        try:
            p = subprocess.Popen(command, cwd=d, stdout=out, stderr=err, env=env)
        except OSError as e:
            err.write(f"{command[0]}: cannot start the program ({e.strerror})\n".encode())
            return 127
        return p.wait()


def run(ens, name, program, threads, progress=False, in_job=False):
    """Builds and runs the member, or continues its run from the checkpoint
    a stopped run left; with `progress`, says on standard output how it went
    and how many members are done. Raises Interrupted when the run is
    stopped again, leaving a checkpoint and no status."""
    m = ens.by_name[name]
    d = ens.member_dir(name)
    status = {"name": name, "parameters": m.parameters(), "threads": threads}
    checkpoint = os.path.join(d, CHECKPOINT)
    resume = os.path.isfile(checkpoint)
    try:
        command = build(ens, m, program, keep_output=resume)
    except (OSError, scenario.ScenarioError, forcing.ForcingError) as e:
        os.makedirs(d, exist_ok=True)
        status.update(exit_status=1, run_time_s=0.0, message=f"member folder: {e}")
        _write_status(ens, name, status)
        if progress:
            _say_done(ens, status)
        return
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    continued = _continued(d) if resume else []
    start = time.monotonic()
    rc = 1
    if resume:
        at = float(_checkpoint_note(checkpoint, "time"))
        rc = _call(command + ["--restart", CHECKPOINT], d, env, True, in_job)
        why = _message(os.path.join(d, "stderr.txt"), rc) if rc == 1 else ""
        if "the checkpoint" in why or "cannot be continued" in why:
            # a checkpoint of other inputs (the ensemble file changed), or
            # damaged: the member starts again
            status["checkpoint_refused"] = why
            command = build(ens, m, program)
            resume, continued = False, []
        else:
            continued.append(at)
            with open(os.path.join(d, "continued.json"), "w", encoding="utf-8") as f:
                json.dump(continued, f)
    if not resume:
        rc = _call(command, d, env, False, in_job)
    elapsed = time.monotonic() - start
    if (rc in STOPPED or rc < 0) and os.path.isfile(checkpoint):
        raise Interrupted(f"member {name}: stopped ({_message(os.path.join(d, 'stderr.txt'), rc)}); "
                          "it goes on from its checkpoint when it runs again")
    status.update(exit_status=rc, run_time_s=round(elapsed, 3), command=command[1:], continued_from_s=continued)
    status["message"] = "" if rc == 0 else _message(os.path.join(d, "stderr.txt"), rc)
    if rc == 0 and not os.path.isfile(os.path.join(d, "output", "vornaquell.nc")):
        status.update(exit_status=1, message="the run wrote no output/vornaquell.nc")
    elif rc == 0 and ens.gauges:
        from vqensemble import arrivals  # numpy: imported while the first members run

        status["gauge_arrivals"] = arrivals.of_member(os.path.join(d, "output"))
    _write_status(ens, name, status)
    if progress:
        _say_done(ens, status)


# Members done, for the progress lines of one process: counted on disk once
# before the members run (start_progress), then one more as each ends.
_progress = {"done": 0}
_progress_lock = threading.Lock()


def start_progress(ens):
    _progress["done"] = sum(os.path.isfile(ens.status_path(m.name)) for m in ens.members)


def _say_done(ens, status):
    with _progress_lock:
        _progress["done"] += 1
        done = _progress["done"]
    how = "ok" if status["exit_status"] == 0 else f"failed (exit status {status['exit_status']})"
    print(f"vornaquell-ensemble: member {status['name']} {how} after {status['run_time_s']:.1f} s; "
          f"{done} of {len(ens.members)} members done", flush=True)


def _write_status(ens, name, status):
    path = ens.status_path(name)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(status, f, indent=1, sort_keys=True)
        f.write("\n")
    os.replace(path + ".tmp", path)
