"""Calls whose exceptions the module drops (the progress callback of poll_job), seen through
the binding probe: everything is dropped except PanicException, whose abort resumes, and
KeyboardInterrupt and SystemExit, which ask the program to stop."""

import pytest
import vyr_binding_probe


def probe_panic_class():
    try:
        vyr_binding_probe.abort_with("probe")
    except BaseException as panic:  # derives from BaseException, not Exception
        return type(panic)


@pytest.mark.parametrize("callback", [
    lambda: 1,
    lambda: 1 / 0,
    "not callable",
    lambda: (_ for _ in ()).throw(GeneratorExit()),
])
def test_results_and_exceptions_are_dropped(callback):
    assert vyr_binding_probe.call_dropping(callback) == "survived"


class Interrupted(KeyboardInterrupt):
    pass


@pytest.mark.parametrize("stop", [KeyboardInterrupt(), SystemExit(3), Interrupted("a subclass")])
def test_requests_to_stop_the_program_are_handed_back_unchanged(stop):
    def callback():
        raise stop

    with pytest.raises(BaseException) as raised:
        vyr_binding_probe.call_dropping(callback)
    assert raised.value is stop


def test_panic_exception_resumes_the_abort_with_a_notice_on_stderr(capfd):
    panic = probe_panic_class()

    def callback():
        raise panic("stop everything")

    with pytest.raises(BaseException) as raised:
        vyr_binding_probe.call_dropping(callback)
    assert type(raised.value) is panic
    assert raised.value.args == ("stop everything",)
    error = capfd.readouterr().err
    assert "Python stack trace below:" in error
    assert "in callback" in error and "stop everything" in error
