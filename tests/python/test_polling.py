"""poll_job against the local service stand-in: the poll URL, the job_id argument, the
callback and the endings seen from Python. The loop's counting is covered by the C++ tests
with an injected pause; only two tests here wait for a real 2-second pause. A callback that
raises PanicException is covered with the binding probe (test_dropped_exceptions.py): each
module has its own PanicException class, and only the module's own code can raise it."""

import pytest
import vyr_utils
from service_standin import Answer

KEY = "sk-test-7f3a9c"
COMPLETED = {"status": "completed", "result": {"b": [1, 2], "a": "x"}}


class Recorder:
    def __init__(self, raises=None):
        self.calls = []
        self.raises = raises

    def __call__(self, *arguments, **keywords):
        self.calls.append((arguments, keywords))
        if self.raises:
            raise self.raises


class Index:
    def __index__(self):
        return 42


def test_a_job_finished_at_once_costs_one_request_and_one_report(service):
    job_id = service.add_job(result={"b": [1, 2], "a": "x"})
    callback = Recorder()
    assert vyr_utils.poll_job(service.url + "///", KEY, job_id, callback) == '{"a":"x","b":[1,2]}'
    [request] = service.requests
    assert request.target == "/cli/vyr_python/content_responses/%d" % job_id
    assert request.header("Authorization") == "Bearer " + KEY
    assert callback.calls == [(("Status: completed", 0), {})]


def test_submit_then_poll_round_trip(service):
    job_id = vyr_utils.submit_job(service.url, KEY, '{"method_name": "total"}')
    result = vyr_utils.poll_job(service.url, KEY, job_id)
    assert result == '{"job_id":%d,"tests":"def test_generated():\\n    assert True\\n"}' % job_id


@pytest.mark.parametrize("job_id, path_end", [
    (True, "/1"),
    (-5, "/-5"),
    (Index(), "/42"),
    (-2**63, "/-9223372036854775808"),
])
def test_job_id_takes_any_integer_value(service, job_id, path_end):
    service.answer_next(body=COMPLETED)
    vyr_utils.poll_job(service.url, KEY, job_id=job_id)
    assert service.requests[0].target == "/cli/vyr_python/content_responses" + path_end


@pytest.mark.parametrize("job_id, error, message", [
    (2**63, OverflowError, "Python int too large to convert to C long"),
    (-2**63 - 1, OverflowError, "Python int too large to convert to C long"),
    ("42", TypeError, "argument 'job_id': 'str' object cannot be interpreted as an integer"),
    (4.0, TypeError, "argument 'job_id': 'float' object cannot be interpreted as an integer"),
])
def test_job_id_without_a_64_bit_integer_value_is_refused(service, job_id, error, message):
    with pytest.raises(error) as raised:
        vyr_utils.poll_job(service.url, KEY, job_id)
    assert type(raised.value) is error
    assert str(raised.value) == message
    # The replacement inherits the replaced error's cause, and these had none.
    assert raised.value.__cause__ is None
    assert service.requests == []


class IndexRaisingFrom:
    def __index__(self):
        raise TypeError("inner") from KeyError("root")


def test_a_job_id_conversion_error_keeps_the_cause_of_the_error_it_replaces(service):
    with pytest.raises(TypeError) as raised:
        vyr_utils.poll_job(service.url, KEY, IndexRaisingFrom())
    assert str(raised.value) == "argument 'job_id': inner"
    assert type(raised.value.__cause__) is KeyError
    assert raised.value.__cause__.args == ("root",)
    assert service.requests == []


def test_a_404_pending_answer_counts_as_running_and_a_raising_callback_changes_nothing(service):
    service.answer_next(status=404, body={"status": "pending", "info": "queued behind 2"})
    service.answer_next(body=COMPLETED)
    callback = Recorder(raises=ValueError("ignored"))
    assert vyr_utils.poll_job(service.url, KEY, 9, callback) == '{"a":"x","b":[1,2]}'
    assert len(service.requests) == 2
    assert [arguments for arguments, _ in callback.calls] == [
        ('"queued behind 2"', 0), ("Processing...", 0), ("Status: completed", 0)]


@pytest.mark.parametrize("callback", [5, "not callable", Recorder(raises=GeneratorExit())])
def test_a_callback_that_fails_is_ignored(service, callback):
    service.answer_next(body=COMPLETED)
    assert vyr_utils.poll_job(service.url, KEY, 1, callback) == '{"a":"x","b":[1,2]}'


@pytest.mark.parametrize("stop", [KeyboardInterrupt("enough"), SystemExit(3)])
def test_a_callback_that_asks_the_program_to_stop_ends_the_poll_at_once(service, stop):
    job_id = service.add_job(polls_until_done=10**6)
    callback = Recorder(raises=stop)
    with pytest.raises(BaseException) as raised:
        vyr_utils.poll_job(service.url, KEY, job_id, callback)
    assert raised.value is stop
    assert service.jobs[job_id]["polls"] == 1
    assert callback.calls == [(('{"polls":1}', 0), {})]


def test_unknown_keys_may_hold_what_only_reading_refuses(service):
    service.answer_next(body='{"status":"completed","result":1,"elapsed":1e400,"trace":"\\ud800"}')
    assert vyr_utils.poll_job(service.url, KEY, 1) == "1"


@pytest.mark.parametrize("answer, message", [
    ({"status": "failed", "error": "quota exceeded"}, "Job failed: quota exceeded"),
    ({"status": "failed", "error": None}, "Job failed: Unknown error"),
    ({"status": "completed", "result": None}, "No result in response"),
    ("<html>busy</html>", "Parse error: error decoding response body"),
    ({"detail": "Not Found"}, "Parse error: error decoding response body"),
])
def test_endings_are_runtime_errors(service, answer, message):
    service.answer_next(status=200, body=answer)
    with pytest.raises(RuntimeError) as raised:
        vyr_utils.poll_job(service.url, KEY, 1)
    assert str(raised.value) == message
    assert len(service.requests) == 1


def test_a_poll_that_cannot_be_sent_names_the_poll_url(service):
    service.answer_next(drop=True)
    with pytest.raises(RuntimeError) as raised:
        vyr_utils.poll_job(service.url + "/v2/", KEY, 77)
    assert str(raised.value) == (
        "Request failed: error sending request for url "
        "(%s/v2/cli/vyr_python/content_responses/77)" % service.url)


def test_a_later_poll_closed_unanswered_is_sent_once_and_fails(service):
    # The second poll would find the first one's connection still open.
    service.answer_next(Answer(body={"status": "running"}), Answer(drop=True))
    with pytest.raises(RuntimeError) as raised:
        vyr_utils.poll_job(service.url, KEY, 77)
    assert str(raised.value) == (
        "Request failed: error sending request for url "
        "(%s/cli/vyr_python/content_responses/77)" % service.url)
    assert len(service.requests) == 2
