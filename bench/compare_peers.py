#!/usr/bin/env python3
"""Side by side with WNTR: chains of pipes built, saved, loaded and changed.

For each chain size, each library runs each measurement in a fresh Python
process: building a chain of pipes (one node per pipe) in memory and saving
it, loading the saved file, initializing one model 50 times on the file (this
library only), deleting every pipe and adding it again ten times (this
library only), changing one input of one pipe, and changing one input of
every pipe, each change saved. It prints a table of times, ratios, resident
bytes per pipe (its node included) and file sizes.

Then the loops a script runs over a loaded network, each the median of three
runs in one process: 10,000 look-ups by name, after one round untimed
(and, once, 10,000 by other names not looked up before), iterating the pipes reading one
property, and setting one property on every pipe, with the EPANET toolkit
(owa-epanet) as a third column when it is installed; and, for this library
alone, the time per call of looking up a control component and a missing
name, of the existence tests by name and of tracing a short route. Last,
for this library alone, the time per call of editing operations on the
loaded chain (deleting, retyping and merging pipes, merging nodes, reading a
value through the engine), whose growth from one size to the next shows any
walk over the whole network.
WNTR is skipped when it is not installed (pip install wntr), the EPANET
toolkit likewise (pip install owa-epanet).

    python3 bench/compare_peers.py [--build-dir build] [--sizes 10000 100000]
"""
import argparse
import json
import os
import shutil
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

LOOKUPS = 10000
ROUTE_KEYWORD = "route"
ROUTE_PIPES = 10


def median_of_three(run):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return sorted(times)[1]


def repeated(run):
    """Seconds of run() once it has run before: the median of three runs
    after one untimed. At 10,000 pipes the look-ups by names not looked up
    before have looked up the same names (other_spread), at 100,000 other
    ones: without it, one of the three runs would look its names up for the
    first time at one size and not at the other."""
    run()
    return median_of_three(run)


