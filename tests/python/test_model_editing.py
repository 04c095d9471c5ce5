"""FlumoModel's editing from Python on the network of model_network.py:
adding, connecting, disconnecting, deleting, renaming and retyping items,
merging, splitting, copying a model, and tracing a route. Every edit has its
main path and a refusal, with the Python class and text the refusal raises."""
import gc
import weakref

import pytest

import pyflumo
from model_comparison import assert_matches_reopened
from model_network import build_network, fill_pipe

# A refusal thrown as a plain text (an item that is not in the model) reaches
# Python only as this.
UNKNOWN = "Caught an unknown exception!"


@pytest.fixture
def other(sample_bin, tmp_path):
    """A second model on a fresh case of its own."""
    return pyflumo.FlumoEngine.create_new_flumo_case(str(tmp_path / "other.hyi"), sample_bin)


def specs(items):
    return [item.get_complete_name_spec() for item in items]


def joined_pipes(model):
    """Node - pipe A (100 m) - node - pipe B (300 m) - node, both pipes with
    every input a merge needs (transient mode); returns (a, b, shared node)."""
    model.switch_to_transient_mode()
    a = fill_pipe(model.add_component("Pipe", [0.0, 0.0], "A"), 100.0)
    b = fill_pipe(model.add_component("Pipe", [1.0, 0.0], "B"), 300.0)
    model.connect(a, 1, model.add_node("Hydraulic node", [-1.0, 0.0]))
    shared = model.connect(a, 2, b, 1)
    model.connect(b, 2, model.add_node("Hydraulic node", [2.0, 0.0]))
    return a, b, shared


# ----- Main paths ------------------------------------------------------------


def add_by_type(net, other):
    made = net.model.add_component("Pipe", [5.0, 6.0])
    assert type(made) is pyflumo.FlumoComponent
    assert made.get_complete_name_spec() == "Pipe P15" and made.get_position() == [5.0, 6.0]
    assert net.model.get_component("Pipe P15") is made


def add_named(net, other):
    made = net.model.add_component("Tee piece", [1.0, 2.0], "Split")
    assert made.get_complete_name_spec() == "Tee Split"
    assert net.model.get_component("Tee Split") is made


def add_copy_from_another_model(net, other):
    net.feed.get_property("Length").set_scalar(250.0)
    made = other.add_component(net.feed, [3.0, 4.0])
    assert made is not net.feed and other.get_component("Pipe Feed") is made
    assert net.model.get_component("Pipe Feed") is net.feed
    assert made.get_key_as_string() == net.feed.get_key_as_string()
    assert made.get_position() == [3.0, 4.0]
    assert made.get_property("Length").get_scalar_float() == 250.0


def add_node_by_type(net, other):
    made = net.model.add_node("Heat node", [7.0, 8.0])
    assert type(made) is pyflumo.FlumoNode and made.get_type_name() == "Heat node"
    assert net.model.get_node(made.get_complete_name_spec()) is made


def connect_gives_the_new_item_as_its_own_class(net, other):
    assert [type(node) for node in net.nodes] == [pyflumo.FlumoNode] * 4
    assert [type(line) for line in net.lines] == [pyflumo.FlumoSignalLine] * 3
    assert net.feed.get_connected_node(2) is net.nodes[1]
    assert net.lines[2].get_output_component() is net.controller
    assert net.lines[2].get_input_component() is net.valve


def connect_to_a_node(net, other):
    tee = net.model.add_component("Tee piece", [0.0, 0.0], "Branch")
    assert net.model.connect(tee, 3, net.nodes[1]) is None
    assert tee.get_connected_node(3) is net.nodes[1]
    assert specs(net.nodes[1].get_connected_components()) == ["Pipe Feed", "Valve Main", "Tee Branch"]


def disconnect_a_point(net, other):
    net.model.disconnect(net.feed, 2)
    assert not net.feed.is_node_connected(2)
    assert net.valve.get_connected_node(1) is net.nodes[1]
    # A free point changes nothing.
    net.model.disconnect(net.feed, 2)


