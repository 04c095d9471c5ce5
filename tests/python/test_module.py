"""The module itself: what it registers, in which order, and how it shows."""
import re

import pytest

import pyflumo

REGISTERED_ORDER = [
    "FlumoType",
    "FlumoItem",
    "FlumoProperty",
    "FlumoComponent",
    "FlumoTable",
    "FlumoNode",
    "FlumoSignalLine",
    "FlumoModel",
]


def test_types_are_registered_in_order():
    registered = [name for name in vars(pyflumo) if name.startswith("Flumo")]
    assert registered[: len(REGISTERED_ORDER)] == REGISTERED_ORDER
    assert pyflumo.__doc__ is None


@pytest.mark.parametrize(
    "name, value",
    [("physical", 0), ("control", 1), ("node", 2), ("signal_line", 3)],
)
def test_flumo_type_members(name, value):
    member = getattr(pyflumo.FlumoType, name)
    assert getattr(pyflumo, name) is member
    assert member == value
    assert int(member) == value
    assert pyflumo.FlumoType(value) == member


def test_flumo_type_is_not_arithmetic():
    with pytest.raises(TypeError):
        pyflumo.node < pyflumo.signal_line
    with pytest.raises(TypeError):
        pyflumo.node | pyflumo.control


@pytest.mark.parametrize(
    "make, text",
    [
        (lambda: pyflumo.FlumoSignalLine(), "<FlumoSignalLine 'Signal empty'>"),
        (lambda: pyflumo.FlumoNode(), "<FlumoNode 'empty empty'>"),
        (lambda: pyflumo.FlumoProperty(), "<FlumoProperty 'not available'>"),
        (
            lambda: pyflumo.FlumoItem(7, "Pipe", "PIPE", "PIPE", "P1", pyflumo.physical, "Pipe"),
            "<Flumoitem 'PIPE P1'>",
        ),
    ],
)
def test_representations(make, text):
    assert repr(make()) == text


def test_derived_items_are_items():
    for cls in (pyflumo.FlumoComponent, pyflumo.FlumoNode, pyflumo.FlumoSignalLine):
        assert issubclass(cls, pyflumo.FlumoItem)


def test_default_component_is_refused():
    with pytest.raises(RuntimeError, match="Invalid call to default constructor of flumo_component"):
        pyflumo.FlumoComponent()


def test_table_has_no_constructor():
    with pytest.raises(TypeError):
        pyflumo.FlumoTable()


def test_item_without_properties_iterates_nothing():
    item = pyflumo.FlumoItem(7, "Pipe", "PIPE", "PIPE", "P1", pyflumo.physical, "Pipe")
    assert list(item) == []


# What a signature shows for a type that is not yet a Python class when a
# method using it is bound: the C++ name, such as flumo_node or std::string.
CPP_TYPE_NAME = re.compile(r"\bflumo_\w+|\w::\w|\bstd\b")


def signatures(member):
    """The parameter lists and results of a member's docstring, one per overload."""
    return re.findall(r"^(?:\d+\. )?\w+(\(.*\).*)$", member.__doc__ or "", flags=re.MULTILINE)


def bound_members():
    for class_name in REGISTERED_ORDER + ["FlumoEngine"]:
        cls = getattr(pyflumo, class_name)
        for name, member in vars(cls).items():
            if callable(member) or isinstance(member, (staticmethod, property)):
                yield f"{class_name}.{name}", getattr(cls, name)


def test_signatures_name_python_classes():
    assert "-> pyflumo.FlumoNode" in pyflumo.FlumoComponent.get_connected_node.__doc__
    cpp_names = {}
    for name, member in bound_members():
        shown = [text for text in signatures(member) if CPP_TYPE_NAME.search(text)]
        if shown:
            cpp_names[name] = shown
    assert cpp_names == {}
