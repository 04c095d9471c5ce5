"""One Python object per item of a model, and per property and table of it:
every look-up, list, iterator and item hands out the same object; what the
model lets go of stays usable while held and is refused by the model; the
model goes as soon as Python holds nothing of it, without the collector."""
import contextlib
import gc
import types
import weakref

import pytest

import pyflumo
from model_comparison import assert_matches_reopened


@contextlib.contextmanager
def no_collector():
    """Nothing below may depend on the cyclic garbage collector."""
    was_enabled = gc.isenabled()
    gc.disable()
    try:
        yield
    finally:
        if was_enabled:
            gc.enable()


def only(found):
    assert len(found) == 1
    return found[0]


# Each way of reaching one item of the network of model_network.py, with the
# object that an earlier call handed out for the same item.
REACHING_AN_ITEM = [
    ("get_component", lambda n: n.feed, lambda n: n.model.get_component("Pipe Feed")),
    ("get_all_components", lambda n: n.feed,
     lambda n: only([c for c in n.model.get_all_components() if c.get_name() == "Feed"])),
    ("get_all_pipes", lambda n: n.outlet,
     lambda n: only([c for c in n.model.get_all_pipes() if c.get_name() == "Outlet"])),
    ("model iterator", lambda n: n.feed, lambda n: dict(iter(n.model))[n.feed.get_key_as_string()]),
    ("get_components_with_keyword", lambda n: n.outlet,
     lambda n: only([c for c in n.model.get_components_with_keyword("line") if c.get_name() == "Outlet"])),
    ("get_route", lambda n: n.feed,
     lambda n: n.feed.add_keyword("route") or only(n.model.get_route("route")[0])),
    ("control component", lambda n: n.sensor, lambda n: n.model.get_component(n.sensor.get_complete_name_spec())),
    ("get_connected_components", lambda n: n.valve, 
     lambda n: only([c for c in n.nodes[1].get_connected_components() if c.get_name() == "Main"])),
    ("get_input_component", lambda n: n.sensor, lambda n: n.lines[0].get_input_component()),
    ("get_output_component", lambda n: n.outlet, lambda n: n.lines[0].get_output_component()),
    ("get_node", lambda n: n.nodes[2], lambda n: n.model.get_node(n.nodes[2].get_complete_name_spec())),
    ("get_all_nodes", lambda n: n.nodes[0], lambda n: n.model.get_all_nodes()[0]),
    ("get_connected_node", lambda n: n.nodes[1], lambda n: n.feed.get_connected_node(2)),
    ("get_signal_line", lambda n: n.lines[0], lambda n: n.model.get_signal_line(n.lines[0].get_complete_name_spec())),
    ("get_all_signal_lines", lambda n: n.lines[2],
     lambda n: only([s for s in n.model.get_all_signal_lines() if s is n.lines[2]])),
    ("get_connected_sigline", lambda n: n.lines[2], lambda n: n.valve.get_connected_sigline(3, True)[0]),
]


@pytest.mark.parametrize("how, earlier, reach", REACHING_AN_ITEM, ids=[case[0] for case in REACHING_AN_ITEM])
def test_every_way_to_an_item_gives_its_one_object(net, how, earlier, reach):
    assert reach(net) is earlier(net)


def test_an_item_dropped_by_python_is_the_same_object_when_reached_again(model):
    from model_network import build_network

    build_network(model)
    reached = weakref.ref(model.get_component("Pipe Feed"))
    assert reached() is model.get_all_pipes()[0]
    assert reached() is model.get_component("Pipe Feed")


# Each way of reaching a property of an item, and the table of a property.
REACHING_A_PART = [
    ("get_property", lambda pipe: pipe.get_property("Length")),
    ("get_all_properties", lambda pipe: only([p for p in pipe.get_all_properties() if p.get_description() == "Length"])),
    ("item iterator", lambda pipe: dict(iter(pipe))["Length"]),
]


