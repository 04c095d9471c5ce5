"""The comparison of a model with its case saved and opened again, through
the native dump of the helper module (tests/support/model_description.h):
one definition of what a model holds and of the differences a save may
make."""
import flumo_fixtures


def dump(model):
    """Everything the model holds that a case file stores or a run binds."""
    return flumo_fixtures.dump_model(model)


def differences(before, after):
    """The facts on which two dumps disagree, as texts."""
    return flumo_fixtures.dump_differences(before, after)


def assert_matches_reopened(model, save=True, input_reloaded=False):
    """Saves the model (unless a run has just saved it) and checks that the
    case opened again in a second model holds the same. `input_reloaded`:
    the model read its input again (reload_input) since it was opened."""
    found = flumo_fixtures.differences_from_reopened(model, save, input_reloaded)
    assert not found, "differences from the reopened case:\n  " + "\n  ".join(found)


# What a refused call may change, by the kind of call, with the reason.
MODE_SWITCH = ("Engineering mode", "Transient mode", "Control", "Cavitation")
REFUSAL_CHANGES = {
    # The refusal of a taken name comes after the component was added by
    # type and removed again: its key number stays used, and the first
    # control component has switched the case to control use.
    "named add": ["key counter"] + [f"property {mode} " for mode in MODE_SWITCH],
    # A retype adds the new component first; a refusal after that removes
    # it again, and its key number stays used.
    "retype": ["key counter"] + [f"property {mode} " for mode in MODE_SWITCH],
}


def allowed_change(call, key, label):
    """Whether a refused call of the kind may change the model-wide fact."""
    return key == "model" and any(label.startswith(start) for start in REFUSAL_CHANGES.get(call, ()))


def assert_unchanged(model, before, call=None):
    """Checks that the model's dump is still `before`, fact for fact, but for
    what REFUSAL_CHANGES lets the refused `call` change."""
    after = dump(model)
    found = []
    for key in sorted(set(before) | set(after)):
        was, now = before.get(key, {}), after.get(key, {})
        for label in sorted(set(was) | set(now)):
            if was.get(label) != now.get(label) and not allowed_change(call, key, label):
                found.append(f"{key} {label}: before {was.get(label)}, after {now.get(label)}")
    assert not found, "the model changed:\n  " + "\n  ".join(found)