def disconnect_a_channel(net, other):
    net.model.disconnect(net.controller, 1, True)
    assert net.model.get_all_signal_lines_str() == ["Signal S12", "Signal S14"]
    assert not net.model.sig_line_exists(net.lines[1])


def delete_each_kind(net, other):
    net.model.delete_sig_line(net.lines[2])
    net.model.delete_node(net.nodes[3])
    net.model.delete_component(net.upstream)
    assert net.model.get_all_signal_lines_str() == ["Signal S12", "Signal S13"]
    assert net.model.get_all_nodes_str() == ["Node N6", "Node N7", "Node N8"]
    assert not net.outlet.is_node_connected(2)
    assert "Res Upstream" not in net.model.get_all_components_str()


def rename_a_component(net, other):
    net.model.change_component_name(net.feed, "Supply")
    assert net.feed.get_complete_name_spec() == "Pipe Supply"
    assert net.model.get_component("Pipe Supply") is net.feed
    assert not net.model.component_exists("Pipe Feed")


def retype_a_component(net, other):
    net.model.change_comp_type("Res Upstream", "Tee piece")
    tee = net.model.get_component("Tee Upstream")
    assert tee.get_type_name() == "Tee piece"
    assert tee.get_connected_node(1) is net.nodes[0]
    assert not net.model.component_exists(net.upstream)


def retype_a_node(net, other):
    net.model.change_node_type("Node N7", "Heat node")
    (heat,) = [node for node in net.model.get_all_nodes() if node.get_type_name() == "Heat node"]
    assert specs(heat.get_connected_components()) == ["Pipe Feed", "Valve Main"]
    assert not net.model.node_exists(net.nodes[1])


def merge_two_nodes(net, other):
    loose = net.model.add_node("Hydraulic node", [0.0, 0.0])
    tee = net.model.add_component("Tee piece", [0.0, 0.0], "Branch")
    net.model.connect(tee, 1, loose)
    net.model.merge_nodes(net.nodes[3], loose)
    assert tee.get_connected_node(1) is net.nodes[3]
    assert not net.model.node_exists(loose)


@pytest.mark.parametrize("option, wave_speed", [(0, 1000.0), (1, 1000.0)])
def test_merge_pipes_keeps_the_first_with_both_lengths(model, option, wave_speed):
    a, b, shared = joined_pipes(model)
    far = b.get_connected_node(2)
    model.merge_pipes(a, b, option)
    assert model.get_all_components_str() == ["Pipe A"]
    assert not model.node_exists(shared)
    assert a.get_connected_node(2) is far
    assert a.get_property("Length").get_scalar_float() == pytest.approx(400.0)
    assert a.get_property("Specified wave speed").get_scalar_float() == pytest.approx(wave_speed)


def with_end_heights(pipe, length, heights=(0.0, 4.0)):
    """A filled pipe in "Length" mode whose ends lie at the heights."""
    fill_pipe(pipe, length)
    pipe.get_property("Profile").get_table().set_float_column("Height", list(heights))
    return pipe


def split_a_pipe(net, other):
    node = net.model.split_pipe(with_end_heights(net.outlet, 400.0), 150.0)
    assert type(node) is pyflumo.FlumoNode
    assert net.model.get_node(node.get_complete_name_spec()) is node
    node.set_comment("split here")
    assert net.model.get_node(node.get_complete_name_spec()).get_comment() == "split here"
    second = net.model.get_component("Pipe Outlet_0")
    assert net.outlet.get_connected_node(2) is node and second.get_connected_node(1) is node
    lengths = [pipe.get_property("Length").get_scalar_float() for pipe in (net.outlet, second)]
    assert lengths == [pytest.approx(150.0), pytest.approx(250.0)]
    assert node.get_property("Elevation").get_scalar_float() == pytest.approx(1.5)


def copy_a_whole_model(net, other):
    other.copy_all_from_model(net.model, 10.0, 20.0)
    assert other.get_all_components_str() == net.model.get_all_components_str()
    assert len(other.get_all_nodes()) == 4 and len(other.get_all_signal_lines()) == 3
    copy = other.get_component("Pipe Feed")
    assert copy is not net.feed and copy.get_position() == [110.0, 20.0]
    assert specs(copy.get_connected_node(2).get_connected_components()) == ["Pipe Feed", "Valve Main"]