@pytest.mark.parametrize("how, reach", REACHING_A_PART, ids=[case[0] for case in REACHING_A_PART])
def test_every_way_to_a_property_gives_its_one_object(net, how, reach):
    first = weakref.ref(net.model.get_component("Pipe Feed").get_property("Length"))
    assert reach(net.model.get_component("Pipe Feed")) is first()
    assert reach(net.feed) is first()


def test_the_objects_of_many_items_outlast_the_deletion_of_others(model):
    """Hundreds of objects kept, and every third pipe deleted in turn: each
    object that Python let go of is found again for the items left."""
    pipes = [model.add_component("Pipe", [10.0 * number, 0.0]) for number in range(300)]
    names = [pipe.get_complete_name_spec() for pipe in pipes]
    kept = [(weakref.ref(pipe), weakref.ref(pipe.get_property("Length"))) for pipe in pipes]
    del pipes
    for name in names[::3]:
        model.delete_component(model.get_component(name))
    for number, name in enumerate(names):
        if number % 3 != 0:
            pipe, length = kept[number]
            assert model.get_component(name) is pipe() is not None, name
            assert pipe().get_property("Length") is length() is not None, name


def test_a_table_is_one_object(net):
    prop = only([p for p in net.valve.get_all_properties() if p.has_table()])
    table = weakref.ref(prop.get_table())
    assert net.model.get_component("Valve Main").get_property(prop.get_description()).get_table() is table()


def test_lists_keep_their_order_and_their_objects(net):
    model = net.model
    for listed, names in [
        (model.get_all_components, model.get_all_components_str),
        (model.get_all_nodes, model.get_all_nodes_str),
        (model.get_all_signal_lines, model.get_all_signal_lines_str),
    ]:
        first = listed()
        assert [item.get_complete_name_spec() for item in first] == names()
        again = listed()
        assert all(a is b for a, b in zip(first, again)) and len(first) == len(again)
    physical = [component for _, component in model]
    assert [component.get_key() for component in physical] == sorted(component.get_key() for component in physical)
    assert [p.get_description() for p in net.feed.get_all_properties()] == [d for d, _ in net.feed]


def test_an_edit_keeps_the_objects_of_the_items_it_leaves(net):
    model = net.model
    pipes = model.get_all_pipes()
    properties = [pipe.get_property("Length") for pipe in pipes]
    model.delete_component(net.upstream)
    assert model.get_all_pipes() == pipes
    assert all(a is b for a, b in zip(model.get_all_pipes(), pipes))
    assert [pipe.get_property("Length") for pipe in pipes] == properties
    assert all(a is pipe.get_property("Length") for a, pipe in zip(properties, pipes))


def retype(model, item):
    model.change_comp_type(item.get_complete_name_spec(), "Tee piece")


def delete(model, item):
    model.delete_component(item)


def initialize(model, item):
    model.save_model_input()
    model.initialize(model.get_case_path())


# What the model may do with a component while Python holds it and one of
# its properties: after it the component is none of the model's.
LETTING_GO = [
    ("delete", delete),
    ("retype", retype),
    ("initialize", initialize),
]


@pytest.mark.parametrize("how, act", LETTING_GO, ids=[case[0] for case in LETTING_GO])
def test_a_held_item_after_the_model_lets_it_go(net, how, act):
    model = net.model
    held = model.get_component("Pipe Feed")
    length = held.get_property("Length")
    length.set_scalar(120.0)
    act(model, held)

    with pytest.raises(ValueError, match="does not exist in model$"):
        model.change_component_name(held, "again")
    assert held.get_complete_name_spec() == "Pipe Feed"
    assert held.get_property("Length") is length
    assert length.get_scalar_float() == 120.0
    length.set_scalar(130.0)
    assert held.get_property("Length").get_scalar_float() == 130.0
    if model.component_exists("Pipe Feed"):
        again = model.get_component("Pipe Feed")
        assert again is not held
        assert again is model.get_component("Pipe Feed")
    else:
        with pytest.raises(ValueError, match="^Pipe Feeddoes not exist in FlumoModel object$"):
            model.get_component("Pipe Feed")


