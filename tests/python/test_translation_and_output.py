"""Exceptions cross by the standard translation, and console output from the
system reaches the process's standard output at once."""
import os
import subprocess
import sys

import pytest

import pyflumo


def new_item(name="P1"):
    return pyflumo.FlumoItem(7, "Pipe", "PIPE1", "Pipe", name, pyflumo.physical, "Pipe")


# One bound call for each exception class the item classes throw.
TRANSLATIONS = [
    ("std::invalid_argument", lambda: new_item().get_property("Nothing"), ValueError, "Property doesn't exist: Nothing"),
    ("std::length_error", lambda: new_item().set_comment("x" * 51), ValueError, "Comment is longer than 50 characters: " + "x" * 51),
    ("std::runtime_error", lambda: pyflumo.FlumoProperty().get_scalar_float(), RuntimeError, "not available has no input yet"),
    ("no binding fits", lambda: new_item().set_comment(None), TypeError, None),
]


@pytest.mark.parametrize("thrown, call, raised, text", TRANSLATIONS, ids=[case[0] for case in TRANSLATIONS])
def test_exception_translation(thrown, call, raised, text):
    with pytest.raises(raised) as refused:
        call()
    assert type(refused.value) is raised
    if text is not None:
        assert str(refused.value) == text


def pipe_named_in_a_case(fixtures, sample_bin, tmp_path):
    """A model on a case whose one pipe has a name that is not UTF-8, and a
    second pipe without inputs."""
    path = str(tmp_path / "texts.hyi")
    fixtures.write_case_with_texts(path, b"P\xe91", b"")
    model = pyflumo.FlumoModel(path, sample_bin)
    return model, model.get_component("Pipe P\udce91"), model.add_component("Pipe", [0.0, 0.0], "Q")


# Texts holding bytes that are not UTF-8 (a name read from a case) cross in
# the exception's own class, decoded as returned texts are.
NOT_UTF8 = [
    ("std::invalid_argument of an item",
     lambda f, b, t: new_item(b"P\xff").remove_keyword("gone"),
     ValueError, "Pipe P\udcff has no keyword gone"),
    ("std::runtime_error of a case's pipe",
     lambda f, b, t: (lambda m, p, q: m.merge_pipes(p, q, 0))(*pipe_named_in_a_case(f, b, t)),
     RuntimeError, "Pipe P\udce91 not all inputs are filled in"),
    ("std::invalid_argument naming a case's pipe",
     lambda f, b, t: (lambda m, p, q: m.change_component_name(q, "P\udce91"))(*pipe_named_in_a_case(f, b, t)),
     ValueError, "Component with name P\udce91 already exists in model"),
]


@pytest.mark.parametrize("thrown, call, raised, text", NOT_UTF8, ids=[case[0] for case in NOT_UTF8])
def test_texts_that_are_not_utf8_raise_their_class(fixtures, sample_bin, tmp_path, thrown, call, raised, text):
    with pytest.raises(raised) as refused:
        call(fixtures, sample_bin, tmp_path)
    assert type(refused.value) is raised
    assert str(refused.value) == text


def taken_twice(model, name, second):
    model.add_component("Pipe", [0.0, 0.0], name)
    second(model)