def trace_a_route(net, other):
    net.valve.add_keyword("line")
    components, directions = net.model.get_route("line")
    assert components == [net.feed, net.valve, net.outlet]
    assert all(got is wanted for got, wanted in zip(components, [net.feed, net.valve, net.outlet]))
    assert directions == [1, 1, 1]


EDITS = [
    add_by_type,
    add_named,
    add_copy_from_another_model,
    add_node_by_type,
    connect_gives_the_new_item_as_its_own_class,
    connect_to_a_node,
    disconnect_a_point,
    disconnect_a_channel,
    delete_each_kind,
    rename_a_component,
    retype_a_component,
    retype_a_node,
    merge_two_nodes,
    split_a_pipe,
    copy_a_whole_model,
    trace_a_route,
]


@pytest.mark.parametrize("edit", EDITS, ids=[edit.__name__ for edit in EDITS])
def test_edit(net, other, edit):
    edit(net, other)
    assert_matches_reopened(net.model)
    assert_matches_reopened(other)


# Routes through the sample's branch pieces and suppliers: (label, pieces as
# (name, type, node labels, carries the keyword) in the order they are
# added, the route's names, its directions).
BRANCH_ROUTES = [
    ("tee", [("A", "Pipe", ["n0", "n1"], True), ("T", "Tee piece", ["n1", "n2", "n3"], True),
             ("B", "Pipe", ["n2", "n4"], True), ("X", "Pipe", ["n3", "n5"], False)],
     ["Pipe A", "Tee T", "Pipe B"], [1, 0, 1]),
    ("cross", [("A", "Pipe", ["n0", "n1"], True), ("X", "Cross piece", ["n1", "n2", "n3", "n4"], True),
               ("B", "Pipe", ["n5", "n2"], True), ("Y", "Pipe", ["n3", "n6"], False),
               ("Z", "Pipe", ["n4", "n7"], False)],
     ["Pipe A", "Cross X", "Pipe B"], [1, 0, -1]),
    ("suppliers", [("S", "Supplier", ["n0"], True), ("A", "Pipe", ["n0", "n1"], True),
                   ("R", "Supplier", ["n1"], True)],
     ["Supply S", "Pipe A", "Supply R"], [1, 1, 1]),
]


@pytest.mark.parametrize("reopened", [False, True], ids=["built", "reopened"])
@pytest.mark.parametrize("label, pieces, route, directions", BRANCH_ROUTES, ids=[row[0] for row in BRANCH_ROUTES])
def test_route_through_branch_pieces_and_suppliers(case_path, sample_bin, reopened, label, pieces, route, directions):
    model = pyflumo.FlumoModel(case_path, sample_bin)
    nodes = {}
    for name, type_name, node_labels, tagged in pieces:
        made = model.add_component(type_name, [0.0, 0.0], name)
        if tagged:
            made.add_keyword("route")
        for point, node_label in enumerate(node_labels, start=1):
            if node_label not in nodes:
                nodes[node_label] = model.add_node("Hydraulic node", [0.0, 0.0])
            model.connect(made, point, nodes[node_label])
    if reopened:
        model.save_model_input()
        model.close()
        model = pyflumo.FlumoModel(case_path, sample_bin)
    components, got = model.get_route("route")
    assert specs(components) == route
    assert got == directions
    assert all(component is model.get_component(spec) for component, spec in zip(components, route))


# ----- Refusals --------------------------------------------------------------

