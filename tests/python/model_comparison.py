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


def assert_matches_reopened(model, save=True):
    """Saves the model (unless a run has just saved it) and checks that the
    case opened again in a second model holds the same."""
    found = flumo_fixtures.differences_from_reopened(model, save)
    assert not found, "differences from the reopened case:\n  " + "\n  ".join(found)


def assert_unchanged(model, before):
    """Checks that the model's dump is still `before`, fact for fact."""
    after = dump(model)
    found = []
    for key in sorted(set(before) | set(after)):
        was, now = before.get(key, {}), after.get(key, {})
        for label in sorted(set(was) | set(now)):
            if was.get(label) != now.get(label):
                found.append(f"{key} {label}: before {was.get(label)}, after {now.get(label)}")
    assert not found, "the model changed:\n  " + "\n  ".join(found)
