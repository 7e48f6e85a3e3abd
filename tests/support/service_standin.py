"""A local stand-in for the test-generation service: a real HTTP(S) server on 127.0.0.1.

It serves the four endpoints under any base path (routes are matched by their ending):
    GET  .../ping
    GET  .../cli/vyr_python/stats
    POST .../cli/vyr_python/contents/generate_tests   (zlib body, inflated and parsed as JSON)
    GET  .../cli/vyr_python/content_responses/{job_id}
Jobs finish after a configurable number of polls. Every request is recorded (method, target,
headers in order, body, inflated payload) for tests to inspect. Scripted answers, consumed in
order, replace the normal handling of the next requests: a given status, body, charset and
delay, a dropped connection, a body cut short or sent a byte at a time, a body without end, or
raw bytes sent as the whole answer. A path beginning "/hops/N/" answers with a
redirect to "/hops/N-1/..." and, at N = 0, to the rest of the path, so a base URL ending in
"/hops/N" costs N + 1 redirects.

The server runs in a process of its own, apart from the module under test: run it as
    python3 service_standin.py [--port 0] [--polls 3] [--tls-dir DIR]
which prints "listening on <url>" and serves until interrupted (SIGINT or SIGTERM), or start
it from tests with StandinProcess, which drives that process through its control paths under
"/_standin/" (scripted answers, recorded requests, jobs); those requests are not recorded.
Standard library only; runs on any CPython >= 3.8.
"""

import argparse
import base64
import json
import os
import re
import signal
import socket
import ssl
import subprocess
import sys
import threading
import urllib.request
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import urlsplit

_POLL = re.compile(r"/cli/vyr_python/content_responses/(-?\d+)$")
_HOPS = re.compile(r"^/hops/(\d+)(/.*)?$")
_CONTROL = "/_standin/"


class RecordedRequest:
    """One request as the stand-in received it."""

    def __init__(self, method, target, headers, body):
        self.method = method
        self.target = target  # as sent: origin form, or absolute form through a proxy
        self.path = urlsplit(target).path
        self.headers = headers  # [(name, value)] in the order received
        self.body = body
        self.payload = None  # the parsed JSON of a submission

    def header(self, name):
        """The value of the first header with this name (any case), or None."""
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def header_names(self):
        return [key.lower() for key, _ in self.headers]

    def __repr__(self):
        return "RecordedRequest(%s %s)" % (self.method, self.target)

    def to_json(self):
        return {"method": self.method, "target": self.target, "headers": self.headers,
                "body": base64.b64encode(self.body).decode(), "payload": self.payload}

    @classmethod
    def from_json(cls, value):
        request = cls(value["method"], value["target"],
                      [tuple(pair) for pair in value["headers"]], base64.b64decode(value["body"]))
        request.payload = value["payload"]
        return request


class Answer:
    """A scripted answer for one request."""

    def __init__(self, status=200, body=b"", content_type="application/json", charset=None,
                 delay=0.0, drop=False, cut_short=False, headers=(), raw=None, trickle=0.0,
                 endless=False):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.charset = charset
        self.delay = delay
        self.drop = drop  # close the connection without answering
        self.cut_short = cut_short  # announce more body than is sent, then close
        self.headers = list(headers)
        self.raw = raw  # bytes written as they are in place of the answer, then the end
        self.trickle = trickle  # seconds between two bytes of the body
        self.endless = endless  # no length, and body bytes until the client hangs up

    def to_json(self):
        value = dict(vars(self))
        value["body"] = base64.b64encode(self.body_bytes()).decode()
        if self.raw is not None:
            value["raw"] = base64.b64encode(self.raw).decode()
        value["charset"] = None  # the body is already encoded
        value["content_type"] = self.content_type_header()
        return value

    @classmethod
    def from_json(cls, value):
        value = dict(value)
        value["body"] = base64.b64decode(value["body"])
        if value.get("raw") is not None:
            value["raw"] = base64.b64decode(value["raw"])
        return cls(**value)

    def body_bytes(self):
        if isinstance(self.body, bytes):
            return self.body
        if not isinstance(self.body, str):
            return json.dumps(self.body).encode()
        return self.body.encode(self.charset or "utf-8")

    def content_type_header(self):
        if self.content_type is None:
            return None
        if self.charset:
            return "%s; charset=%s" % (self.content_type, self.charset)
        return self.content_type


class Job:
    def __init__(self, job_id, payload, polls_until_done, result):
        self.job_id = job_id
        self.payload = payload
        self.polls = 0
        self.polls_until_done = polls_until_done
        self.result = result