@pytest.mark.parametrize("how, act", LETTING_GO, ids=[case[0] for case in LETTING_GO])
def test_a_held_property_after_the_model_lets_its_item_go(case_path, sample_bin, how, act):
    from model_network import build_network

    model = pyflumo.FlumoModel(case_path, sample_bin)
    net = build_network(model)
    length = net.feed.get_property("Length")
    item = weakref.ref(net.feed)
    length.set_scalar(140.0)
    act(model, net.feed)
    del net.feed
    with no_collector():
        model_ref = weakref.ref(model)
        del model, net
        assert item() is not None and model_ref() is not None
        assert length.get_description() == "Length" and length.get_scalar_float() == 140.0
        length.set_scalar(150.0)
        assert item().get_property("Length").get_scalar_float() == 150.0
        del length
        assert item() is None and model_ref() is None


def rename_feed(net):
    net.model.change_component_name(net.feed, "Renamed")


def give_the_feeds_name_to_the_outlet(net):
    net.model.change_component_name(net.feed, "Spare")
    net.model.change_component_name(net.outlet, "Feed")


def add_a_name_looked_up_before(net):
    net.model.add_component("Pipe", [500.0, 0.0], "Extra")


# Edits after which a look-up by a spec that was looked up before may give
# another item, or none.
EDITS_OF_NAMES = [
    ("rename", rename_feed),
    ("a freed name taken", give_the_feeds_name_to_the_outlet),
    ("delete", lambda net: net.model.delete_component(net.feed)),
    ("retype", lambda net: retype(net.model, net.feed)),
    ("add", add_a_name_looked_up_before),
    ("delete a control component", lambda net: net.model.delete_component(net.sensor)),
    ("initialize", lambda net: initialize(net.model, net.feed)),
]

LOOKED_UP = ["Pipe Feed", "Pipe Feed ", "Pipe Outlet", "Pipe Renamed", "Pipe Spare", "Pipe Extra",
             "Tee Feed", "Sensor Flow", "PID Flow"]


def component_or_none(model, spec):
    try:
        return model.get_component(spec)
    except ValueError:
        return None


def first_listed(model, spec):
    """The component of the spec as the lists give it: the first in key
    order, physical components before control ones."""
    spec = spec.rstrip(" ")
    return next((c for c in model.get_all_components() if c.get_complete_name_spec() == spec), None)


def reopened(net):
    """The network's case saved and opened in a second model, its items
    reached by name."""
    path, bin_dir = net.model.get_case_path(), net.model.get_flumobin()
    net.model.save_model_input()
    net.model.close()
    model = pyflumo.FlumoModel(path, bin_dir)
    return types.SimpleNamespace(model=model, feed=model.get_component("Pipe Feed"),
                                 outlet=model.get_component("Pipe Outlet"),
                                 sensor=model.get_component("Sensor Flow"))


@pytest.mark.parametrize("fixture", ["built", "reopened"])
@pytest.mark.parametrize("how, edit", EDITS_OF_NAMES, ids=[case[0] for case in EDITS_OF_NAMES])
def test_a_look_up_after_an_edit_finds_what_the_model_holds_now(net, fixture, how, edit):
    if fixture == "reopened":
        net = reopened(net)
    model = net.model
    # Three times: by the same str objects again, then by texts equal to
    # them but of other objects. A repeated look-up answers as the first did.
    for texts in (LOOKED_UP, LOOKED_UP, [(spec + ".")[:-1] for spec in LOOKED_UP]):
        for spec in texts:
            assert component_or_none(model, spec) is first_listed(model, spec), spec
    edit(net)
    for texts in (LOOKED_UP, LOOKED_UP, [(spec + ".")[:-1] for spec in LOOKED_UP]):
        for spec in texts:
            assert component_or_none(model, spec) is first_listed(model, spec), spec
    assert_matches_reopened(model)


def give_a_name_ahead_to_another(model, pipes, at):
    taken = pipes[at + 2].get_name()
    model.change_component_name(pipes[at + 2], "Spare")
    model.change_component_name(pipes[at + 20], taken)


