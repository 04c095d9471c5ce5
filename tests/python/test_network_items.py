"""FlumoComponent, FlumoNode and FlumoSignalLine from Python, on a small
network: pipe P7 and valve V12 meet at node N20, the valve's second point is
node N21, and line S30 runs from controller P3's output channel 1 to the
valve's control point 3."""
import pytest

import pyflumo
from expected_calls import check_call, refusal


def resolve(network, value):
    """A name of the network's items stands for that item."""
    if isinstance(value, str) and value.startswith("@"):
        return getattr(network, value[1:])
    if isinstance(value, list):
        return [resolve(network, entry) for entry in value]
    return value


# (item, method, arguments, expected value, or (exception, exact text)).
# "@name" is the network's item of that name, compared by identity.
CALLS = [
    ("pipe", "get_connected_node", (1,), "@first_node"),
    ("pipe", "get_connected_node", (2,), (ValueError, "No node connected to that connection point")),
    ("pipe", "get_connected_node", (0,), (ValueError, "No node connected to that connection point")),
    (
        "pipe",
        "get_connected_node",
        (3,),
        (ValueError, "Connect point number greater then number of connection points of component Pipe P7"),
    ),
    ("pipe", "get_connected_sigline", (1, True), []),
    ("pipe", "get_physcomp_type", (), "PIPE"),
    ("pipe", "get_num_elements", (), 0),
    ("pipe", "get_position", (), [0.0, 0.0]),
    ("pipe", "is_pipe", (), True),
    ("pipe", "get_connect_point", ("@first_node",), 1),
    ("pipe", "get_connect_point", ("@second_node",), (RuntimeError, "Node N21 not connected to component Pipe P7")),
    ("pipe", "get_number_of_connnect_points", (), 2),
    ("pipe", "is_node_connected", (1,), True),
    ("pipe", "is_node_connected", (2,), False),
    ("pipe", "get_key_as_string", (), "H0000007"),
    ("valve", "get_connected_node", (2,), "@second_node"),
    ("valve", "get_connected_sigline", (3, True), ["@line"]),
    ("valve", "get_connected_sigline", (3, False), []),
    ("valve", "get_connected_sigline", (1, True), (ValueError, "No signal lines connected to this connection point")),
    ("valve", "get_connect_point", ("@line",), 3),
    ("valve", "get_connect_point", ("@second_node",), 2),
    ("valve", "is_pipe", (), False),
    ("valve", "get_physcomp_type", (), "VALVE"),
    ("controller", "get_connected_sigline", (1, False), ["@line"]),
    ("controller", "get_connected_sigline", (1, True), []),
    ("controller", "get_number_of_connnect_points", (), 1),
    ("controller", "is_node_connected", (1,), False),
    ("controller", "get_key_as_string", (), "C0000003"),
    ("sensor", "get_number_of_connnect_points", (), 1),
    ("first_node", "get_core_quants", (), "HQ"),
    ("first_node", "get_connected_components", (), ["@pipe", "@valve"]),
    ("first_node", "get_key_as_string", (), "N0000020"),
    ("first_node", "get_complete_name_spec", (), "Node N20"),
    ("second_node", "get_connected_components", (), ["@valve"]),
    ("line", "get_signal_line_type", (), "signal"),
    ("line", "get_input_component", (), "@valve"),
    ("line", "get_output_component", (), "@controller"),
    ("line", "get_complete_name_spec", (), "Signal S30"),
    ("line", "get_key_as_string", (), "S0000030"),
]


@pytest.mark.parametrize("item, method, args, expected", CALLS)
def test_calls_on_the_network(network, item, method, args, expected):
    target = getattr(network, item)
    args = resolve(network, list(args))
    if refusal(expected):
        check_call(target, method, args, expected)
        return
    result = getattr(target, method)(*args)
    wanted = resolve(network, expected)
    if isinstance(expected, str) and expected.startswith("@"):
        assert result is wanted
    elif isinstance(expected, list) and any(isinstance(e, str) and e.startswith("@") for e in expected):
        assert len(result) == len(wanted) and all(got is want for got, want in zip(result, wanted))
    else:
        assert result == wanted
    assert not target.is_modified()


@pytest.mark.parametrize(
    "make, calls",
    [
        (
            pyflumo.FlumoNode,
            [
                ("get_core_quants", (), ""),
                ("get_connected_components", (), []),
                ("get_key", (), 0),
                ("get_position", (), [0.0, 0.0]),
            ],
        ),
        (
            pyflumo.FlumoSignalLine,
            [
                ("get_signal_line_type", (), ""),
                ("get_input_component", (), None),
                ("get_output_component", (), None),
                ("get_key", (), -999),
                ("get_key_as_string", (), "Unrefrnc"),
                ("get_class_name", (), "Signal"),
                ("get_type_name", (), "Signal line"),
            ],
        ),
    ],
)
def test_default_nodes_and_lines(make, calls):
    item = make()
    for method, args, expected in calls:
        check_call(item, method, args, expected)


def test_only_components_set_a_position(network):
    assert not hasattr(pyflumo.FlumoNode, "set_position")
    assert not hasattr(pyflumo.FlumoSignalLine, "set_position")
    pipe = network.pipe
    pipe.set_position([1.5, -2.0])
    assert pipe.get_position() == [1.5, -2.0]
    assert pipe.is_modified()


def test_set_angle_leaves_the_modified_flag(network):
    pipe = network.pipe
    pipe.set_angle(3)
    pipe.set_angle(1.25)
    assert not pipe.is_modified()


def test_the_node_lists_the_networks_own_components(network):
    components = network.first_node.get_connected_components()
    components[0].set_comment("seen")
    del components
    assert network.pipe.get_comment() == "seen"
    assert network.pipe.is_modified()


def test_an_item_argument_takes_no_name_or_other_type(network):
    pipe = network.pipe
    for argument in ("Node N20", 1, None, pipe.get_property("Length")):
        with pytest.raises(TypeError):
            pipe.get_connect_point(argument)
    with pytest.raises(RuntimeError, match="^empty empty not connected to component Pipe P7$"):
        pipe.get_connect_point(pyflumo.FlumoNode())


def test_a_component_is_an_item_of_its_own_class(network):
    items = [network.pipe, network.first_node, network.line]
    assert [type(item) for item in items] == [pyflumo.FlumoComponent, pyflumo.FlumoNode, pyflumo.FlumoSignalLine]
    assert type(network.line.get_input_component()) is pyflumo.FlumoComponent


def test_a_models_node_lists_the_models_own_components(fixtures, case_path, sample_bin):
    model = pyflumo.FlumoModel(case_path, sample_bin)
    first = fixtures.add_component(model, "Pipe", [0.0, 0.0])
    second = fixtures.add_component(model, "Pipe", [1.0, 0.0])
    node = fixtures.connect(model, first, 2, second, 1)
    assert type(node) is pyflumo.FlumoNode
    listed = node.get_connected_components()
    assert [component is want for component, want in zip(listed, (first, second))] == [True, True]
    listed[1].set_comment("through the node")
    del listed
    assert second.get_comment() == "through the node"
    assert [key for key, _ in model] == [first.get_key_as_string(), second.get_key_as_string()]
    assert dict(model)[second.get_key_as_string()] is second
    assert first.get_connected_node(2) is node and second.get_connect_point(node) == 1
