"""A small network built in a FlumoModel through its own bindings:

    Res Upstream -1- Pipe Feed -2- Valve Main -3- Pipe Outlet -4- Res Downstream

with the nodes 1 to 4 between them, a sensor on the outlet pipe's first
point, and a PID controller between the sensor and the valve's control
point. Both pipes carry the keyword "line"."""
import types


def build_network(model):
    """Adds the network to the model; returns its items by role."""
    net = types.SimpleNamespace(model=model)
    net.upstream = model.add_component("Reservoir", [0.0, 0.0], "Upstream")
    net.feed = model.add_component("Pipe", [100.0, 0.0], "Feed")
    net.valve = model.add_component("Control valve", [200.0, 0.0], "Main")
    net.outlet = model.add_component("Pipe", [300.0, 0.0], "Outlet")
    net.downstream = model.add_component("Reservoir", [400.0, 0.0], "Downstream")
    net.nodes = [
        model.connect(net.upstream, 1, net.feed, 1),
        model.connect(net.feed, 2, net.valve, 1),
        model.connect(net.valve, 2, net.outlet, 1),
        model.connect(net.outlet, 2, net.downstream, 1),
    ]
    net.sensor = model.add_component("Sensor", [300.0, 50.0], "Flow")
    net.controller = model.add_component("PID controller", [200.0, 50.0], "Flow")
    net.lines = [
        model.connect(net.outlet, 1, net.sensor, 1),
        model.connect(net.sensor, 1, net.controller, 1),
        model.connect(net.controller, 1, net.valve, 3),
    ]
    for pipe in (net.feed, net.outlet):
        pipe.add_keyword("line")
    return net


def fill_pipe(pipe, length, diameter=0.5, wave_speed=1000.0):
    """Gives a pipe every input a merge needs: length, diameter, wave speed."""
    pipe.get_property("Length").set_scalar(length)
    pipe.get_property("Inner diameter").set_scalar(diameter)
    pipe.get_property("Wave speed mode").set_scalar("Specified")
    pipe.get_property("Specified wave speed").set_scalar(wave_speed)
    return pipe
