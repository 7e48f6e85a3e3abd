"""Runs the module on the sample project: the outline of a file, then the context of one of
its methods, each printed as JSON."""

import argparse
import json
import os
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "build"))

import vyr_utils  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--project", default=str(REPO / "examples" / "sample_project"))
    parser.add_argument("--file", default="shop/cart.py")
    parser.add_argument("--method", default="total")
    parser.add_argument("--class-name", default="Cart")
    args = parser.parse_args()

    os.chdir(args.project)  # the project root is the working directory
    print(f"vyr_utils {vyr_utils.__version__}, project {args.project}\n")
    print(f"Outline of {args.file}:")
    print(json.dumps(json.loads(vyr_utils.get_file_outline(args.file)), indent=2))
    print(f"\nContext of {args.class_name}.{args.method}:")
    context = vyr_utils.get_context(args.file, args.method, args.class_name)
    print(json.dumps(json.loads(context), indent=2))


if __name__ == "__main__":
    main()
