#!/usr/bin/python3
"""A run killed by SIGKILL at random moments and continued each time from its
last checkpoint ends with the files of a run never stopped, byte for byte:
snapshots, maxima, gauges, the boundary column and the console lines; and
the NetCDF file with the same data (compared as ncdump prints it, less the
history and the wall-clock time: the storage library lays out the bytes of
a file written again otherwise). A kill inside the storage library's write
can leave the NetCDF file unreadable; the continued run builds it again from
the log of its records, as one run here does whose file is overwritten with
noise after its checkpoint.
The uninterrupted run goes on one thread and without checkpoints, the
interrupted ones on several threads. SIGTERM and SIGUSR1 write a checkpoint
before the run stops. One run is killed after a checkpoint taken on a
snapshot step while the flood runs over land.

    kill_restart_test.py BINARY [SEED]
"""
import math
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

NX, NY, DX = 132, 128, 5.0  # enough cells for two threads
CHECKPOINT = "output/checkpoint.vqstate"


def grid(path, header, f, fmt="%8.2f"):
    with open(path, "w") as out:
        out.write(header + "\n")
        for i in range(1, NX + 1):
            vals = [f(i, j) for j in range(1, NY + 1)]
            for k in range(0, NY, 10):
                out.write("".join(fmt % v for v in vals[k:k + 10]) + "\n")


def scenario(folder):
    """A shelf and a beach with a town, a wave that floods it, sediment."""
    os.makedirs(os.path.join(folder, "output"))
    def bed(i, j):
        return -4.0 + 6.0 * max(0, i - 60) / (NX - 60) + 0.3 * ((j * 7) % 5) / 5.0
    grid(os.path.join(folder, "bathy.dat"), "%5d%5d%10.2f%10.2f%10.2f" % (NX, NY, 0.0, 0.0, DX), bed)
    grid(os.path.join(folder, "occ.dat"), "occupancy",
         lambda i, j: 50.0 if i > 110 and i % 4 < 2 and j % 5 < 3 else 0.0)
    grid(os.path.join(folder, "mask.dat"), "mask", lambda i, j: 1.0 if j <= 2 or j >= NY - 1 else 0.0)
    with open(os.path.join(folder, "vornaquell.ctl"), "w") as out:
        out.write("0.5 10.0 2.0\n0.9 1.1 5\n0.0 1.8 1.0 -0.3 0.0\nbathy.dat\n0\n0 0.0009\nnone\n"
                  "1 0.0\nocc.dat\nyes\nmask.dat\n0 8.0\nnone\n0.0002\nnone\n0.4\n2.65\n")
    with open(os.path.join(folder, "gauges.txt"), "w") as out:
        out.write("offshore 20 64\n\"beach, north\" 100 100\ntown 115 40\n")
    # a source offshore: a hump of the sea and a bed that subsides at the coast
    grid(os.path.join(folder, "surface.dat"), "%5d%5d" % (NX, NY),
         lambda i, j: 0.4 * math.exp(-((i - 30) ** 2 + (j - 64) ** 2) / 200.0), "%8.3f")
    grid(os.path.join(folder, "change.dat"), "%5d%5d" % (NX, NY), lambda i, j: -0.2 if i > 90 else 0.0, "%8.3f")


def has_netcdf(binary):
    return "with netCDF-C" in subprocess.run([binary, "--version"], capture_output=True, text=True).stdout


def arguments(netcdf):
    a = ["--maxima", "--gauges", "gauges.txt", "--boundary-out", "40", "--initial-surface", "surface.dat",
         "--initial-bed-change", "change.dat"]
    return a + ["--netcdf"] if netcdf else a


def start(binary, folder, args, threads, console):
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    with open(os.path.join(folder, "stderr.txt"), "ab") as err:
        return subprocess.Popen([binary] + args, cwd=folder, env=env, stdout=console, stderr=err)


def console_bytes(folder):
    with open(os.path.join(folder, CHECKPOINT), "rb") as f:
        for line in f:
            if line.startswith(b"console_bytes "):
                return int(line.split()[1])
            if line == b"\n":
                break
    raise AssertionError("the checkpoint has no console_bytes")


def go_on(binary, folder, args, threads, stop_at=None, sig=signal.SIGKILL, at_checkpoint=False, every="1.5"):
    """Starts the run, or continues it from its checkpoint when there is one
    (the console file cut back to the checkpoint's count, as a wrapper
    does); stops it after stop_at seconds when given, or once it has
    written its first checkpoint. Returns the status."""
    path = os.path.join(folder, "console.txt")
    extra = []
    if os.path.exists(os.path.join(folder, CHECKPOINT)):
        extra = ["--restart", CHECKPOINT]
        with open(path, "r+b") as f:
            f.truncate(console_bytes(folder))
    else:
        open(path, "wb").close()
    with open(path, "ab") as console:
        p = start(binary, folder, args + ["--checkpoint-every", every] + extra, threads, console)
        if at_checkpoint:
            while p.poll() is None and not os.path.exists(os.path.join(folder, CHECKPOINT)):
                time.sleep(0.005)
            p.send_signal(sig)
        elif stop_at is not None:
            try:
                p.wait(stop_at)
            except subprocess.TimeoutExpired:
                p.send_signal(sig)
        return p.wait(120)