# Edits in the middle of a round of look-ups by a list of names, of the
# components that the round looks up further on.
EDITS_IN_A_ROUND = [
    ("nothing", lambda model, pipes, at: None),
    ("delete pipes ahead", lambda model, pipes, at: [
        model.delete_component(pipe) for pipe in pipes[at + 1:at + 12:3]]),
    ("rename a pipe ahead", lambda model, pipes, at: model.change_component_name(pipes[at + 5], "Renamed")),
    ("a name ahead taken by another pipe", give_a_name_ahead_to_another),
    ("retype a pipe ahead", lambda model, pipes, at: retype(model, pipes[at + 6])),
    ("initialize", lambda model, pipes, at: initialize(model, pipes[at])),
]


@pytest.mark.parametrize("fixture", ["built", "reopened"])
@pytest.mark.parametrize("how, edit", EDITS_IN_A_ROUND, ids=[case[0] for case in EDITS_IN_A_ROUND])
def test_rounds_of_look_ups_by_a_list_of_names_find_what_the_model_holds_now(net, fixture, how, edit):
    model = with_more_pipes(net, fixture).model
    pipes = model.get_all_pipes()
    names = [pipe.get_complete_name_spec() for pipe in pipes] + ["Pipe Missing"]
    at = 4
    for round_number in range(3):
        for number, spec in enumerate(names):
            if round_number == 1 and number == at:
                edit(model, pipes, at)
            assert component_or_none(model, spec) is first_listed(model, spec), spec
        # The same look-ups in another order.
        for spec in reversed(names):
            assert component_or_none(model, spec) is first_listed(model, spec), spec
    assert_matches_reopened(model)


def test_look_ups_by_ever_new_texts_keep_finding_their_components(net):
    model = net.model
    # Far more texts that name a component than the module remembers for a
    # model, each by str objects of its own, and texts that name none.
    for number in range(1500):
        spaced = "Pipe Feed" + " " * (number % 500)
        assert model.get_component(spaced) is net.feed
        assert model.get_component((spaced + ".")[:-1]) is net.feed
        assert component_or_none(model, "Pipe Feed %d" % number) is None
    assert model.get_component("Pipe Feed") is net.feed
    assert model.get_component("Sensor Flow") is net.sensor


def with_more_pipes(net, fixture="built", count=30):
    """The network with `count` more pipes, and every pipe of a length of
    100 plus its place in the list of pipes; for the fixture "reopened",
    saved and opened again."""
    for number in range(count):
        net.model.add_component("Pipe", [600.0 + 10.0 * number, 50.0], "Row %d" % number)
    for number, pipe in enumerate(net.model.get_all_pipes()):
        pipe.get_property("Length").set_scalar(100.0 + number)
    return reopened(net) if fixture == "reopened" else net


def set_lengths_ahead(model, pipes, at):
    for number, pipe in enumerate(pipes[at + 1:]):
        pipe.get_property("Length").set_scalar(300.0 + number)


# Edits in the middle of a loop over a list of pipes, of the pipes further
# on in the list or of the whole model.
EDITS_IN_A_LOOP = [
    ("nothing", lambda model, pipes, at: None),
    ("delete the pipes ahead", lambda model, pipes, at: [
        model.delete_component(pipe) for pipe in pipes[at + 3:at + 14:2]]),
    ("retype a pipe ahead", lambda model, pipes, at: retype(model, pipes[at + 6])),
    ("add a pipe", lambda model, pipes, at: model.add_component(
        "Pipe", [0.0, 90.0], "Late").get_property("Length").set_scalar(10.0)),
    ("set the lengths ahead", set_lengths_ahead),
    ("initialize", lambda model, pipes, at: initialize(model, pipes[at])),
]


