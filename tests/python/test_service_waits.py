"""Waits on the service leave the GIL to other threads, let the program exit, and end on
Ctrl-C. Each scenario runs in a fresh interpreter against a stand-in whose jobs never finish
(or whose answers come late), under a time-out: a frozen program fails the test."""

import json
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest
import service_standin
from service_standin import Answer

from conftest import BUILD_DIR, PROBE_DIR, REPO

PYTHONPATH = os.pathsep.join([str(BUILD_DIR), str(PROBE_DIR), str(REPO / "tests" / "support")])

@pytest.fixture
def endless_service():
    """A stand-in whose jobs answer "processing" for ever."""
    with service_standin.StandinProcess(polls_until_done=10**6) as standin:
        yield standin


def start_python(standin, tmp_path, body, source="def f():\n    return 1\n"):
    """Runs `body` in a fresh interpreter, with URL, JOB (a job of the stand-in), CONFIG (the
    whole road with the context given, so that no analyzer runs), GATHERING (the same with
    the context gathered from `source`, the file m.py) and a callback `report` that prints each
    message."""
    (tmp_path / "m.py").write_text(source)
    config = {"api_key": "k", "api_url": standin.url, "machine_info": {}}
    gathering = json.dumps(config)
    config["additional_context"] = {}
    code = textwrap.dedent(f"""
        import threading, time
        import vyr_utils

        URL, JOB, CONFIG = {standin.url!r}, {standin.add_job()}, {json.dumps(config)!r}
        GATHERING = {gathering!r}
        reported = threading.Event()

        def report(message, progress):
            print(message, flush=True)
            reported.set()
        """) + textwrap.dedent(body)
    return subprocess.Popen(
        [sys.executable, "-c", code], cwd=tmp_path, text=True, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, env=dict(os.environ, PYTHONPATH=PYTHONPATH))


def polls(standin):
    return sum(job["polls"] for job in standin.jobs.values())


# What a daemon thread waits in: (the call, the answer that the stand-in delays by 5 seconds).
WAITS = {
    "poll_job, in a pause": ("vyr_utils.poll_job(URL, 'k', JOB, report)", None),
    "submit_and_poll, in a pause":
        ("vyr_utils.submit_and_poll('m.py', 'f', None, CONFIG, report)", None),
    "ping, in a request": ("vyr_utils.ping(URL)", {"status": "ok"}),
    "get_user_stats, in a request": ("vyr_utils.get_user_stats(URL, 'k')", {"jobs_submitted": 0}),
    "submit_job, in a request": ("vyr_utils.submit_job(URL, 'k', '{}')", {"job_id": 1, "status": "queued"}),
}


@pytest.mark.parametrize("call, late_answer", WAITS.values(), ids=WAITS.keys())
def test_the_main_thread_runs_while_a_daemon_thread_waits_and_the_program_exits(
        endless_service, tmp_path, call, late_answer):
    if late_answer is not None:
        endless_service.answer_next(body=late_answer, delay=5.0)
    # A poll reports its first answer, then pauses for 2 seconds; a request waits 5.
    settle = "reported.wait(10)" if late_answer is None else "time.sleep(0.2)"
    process = start_python(endless_service, tmp_path, f"""
        started = time.monotonic()
        threading.Thread(target=lambda: {call}, daemon=True).start()
        {settle}
        time.sleep(0.5)
        print("woke within about a second:", time.monotonic() - started < 1.5)
        """)
    stdout, stderr = process.communicate(timeout=30)
    assert (process.returncode, stdout.splitlines()[-1], stderr) == (
        0, "woke within about a second: True", "")
    assert len(endless_service.requests) == (2 if "submit_and_poll" in call else 1)


def wait_for(condition, timeout=20):
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, "the condition never came true"
        time.sleep(0.02)


def interrupt(process):
    """Sends SIGINT; gives the seconds until the process prints its next line, and the line."""
    signalled = time.monotonic()
    process.send_signal(signal.SIGINT)
    line = process.stdout.readline()
    return time.monotonic() - signalled, line


CATCHING = """
        try:
            {call}
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
        """

