"""The whole road on the sample project: the outline of a file, then one of its methods turned
into a test-generation job with submit_and_poll, against the local service stand-in started
on 127.0.0.1 for the demo and stopped after it."""

import argparse
import json
import os
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "build"))
# The stand-ins of what this machine lacks: the service and the ast2json package.
sys.path.insert(0, str(REPO / "tests" / "support"))

import service_standin  # noqa: E402
import vyr_utils  # noqa: E402


def show_progress(message, progress):
    print(f"  [{progress:3d}%] {message}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--project", default=str(REPO / "examples" / "sample_project"))
    parser.add_argument("--file", default="shop/cart.py")
    parser.add_argument("--method", default="total")
    parser.add_argument("--class-name", default="Cart")
    parser.add_argument("--polls", type=int, default=3,
                        help="the poll at which the stand-in finishes the job (2 s apart)")
    args = parser.parse_args()

    os.chdir(args.project)  # the project root is the working directory
    print(f"vyr_utils {vyr_utils.__version__}, project {args.project}\n")
    print(f"Outline of {args.file}:")
    print(json.dumps(json.loads(vyr_utils.get_file_outline(args.file)), indent=2))

    with service_standin.StandinProcess(polls_until_done=args.polls) as service:
        print(f"\nService stand-in listening on {service.url}")
        config = {"api_key": "demo-key", "api_url": service.url, "test_framework": "pytest"}
        print(f"submit_and_poll on {args.class_name}.{args.method}:")
        result = vyr_utils.submit_and_poll(args.file, args.method, args.class_name or None,
                                           json.dumps(config), show_progress)
        [job] = service.jobs.values()

    print("\nThe job as the service received it:")
    for key, value in job["payload"].items():
        print(f"  {key:<20} {len(json.dumps(value)):>8} bytes of JSON")
    print("\nResult:")
    print(json.dumps(json.loads(result), indent=2))


if __name__ == "__main__":
    main()