@pytest.mark.parametrize("fixture", ["built", "reopened"])
@pytest.mark.parametrize("how, edit", EDITS_IN_A_LOOP, ids=[case[0] for case in EDITS_IN_A_LOOP])
def test_a_loop_over_a_list_reads_what_each_item_holds_whatever_it_changes(net, fixture, how, edit):
    model = with_more_pipes(net, fixture).model
    pipes = model.get_all_pipes()
    at = 4
    read = []
    for number, pipe in enumerate(pipes):
        if number == at:
            edit(model, pipes, at)
        read.append(pipe.get_property("Length").get_scalar_float())
    # The same reads in another order, which reads nothing ahead.
    again = [pipe.get_property("Length").get_scalar_float() for pipe in reversed(pipes)]
    assert read == again[::-1]
    assert read == [pipe.get_property("Length").get_scalar_float() for pipe in pipes]
    expected = [100.0 + number for number in range(len(pipes))]
    if how == "set the lengths ahead":
        expected[at + 1:] = [300.0 + number for number in range(len(pipes) - at - 1)]
    assert read == expected
    # A loop that sets every pipe of a new list, after the edit.
    before = [pipe.get_property("Length").get_scalar_float() for pipe in reversed(model.get_all_pipes())]
    for pipe in model.get_all_pipes():
        length = pipe.get_property("Length")
        length.set_scalar(length.get_scalar_float() + 1.0)
    after = [pipe.get_property("Length").get_scalar_float() for pipe in reversed(model.get_all_pipes())]
    assert after == [length + 1.0 for length in before]
    assert_matches_reopened(model)


def test_a_loop_resumed_after_the_items_after_it_are_gone_reads_only_its_own(net):
    # The first pipe of a list is held, the list dropped and the pipes after
    # the first deleted, so that nothing holds them: asking the first for a
    # property then reads nothing of them.
    model = with_more_pipes(net).model
    pipes = model.get_all_pipes()
    first, names = pipes[0], [pipe.get_complete_name_spec() for pipe in pipes[1:]]
    del pipes
    for name in names:
        model.delete_component(model.get_component(name))
    gc.collect()
    assert first.get_property("Length").get_scalar_float() == 100.0
    assert [pipe.get_complete_name_spec() for pipe in model.get_all_pipes()] == [
        first.get_complete_name_spec()]
    assert_matches_reopened(model)


class DerivedModel(pyflumo.FlumoModel):
    """A model class derived in Python: the module keeps no objects for its
    items."""


def network_model(model_class, case_path, sample_bin, fixture):
    """A model of the class holding the network of model_network.py; for the
    fixture "reopened", saved and opened again."""
    from model_network import build_network

    model = model_class(case_path, sample_bin)
    build_network(model)
    if fixture == "reopened":
        model.save_model_input()
        model.close()
        model = model_class(case_path, sample_bin)
    return model


def pipes_of_a_derived_model(case_path, sample_bin, fixture):
    model = network_model(DerivedModel, case_path, sample_bin, fixture)
    return model, model.get_all_pipes()


def pipes_whose_model_object_went(case_path, sample_bin, fixture):
    model = network_model(pyflumo.FlumoModel, case_path, sample_bin, fixture)
    pipes = model.get_all_pipes()
    for pipe in pipes:
        pipe.get_property("Length")
    return None, pipes


# Pipes whose objects the module does not keep, or no longer keeps.
UNKEPT_PIPES = [
    ("a model of a derived class", pipes_of_a_derived_model),
    ("the model's object gone", pipes_whose_model_object_went),
]


@pytest.mark.parametrize("fixture", ["built", "reopened"])
@pytest.mark.parametrize("how, pipes_of", UNKEPT_PIPES, ids=[case[0] for case in UNKEPT_PIPES])
def test_a_loop_reads_and_sets_through_objects_the_module_does_not_keep(case_path, sample_bin,
                                                                         fixture, how, pipes_of):
    model, pipes = pipes_of(case_path, sample_bin, fixture)
    for number, pipe in enumerate(pipes):
        pipe.get_property("Length").set_scalar(200.0 + number)
    assert [pipe.get_property("Length").get_scalar_float() for pipe in pipes] == [
        200.0 + number for number in range(len(pipes))]
    names = [pipe.get_complete_name_spec() for pipe in pipes]
    if model is not None:
        assert [model.get_component(name).get_property("Length").get_scalar_float()
                for name in names] == [200.0 + number for number in range(len(pipes))]
        assert_matches_reopened(model)


