#!/usr/bin/env python3
"""Batch use: one input over a range of values, one result per variant.

Makes a case with examples/network_run.py's network, sets the valve's
initial position to each value of a range, runs the steady computation of
each variant, and prints the valve's discharge beside the feed pipe's. A
run saves the case it runs, so each variant is written into the base case,
which ends holding the last one; and a save deletes the output file, so each
variant's results are read before the next variant is saved.

The computation programs here are stand-ins that solve no hydraulics: each
item's results are a fixed function of that item's own inputs (see
platform/programs/README.md). So the valve's position changes the valve's
results, by as much as the position changes, and leaves the feed pipe's as
they were; with the package's own programs both would follow the valve.

    python3 examples/batch_variants.py BIN_DIR [WORK_DIR]
"""
import argparse
import os
import sys
import tempfile

import pyflumo
from network_run import build_network, print_table, set_values

POSITIONS = [0.2, 0.4, 0.6, 0.8, 1.0]


def base_case(bin_dir, work_dir):
    """A saved case holding the example network."""
    case_path = os.path.join(work_dir, "base.hyi")
    model = pyflumo.FlumoEngine.create_new_flumo_case(case_path, bin_dir)
    if model is None:
        raise SystemExit(1)
    set_values(build_network(model))
    model.save_model_input()
    model.close()
    return case_path


def run_variant(case_path, bin_dir, position):
    """(feed discharge, valve discharge) of the steady run at one valve position."""
    model = pyflumo.FlumoModel(case_path, bin_dir)
    valve = model.get_component("Valve Main")
    valve.get_property("Initial position").set_scalar(position)
    model.run_steady()
    feed = model.get_component("Pipe Feed")
    results = []
    for component in (feed, valve):
        model.read_component_output(component)
        results.append(component.get_property("Discharge 1").get_series()[-1])
    return tuple(results)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin_dir")
    parser.add_argument("work_dir", nargs="?")
    args = parser.parse_args()
    work_dir = args.work_dir or tempfile.mkdtemp(prefix="flumo-batch-")
    os.makedirs(work_dir, exist_ok=True)
    case_path = base_case(args.bin_dir, work_dir)
    rows = []
    for position in POSITIONS:
        feed, valve = run_variant(case_path, args.bin_dir, position)
        # Two decimals: the stand-in results are large, their changes small.
        rows.append((f"{position:.1f}", f"{feed:.2f}", f"{valve:.2f}"))
    print_table(("valve position", "feed discharge", "valve discharge"), rows)
    print("\nStand-in programs: they solve no hydraulics; each item's results follow "
          "its own inputs only, so only the valve's discharge changes with its position.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
