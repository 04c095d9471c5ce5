"""Random sequences of calls through the Python API on one case: adds,
connects and disconnects, deletes, renames, retypes, merges, splits, copies
of a model, property, table, keyword and text sets, saves, reopens,
reload_input, initialize and steady runs, with the Python objects handed out
on the way used again after the model let them go.

After every save the model equals its case opened again; a refused call
leaves the model as it was; nothing crashes.

The run is derandomized: the same sequences every time. Its size comes from
the environment (tests/README.md):
  FLUMO_STATEFUL_EXAMPLES  sequences to run (default 200)
  FLUMO_STATEFUL_STEPS     calls per sequence at most (default 30)
  FLUMO_STATEFUL_SHRINK    1: shrink a failing sequence before reporting it
"""
import os
import shutil
import tempfile

from hypothesis import HealthCheck, Phase, settings
from hypothesis import strategies as st
from hypothesis.stateful import RuleBasedStateMachine, invariant, rule

import pyflumo
from model_comparison import assert_matches_reopened, assert_unchanged, dump

# What the model refuses with: the translated standard exceptions.
REFUSALS = (ValueError, RuntimeError, IndexError, OverflowError)

PHYSICAL_TYPES = ["Pipe", "Pipe", "Reservoir", "Control valve", "Tee piece", "Supplier",
                  "Multi species supplier tank"]
CONTROL_TYPES = ["Sensor", "PID controller", "Signal splitter"]
NODE_TYPES = ["Hydraulic node", "Heat node"]
NAMES = ["a", "b", "ab", "Feed", "x" * 20]
VALUES = [-1.0, 0.0, 0.5, 1.0, 2.7, 10.0, 100.0, 1000.0]
KEYWORDS = ["line", "main", "a b", '"q"', ""]
COLUMNS = st.lists(st.sampled_from([0.0, 1.0, 2.5, 10.0, 30.0, 100.0]), max_size=4)

pick = st.integers(min_value=0, max_value=1000)


def chosen(items, index):
    """The item at `index` of a list taken round, or None for an empty list."""
    return items[index % len(items)] if items else None


