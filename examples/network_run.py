#!/usr/bin/env python3
"""The main example: a small pipeline network from nothing to results.

Makes a new case from the template of a bin directory, builds reservoir,
pipe, valve, pipe, reservoir with a sensor and a PID controller on the valve,
sets values (a pipe profile table among them), saves, closes and reopens the
case, runs the steady and the unsteady computation, and prints the results
and messages. When matplotlib is installed it also plots the valve's
discharge over time to a PNG, in the case's units.

    python3 examples/network_run.py BIN_DIR [WORK_DIR]
"""
import argparse
import os
import sys
import tempfile

import pyflumo


def build_network(model):
    """Adds the network and returns its components by role."""
    upstream = model.add_component("Reservoir", [0.0, 0.0], "Upstream")
    feed = model.add_component("Pipe", [100.0, 0.0], "Feed")
    valve = model.add_component("Control valve", [200.0, 0.0], "Main")
    outlet = model.add_component("Pipe", [300.0, 0.0], "Outlet")
    downstream = model.add_component("Reservoir", [400.0, 0.0], "Downstream")
    model.connect(upstream, 1, feed, 1)
    model.connect(feed, 2, valve, 1)
    model.connect(valve, 2, outlet, 1)
    model.connect(outlet, 2, downstream, 1)

    sensor = model.add_component("Sensor", [300.0, 50.0], "Flow")
    controller = model.add_component("PID controller", [200.0, 50.0], "Flow")
    model.connect(outlet, 1, sensor, 1)
    model.connect(sensor, 1, controller, 1)
    model.connect(controller, 1, valve, 3)
    for pipe in (feed, outlet):
        pipe.add_keyword("line")
    return {"upstream": upstream, "feed": feed, "valve": valve, "outlet": outlet,
            "downstream": downstream, "sensor": sensor, "controller": controller}


def set_values(items):
    """Gives the network its inputs: levels, pipe sizes, a profile, the valve."""
    for name, level in (("upstream", 50.0), ("downstream", 10.0)):
        items[name].get_property("Bottom level").set_scalar(0.0)
        items[name].get_property("Water level").set_scalar(level)
    items["outlet"].get_property("Length").set_scalar(250.0)
    for name in ("feed", "outlet"):
        pipe = items[name]
        pipe.get_property("Inner diameter").set_scalar(0.3)
        pipe.get_property("Wall roughness").set_scalar(0.0002)
    # The feed pipe follows a profile: "l-h" is the second geometry input.
    feed = items["feed"]
    feed.get_property("Geometry input").set_scalar(2.0)
    profile = feed.get_property("Profile").get_table()
    profile.set_float_column("X-distance", [0.0, 120.0, 300.0])
    profile.set_float_column("Height", [0.0, 5.0, -2.0])
    valve = items["valve"]
    valve.get_property("Inner diameter").set_scalar(0.3)
    valve.get_property("Initial position").set_scalar(0.8)
    valve.get_property("Closing time").set_scalar(5.0)
    controller = items["controller"]
    controller.get_property("Gain").set_scalar(0.5)
    controller.get_property("Integration time").set_scalar(2.0)


def result_rows(model):
    """(component, quantity, first, last, minimum, maximum) of every series."""
    rows = []
    for component in model.get_all_components():
        for description, prop in component:
            if not prop.has_series():
                continue
            try:
                series = prop.get_series()
            except RuntimeError:
                # A quantity the output file holds no rows of.
                continue
            if not series:
                continue
            rows.append((component.get_complete_name_spec(), description, series[0], series[-1],
                         min(series), max(series)))
    return rows


