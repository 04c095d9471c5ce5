"""The methods that loops call once per item take every form of call that
their bindings take: through an instance, through the class, as a bound
method kept for later. Each gives what the binding itself gives, the same
object or the same exception with the same text."""
import pytest

import pyflumo

Item, Property, Model = pyflumo.FlumoItem, pyflumo.FlumoProperty, pyflumo.FlumoModel

QUICK_METHODS = [(Item, "get_property"), (Property, "get_scalar_float"), (Property, "set_scalar"),
                 (Model, "get_component")]


def outcome(call, *args, **keywords):
    try:
        return "returns", call(*args, **keywords)
    except Exception as failure:  # the exception itself is the outcome
        return type(failure), str(failure)


def same(found, expected):
    if expected[0] == "returns" and not isinstance(expected[1], (float, type(None))):
        return found[0] == "returns" and found[1] is expected[1]
    return found == expected


# (what is called on, class, method, positional arguments, keyword arguments)
CALLS = [
    ("pipe", Item, "get_property", ("Length",), {}),
    ("pipe", Item, "get_property", ("No such property",), {}),
    ("pipe", Item, "get_property", (b"Length",), {}),
    ("pipe", Item, "get_property", (7,), {}),
    ("pipe", Item, "get_property", (), {"description": "Length"}),
    ("pipe", Item, "get_property", (), {}),
    ("model", Item, "get_property", ("Length",), {}),
    ("length", Property, "get_scalar_float", (), {}),
    ("length", Property, "get_scalar_float", (1,), {}),
    ("pipe", Property, "get_scalar_float", (), {}),
    ("length", Property, "set_scalar", (150.0,), {}),
    ("length", Property, "set_scalar", (-1.0,), {}),
    ("length", Property, "set_scalar", (150,), {}),
    ("length", Property, "set_scalar", ("150",), {}),
    ("length", Property, "set_scalar", (), {"value": 150.0}),
    ("model", Property, "set_scalar", (150.0,), {}),
    ("model", Model, "get_component", ("Pipe Feed",), {}),
    ("model", Model, "get_component", ("Pipe Feed  ",), {}),
    ("model", Model, "get_component", ("Sensor Flow",), {}),
    ("model", Model, "get_component", ("Pipe Nowhere",), {}),
    ("model", Model, "get_component", (b"Pipe Feed",), {}),
    ("model", Model, "get_component", (None,), {}),
    ("pipe", Model, "get_component", ("Pipe Feed",), {}),
]


def written(args, keywords):
    """The arguments as a call writes them."""
    return ", ".join([repr(arg) for arg in args] + ["%s=%r" % item for item in keywords.items()])


def receivers(net):
    return {"pipe": net.feed, "length": net.feed.get_property("Length"), "model": net.model}


@pytest.mark.parametrize("receiver, cls, name, args, keywords", CALLS,
                         ids=["%s.%s(%s)" % (on, name, written(args, keywords))
                              for on, _, name, args, keywords in CALLS])
def test_every_form_of_call_gives_what_the_binding_gives(net, receiver, cls, name, args, keywords):
    on = receivers(net)[receiver]
    binding = vars(cls)[name].__func__.__self__
    expected = outcome(binding, on, *args, **keywords)
    forms = {"class": lambda: outcome(getattr(cls, name), on, *args, **keywords)}
    if isinstance(on, cls):
        # As a script writes it: the interpreter calls the method unbound.
        in_place = eval("lambda on: on.%s(%s)" % (name, written(args, keywords)))
        kept = getattr(on, name)
        forms["method call"] = lambda: outcome(in_place, on)
        forms["bound method"] = lambda: outcome(getattr(on, name), *args, **keywords)
        forms["kept bound method"] = lambda: outcome(kept, *args, **keywords)
    for form, call in forms.items():
        found = call()
        assert same(found, expected), (form, found, expected)


@pytest.mark.parametrize("cls, name", QUICK_METHODS, ids=[name for _, name in QUICK_METHODS])
def test_a_method_read_from_its_class_or_an_instance(net, cls, name):
    on = {Item: net.feed, Property: net.feed.get_property("Length"), Model: net.model}[cls]
    attribute = vars(cls)[name]
    assert getattr(cls, name) is attribute
    function = attribute.__func__
    assert function.__name__ == attribute.__name__ == name
    assert attribute.__doc__ == function.__doc__ == function.__self__.__doc__
    assert function.__doc__.startswith(name + "(")
    bound = getattr(on, name)
    assert bound.__self__ is on and bound.__func__ is function