def reach_everything(model):
    """Hands out objects of items, properties and a table, and drops them."""
    from model_network import build_network

    net = build_network(model)
    for _ in range(2):
        model.get_component("Pipe Outlet")
        model.get_component("Sensor Flow")
    for pipe in model.get_all_pipes():
        pipe.get_property("Length").set_scalar(50.0)
        pipe.get_property("Length").get_scalar_float()
    [prop for _, prop in net.valve if prop.has_table()][0].get_table()
    list(iter(model))
    model.delete_component(net.upstream)
    model.get_all_nodes()


def test_the_model_goes_with_its_last_reference(case_path, sample_bin):
    with no_collector():
        model = pyflumo.FlumoModel(case_path, sample_bin)
        reach_everything(model)
        model_ref = weakref.ref(model)
        del model
        assert model_ref() is None


# An object of each bound class the model hands out, by the class.
HANDED_OUT = [
    ("FlumoComponent", lambda model: model.get_component("Pipe Feed")),
    ("FlumoNode", lambda model: model.get_all_nodes()[0]),
    ("FlumoSignalLine", lambda model: model.get_all_signal_lines()[0]),
    ("FlumoProperty", lambda model: model.get_component("Pipe Feed").get_property("Length")),
    ("FlumoTable", lambda model: [p for _, p in model.get_component("Valve Main") if p.has_table()][0].get_table()),
]


@pytest.mark.parametrize("fixture", ["built", "reopened"])
@pytest.mark.parametrize("name, handed_out", HANDED_OUT, ids=[case[0] for case in HANDED_OUT])
def test_objects_of_the_bound_classes_and_of_classes_derived_in_python_come_and_go(net, fixture, name,
                                                                                   handed_out):
    model = net.model if fixture == "built" else reopened(net).model
    bound = getattr(pyflumo, name)
    with_slots = type("WithSlots", (bound,), {"__slots__": ()})
    with_dict = type("WithDict", (bound,), {})
    held = handed_out(model)
    assert type(held) is bound
    # The objects of a bound class and of a class derived in Python are made
    # and released apart: no object may take the other class.
    for derived in (with_slots, with_dict):
        with pytest.raises(TypeError):
            held.__class__ = derived
    made = [cls.__new__(cls) for cls in (bound, with_slots, with_dict) for _ in range(50)]
    watched = [weakref.ref(one) for one in made[::7]]
    del made[::2]
    del made
    assert all(ref() is None for ref in watched)
    assert type(held) is bound and handed_out(model) is held
    model.get_component("Pipe Feed").get_property("Length").set_scalar(75.0)
    assert model.get_component("Pipe Feed").get_property("Length").get_scalar_float() == 75.0
    assert_matches_reopened(model)


# What Python may still hold of a model once it drops the model itself.
HELD_PARTS = [
    ("an item", lambda model: model.get_component("Pipe Outlet")),
    ("a property", lambda model: model.get_component("Pipe Outlet").get_property("Length")),
    ("a table", lambda model: [p for _, p in model.get_component("Valve Main") if p.has_table()][0].get_table()),
    ("a list of items", lambda model: model.get_all_nodes()),
]


@pytest.mark.parametrize("what, hold", HELD_PARTS, ids=[case[0] for case in HELD_PARTS])
def test_what_python_holds_keeps_the_model_alive_and_working(case_path, sample_bin, what, hold):
    with no_collector():
        model = pyflumo.FlumoModel(case_path, sample_bin)
        reach_everything(model)
        held = hold(model)
        model_ref = weakref.ref(model)
        del model
        assert model_ref() is not None
        assert all(repr(one).startswith("<Flumo") for one in (held if isinstance(held, list) else [held]))
        if what == "an item":
            node = held.get_connected_node(1)
            assert any(component is held for component in node.get_connected_components())
            assert held.get_property("Length") is held.get_property("Length")
            del node
        del held
        assert model_ref() is None
