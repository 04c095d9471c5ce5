#!/usr/bin/env python3
"""Batch use: one input over a range of values, one result per variant.

Opens a case (by default it first makes one with examples/network_run.py's
network), sets the valve's initial position to each value of a range, runs
the steady computation of each variant, and collects the feed pipe's first
discharge.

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
    model = pyflumo.FlumoModel(case_path, bin_dir)
    model.get_component("Valve Main").get_property("Initial position").set_scalar(position)
    model.run_steady()
    feed = model.get_component("Pipe Feed")
    model.read_component_output(feed)
    return feed.get_property("Discharge 1").get_series()[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin_dir")
    parser.add_argument("work_dir", nargs="?")
    args = parser.parse_args()
    work_dir = args.work_dir or tempfile.mkdtemp(prefix="flumo-batch-")
    case_path = base_case(args.bin_dir, work_dir)
    rows = [(position, run_variant(case_path, args.bin_dir, position)) for position in POSITIONS]
    print_table(("valve position", "feed discharge"), rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