class ServiceStandin:
    """The server and its state. `polls_until_done`: the poll that answers "completed"
    (1 = the first); `result`: the result of every job (a default one when None);
    `tls`: a (certificate file, key file) pair to serve HTTPS."""

    def __init__(self, polls_until_done=1, result=None, tls=None, port=0):
        self.polls_until_done = polls_until_done
        self.result = result
        self.requests = []
        self.jobs = {}
        self._answers = []
        self._next_job_id = 1
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        self._server = ThreadingHTTPServer(("127.0.0.1", port), _handler_for(self))
        self._server.daemon_threads = True
        self.scheme = "http"
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*tls)
            self._server.socket = context.wrap_socket(self._server.socket, server_side=True)
            self.scheme = "https"
        self._thread = None

    @property
    def port(self):
        return self._server.server_address[1]

    @property
    def url(self):
        return "%s://127.0.0.1:%d" % (self.scheme, self.port)

    def start(self):
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def serve_here(self):
        """Serves on the calling thread until stop_serving_here, then closes the server."""
        try:
            self._server.serve_forever(poll_interval=0.05)
        finally:
            self._stopping.set()
            self._server.server_close()

    def stop_serving_here(self):
        """Ends serve_here; safe to call from a signal handler. An exception raised there
        instead could land in any code the main thread happens to run (a finalizer that
        swallows it, say) and leave the server running."""
        self._stopping.set()
        threading.Thread(target=self._server.shutdown, daemon=True).start()

    def stop(self):
        self._stopping.set()
        self._server.shutdown()
        self._server.server_close()
        if self._thread:
            self._thread.join()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def answer_next(self, *answers, **answer):
        """Scripts the next requests' answers: Answer objects, or the keywords of one."""
        with self._lock:
            self._answers.extend(answers or [Answer(**answer)])

    def add_job(self, polls_until_done=None, result=None):
        """A job as if it had been submitted; returns its id."""
        with self._lock:
            return self._new_job(None, polls_until_done, result)

    # -- inside the server's threads ---------------------------------------------------------

    def _new_job(self, payload, polls_until_done=None, result=None):
        job_id = self._next_job_id
        self._next_job_id += 1
        self.jobs[job_id] = Job(
            job_id, payload,
            self.polls_until_done if polls_until_done is None else polls_until_done,
            self.result if result is None else result)
        return job_id

    def _record(self, request):
        with self._lock:
            self.requests.append(request)
            return self._answers.pop(0) if self._answers else None

    def _control(self, method, path, body):
        """The control paths that StandinProcess uses; gives the JSON answer."""
        command = path[len(_CONTROL):]
        with self._lock:
            if command == "requests":
                return [request.to_json() for request in self.requests]
            if command == "answers" and method == "POST":
                self._answers.extend(Answer.from_json(value) for value in json.loads(body))
                return {}
            if command == "jobs" and method == "POST":
                options = json.loads(body)
                return {"job_id": self._new_job(None, options.get("polls_until_done"),
                                                options.get("result"))}
            if command == "jobs":
                return {str(job.job_id): {"polls": job.polls, "payload": job.payload}
                        for job in self.jobs.values()}
        return {"error": "unknown control path %s" % path}

    def _wait(self, seconds):
        self._stopping.wait(seconds)

    def _handle(self, request):
        """The normal answer to a request: (status, JSON value)."""
        hops = _HOPS.match(request.path)
        if hops:
            count, rest = int(hops.group(1)), hops.group(2) or "/"
            target = "/hops/%d%s" % (count - 1, rest) if count > 0 else rest
            return 302, None, [("Location", target)]
        path = request.path
        if request.method == "GET" and path.endswith("/ping"):
            return 200, {"status": "ok"}, []
        if request.method == "GET" and path.endswith("/cli/vyr_python/stats"):
            with self._lock:
                return 200, {"jobs_submitted": len(self.jobs)}, []
        if request.method == "POST" and path.endswith("/cli/vyr_python/contents/generate_tests"):
            try:
                request.payload = json.loads(zlib.decompress(request.body).decode("utf-8"))
            except (zlib.error, ValueError) as error:
                return 400, {"detail": "unreadable payload: %s" % error}, []
            with self._lock:
                job_id = self._new_job(request.payload)
            return 200, {"job_id": job_id, "status": "queued"}, []
        poll = _POLL.search(path)
        if request.method == "GET" and poll:
            return self._poll(int(poll.group(1)))
        return 404, {"detail": "Not Found"}, []

    def _poll(self, job_id):
        with self._lock:
            job = self.jobs.get(job_id)
            if job is None:
                return 404, {"status": "failed", "error": "no job %d" % job_id}, []
            job.polls += 1
            if job.polls < job.polls_until_done:
                return 200, {"status": "processing", "info": {"polls": job.polls}}, []
            result = job.result
            if result is None:
                result = {"job_id": job_id, "tests": "def test_generated():\n    assert True\n"}
            return 200, {"status": "completed", "result": result}, []


