"""The binding layer seen through a test-only module built from it: aborts become
PanicException, error values become exceptions, Python exceptions pass through."""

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


@pytest.mark.parametrize("exception_class", [RuntimeError, ValueError, OSError])
def test_error_values_become_exceptions_with_one_str_argument(exception_class):
    with pytest.raises(exception_class) as raised:
        vyr_binding_probe.fail_with(exception_class.__name__, "Failed to do it: ünïcode")
    assert type(raised.value) is exception_class
    assert raised.value.args == ("Failed to do it: ünïcode",)


def test_python_exceptions_pass_through_unchanged():
    original = LookupError("from the callback")

    def callback():
        raise original

    with pytest.raises(LookupError) as raised:
        vyr_binding_probe.call_back(callback)
    assert raised.value is original
    assert raised.value.__traceback__.tb_next is not None  # the callback's frame is still there


def test_optional_object_takes_anything_but_none():
    assert vyr_binding_probe.call_back() == "no callback"
    assert vyr_binding_probe.call_back(None) == "no callback"
    assert vyr_binding_probe.call_back(lambda: 42) == "called"
    with pytest.raises(TypeError, match="object is not callable"):
        vyr_binding_probe.call_back(7)