# (label, the call on the network and the second model, Python class, text).
REFUSALS = [
    ("named add of a taken name", lambda n, o: n.model.add_component("Pipe", [0.0, 0.0], "Feed"),
     ValueError, "Component with name Feed already exists"),
    ("copy of nothing", lambda n, o: n.model.add_component(None, [0.0, 0.0]),
     ValueError, "No component given to copy"),
    ("component of a node type", lambda n, o: n.model.add_component("Hydraulic node", [0.0, 0.0]),
     ValueError, "Hydraulic node is not a Flumo component"),
    ("node of a component type", lambda n, o: n.model.add_node("Pipe", [0.0, 0.0]),
     RuntimeError, None),
    ("pipe onto a controller", lambda n, o: n.model.connect(n.feed, 1, n.controller, 1),
     ValueError, "Invalid components given, cannot connect"),
    ("point already on the node", lambda n, o: n.model.connect(n.feed, 2, n.nodes[1]),
     ValueError, "Node Node N7 is already connected to component Pipe Feed"),
    ("disconnect of another model's component", lambda n, o: o.disconnect(n.feed, 1),
     ValueError, "Component Pipe Feed is not found in this flumo model"),
    ("channel of a physical component", lambda n, o: n.model.disconnect(n.feed, 1, True),
     ValueError, "Component Pipe Feed is not found a ctrl component in this flumo model"),
    ("delete of another model's component", lambda n, o: o.delete_component(n.feed), RuntimeError, UNKNOWN),
    ("delete of another model's node", lambda n, o: o.delete_node(n.nodes[0]), RuntimeError, UNKNOWN),
    ("delete of another model's line", lambda n, o: o.delete_sig_line(n.lines[0]), RuntimeError, UNKNOWN),
    ("rename to a taken name", lambda n, o: n.model.change_component_name(n.feed, "Outlet"),
     ValueError, "Component with name Outlet already exists in model"),
    ("rename beyond the name's limit", lambda n, o: n.model.change_component_name(n.feed, "x" * 129),
     ValueError, "String is longer than 128 characters: " + "x" * 129),
    ("retype of a missing component", lambda n, o: n.model.change_comp_type("Res Nowhere", "Tee piece"),
     ValueError, "Res Nowheredoes not exist in FlumoModel object"),
    ("retype to a node type", lambda n, o: n.model.change_comp_type("Pipe Feed", "Hydraulic node"),
     ValueError, "Hydraulic node is not a Flumo component"),
    ("retype of a missing node", lambda n, o: n.model.change_node_type("Node N99", "Heat node"),
     ValueError, "Node N99does not exist in FlumoModel object"),
    ("merge of a node with itself", lambda n, o: n.model.merge_nodes(n.nodes[0], n.nodes[0]),
     ValueError, "Node N6 cannot be merged with itself"),
    ("merge with another model's node", lambda n, o: n.model.merge_nodes(n.nodes[0], o.add_node("Hydraulic node", [0.0, 0.0])),
     RuntimeError, UNKNOWN),
    ("merge of a pipe with itself", lambda n, o: n.model.merge_pipes(n.feed, n.feed, 0),
     ValueError, "Pipe Feed cannot be merged with itself"),
    ("merge of pipes with inputs missing", lambda n, o: n.model.merge_pipes(n.feed, n.outlet, 0),
     RuntimeError, "Pipe Feed not all inputs are filled in"),
    ("split at 0", lambda n, o: n.model.split_pipe(fill_pipe(n.feed, 100.0), 0.0),
     ValueError, "Location must be greater than 0 to split pipe"),
    ("split beyond the length", lambda n, o: n.model.split_pipe(fill_pipe(n.feed, 100.0), 150.0),
     ValueError, "Pipe length smaller than given location cannot split pipes"),
    ("split of another model's pipe", lambda n, o: o.split_pipe(fill_pipe(n.feed, 100.0), 50.0),
     RuntimeError, UNKNOWN),
    ("copy of a model into itself", lambda n, o: n.model.copy_all_from_model(n.model, 0.0, 0.0),
     ValueError, "Cannot copy a model into itself"),
    ("route of a keyword nothing carries", lambda n, o: n.model.get_route("nothing"),
     ValueError, "No components with keyword nothing"),
    ("route with a gap", lambda n, o: n.model.get_route("line"),
     RuntimeError, "No route possible with keyword line"),
]