class CaseMachine(RuleBasedStateMachine):
    def __init__(self):
        super().__init__()
        self.bin = os.environ["FLUMO_SAMPLE_BIN"]
        self.directory = tempfile.mkdtemp(prefix="flumo_stateful_")
        self.path = os.path.join(self.directory, "case.hyi")
        shutil.copyfile(os.path.join(self.bin, "untitled.hyi"), self.path)
        self.model = pyflumo.FlumoModel(self.path, self.bin)
        # Every object Python was handed, kept to be used again later:
        # items, properties and tables, of this model or of earlier ones.
        self.held = []
        self.copies = 0
        # Whether the model read its input again since it was opened.
        self.reloaded = False

    def teardown(self):
        self.held.clear()
        self.model = None
        shutil.rmtree(self.directory, ignore_errors=True)

    # ----- helpers -------------------------------------------------------

    def hold(self, thing):
        if thing is not None:
            self.held.append(thing)
        return thing

    def components(self):
        return self.model.get_all_components()

    def nodes(self):
        return self.model.get_all_nodes()

    def lines(self):
        return self.model.get_all_signal_lines()

    def items(self):
        return self.components() + self.nodes() + self.lines()

    def refused_leaves_unchanged(self, call, kind=None):
        """Runs the call; a refusal must leave the model as it was (but for
        what model_comparison.REFUSAL_CHANGES lets a call of the kind change)."""
        before = dump(self.model)
        try:
            return self.hold(call())
        except REFUSALS:
            assert_unchanged(self.model, before, kind)
            return None

    # ----- adding and connecting -------------------------------------------

    @rule(type_index=pick, named=st.booleans(), name=st.sampled_from(NAMES),
          x=st.sampled_from(VALUES))
    def add_component(self, type_index, named, name, x):
        type_name = chosen(PHYSICAL_TYPES + CONTROL_TYPES, type_index)
        if named:
            self.refused_leaves_unchanged(
                lambda: self.model.add_component(type_name, [x, 0.0], name), "named add")
        else:
            self.refused_leaves_unchanged(lambda: self.model.add_component(type_name, [x, 0.0]))

    @rule(type_index=pick)
    def add_node(self, type_index):
        type_name = chosen(NODE_TYPES, type_index)
        self.refused_leaves_unchanged(lambda: self.model.add_node(type_name, [0.0, 1.0]))

    @rule(first=pick, first_point=st.integers(1, 4), second=pick, second_point=st.integers(1, 4))
    def connect_components(self, first, first_point, second, second_point):
        a = chosen(self.components(), first)
        b = chosen(self.components(), second)
        if a is not None and b is not None:
            self.refused_leaves_unchanged(
                lambda: self.model.connect(a, first_point, b, second_point))

    @rule(component=pick, point=st.integers(1, 4), node=pick)
    def connect_to_node(self, component, point, node):
        a = chosen(self.components(), component)
        n = chosen(self.nodes(), node)
        if a is not None and n is not None:
            self.refused_leaves_unchanged(lambda: self.model.connect(a, point, n))

    @rule(component=pick, point=st.integers(1, 4), channel=st.booleans(), input_side=st.booleans())
    def disconnect(self, component, point, channel, input_side):
        a = chosen(self.components(), component)
        if a is None:
            return
        if channel:
            self.refused_leaves_unchanged(lambda: self.model.disconnect(a, point, input_side))
        else:
            self.refused_leaves_unchanged(lambda: self.model.disconnect(a, point))

    # ----- deleting, renaming, retyping --------------------------------------

    @rule(index=pick, kind=st.integers(0, 2))
    def delete(self, index, kind):
        if kind == 0:
            item = chosen(self.components(), index)
            remove = self.model.delete_component
        elif kind == 1:
            item = chosen(self.nodes(), index)
            remove = self.model.delete_node
        else:
            item = chosen(self.lines(), index)
            remove = self.model.delete_sig_line
        if item is not None:
            self.hold(item)
            self.refused_leaves_unchanged(lambda: remove(item))

    @rule(index=pick, name=st.sampled_from(NAMES + ["", "a ", "y" * 129]))
    def rename(self, index, name):
        item = chosen(self.components(), index)
        if item is not None:
            self.refused_leaves_unchanged(lambda: self.model.change_component_name(item, name))

    @rule(index=pick, type_index=pick)
    def retype_component(self, index, type_index):
        item = chosen(self.components(), index)
        if item is not None:
            spec = item.get_complete_name_spec()
            type_name = chosen(PHYSICAL_TYPES + CONTROL_TYPES, type_index)
            self.hold(item)
            self.refused_leaves_unchanged(lambda: self.model.change_comp_type(spec, type_name),
                                          "retype")

    @rule(index=pick, type_index=pick)
    def retype_node(self, index, type_index):
        node = chosen(self.nodes(), index)
        if node is not None:
            spec = node.get_complete_name_spec()
            self.hold(node)
            self.refused_leaves_unchanged(
                lambda: self.model.change_node_type(spec, chosen(NODE_TYPES, type_index)))

    # ----- compound edits ------------------------------------------------

    @rule(first=pick, second=pick)
    def merge_nodes(self, first, second):
        a = chosen(self.nodes(), first)
        b = chosen(self.nodes(), second)
        if a is not None and b is not None:
            self.hold(b)
            self.refused_leaves_unchanged(lambda: self.model.merge_nodes(a, b))

    @rule(first=pick, second=pick, option=st.integers(0, 1))
    def merge_pipes(self, first, second, option):
        pipes = self.model.get_all_pipes()
        a = chosen(pipes, first)
        b = chosen(pipes, second)
        if a is not None and b is not None:
            self.hold(b)
            self.refused_leaves_unchanged(lambda: self.model.merge_pipes(a, b, option))

    @rule(index=pick, at=st.sampled_from([0.0, 1.0, 40.0, 99.0, 150.0]))
    def split_pipe(self, index, at):
        pipe = chosen(self.model.get_all_pipes(), index)
        if pipe is not None:
            self.refused_leaves_unchanged(lambda: self.model.split_pipe(pipe, at))

    @rule(x=st.sampled_from(VALUES))
    def copy_a_model(self, x):
        self.copies += 1
        path = os.path.join(self.directory, f"source{self.copies}.hyi")
        shutil.copyfile(os.path.join(self.bin, "untitled.hyi"), path)
        source = pyflumo.FlumoModel(path, self.bin)
        pipe = source.add_component("Pipe", [0.0, 0.0], "Copied")
        pipe.set_comment("from the source")
        source.connect(pipe, 1, source.add_node("Hydraulic node", [0.0, 0.0]))
        self.refused_leaves_unchanged(lambda: self.model.copy_all_from_model(source, x, 0.0))

    # ----- values ----------------------------------------------------------

    def input_property(self, index, which):
        item = chosen(self.items(), index)
        if item is None:
            return None
        inputs = [p for p in item.get_all_properties() if p.is_input()]
        return self.hold(chosen(inputs, which))

    @rule(description=st.sampled_from(["Length", "Inner diameter", "No such property"]))
    def read_every_pipe_in_turn(self, description):
        # A loop over a list in its order reads what the same reads in the
        # other order do, whatever the rules before changed.
        pipes = self.model.get_all_pipes()

        def read(pipe):
            try:
                return pipe.get_property(description).get_scalar_float()
            except (ValueError, RuntimeError) as refusal:
                return str(refusal)

        forward = [read(pipe) for pipe in pipes]
        backward = [read(pipe) for pipe in reversed(pipes)]
        assert forward == backward[::-1]

    @rule(index=pick, which=pick, value=st.sampled_from(VALUES))
    def set_scalar(self, index, which, value):
        prop = self.input_property(index, which)
        if prop is not None:
            self.refused_leaves_unchanged(lambda: prop.set_scalar(value))

    @rule(index=pick, which=pick, position=st.integers(0, 4))
    def set_choice(self, index, which, position):
        prop = self.input_property(index, which)
        if prop is None:
            return
        try:
            text = prop.get_list_item(position)
        except REFUSALS:
            text = "no such choice"
        self.refused_leaves_unchanged(lambda: prop.set_scalar(text))

    @rule(index=pick, which=pick, column=pick, cells=COLUMNS)
    def set_table_column(self, index, which, column, cells):
        item = chosen(self.items(), index)
        if item is None:
            return
        tables = [p for p in item.get_all_properties() if p.has_table()]
        prop = chosen(tables, which)
        if prop is None:
            return
        table = self.hold(prop.get_table())
        description = chosen(table.get_descriptions(), column)
        if description is not None:
            self.refused_leaves_unchanged(lambda: table.set_float_column(description, cells))

    @rule(index=pick, keyword=st.sampled_from(KEYWORDS), action=st.integers(0, 2))
    def keywords(self, index, keyword, action):
        item = chosen(self.items(), index)
        if item is None:
            return
        if action == 0:
            self.refused_leaves_unchanged(lambda: item.add_keyword(keyword))
        elif action == 1:
            self.refused_leaves_unchanged(lambda: item.remove_keyword(keyword))
        else:
            item.clear_keywords()

    @rule(index=pick, text=st.sampled_from(["", "a comment", "c" * 51]),
          disused=st.booleans())
    def texts_and_flags(self, index, text, disused):
        item = chosen(self.items(), index)
        if item is not None:
            self.refused_leaves_unchanged(lambda: item.set_comment(text))
            item.set_disused(disused)

    @rule()
    def transient_mode(self):
        self.refused_leaves_unchanged(self.model.switch_to_transient_mode)

    # ----- the case file -------------------------------------------------

    @rule()
    def save(self):
        assert_matches_reopened(self.model, input_reloaded=self.reloaded)

    @rule()
    def reopen(self):
        # What was not saved is given up; the old model lives on in what
        # Python holds of it.
        self.model = pyflumo.FlumoModel(self.path, self.bin)
        self.reloaded = False

    @rule()
    def reload_input(self):
        try:
            self.model.reload_input()
        except REFUSALS:
            pass
        self.reloaded = True

    @rule()
    def initialize(self):
        # Reads the case again into the same model: the items Python holds
        # of it are let go.
        self.model.initialize(self.path)
        self.reloaded = False

    @rule()
    def run_steady(self):
        try:
            self.model.run_steady()
        except REFUSALS:
            return
        assert_matches_reopened(self.model, save=False, input_reloaded=self.reloaded)

    # ----- what Python still holds -------------------------------------------

    @rule(index=pick)
    def use_a_held_object(self, index):
        thing = chosen(self.held, index)
        if thing is None:
            return
        calls = {
            pyflumo.FlumoTable: lambda t: (t.get_descriptions(), t.get_float_data()),
            pyflumo.FlumoProperty: lambda p: (p.get_description(), p.get_scalar_float(),
                                              p.get_scalar_str()),
        }
        call = calls.get(type(thing), lambda i: (i.get_complete_name_spec(), i.get_keywords(),
                                                 [p.get_description()
                                                  for p in i.get_all_properties()]))
        try:
            call(thing)
        except REFUSALS:
            pass

    @invariant()
    def listed_items_answer(self):
        for item in self.items():
            item.get_complete_name_spec()


TestCase = CaseMachine.TestCase
TestCase.settings = settings(
    max_examples=int(os.environ.get("FLUMO_STATEFUL_EXAMPLES", "200")),
    stateful_step_count=int(os.environ.get("FLUMO_STATEFUL_STEPS", "30")),
    deadline=None,
    derandomize=True,
    database=None,
    phases=[Phase.explicit, Phase.generate]
    + ([Phase.shrink] if os.environ.get("FLUMO_STATEFUL_SHRINK") == "1" else []),
    suppress_health_check=list(HealthCheck),
    report_multiple_bugs=False,
)
