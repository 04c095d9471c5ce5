"""The check behind the tables of (method, arguments, expected) cases."""
import pytest


def refusal(expected):
    """Whether an expected result is a refusal: (exception class, exact text)."""
    return isinstance(expected, tuple) and len(expected) == 2 and isinstance(expected[0], type)


def check_call(target, method, args, expected):
    """Calls target.method(*args); returns the result after comparing it with
    the expected value, or checks the refusal's class and exact text."""
    if refusal(expected):
        error, text = expected
        with pytest.raises(error) as refused:
            getattr(target, method)(*args)
        assert type(refused.value) is error
        assert str(refused.value) == text
        return None
    result = getattr(target, method)(*args)
    assert result == expected
    return result