@pytest.mark.parametrize("label, call, error, text", REFUSALS, ids=[row[0] for row in REFUSALS])
def test_refusal(net, other, label, call, error, text):
    before = net.model.get_all_components_str(), net.model.get_all_nodes_str()
    with pytest.raises(error) as refused:
        call(net, other)
    assert type(refused.value) is error
    if text is not None:
        assert str(refused.value) == text
    assert (net.model.get_all_components_str(), net.model.get_all_nodes_str()) == before
    assert_matches_reopened(net.model)


def reopen(model, case_path, sample_bin):
    model.save_model_input()
    model.close()
    return pyflumo.FlumoModel(case_path, sample_bin)


def merge_the_joined_pipes(model):
    model.merge_pipes(model.get_component("Pipe A"), model.get_component("Pipe B"), 1)
    merged = model.get_component("Pipe A")
    assert model.get_all_components_str() == ["Pipe A"]
    assert merged.get_property("Length").get_scalar_float() == pytest.approx(400.0)
    assert merged.is_node_connected(1) and merged.is_node_connected(2)


def retype_to_a_multi_species_tank(model):
    model.change_comp_type("Pipe B", "Multi species supplier tank")
    tank = model.get_component("Tank B")
    assert tank.get_type_name() == "Multi species supplier tank"
    assert model.get_number_of_species() == 1
    assert tank.get_connected_node(1).get_complete_name_spec() in model.get_all_nodes_str()


def run_on_a_changed_node_input(model):
    node = model.get_component("Pipe A").get_connected_node(1)
    model.save_model_input()
    node.get_property("Elevation").set_scalar(7.5)
    model.run_steady()
    # The program ran on the changed input: the file holds it.
    again = pyflumo.FlumoModel(model.get_case_path(), model.get_flumobin())
    assert again.get_node(node.get_complete_name_spec()).get_property("Elevation").get_scalar_float() == 7.5


ON_BOTH_FIXTURES = [merge_the_joined_pipes, retype_to_a_multi_species_tank, run_on_a_changed_node_input]


@pytest.mark.parametrize("reopened", [False, True], ids=["built", "reopened"])
@pytest.mark.parametrize("edit", ON_BOTH_FIXTURES, ids=[edit.__name__ for edit in ON_BOTH_FIXTURES])
def test_edit_of_joined_pipes_built_or_reopened(model, case_path, sample_bin, reopened, edit):
    joined_pipes(model)
    if reopened:
        model = reopen(model, case_path, sample_bin)
    edit(model)
    # A run has saved what it computed from; a save now would drop its output.
    assert_matches_reopened(model, save=model.is_modified())


@pytest.mark.parametrize("option", [-1, 2])
def test_merge_pipes_refuses_an_unknown_option(model, option):
    a, b, _ = joined_pipes(model)
    with pytest.raises(ValueError, match=f"^{option} is not a valid option$"):
        model.merge_pipes(a, b, option)
    assert model.get_all_components_str() == ["Pipe A", "Pipe B"]


# ----- Lifetime of what the edits return -------------------------------------

def route_components(model, net):
    net.valve.add_keyword("line")
    return model.get_route("line")[0]


RETURNED = [
    ("split_pipe", lambda model, net: [model.split_pipe(with_end_heights(net.feed, 100.0), 40.0)]),
    ("get_route", route_components),
    ("add_component", lambda model, net: [model.add_component("Pipe", [0.0, 0.0])]),
    ("add_node", lambda model, net: [model.add_node("Hydraulic node", [0.0, 0.0])]),
    ("connect", lambda model, net: [model.connect(net.feed, 1, model.add_component("Sensor", [0.0, 0.0]), 1)]),
]


@pytest.mark.parametrize("method, call", RETURNED, ids=[row[0] for row in RETURNED])
def test_what_an_edit_returns_keeps_the_model_alive(case_path, sample_bin, method, call):
    model = pyflumo.FlumoModel(case_path, sample_bin)
    returned = call(model, build_network(model))
    assert returned
    model_ref = weakref.ref(model)
    del model
    gc.collect()
    assert model_ref() is not None
    for item in returned:
        item.set_comment("kept")
        assert model_ref().get_all_components_str()[0] == "Res Upstream"
    del returned, item
    gc.collect()
    assert model_ref() is None


