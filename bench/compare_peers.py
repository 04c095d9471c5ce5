#!/usr/bin/env python3
"""Side by side with WNTR: chains of pipes built, saved, loaded and changed.

For each chain size, each library runs each measurement in a fresh Python
process: building a chain of pipes (one node per pipe) in memory and saving
it, loading the saved file, initializing one model 50 times on the file (this
library only), deleting every pipe and adding it again ten times (this
library only), changing one input of one pipe, and changing one input of
every pipe, each change saved. It prints a table of times, ratios, resident
bytes per pipe (its node included) and file sizes.
WNTR is skipped when it is not installed (pip install wntr).

    python3 bench/compare_peers.py [--build-dir build] [--sizes 10000 100000]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def resident_bytes(anonymous=False):
    """Resident bytes of the process; with anonymous, only those that no file
    backs (a case file read through a memory map counts as resident)."""
    with open("/proc/self/statm") as statm:
        fields = [int(field) for field in statm.read().split()]
    pages = fields[1] - fields[2] if anonymous else fields[1]
    return pages * os.sysconf("SC_PAGE_SIZE")


# ----- This library --------------------------------------------------------

def flumo_chain(model, pipes):
    """Adds a chain of pipes joined end to end, with a node at each end."""
    previous = None
    first = None
    for number in range(pipes):
        pipe = model.add_component("Pipe", [10.0 * number, 0.0])
        pipe.get_property("Length").set_scalar(100.0)
        pipe.get_property("Inner diameter").set_scalar(0.3)
        if previous is None:
            first = pipe
        else:
            model.connect(previous, 2, pipe, 1)
        previous = pipe
    for pipe, point in ((first, 1), (previous, 2)):
        node = model.add_node("Hydraulic node", [0.0, 0.0])
        model.connect(pipe, point, node)


def flumo_replace_pipes(model):
    """Deletes every pipe, then adds each again between the same nodes. The
    nodes are kept by name: a node reached from a pipe keeps the pipe."""
    ends = [(pipe.get_connected_node(1).get_complete_name_spec(),
             pipe.get_connected_node(2).get_complete_name_spec())
            for pipe in model.get_all_pipes()]
    for pipe in model.get_all_pipes():
        model.delete_component(pipe)
    for number, (first, second) in enumerate(ends):
        pipe = model.add_component("Pipe", [10.0 * number, 0.0])
        pipe.get_property("Length").set_scalar(100.0)
        pipe.get_property("Inner diameter").set_scalar(0.3)
        model.connect(pipe, 1, model.get_node(first))
        model.connect(pipe, 2, model.get_node(second))


def flumo_measure(step, pipes, path, bin_dir):
    import pyflumo

    result = {}
    if step == "build":
        before, before_anonymous = resident_bytes(), resident_bytes(anonymous=True)
        start = time.perf_counter()
        model = pyflumo.FlumoModel(path, bin_dir)
        flumo_chain(model, pipes)
        result["build_s"] = time.perf_counter() - start
        result["built_bytes_per_pipe"] = (resident_bytes() - before) / pipes
        result["built_anonymous_per_pipe"] = (resident_bytes(anonymous=True) - before_anonymous) / pipes
        start = time.perf_counter()
        model.save_model_input()
        result["save_s"] = time.perf_counter() - start
        result["file_bytes"] = os.path.getsize(path)
    elif step == "load":
        before, before_anonymous = resident_bytes(), resident_bytes(anonymous=True)
        start = time.perf_counter()
        model = pyflumo.FlumoModel(path, bin_dir)
        result["load_s"] = time.perf_counter() - start
        result["loaded_bytes_per_pipe"] = (resident_bytes() - before) / pipes
        result["loaded_anonymous_per_pipe"] = (resident_bytes(anonymous=True) - before_anonymous) / pipes
        result["items_per_s"] = (2 * pipes + 1) / result["load_s"]
    elif step == "initialize":
        model = pyflumo.FlumoModel(path, bin_dir)
        first = resident_bytes()
        for _ in range(49):
            model.initialize(path)
        result["initialize_50_ratio"] = resident_bytes() / first
    elif step == "delete_add":
        model = pyflumo.FlumoModel(path, bin_dir)
        first = resident_bytes()
        for _ in range(10):
            flumo_replace_pipes(model)
        result["delete_add_10_ratio"] = resident_bytes() / first
    elif step == "change_one":
        model = pyflumo.FlumoModel(path, bin_dir)
        pipes_in_model = model.get_all_pipes()
        pipes_in_model[len(pipes_in_model) // 2].get_property("Length").set_scalar(150.0)
        start = time.perf_counter()
        model.save_model_input()
        result["change_one_save_s"] = time.perf_counter() - start
    elif step == "change":
        model = pyflumo.FlumoModel(path, bin_dir)
        start = time.perf_counter()
        for pipe in model.get_all_pipes():
            pipe.get_property("Length").set_scalar(200.0)
        result["change_s"] = time.perf_counter() - start
        start = time.perf_counter()
        model.save_model_input()
        result["change_save_s"] = time.perf_counter() - start
    return result


# ----- WNTR ----------------------------------------------------------------

def wntr_chain(wntr, pipes):
    network = wntr.network.WaterNetworkModel()
    network.add_reservoir("R0", base_head=50.0, coordinates=(0.0, 0.0))
    previous = "R0"
    for number in range(1, pipes + 1):
        junction = "J%d" % number
        network.add_junction(junction, base_demand=0.0, elevation=0.0,
                             coordinates=(10.0 * number, 0.0))
        network.add_pipe("P%d" % number, previous, junction, length=100.0, diameter=0.3,
                         roughness=100.0)
        previous = junction
    return network


def wntr_measure(step, pipes, path):
    import wntr

    result = {}
    if step == "build":
        before, before_anonymous = resident_bytes(), resident_bytes(anonymous=True)
        start = time.perf_counter()
        network = wntr_chain(wntr, pipes)
        result["build_s"] = time.perf_counter() - start
        result["built_bytes_per_pipe"] = (resident_bytes() - before) / pipes
        result["built_anonymous_per_pipe"] = (resident_bytes(anonymous=True) - before_anonymous) / pipes
        start = time.perf_counter()
        wntr.network.write_inpfile(network, path)
        result["save_s"] = time.perf_counter() - start
        result["file_bytes"] = os.path.getsize(path)
    elif step == "load":
        before, before_anonymous = resident_bytes(), resident_bytes(anonymous=True)
        start = time.perf_counter()
        network = wntr.network.WaterNetworkModel(path)
        result["load_s"] = time.perf_counter() - start
        result["loaded_bytes_per_pipe"] = (resident_bytes() - before) / pipes
        result["loaded_anonymous_per_pipe"] = (resident_bytes(anonymous=True) - before_anonymous) / pipes
        result["items_per_s"] = (2 * pipes + 1) / result["load_s"]
    elif step == "change_one":
        network = wntr.network.WaterNetworkModel(path)
        names = network.pipe_name_list
        network.get_link(names[len(names) // 2]).length = 150.0
        start = time.perf_counter()
        wntr.network.write_inpfile(network, path)
        result["change_one_save_s"] = time.perf_counter() - start
    elif step == "change":
        network = wntr.network.WaterNetworkModel(path)
        start = time.perf_counter()
        for name in network.pipe_name_list:
            network.get_link(name).length = 200.0
        result["change_s"] = time.perf_counter() - start
        start = time.perf_counter()
        wntr.network.write_inpfile(network, path)
        result["change_save_s"] = time.perf_counter() - start
    return result


# ----- Driver --------------------------------------------------------------

STEPS = {
    "flumo": ["build", "load", "initialize", "delete_add", "change_one", "change"],
    "wntr": ["build", "load", "change_one", "change"],
}

ROWS = [
    ("build_s", "build (s)"),
    ("built_bytes_per_pipe", "resident bytes per pipe, built"),
    ("built_anonymous_per_pipe", "  of them not file-backed"),
    ("save_s", "save (s)"),
    ("file_bytes", "file size (bytes)"),
    ("load_s", "load (s)"),
    ("loaded_bytes_per_pipe", "resident bytes per pipe, loaded"),
    ("loaded_anonymous_per_pipe", "  of them not file-backed"),
    ("items_per_s", "load rate (items per s)"),
    ("initialize_50_ratio", "memory after 50 initialize / first"),
    ("delete_add_10_ratio", "memory after 10 delete+add rounds / first"),
    ("change_one_save_s", "save after changing one pipe (s)"),
    ("change_s", "change every pipe (s)"),
    ("change_save_s", "save after change (s)"),
]


def measure_in_fresh_process(library, step, pipes, path, bin_dir, environment):
    command = [sys.executable, os.path.abspath(__file__), "--measure", library, step,
               str(pipes), path, bin_dir]
    done = subprocess.run(command, env=environment, capture_output=True, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        raise SystemExit("%s %s of %d pipes failed" % (library, step, pipes))
    return json.loads(done.stdout.strip().splitlines()[-1])


def wntr_installed():
    try:
        import wntr  # noqa: F401
    except ImportError:
        return False
    return True


def shown(value):
    if value is None:
        return "-"
    if abs(value) >= 1000:
        return "{:,.0f}".format(value)
    return "{:.3g}".format(value)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--sizes", type=int, nargs="+", default=[10000, 100000])
    parser.add_argument("--measure", nargs=5, help=argparse.SUPPRESS)
    args = parser.parse_args()

    if args.measure:
        library, step, pipes, path, bin_dir = args.measure
        if library == "flumo":
            result = flumo_measure(step, int(pipes), path, bin_dir)
        else:
            result = wntr_measure(step, int(pipes), path)
        print(json.dumps(result))
        return 0

    bin_dir = os.path.join(os.path.abspath(args.build_dir), "bin") + "/"
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(
        [os.path.join(os.path.abspath(args.build_dir), "python"), environment.get("PYTHONPATH", "")])
    libraries = ["flumo"] + (["wntr"] if wntr_installed() else [])
    if "wntr" not in libraries:
        print("WNTR is not installed (pip install wntr): measuring this library alone.")

    with tempfile.TemporaryDirectory(prefix="flumo-peers-") as work:
        for pipes in args.sizes:
            results = {}
            for library in libraries:
                path = os.path.join(work, "chain_%d.%s" % (pipes, "hyi" if library == "flumo" else "inp"))
                results[library] = {}
                for step in STEPS[library]:
                    results[library].update(
                        measure_in_fresh_process(library, step, pipes, path, bin_dir, environment))
            print()
            print("Chain of {:,} pipes".format(pipes))
            header = "{:<44}{:>16}".format("", "flumo")
            if "wntr" in results:
                header += "{:>16}{:>12}".format("WNTR", "ratio")
            print(header)
            for key, label in ROWS:
                ours = results["flumo"].get(key)
                line = "{:<44}{:>16}".format(label, shown(ours))
                if "wntr" in results:
                    theirs = results["wntr"].get(key)
                    ratio = ours / theirs if ours is not None and theirs else None
                    line += "{:>16}{:>12}".format(shown(theirs), shown(ratio))
                print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
