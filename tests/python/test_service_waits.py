"""Waits on the service leave the GIL to other threads, let the program exit, and end on
Ctrl-C. Each scenario runs in a fresh interpreter against a stand-in whose jobs never finish
(or whose answers come late), under a time-out: a frozen program fails the test."""

import json
import os
import signal
import subprocess
import sys
import textwrap

import pytest
import service_standin

from conftest import BUILD_DIR, PROBE_DIR, REPO

PYTHONPATH = os.pathsep.join([str(BUILD_DIR), str(PROBE_DIR), str(REPO / "tests" / "support")])

@pytest.fixture
def endless_service():
    """A stand-in whose jobs answer "processing" for ever."""
    with service_standin.StandinProcess(polls_until_done=10**6) as standin:
        yield standin


def start_python(standin, tmp_path, body):
    """Runs `body` in a fresh interpreter, with URL, JOB (a job of the stand-in), CONFIG (the
    whole road with the context given, so that no analyzer runs) and a callback `report` that
    prints each message."""
    (tmp_path / "m.py").write_text("def f():\n    return 1\n")
    config = {"api_key": "k", "api_url": standin.url, "additional_context": {}, "machine_info": {}}
    code = textwrap.dedent(f"""
        import threading, time
        import vyr_utils

        URL, JOB, CONFIG = {standin.url!r}, {standin.add_job()}, {json.dumps(config)!r}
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


SIGNALLED_POLLS = {
    "poll_job": "vyr_utils.poll_job(URL, 'k', JOB, report)",
    "submit_and_poll": "vyr_utils.submit_and_poll('m.py', 'f', None, CONFIG, report)",
}


@pytest.mark.parametrize("call", SIGNALLED_POLLS.values(), ids=SIGNALLED_POLLS.keys())
def test_ctrl_c_during_a_poll_raises_keyboard_interrupt_before_the_next_request(
        endless_service, tmp_path, call):
    process = start_python(endless_service, tmp_path, f"""
        try:
            {call}
        except KeyboardInterrupt:
            print("KeyboardInterrupt")
        """)
    first_report = process.stdout.readline()
    process.send_signal(signal.SIGINT)
    stdout, stderr = process.communicate(timeout=30)
    assert (first_report, stdout, stderr, process.returncode) == (
        '{"polls":1}\n', "KeyboardInterrupt\n", "", 0)
    assert polls(endless_service) == 1