# ----- What an edit makes is what the reopened case holds --------------------


def network_model(case_path, sample_bin, reopened):
    """A model with the network of model_network.py, built in memory or
    saved and opened again."""
    model = pyflumo.FlumoModel(case_path, sample_bin)
    build_network(model)
    return reopen(model, case_path, sample_bin) if reopened else model


def unit_factors(item):
    return {p.get_description(): p.get_unit_factor() for p in item.get_all_properties()}


def retyped_node(model):
    model.change_node_type("Node N7", "Heat node")
    return [node for node in model.get_all_nodes() if node.get_type_name() == "Heat node"]


def copied_nodes(model, other):
    other.copy_all_from_model(model, 0.0, 0.0)
    return other, other.get_all_nodes()


# Edits that make nodes: (label, the edit on the model and a second model;
# gives the model that holds the nodes made and the nodes).
NODE_MAKERS = [
    ("add_node", lambda m, o: (m, [m.add_node("Hydraulic node", [0.0, 0.0])])),
    ("connect", lambda m, o: (m, [m.connect(m.add_component("Reservoir", [0.0, 0.0], "Extra"), 1,
                                            m.add_component("Pipe", [1.0, 0.0], "Extra"), 1)])),
    ("split_pipe", lambda m, o: (m, [m.split_pipe(with_end_heights(m.get_component("Pipe Outlet"), 400.0), 150.0)])),
    ("change_node_type", lambda m, o: (m, retyped_node(m))),
    ("copy_all_from_model", copied_nodes),
]


@pytest.mark.parametrize("reopened", [False, True], ids=["built", "reopened"])
@pytest.mark.parametrize("label, make", NODE_MAKERS, ids=[row[0] for row in NODE_MAKERS])
def test_a_node_an_edit_makes_has_the_unit_factors_of_the_reopened_case(case_path, sample_bin, other, reopened,
                                                                         label, make):
    holder, made = make(network_model(case_path, sample_bin, reopened), other)
    assert made
    factors = {node.get_complete_name_spec(): unit_factors(node) for node in made}
    assert all(factor != 0.0 for node in factors.values() for factor in node.values())
    holder.save_model_input()
    again = pyflumo.FlumoModel(holder.get_case_path(), sample_bin)
    assert {spec: unit_factors(again.get_node(spec)) for spec in factors} == factors


def retyped_component(model):
    model.change_comp_type("Res Upstream", "Pipe")
    return model.get_component("Pipe Upstream")


def split_off_pipe(model):
    model.split_pipe(with_end_heights(model.get_component("Pipe Outlet"), 400.0), 150.0)
    return model.get_component("Pipe Outlet_0")


# Edits that make a physical component in a case without species: (label,
# the edit on the model and a second model; gives the model that holds the
# component made and the component).
COMPONENT_MAKERS = [
    ("add_component by type", lambda m, o: (m, m.add_component("Pipe", [0.0, 0.0]))),
    ("add_component by name", lambda m, o: (m, m.add_component("Pipe", [0.0, 0.0], "Extra"))),
    ("copy from another model", lambda m, o: (o, o.add_component(m.get_component("Pipe Feed"), [0.0, 0.0]))),
    ("change_comp_type", lambda m, o: (m, retyped_component(m))),
    ("split_pipe", lambda m, o: (m, split_off_pipe(m))),
]

NO_SPECIES = "Flumo case only has 0 Composition 1 1 is not existing in this case"


def species_answer(component):
    try:
        component.get_property("Composition 1 1")
    except ValueError as refused:
        return str(refused)
    return "answered"


@pytest.mark.parametrize("reopened", [False, True], ids=["built", "reopened"])
@pytest.mark.parametrize("label, make", COMPONENT_MAKERS, ids=[row[0] for row in COMPONENT_MAKERS])
def test_a_component_an_edit_makes_answers_by_the_species_of_its_case(case_path, sample_bin, other, reopened,
                                                                       label, make):
    holder, made = make(network_model(case_path, sample_bin, reopened), other)
    assert holder.get_number_of_species() == 0
    assert species_answer(made) == NO_SPECIES
    spec = made.get_complete_name_spec()
    holder.save_model_input()
    assert species_answer(pyflumo.FlumoModel(holder.get_case_path(), sample_bin).get_component(spec)) == NO_SPECIES