# Refusals quote a name the caller gave whole, a NUL and what follows it
# included: (label, the call on a model with the network of model_network.py,
# Python class, text).
WHOLE_NAMES = [
    ("component", lambda m: m.get_component("Pipe a\0b"), ValueError, "Pipe a\0bdoes not exist in FlumoModel object"),
    ("node", lambda m: m.get_node("Node a\0b"), ValueError, "Node a\0bdoes not exist in FlumoModel object"),
    ("signal line", lambda m: m.get_signal_line("Signal a\0b"), ValueError, "Signal a\0b not found"),
    ("model property", lambda m: m.get_property("a\0b"), ValueError, "a\0b does not exist in FlumoModel object"),
    ("item property", lambda m: m.get_component("Pipe Feed").get_property("a\0b"), ValueError,
     "Property doesn't exist: a\0b"),
    ("named add of a taken name",
     lambda m: taken_twice(m, "a\0b", lambda m: m.add_component("Pipe", [0.0, 0.0], "a\0b")),
     ValueError, "Component with name a\0b already exists"),
    ("rename to a taken name",
     lambda m: taken_twice(m, "a\0b", lambda m: m.change_component_name(m.get_component("Pipe Feed"), "a\0b")),
     ValueError, "Component with name a\0b already exists in model"),
    ("name over its limit", lambda m: m.add_component("Pipe", [0.0, 0.0], "a\0" + "b" * 127), ValueError,
     "String is longer than 128 characters: a\0" + "b" * 127),
    ("keyword", lambda m: m.get_route("a\0b"), ValueError, "No components with keyword a\0b"),
    ("keyword an item lacks", lambda m: m.get_component("Pipe Feed").remove_keyword("a\0b"), ValueError,
     "Pipe Feed has no keyword a\0b"),
]


@pytest.mark.parametrize("reopened", [False, True], ids=["built", "reopened"])
@pytest.mark.parametrize("label, call, raised, text", WHOLE_NAMES, ids=[case[0] for case in WHOLE_NAMES])
def test_a_refusal_quotes_a_given_name_whole(case_path, sample_bin, reopened, label, call, raised, text):
    from model_network import build_network

    model = pyflumo.FlumoModel(case_path, sample_bin)
    build_network(model)
    if reopened:
        model.save_model_input()
        model.close()
        model = pyflumo.FlumoModel(case_path, sample_bin)
    with pytest.raises(raised) as refused:
        call(model)
    assert type(refused.value) is raised
    assert str(refused.value) == text


@pytest.mark.parametrize(
    "description, value, printed, scalar",
    [
        ("Closing time", "abc", "invalid stof argument", None),
        ("Closing time", "4.5", "", 4.5),
        ("Closing time", "", "", None),
    ],
)
def test_template_value_message_is_flushed(fixtures, capfd, description, value, printed, scalar):
    valve = fixtures.make_component(12, "VALVE", "VLV1", "Valve", "V12", pyflumo.physical, "VALVE", "Valve")
    prop = valve.get_property(description)
    before = prop.get_spec_status()
    fixtures.apply_template(valve, {description: fixtures.PropTemplate(value, [])})
    captured = capfd.readouterr()
    assert captured.out == printed
    if scalar is None:
        assert prop.get_spec_status() == before
    else:
        assert prop.get_scalar_float() == scalar


# Run in an interpreter of its own whose C standard output is buffered as it
# is for any script writing to a file or pipe, so that a message left in the
# buffer would come after what Python writes next.
MESSAGE_ORDER_SCRIPT = """
import os, sys
import pyflumo, flumo_fixtures
flumo_fixtures.load_sample_definitions(sys.argv[1])
valve = flumo_fixtures.make_component(12, "VALVE", "VLV1", "Valve", "V12", pyflumo.physical, "VALVE", "Valve")
table = {"Action table": flumo_fixtures.PropTemplate("", [["Time", "Position"], ["x", "1"]])}
flumo_fixtures.apply_template(valve, {"Closing time": flumo_fixtures.PropTemplate("abc", [])})
os.write(1, b"|")
flumo_fixtures.apply_template(valve, table)
os.write(1, b"|")
"""


def test_template_messages_come_before_later_output(fixtures, sample_bin):
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONUNBUFFERED"}
    run = subprocess.run(
        [sys.executable, "-c", MESSAGE_ORDER_SCRIPT, sample_bin],
        env=environment,
        stdout=subprocess.PIPE,
        check=True,
        timeout=60,
    )
    assert run.stdout == b"invalid stof argument|invalid stof argument|"
