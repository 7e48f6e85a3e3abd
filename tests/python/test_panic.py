"""An abort of native code reaches Python as PanicException, built by the module's own
binding layer (here through a test-only module)."""

import pytest
import vyr_binding_probe


def test_panic_is_not_caught_by_except_exception():
    with pytest.raises(BaseException) as raised:
        try:
            vyr_binding_probe.abort_with("invariant broken: slot 3 empty")
        except Exception:  # must not catch it
            pytest.fail("PanicException derives from Exception")
    panic = raised.value
    assert type(panic).__name__ == "PanicException"
    assert type(panic).__module__ == "pyo3_runtime"
    assert not isinstance(panic, Exception)
    assert panic.args == ("invariant broken: slot 3 empty",)


def test_panic_class_is_created_once():
    caught = []
    for _ in range(2):
        try:
            vyr_binding_probe.abort_with("again")
        except BaseException as panic:
            caught.append(type(panic))
    assert caught[0] is caught[1]


def test_abort_without_text_gets_a_generic_message():
    with pytest.raises(BaseException) as raised:
        vyr_binding_probe.abort_without_message()
    assert type(raised.value).__name__ == "PanicException"
    assert str(raised.value)


def test_arguments_are_bound_before_the_body_runs():
    with pytest.raises(TypeError, match=r"^abort_with\(\) missing 1 required positional argument: 'message'$"):
        vyr_binding_probe.abort_with()