# Names that a case file gives back as one name, as it drops trailing blanks
# and NULs: (label, the name taken, the name given).
STORED_NAME_CLASHES = [
    ("a trailing blank", "ab", "ab "),
    ("a trailing NUL", "ab", "ab\0"),
    ("taken with a trailing blank", "ab ", "ab"),
    ("taken with a trailing NUL", "ab\0", "ab  \0"),
]

# Names that stay apart in the case file: (label, the name taken, the name
# given).
DISTINCT_NAMES = [
    ("a leading blank", "ab", " ab"),
    ("an inner NUL", "a", "a\0b"),
    ("an inner blank", "ab", "a b"),
]

# Edits that give a physical component a name: (label, the edit, the text
# of the refusal of a taken name).
NAMING_EDITS = [
    ("named add", lambda m, name: m.add_component("Pipe", [0.0, 0.0], name),
     "Component with name {} already exists"),
    ("rename", lambda m, name: m.change_component_name(m.get_component("Pipe Feed"), name),
     "Component with name {} already exists in model"),
]


def with_pipe_named(case_path, sample_bin, reopened, name):
    model = pyflumo.FlumoModel(case_path, sample_bin)
    build_network(model)
    model.add_component("Pipe", [0.0, 0.0], name)
    return reopen(model, case_path, sample_bin) if reopened else model


@pytest.mark.parametrize("reopened", [False, True], ids=["built", "reopened"])
@pytest.mark.parametrize("edit, naming, refusal", NAMING_EDITS, ids=[row[0] for row in NAMING_EDITS])
@pytest.mark.parametrize("label, taken, given", STORED_NAME_CLASHES, ids=[row[0] for row in STORED_NAME_CLASHES])
def test_a_name_one_with_a_taken_name_once_stored_is_refused(case_path, sample_bin, reopened, edit, naming, refusal,
                                                             label, taken, given):
    model = with_pipe_named(case_path, sample_bin, reopened, taken)
    before = model.get_all_components_str()
    with pytest.raises(ValueError) as refused:
        naming(model, given)
    assert str(refused.value) == refusal.format(given)
    assert model.get_all_components_str() == before


@pytest.mark.parametrize("reopened", [False, True], ids=["built", "reopened"])
@pytest.mark.parametrize("edit, naming, refusal", NAMING_EDITS, ids=[row[0] for row in NAMING_EDITS])
@pytest.mark.parametrize("label, taken, given", DISTINCT_NAMES, ids=[row[0] for row in DISTINCT_NAMES])
def test_a_name_apart_from_the_taken_ones_once_stored_is_accepted(case_path, sample_bin, reopened, edit, naming,
                                                                  refusal, label, taken, given):
    model = with_pipe_named(case_path, sample_bin, reopened, taken)
    naming(model, given)
    named = {key: model.get_component(key).get_key_as_string() for key in ("Pipe " + taken, "Pipe " + given)}
    again = reopen(model, case_path, sample_bin)
    assert {key: again.get_component(key).get_key_as_string() for key in named} == named


@pytest.mark.parametrize("reopened", [False, True], ids=["built", "reopened"])
def test_a_copy_whose_name_is_taken_once_stored_takes_a_free_name(case_path, sample_bin, other, reopened):
    model = with_pipe_named(case_path, sample_bin, reopened, "ab")
    source = other.add_component("Pipe", [0.0, 0.0], "ab ")
    copy = model.add_component(source, [0.0, 0.0])
    assert copy.get_complete_name_spec() == "Pipe ab _0"
    keys = sorted(component.get_key_as_string() for component in model.get_all_components())
    again = reopen(model, case_path, sample_bin)
    assert again.get_component("Pipe ab").get_key_as_string() != again.get_component("Pipe ab _0").get_key_as_string()
    assert sorted(component.get_key_as_string() for component in again.get_all_components()) == keys
