"""The progress bar: drawn on a terminal and cleared at the end, absent on a
pipe, and the standard output the same either way."""

import os
import pty
import shutil
import subprocess
import time
import tty
import unittest

import scenario


def read_all(fd):
    out = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:          # the other end closed: EIO on Linux
            break
        if not chunk:
            break
        out += chunk
    return out


def run_on_terminal(folder, stdout_too=False):
    """Runs the model with standard error (and standard output, when asked) on
    a new pseudo-terminal in raw mode; returns (stdout, terminal text, status).
    Each run starts with an empty output folder, as a fresh run does (the
    snapshots of an earlier run there would be warned of)."""
    shutil.rmtree(os.path.join(folder, "output"))
    os.mkdir(os.path.join(folder, "output"))
    master, slave = pty.openpty()
    tty.setraw(slave)                     # no newline translation: the bytes as written
    p = subprocess.Popen([scenario.BINARY], cwd=folder, stdin=subprocess.DEVNULL,
                         stdout=slave if stdout_too else subprocess.PIPE, stderr=slave)
    os.close(slave)
    out = b"" if stdout_too else p.stdout.read()
    text = read_all(master)
    os.close(master)
    status = p.wait()
    if p.stdout:
        p.stdout.close()
    return out, text, status


class ProgressBar(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = scenario.small_beach()
        piped = subprocess.run([scenario.BINARY], cwd=cls.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        cls.piped_out, cls.piped_err, cls.piped_status = piped.stdout, piped.stderr, piped.returncode

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_a_terminal_shows_the_bar_and_ends_with_the_line_cleared(self):
        out, text, status = run_on_terminal(self.work)
        self.assertEqual(status, 0)
        self.assertIn(b"[", text)
        self.assertIn(b"% ", text)
        self.assertIn(b" of 60.0 s", text)
        self.assertIn(b"steps/s", text)
        # a run of a second has no steady rate yet to estimate from
        self.assertIn(b"estimating", text)
        self.assertNotIn(b"\n", text)
        self.assertNotIn(b"\x1b", text)       # no control sequences: any terminal shows it
        # the last write blanks the line and returns to its start
        last = text.rsplit(b"\r", 2)
        self.assertEqual(last[2], b"")
        self.assertEqual(last[1].strip(b" "), b"")
        self.assertGreaterEqual(len(last[1]), max(len(line) for line in text.split(b"\r")))
        self.assertEqual(out, self.piped_out)

    def test_a_pipe_shows_nothing(self):
        self.assertEqual(self.piped_status, 0)
        self.assertEqual(self.piped_err, b"")
        self.assertIn(b"time1=", self.piped_out)

    def test_the_bar_never_shares_a_line_with_the_console(self):
        _, text, status = run_on_terminal(self.work, stdout_too=True)
        self.assertEqual(status, 0)
        # what stays on each line is the console's line: the bar was cleared before it
        lines = [line.rsplit(b"\r", 1)[-1] for line in text.split(b"\n")]
        self.assertEqual(b"\n".join(lines), self.piped_out)
        for line in text.split(b"\n"):
            self.assertNotIn(b"time1=", line.rsplit(b"\r", 1)[0] if b"\r" in line else b"")


class RedrawRate(unittest.TestCase):
    def test_at_most_four_redraws_a_second(self):
        work = scenario.small_beach()
        try:
            # a longer run of the same beach: 600 s
            ctl = os.path.join(work, "vornaquell.ctl")
            with open(ctl) as f:
                text = f.read().replace("1.0 60.0 10.0", "1.0 600.0 100.0", 1)
            with open(ctl, "w") as f:
                f.write(text)
            start = time.monotonic()
            _, text, status = run_on_terminal(work)
            seconds = time.monotonic() - start
            self.assertEqual(status, 0)
            draws = text.count(b"\r[")
            self.assertGreaterEqual(draws, 1)
            self.assertLessEqual(draws, 4 * seconds + 1)
        finally:
            shutil.rmtree(work)


if __name__ == "__main__":
    unittest.main()