def pipe_rows(model):
    """(pipe, quantity, elements, value at the inlet, value at the outlet) at the last step.

    A pipe's quantities along its length are read per element: get_series()
    without an element has no data for them.
    """
    rows = []
    for component in model.get_all_components():
        if not component.is_pipe():
            continue
        for description, prop in component:
            if not prop.has_series() or prop.get_number_of_elements() == 0:
                continue
            try:
                along = prop.get_series_pipe()
            except RuntimeError:
                continue
            if along and along[0] and along[-1]:
                rows.append((component.get_complete_name_spec(), description, len(along) - 1,
                             along[0][-1], along[-1][-1]))
    return rows


def print_table(header, rows):
    texts = [[f"{v:.4g}" if isinstance(v, float) else str(v) for v in row] for row in rows]
    widths = [max(len(str(h)), *(len(t[i]) for t in texts)) if texts else len(str(h))
              for i, h in enumerate(header)]
    print("  ".join(str(h).ljust(w) for h, w in zip(header, widths)))
    print("  ".join("-" * w for w in widths))
    for text in texts:
        print("  ".join(t.ljust(w) for t, w in zip(text, widths)))


def print_messages(model):
    rows = []
    for item in model.get_all_components():
        for text in item.get_messages():
            rows.append((item.get_complete_name_spec(), text))
    if rows:
        print_table(("item", "message"), rows)
    else:
        print("(no messages)")


def axis_label(model, prop):
    """The property's description with the case's unit of its dimension."""
    dimension = prop.get_unit_dim()
    if dimension in ("", "."):
        return prop.get_description()
    return f"{prop.get_description()} [{model.get_current_dim(dimension)}]"


def plot_series(model, spec, quantity, path):
    """Writes one series over the time axis to a PNG; False without matplotlib.

    The values are stored in SI units; the property's unit factor turns them
    into the unit that the case shows. The time axis is stored in seconds.
    """
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return False
    prop = model.get_component(spec).get_property(quantity)
    factor = prop.get_unit_factor()
    series = [value * factor for value in prop.get_series()]
    times = model.get_time_steps()[: len(series)]
    figure, axes = plt.subplots()
    axes.plot(times, series[: len(times)])
    axes.set_xlabel("Time [s]")
    axes.set_ylabel(axis_label(model, prop))
    axes.set_title(f"{spec}: {quantity} (stand-in results)")
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bin_dir", help="the bin directory (definition database and template)")
    parser.add_argument("work_dir", nargs="?", help="where the case goes, made if missing (default: a new temporary directory)")
    args = parser.parse_args()
    work_dir = args.work_dir or tempfile.mkdtemp(prefix="flumo-example-")
    os.makedirs(work_dir, exist_ok=True)
    case_path = os.path.join(work_dir, "network.hyi")

    model = pyflumo.FlumoEngine.create_new_flumo_case(case_path, args.bin_dir)
    if model is None:
        return 1
    items = build_network(model)
    set_values(items)
    print(f"Built {len(model.get_all_components())} components, {len(model.get_all_nodes())} nodes "
          f"and {len(model.get_all_signal_lines())} signal lines in {case_path}")
    model.save_model_input()
    model.close()
    del model, items

    model = pyflumo.FlumoModel(case_path, args.bin_dir)
    print("Reopened:", ", ".join(model.get_all_components_str()))
    model.run_steady()
    print("Steady computation done")
    model.switch_to_transient_mode()
    model.run_unsteady()
    print(f"Unsteady computation done: {len(model.get_time_steps())} time steps\n")

    for component in model.get_all_components():
        model.read_component_output(component)
    print_table(("component", "quantity", "first", "last", "min", "max"), result_rows(model))
    print("\nAlong the pipes, at the last time step:")
    print_table(("pipe", "quantity", "elements", "inlet", "outlet"), pipe_rows(model))
    print()
    print_messages(model)

    spec, quantity = "Valve Main", "Discharge 1"
    png = os.path.join(work_dir, "series.png")
    if plot_series(model, spec, quantity, png):
        print(f"\nPlot of {spec} {quantity}: {png}")
    else:
        print("\n(matplotlib is not installed: no plot)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