def _handler_for(standin):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _serve(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            if self.path.startswith(_CONTROL):
                self._send(Answer(body=standin._control(self.command, self.path, body)))
                return
            request = RecordedRequest(self.command, self.path, list(self.headers.items()), body)
            answer = standin._record(request)
            if answer is None:
                status, value, headers = standin._handle(request)
                body = b"" if value is None else json.dumps(value).encode()
                answer = Answer(status=status, body=body, headers=headers)
            self._send(answer)

        def _send(self, answer):
            if answer.delay:
                standin._wait(answer.delay)
            if answer.drop:
                self.close_connection = True
                return
            if answer.raw is not None:
                self.close_connection = True
                self.wfile.write(answer.raw)
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            if answer.endless:
                self._send_endless(answer)
                return
            body = answer.body_bytes()
            self.send_response(answer.status)
            content_type = answer.content_type_header()
            if content_type:
                self.send_header("Content-Type", content_type)
            for name, value in answer.headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body) + (100 if answer.cut_short else 0)))
            if answer.cut_short:
                self.send_header("Connection", "close")
            self.end_headers()
            if answer.trickle:
                self._trickle(body, answer.trickle)
            else:
                self.wfile.write(body)
                self.wfile.flush()
            if answer.cut_short:
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)

        def _trickle(self, body, pause):
            self.close_connection = True
            try:
                for index in range(len(body)):
                    self.wfile.write(body[index:index + 1])
                    self.wfile.flush()
                    standin._wait(pause)
            except OSError:
                pass  # the client hung up

        def _send_endless(self, answer):
            self.close_connection = True
            self.send_response(answer.status)
            self.send_header("Content-Type", answer.content_type_header())
            self.end_headers()
            chunk = b"x" * (1 << 20)
            try:
                while not standin._stopping.is_set():
                    self.wfile.write(chunk)
            except OSError:
                pass  # the client hung up

        do_GET = _serve
        do_POST = _serve

    return Handler


class StandinProcess:
    """The stand-in in a process of its own, driven from the test's process through the
    control paths. `tls`: a (certificate file, key file) pair to serve HTTPS."""

    def __init__(self, polls_until_done=1, tls=None):
        command = [sys.executable, os.path.abspath(__file__), "--polls", str(polls_until_done)]
        self._context = None
        if tls:
            command += ["--certificate", tls[0], "--key", tls[1]]
            self._context = ssl.create_default_context(cafile=tls[0])
        self._process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self._process.stdout.readline()
        if not line.startswith("listening on "):
            self._process.kill()
            self._process.wait()
            raise RuntimeError("the service stand-in did not start: %r" % line)
        self.url = line[len("listening on "):].strip()
        self.port = int(self.url.rsplit(":", 1)[1])

    def _call(self, command, value=None):
        data = None if value is None else json.dumps(value).encode()
        # Never through a proxy: tests set the proxy variables for the module's requests.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}),
                                             urllib.request.HTTPSHandler(context=self._context))
        with opener.open(self.url + _CONTROL + command, data=data, timeout=30) as answer:
            return json.loads(answer.read())

    def answer_next(self, *answers, **answer):
        """Scripts the next requests' answers: Answer objects, or the keywords of one."""
        self._call("answers", [a.to_json() for a in (answers or [Answer(**answer)])])

    def add_job(self, polls_until_done=None, result=None):
        """A job as if it had been submitted; returns its id."""
        options = {"polls_until_done": polls_until_done, "result": result}
        return self._call("jobs", options)["job_id"]

    @property
    def requests(self):
        """Every request received so far (control requests aside)."""
        return [RecordedRequest.from_json(value) for value in self._call("requests")]

    @property
    def jobs(self):
        """{job id: {"polls": count, "payload": submitted JSON}}"""
        return {int(key): value for key, value in self._call("jobs").items()}

    def stop(self):
        self._process.terminate()
        self._process.wait(timeout=30)
        self._process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def make_certificate(directory):
    """A self-signed certificate for 127.0.0.1 made with the openssl command; returns the
    (certificate file, key file) pair."""
    directory = Path(directory)
    certificate, key = directory / "standin-cert.pem", directory / "standin-key.pem"
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1",
         "-keyout", str(key), "-out", str(certificate)],
        check=True, capture_output=True)
    return str(certificate), str(key)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Local stand-in for the test-generation service")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--polls", type=int, default=3, help="the poll that completes a job")
    parser.add_argument("--tls-dir", help="serve HTTPS with a certificate made in this folder")
    parser.add_argument("--certificate", help="serve HTTPS with this certificate file")
    parser.add_argument("--key", help="the key file of --certificate")
    options = parser.parse_args(argv)
    tls = make_certificate(options.tls_dir) if options.tls_dir else None
    if options.certificate:
        tls = (options.certificate, options.key)
    standin = ServiceStandin(polls_until_done=options.polls, tls=tls, port=options.port)
    def stop(*_):
        standin.stop_serving_here()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)  # also when started with SIGINT ignored
    print("listening on %s" % standin.url, flush=True)
    standin.serve_here()
    return 0


if __name__ == "__main__":
    sys.exit(main())