def spread(names, count):
    step = max(1, len(names) // count)
    return [names[i * step % len(names)] for i in range(count)]


def other_spread(names, count):
    """As many names as spread() gives, none of them among its own when there
    are twice as many names or more; else the same names."""
    step = max(1, len(names) // count)
    return [names[(i * step + step // 2) % len(names)] for i in range(count)]


def once(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def per_call(run, calls):
    """Seconds per call of run(), the median of three rounds of calls."""
    def rounds():
        for _ in range(calls):
            run()
    return median_of_three(rounds) / calls


def flumo_loops(model):
    result = {}
    all_names = [pipe.get_complete_name_spec() for pipe in model.get_all_pipes()]
    names = spread(all_names, LOOKUPS)
    first_names = other_spread(all_names, LOOKUPS)

    def look_up(names=names):
        for name in names:
            model.get_component(name)

    def read_all():
        for pipe in model.get_all_pipes():
            pipe.get_property("Length").get_scalar_float()

    def set_all():
        for pipe in model.get_all_pipes():
            pipe.get_property("Length").set_scalar(200.0)

    result["first_lookups_s"] = once(lambda: look_up(first_names))
    result["lookups_s"] = repeated(look_up)
    result["iterate_read_s"] = median_of_three(read_all)
    result["set_all_s"] = median_of_three(set_all)

    sensor = [name for name in model.get_all_components_str() if name.startswith("Sensor")][0]
    pipe_name = names[len(names) // 2]
    node_name = model.get_all_nodes_str()[-1]
    missing = "Pipe no such pipe"

    def missing_lookup():
        try:
            model.get_component(missing)
        except ValueError:
            pass

    result["control_lookup_us"] = 1e6 * per_call(lambda: model.get_component(sensor), 1000)
    result["missing_lookup_us"] = 1e6 * per_call(missing_lookup, 1000)
    result["component_exists_us"] = 1e6 * per_call(lambda: model.component_exists(pipe_name), 1000)
    result["component_missing_us"] = 1e6 * per_call(lambda: model.component_exists(missing), 1000)
    result["node_exists_us"] = 1e6 * per_call(lambda: model.node_exists(node_name), 1000)
    result["route_us"] = 1e6 * per_call(lambda: model.get_route(ROUTE_KEYWORD), 100)
    return result


EDITS = 100


def timed_calls(calls):
    """Seconds per call of each of the calls, run once each."""
    start = time.perf_counter()
    for call in calls:
        call()
    return (time.perf_counter() - start) / len(calls)


def flumo_edits(pyflumo, model):
    """Per call: edits on pipes a quarter, half and three quarters into the chain."""
    result = {}
    pipes = model.get_all_pipes()
    quarter = len(pipes) // 4

    doomed = pipes[quarter:quarter + EDITS]
    result["delete_us"] = 1e6 * timed_calls([lambda p=p: model.delete_component(p) for p in doomed])

    retyped = [pipe.get_complete_name_spec() for pipe in pipes[2 * quarter:2 * quarter + EDITS]]
    result["retype_us"] = 1e6 * timed_calls(
        [lambda s=s: model.change_comp_type(s, "Tee piece") for s in retyped])

    pairs = [(pipes[i], pipes[i + 1]) for i in range(3 * quarter, 3 * quarter + 2 * EDITS, 2)]
    for pair in pairs:
        for pipe in pair:
            pipe.get_property("Wave speed mode").set_scalar("Specified")
            pipe.get_property("Specified wave speed").set_scalar(1000.0)
    result["merge_pipes_us"] = 1e6 * timed_calls([lambda a=a, b=b: model.merge_pipes(a, b, 0) for a, b in pairs])

    kept_nodes = model.get_all_nodes()[:EDITS]
    loose = [model.add_node("Hydraulic node", [0.0, 0.0]) for _ in kept_nodes]
    result["merge_nodes_us"] = 1e6 * timed_calls(
        [lambda k=k, r=r: model.merge_nodes(k, r) for k, r in zip(kept_nodes, loose)])

    names = spread([pipe.get_complete_name_spec() for pipe in model.get_all_pipes()], EDITS)
    engine = pyflumo.FlumoEngine.get_instance()
    engine.initialize_engine(model)
    try:
        engine.run_steady()
        result["engine_value_us"] = 1e6 * timed_calls(
            [lambda n=n: engine.get_value(n, "Length") for n in names])
    finally:
        engine.close_engine()
    return result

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
    # A sensor on the first pipe, and a short route of tagged pipes in the
    # middle of the chain, for the look-ups and queries below.
    model.connect(first, 1, model.add_component("Sensor", [0.0, 1.0]), 1)
    pipes_in_model = model.get_all_pipes()
    middle = len(pipes_in_model) // 2
    for pipe in pipes_in_model[middle:middle + ROUTE_PIPES]:
        pipe.add_keyword(ROUTE_KEYWORD)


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
    elif step == "loops":
        result.update(flumo_loops(pyflumo.FlumoModel(path, bin_dir)))
    elif step == "edits":
        edited = os.path.join(os.path.dirname(path), "edited_" + os.path.basename(path))
        shutil.copyfile(path, edited)
        result.update(flumo_edits(pyflumo, pyflumo.FlumoModel(edited, bin_dir)))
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
    elif step == "loops":
        network = wntr.network.WaterNetworkModel(path)
        names = spread(network.pipe_name_list, LOOKUPS)
        first_names = other_spread(network.pipe_name_list, LOOKUPS)

        def look_up(names=names):
            for name in names:
                network.get_link(name)

        def read_all():
            for _, pipe in network.pipes():
                pipe.length

        def set_all():
            for _, pipe in network.pipes():
                pipe.length = 200.0

        result["first_lookups_s"] = once(lambda: look_up(first_names))
        result["lookups_s"] = repeated(look_up)
        result["iterate_read_s"] = median_of_three(read_all)
        result["set_all_s"] = median_of_three(set_all)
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


# ----- The EPANET toolkit --------------------------------------------------

def epanet_chain_file(pipes, path):
    """The chain of WNTR's build as an input file of the toolkit's own."""
    with open(path, "w") as out:
        out.write("[RESERVOIRS]\nR0 50\n[JUNCTIONS]\n")
        for number in range(1, pipes + 1):
            out.write("J%d 0 0\n" % number)
        out.write("[PIPES]\n")
        previous = "R0"
        for number in range(1, pipes + 1):
            out.write("P%d %s J%d 100 300 100\n" % (number, previous, number))
            previous = "J%d" % number
        out.write("[END]\n")


def epanet_measure(step, pipes, path):
    from epanet import toolkit

    result = {}
    if step == "loops":
        epanet_chain_file(pipes, path)
        project = toolkit.createproject()
        toolkit.open(project, path, path + ".rpt", "")
        count = toolkit.getcount(project, toolkit.LINKCOUNT)
        all_names = ["P%d" % number for number in range(1, pipes + 1)]
        names = spread(all_names, LOOKUPS)
        first_names = other_spread(all_names, LOOKUPS)

        def look_up(names=names):
            for name in names:
                toolkit.getlinkindex(project, name)

        def read_all():
            for index in range(1, count + 1):
                toolkit.getlinkvalue(project, index, toolkit.LENGTH)

        def set_all():
            for index in range(1, count + 1):
                toolkit.setlinkvalue(project, index, toolkit.LENGTH, 200.0)

        result["first_lookups_s"] = once(lambda: look_up(first_names))
        result["lookups_s"] = repeated(look_up)
        result["iterate_read_s"] = median_of_three(read_all)
        result["set_all_s"] = median_of_three(set_all)
        toolkit.close(project)
        toolkit.deleteproject(project)
    return result


# ----- Driver --------------------------------------------------------------

STEPS = {
    "flumo": ["build", "load", "initialize", "delete_add", "loops", "edits", "change_one", "change"],
    "wntr": ["build", "load", "loops", "change_one", "change"],
    "epanet": ["loops"],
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
    ("first_lookups_s", "10,000 look-ups by names not looked up before (s)"),
    ("lookups_s", "10,000 look-ups by name (s)"),
    ("iterate_read_s", "iterate pipes, read one property (s)"),
    ("set_all_s", "set one property on every pipe (s)"),
    ("control_lookup_us", "look-up of a control component (us)"),
    ("missing_lookup_us", "look-up of a missing name (us)"),
    ("component_exists_us", "component_exists(name) (us)"),
    ("component_missing_us", "component_exists(missing name) (us)"),
    ("node_exists_us", "node_exists(name) (us)"),
    ("route_us", "get_route of %d pipes (us)" % ROUTE_PIPES),
    ("delete_us", "delete_component (us)"),
    ("retype_us", "change_comp_type (us)"),
    ("merge_pipes_us", "merge_pipes (us)"),
    ("merge_nodes_us", "merge_nodes (us)"),
    ("engine_value_us", "engine get_value (us)"),
]


def measure_in_fresh_process(library, step, pipes, path, bin_dir, environment):
    command = [sys.executable, os.path.abspath(__file__), "--measure", library, step,
               str(pipes), path, bin_dir]
    done = subprocess.run(command, env=environment, capture_output=True, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        raise SystemExit("%s %s of %d pipes failed" % (library, step, pipes))
    return json.loads(done.stdout.strip().splitlines()[-1])


def installed(module):
    try:
        __import__(module)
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
    parser.add_argument("--steps", nargs="+", choices=STEPS["flumo"],
                        help="measure only these steps (build is always measured: the others "
                             "read the case it saves)")
    parser.add_argument("--measure", nargs=5, help=argparse.SUPPRESS)
    args = parser.parse_args()

    if args.measure:
        library, step, pipes, path, bin_dir = args.measure
        if library == "flumo":
            result = flumo_measure(step, int(pipes), path, bin_dir)
        elif library == "wntr":
            result = wntr_measure(step, int(pipes), path)
        else:
            result = epanet_measure(step, int(pipes), path)
        print(json.dumps(result))
        return 0

    bin_dir = os.path.join(os.path.abspath(args.build_dir), "bin") + "/"
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(
        [os.path.join(os.path.abspath(args.build_dir), "python"), environment.get("PYTHONPATH", "")])
    libraries = (["flumo"] + (["wntr"] if installed("wntr") else []) +
                 (["epanet"] if installed("epanet.toolkit") else []))
    if "wntr" not in libraries:
        print("WNTR is not installed (pip install wntr): measuring this library without it.")

    with tempfile.TemporaryDirectory(prefix="flumo-peers-") as work:
        for pipes in args.sizes:
            results = {}
            for library in libraries:
                extension = {"flumo": "hyi", "wntr": "inp", "epanet": "epanet.inp"}[library]
                path = os.path.join(work, "chain_%d.%s" % (pipes, extension))
                results[library] = {}
                for step in STEPS[library]:
                    if args.steps and step != "build" and step not in args.steps:
                        continue
                    results[library].update(
                        measure_in_fresh_process(library, step, pipes, path, bin_dir, environment))
            print()
            print("Chain of {:,} pipes".format(pipes))
            header = "{:<44}{:>16}".format("", "flumo")
            if "wntr" in results:
                header += "{:>16}{:>12}".format("WNTR", "ratio")
            if "epanet" in results:
                header += "{:>16}".format("EPANET toolkit")
            print(header)
            for key, label in ROWS:
                ours = results["flumo"].get(key)
                line = "{:<44}{:>16}".format(label, shown(ours))
                if "wntr" in results:
                    theirs = results["wntr"].get(key)
                    ratio = ours / theirs if ours is not None and theirs else None
                    line += "{:>16}{:>12}".format(shown(theirs), shown(ratio))
                if "epanet" in results:
                    line += "{:>16}".format(shown(results["epanet"].get(key)))
                print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
