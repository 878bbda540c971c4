#!/usr/bin/python3
"""The README's study, run as written: its commands taken from the README's
block, in the repository's folder, with /tmp/site (and /tmp/site-ensemble)
moved into a temporary folder and the programs of build/ taken from the
build folder given. The suite runs them with a simulated duration of 20 s
(--duration 600 becomes --duration 20 --dtout 2: ten snapshots, for the
export of the tenth; the ensemble's members run as long); `--whole` runs
them as they stand (the whole study: long).

    walkthrough_test.py REPO BUILD [--whole]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SHORT = ["--duration", "20", "--dtout", "2"]


def commands(readme):
    """The shell commands of the README's study block: the indented block
    under its heading, continuation lines joined."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    section = text.split("## A study, from the site's data to its report", 1)[1].split("\n## ", 1)[0]
    block = re.search(r"\n((?:    .*\n)+)", section).group(1)
    return [c.strip() for c in re.sub(r"\\\n\s*", " ", block).splitlines() if c.strip()]


def fail(why):
    print("walkthrough: " + why, file=sys.stderr)
    sys.exit(1)


def main():
    repo, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    whole = "--whole" in sys.argv[3:]
    work = tempfile.mkdtemp(prefix="vq_walkthrough.")
    site, ensemble = os.path.join(work, "site"), os.path.join(work, "site-ensemble")
    try:
        study = os.path.join(work, "ensemble.yaml")
        with open(os.path.join(repo, "examples", "site", "ensemble.yaml"), encoding="utf-8") as f:
            text = f.read().replace("base: /tmp/site", "base: " + site)
        with open(study, "w", encoding="utf-8") as f:
            f.write(text)
        run = commands(os.path.join(repo, "README.md"))
        if len(run) != 6:
            fail("the README's study has %d commands, not the six of prepare, run, export, report, ensemble and "
                 "its report" % len(run))
        for c in run:
            c = c.replace("examples/site/ensemble.yaml", study)
            c = c.replace("/tmp/site-ensemble", ensemble).replace("/tmp/site", site)
            c = re.sub(r'(^|\s|")(\$OLDPWD/)?build/', lambda m: m.group(1) + build + "/", c)
            if not whole:
                if "--duration 600" in c:
                    c = c.replace("--duration 600", " ".join(SHORT))
            print("$ " + c, flush=True)
            r = subprocess.run(["bash", "-c", c], cwd=repo, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, env=dict(os.environ, OMP_NUM_THREADS="2"))
            if r.returncode != 0:
                fail("exit status %d of\n  %s\n%s" % (r.returncode, c, r.stdout[-2000:]))
        for path in ["output/vornaquell.nc", "output/max_depth.mdt", "output/gis/max_depth.tif",
                     "output/gis/flooded.gpkg", "output/report/index.html", "output/report/max_depth.png"]:
            if not os.path.isfile(os.path.join(site, path)):
                fail("%s was not written" % os.path.join(site, path))
        for path in ["ensemble.nc", "members.csv", "report/index.html", "report/exceedance_0.5.png"]:
            if not os.path.isfile(os.path.join(ensemble, path)):
                fail("%s was not written" % os.path.join(ensemble, path))
        # the scenario's description at the head of both reports
        description = re.search(r'--description "([^"]*)"', " ".join(run)).group(1)
        for page in [os.path.join(site, "output", "report", "index.html"), os.path.join(ensemble, "report", "index.html")]:
            with open(page, encoding="utf-8") as f:
                if '<p class="description">%s</p>' % description not in f.read():
                    fail("%s lacks the description %r" % (page, description))
        with open(os.path.join(ensemble, "members.csv"), encoding="utf-8") as f:
            rows = f.read().splitlines()[1:]
        if len(rows) != 4 or any(",ok," not in r for r in rows):
            fail("the ensemble's members did not all run: %s" % rows)
        # the example's plot of the exported depth
        png = os.path.join(work, "max_depth.png")
        r = subprocess.run(["/usr/bin/python3", os.path.join(repo, "examples", "site", "plot_max_depth.py"),
                            os.path.join(site, "output", "gis", "max_depth.tif"), png],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if r.returncode != 0 or not os.path.isfile(png):
            fail("plot_max_depth.py failed: %s" % r.stdout[-2000:])
        print("walkthrough: the README's study ran%s" % ("" if whole else " (20 s of simulated time)"))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
