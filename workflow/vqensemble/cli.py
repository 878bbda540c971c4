#!/usr/bin/python3
"""The workflow's steps: check an ensemble file, run one member, aggregate."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from vqensemble import config  # noqa: E402


def main(argv=None):
    p = argparse.ArgumentParser(prog="vqensemble")
    sub = p.add_subparsers(dest="step", required=True)
    c = sub.add_parser("check")
    c.add_argument("ensemble")
    r = sub.add_parser("run")
    r.add_argument("ensemble")
    r.add_argument("name")
    r.add_argument("--output")
    r.add_argument("--program", default="vornaquell")
    r.add_argument("--threads", type=int, default=1)
    a = sub.add_parser("aggregate")
    a.add_argument("ensemble")
    a.add_argument("--output")
    args = p.parse_args(argv)
    try:
        ens = config.load(args.ensemble, getattr(args, "output", None))
    except config.EnsembleError as e:
        print(f"vornaquell-ensemble: {e}", file=sys.stderr)
        return 1
    if args.step == "check":
        print(f"{ens.file}: {len(ens.members)} members of {ens.base} ({ens.nx} x {ens.ny} cells)")
    elif args.step == "run":
        if args.name not in ens.by_name:
            print(f"vornaquell-ensemble: {ens.file}: no member named {args.name}", file=sys.stderr)
            return 1
        from vqensemble import member

        try:
            member.run(ens, args.name, args.program, args.threads, in_job=True)
        except member.Interrupted as e:
            # no status: the job fails, and the member's next job goes on from the checkpoint
            print(f"vornaquell-ensemble: {e}", file=sys.stderr)
            return 1
    else:
        from vqensemble import aggregate  # numpy and netCDF: only here

        aggregate.main(ens, os.path.join(ens.output, "ensemble.nc"), os.path.join(ens.output, "members.csv"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