# A call that waits on the stand-in, and the stand-in's answer to its first request, which
# comes 2 or 3 seconds late.
SIGNALLED_REQUESTS = {
    "ping, waiting for the head": ("vyr_utils.ping(URL)", Answer(body={"status": "ok"}, delay=3.0)),
    "ping, while the body trickles":
        ("vyr_utils.ping(URL)", Answer(body=b"x" * 30, trickle=0.1)),
    "get_user_stats": ("vyr_utils.get_user_stats(URL, 'k')", Answer(body={}, delay=3.0)),
    "submit_job": ("vyr_utils.submit_job(URL, 'k', '{}')",
                   Answer(body={"job_id": 1, "status": "queued"}, delay=3.0)),
    "poll_job, in a request": ("vyr_utils.poll_job(URL, 'k', JOB)",
                               Answer(body={"status": "processing"}, delay=3.0)),
    "ping after ping, from a C loop": ("list(map(vyr_utils.ping, [URL] * 3))",
                                       Answer(body={"status": "ok"}, delay=2.0)),
}


@pytest.mark.parametrize("call, late_answer", SIGNALLED_REQUESTS.values(),
                         ids=SIGNALLED_REQUESTS.keys())
def test_ctrl_c_during_a_request_raises_keyboard_interrupt_within_half_a_second(
        endless_service, tmp_path, call, late_answer):
    endless_service.answer_next(late_answer)
    process = start_python(endless_service, tmp_path, CATCHING.format(call=call))
    wait_for(lambda: len(endless_service.requests) == 1)
    time.sleep(0.2)
    seconds, line = interrupt(process)
    stdout, stderr = process.communicate(timeout=30)
    assert (line, stdout, stderr, process.returncode) == ("KeyboardInterrupt\n", "", "", 0)
    assert seconds < 0.5
    assert len(endless_service.requests) == 1


# A poll run, and whether it reports (the first report is then awaited before Ctrl-C).
SIGNALLED_POLLS = {
    "poll_job": ("vyr_utils.poll_job(URL, 'k', JOB, report)", True),
    "poll_job without a callback": ("vyr_utils.poll_job(URL, 'k', JOB)", False),
    "submit_and_poll": ("vyr_utils.submit_and_poll('m.py', 'f', None, CONFIG, report)", True),
}


@pytest.mark.parametrize("call, reports", SIGNALLED_POLLS.values(), ids=SIGNALLED_POLLS.keys())
def test_ctrl_c_during_a_poll_raises_keyboard_interrupt_before_the_next_request(
        endless_service, tmp_path, call, reports):
    process = start_python(endless_service, tmp_path, CATCHING.format(call=call))
    if reports:
        assert process.stdout.readline() == '{"polls":1}\n'
    else:
        wait_for(lambda: polls(endless_service) == 1)
    seconds, line = interrupt(process)
    stdout, stderr = process.communicate(timeout=30)
    assert (line, stdout, stderr, process.returncode) == ("KeyboardInterrupt\n", "", "", 0)
    assert seconds < 0.5
    assert polls(endless_service) == 1


# A method whose context takes about a second to gather.
LONG_METHOD = ("def f():\n    x0 = 1\n"
               + "".join("    x%d = g(x%d, %d)\n" % (i, i - 1, i) for i in range(1, 5000))
               + "    return x0\n")


def test_ctrl_c_while_the_context_is_gathered_sends_nothing(endless_service, tmp_path):
    # The syntax tree comes just before the gathering: its end is told.
    process = start_python(endless_service, tmp_path, """
        import ast2json
        tree_to_json = ast2json.ast2json
        def tree_to_json_and_tell(tree):
            value = tree_to_json(tree)
            if type(tree).__name__ == "Module":
                print("tree made", flush=True)
            return value
        ast2json.ast2json = tree_to_json_and_tell
        """ + CATCHING.format(
            call="vyr_utils.submit_and_poll('m.py', 'f', None, GATHERING, report)"),
        source=LONG_METHOD)
    assert process.stdout.readline() == "tree made\n"
    time.sleep(0.2)
    process.send_signal(signal.SIGINT)
    stdout, stderr = process.communicate(timeout=30)
    assert (stdout, stderr, process.returncode) == ("KeyboardInterrupt\n", "", 0)
    assert endless_service.requests == []