def netcdf_data(path):
    """The file as ncdump shows it, less what differs from run to run."""
    text = subprocess.run(["ncdump", path], capture_output=True, text=True, check=True).stdout
    return "\n".join(l for l in text.splitlines()[1:] if ":history" not in l and ":wall_clock_seconds" not in l)


def damage_netcdf(folder):
    """What a kill inside the library's write can leave: a file that is no
    NetCDF file, under its temporary name."""
    for name in (".vornaquell.nc.tmp", "vornaquell.nc"):
        path = os.path.join(folder, "output", name)
        if os.path.exists(path):
            with open(path, "r+b") as f:
                f.write(os.urandom(4096))


def same_results(ref, run):
    problems = []
    names = sorted(os.listdir(os.path.join(ref, "output")))
    got = sorted(os.listdir(os.path.join(run, "output")))
    if names != got:
        problems.append("output/ holds %s, not %s" % (got, names))
    for n in names:
        a, b = os.path.join(ref, "output", n), os.path.join(run, "output", n)
        if not os.path.exists(b):
            continue
        if n.endswith(".nc"):
            if netcdf_data(a) != netcdf_data(b):
                problems.append("the data of output/%s differ" % n)
        elif open(a, "rb").read() != open(b, "rb").read():
            problems.append("output/%s differs" % n)
    for n in ("console.txt", "depth.mdt", "checkwrite.dat"):
        if open(os.path.join(ref, n), "rb").read() != open(os.path.join(run, n), "rb").read():
            problems.append(n + " differs")
    return problems


def main():
    binary = os.path.abspath(sys.argv[1])
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else random.randrange(1 << 30)
    rnd = random.Random(seed)
    print("seed %d" % seed)
    netcdf = has_netcdf(binary) and shutil.which("ncdump") is not None
    args = arguments(netcdf)
    work = tempfile.mkdtemp(prefix="vq_kill_")
    failures = []
    try:
        ref = os.path.join(work, "ref")
        scenario(ref)
        t0 = time.monotonic()
        with open(os.path.join(ref, "console.txt"), "wb") as console:
            status = start(binary, ref, args, 1, console).wait(120)
        wall = time.monotonic() - t0
        assert status == 0, "the uninterrupted run ended with status %d" % status
        print("uninterrupted run: %.2f s" % wall)

        # two runs, each killed at three random moments and continued
        for threads in (2, 3):
            run = os.path.join(work, "killed%d" % threads)
            scenario(run)
            moments = []
            for _ in range(3):
                at = rnd.uniform(0.05, 0.8) * wall
                moments.append(round(at, 3))
                status = go_on(binary, run, args, threads, stop_at=at)
                if status == 0:
                    break
            status = go_on(binary, run, args, threads)
            label = "%d threads, killed after %s s" % (threads, moments)
            if status != 0:
                failures.append("%s: the last run ended with status %d: %s" %
                                (label, status, open(os.path.join(run, "stderr.txt")).read()[-400:]))
                continue
            problems = same_results(ref, run)
            failures += ["%s: %s" % (label, p) for p in problems]
            print("%s: %s" % (label, "different files" if problems else "same files"))

        # a stop signal writes a checkpoint first; its exit status is 128 + the signal
        for sig in (signal.SIGTERM, signal.SIGUSR1):
            run = os.path.join(work, sig.name)
            scenario(run)
            status = go_on(binary, run, args, 2, sig=sig, at_checkpoint=True)
            err = open(os.path.join(run, "stderr.txt")).read()
            if status != 128 + sig.value or "checkpoint at simulated time" not in err:
                failures.append("%s: status %d, stderr %r" % (sig.name, status, err[-300:]))
                continue
            if sig == signal.SIGUSR1 and netcdf:
                damage_netcdf(run)
            status = go_on(binary, run, args, 2)
            problems = same_results(ref, run) if status == 0 else ["the continued run ended with status %d" % status]
            failures += ["%s: %s" % (sig.name, p) for p in problems]
            print("%s: status %d, then continued: %s" % (sig.name, 128 + sig.value,
                                                          "different files" if problems else "same files"))

        # a checkpoint on a snapshot step (the first past 7 s) while the flood
        # runs up the beach: the snapshot sets the velocity of dry cells to
        # zero after the step took its previous level, which the next step
        # reads; the run killed there goes on as the uninterrupted one
        run = os.path.join(work, "on_snapshot")
        scenario(run)
        status = go_on(binary, run, args, 2, at_checkpoint=True, every="7")
        if status != -signal.SIGKILL:
            failures.append("on a snapshot step: the run was not killed after its checkpoint (status %d)" % status)
        else:
            status = go_on(binary, run, args, 2, every="7")
            problems = same_results(ref, run) if status == 0 else ["the continued run ended with status %d" % status]
            failures += ["checkpoint on a snapshot step: %s" % p for p in problems]
            print("killed after a checkpoint on a snapshot step, continued: %s" %
                  ("different files" if problems else "same files"))
    finally:
        if not failures:
            shutil.rmtree(work)
        else:
            print("kept in " + work)
    for f in failures:
        print("FAIL " + f)
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
