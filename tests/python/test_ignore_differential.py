"""The walk's ignore rules against git itself: random small trees with random .gitignore
files at several levels, a random info/exclude and a random global excludes file, inside a
git repository. The files rg_search_files lists must be the ones that
`git ls-files --others --exclude-standard` lists (the walk also lists .git, left out here).

The generator keeps to what git does as gitignore(5) documents. Where git departs from it
(runs of asterisks other than "**" as a whole component, "/" inside brackets, "?" taking
one byte of a multi-byte character), the search follows the documentation; those cases are
listed in tests/cpp/search_ignore_rules_test.cpp and never generated here.

Rules and names that are not UTF-8 (a rule "caf\\xe9" in Latin-1) are compared against git
on a fixed table instead, since the paths the search returns are repaired to UTF-8.
"""

import os
import random
import shutil
import subprocess

import pytest
import vyr_utils

SEED = 15
TREES = 250

# ASCII names, some with characters that ignore files must escape or keep.
FILE_NAMES = [
    "a", "b", "ab", "a1", "b-2", "log-1", "log_1", "logx1", "x.log", "1.log", "A.LOG",
    "t", "t\t", "foo", "foo ", " x", "#c", "!n", "s*", "q?", "[a]", "d.txt", ".hid", "z9",
]
DIRECTORY_NAMES = ["a", "b", "ab", "out\\", "log-1", "d.x", " x", "t\t", "build", ".cache"]

CLASS_TEMPLATES = ["[a-c]", "[!a]", "[^b]", "[\\-_]", "[[:digit:]]", "[[:alpha:]]",
                   "[[:upper:]]", "[[:punct:]]", "[[:space:]]", "[![:alnum:]]", "[]x]",
                   "[a-c-e]", "[z-a]"]


def escape_literal(char):
    return "\\" + char if char in "\\*?[" else char


def class_holding(char, rng):
    """A bracket expression that matches `char`."""
    options = []
    inner = "\\" + char if char in "]\\-!^[" else char
    options.append("[" + inner + "q]")
    options.append("[!" + ("q" if char != "q" else "r") + "]")
    if char.isdigit():
        options.append("[[:digit:]]")
    if char.isalpha():
        options.append("[[:alpha:]]")
    if char in "\t ":
        options.append("[[:blank:]]")
    return rng.choice(options)


def glob_component(rng):
    """A name with some characters turned into wildcards, no two stars in a row."""
    name = rng.choice(FILE_NAMES + DIRECTORY_NAMES)
    parts = []
    for char in name:
        roll = rng.random()
        if roll < 0.12:
            parts.append("?")
        elif roll < 0.22:
            if not parts or parts[-1] != "*":
                parts.append("*")
        elif roll < 0.32:
            parts.append(class_holding(char, rng))
        elif roll < 0.36:
            parts.append(rng.choice(CLASS_TEMPLATES))
        else:
            parts.append(escape_literal(char))
    if rng.random() < 0.1 and parts[-1] != "*":
        parts.append("*")
    if rng.random() < 0.05 and parts[0] != "*":
        parts.insert(0, "*")
    return "".join(parts) or "*"


def rule(rng):
    roll = rng.random()
    if roll < 0.05:
        return ""
    if roll < 0.08:
        return "# " + rng.choice(FILE_NAMES)
    components = [glob_component(rng) for _ in range(rng.choice([1, 1, 1, 2, 2, 3]))]
    if len(components) > 1 and rng.random() < 0.2:
        components[rng.randrange(1, len(components))] = "**"
    body = "/".join(components)
    if rng.random() < 0.2:
        body = "/" + body
    elif rng.random() < 0.1:
        body = "**/" + body
    if rng.random() < 0.2:
        body += "/"
    elif rng.random() < 0.05:
        body += "/**"
    # A rule may not start with what would make it a comment or a negation by accident.
    if body[0] in "#!":
        body = "\\" + body
    if body.endswith(" "):
        body = body[:-1] + "\\ "
    if rng.random() < 0.2:
        body = "!" + body
    trailing = rng.random()
    if trailing < 0.1:
        body += "  "
    elif trailing < 0.13:
        body += "\\ "
    elif trailing < 0.16:
        body += "\t"
    return body


def rules_text(rng):
    return "".join(rule(rng) + "\n" for _ in range(rng.randint(1, 6)))


def build_tree(rng, root):
    """Writes files at random paths below `root`; gives its directories (relative)."""
    directories = [""]
    for _ in range(rng.randint(2, 6)):
        parent = rng.choice(directories)
        if parent.count("/") < 3:
            directories.append(os.path.join(parent, rng.choice(DIRECTORY_NAMES)))
    for directory in directories:
        os.makedirs(os.path.join(root, directory), exist_ok=True)
    for _ in range(rng.randint(4, 20)):
        path = os.path.join(root, rng.choice(directories), rng.choice(FILE_NAMES))
        if not os.path.isdir(path):
            with open(path, "w") as handle:
                handle.write("x\n")
    return directories


def clear(root):
    for name in os.listdir(root):
        if name != ".git":
            path = os.path.join(root, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)


@pytest.fixture
def git_home(tmp_path, monkeypatch):
    """A home whose .gitconfig names a global excludes file by a quoted path with a space,
    for git and for the search alike; the system's git configuration is left out."""
    home = tmp_path / "home"
    home.mkdir()
    (home / ".gitconfig").write_text('[core]\n\texcludesfile = "~/my ignore"  # global\n')
    monkeypatch.setenv("HOME", str(home))
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "xdg"))
    monkeypatch.setenv("GIT_CONFIG_NOSYSTEM", "1")
    for variable in ("GIT_DIR", "GIT_WORK_TREE", "GIT_CONFIG_GLOBAL", "GIT_INDEX_FILE"):
        monkeypatch.delenv(variable, raising=False)
    return home


def git_untracked(root):
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--others", "--exclude-standard"],
        cwd=root, capture_output=True, check=True,
    ).stdout
    return {path.decode() for path in listed.split(b"\0") if path}


def searched(root):
    found = set()
    for path in vyr_utils.rg_search_files(root, "", None):
        relative = os.path.relpath(path, root)
        if relative != ".git" and not relative.startswith(".git/"):
            found.add(relative)
    return found


def test_walk_leaves_out_what_git_leaves_out(tmp_path, git_home):
    if shutil.which("git") is None:
        pytest.fail("git is needed: scripts/setup.sh installs it")
    root = str(tmp_path / "repo")
    subprocess.run(["git", "init", "-q", "--template=", root], check=True)
    os.makedirs(os.path.join(root, ".git", "info"), exist_ok=True)
    rng = random.Random(SEED)
    compared_files = 0
    compared_rules = 0
    for trial in range(TREES):
        clear(root)
        directories = build_tree(rng, root)
        ignore_files = {}
        for directory in rng.sample(directories, min(len(directories), rng.randint(1, 3))):
            ignore_files[os.path.join(directory, ".gitignore")] = rules_text(rng)
        ignore_files[".git/info/exclude"] = rules_text(rng) if rng.random() < 0.4 else ""
        global_rules = rules_text(rng) if rng.random() < 0.4 else ""
        (git_home / "my ignore").write_text(global_rules)
        for path, text in ignore_files.items():
            with open(os.path.join(root, path), "w") as handle:
                handle.write(text)
        expected = git_untracked(root)
        found = searched(root)
        assert found == expected, (
            "trial %d\nignore files: %r\nglobal: %r\nonly searched: %r\nonly git: %r"
            % (trial, ignore_files, global_rules, sorted(found - expected),
               sorted(expected - found)))
        compared_files += len(expected)
        compared_rules += sum(text.count("\n") for text in ignore_files.values())
        compared_rules += global_rules.count("\n")
    # The generator must give both sides something to disagree about.
    assert compared_files > TREES * 3
    assert compared_rules > TREES * 3


# Names in Latin-1 (and one in UTF-8), and rules with such bytes, as git compares them: byte
# for byte. Each file holds its name in hex, so that names that read alike once repaired to
# UTF-8 stay apart.
LATIN1_NAMES = [b"caf\xe9", b"caf\xe8", b"caf\xc3\xa9", b"caf\xe9\x80", b"\xe9x", b"\xe8x",
                b"\xf0x", b"ax", b"d\xe9/f", b"d\xe8/f"]
# No "?" stands where the UTF-8 name has its "\xc3\xa9", a departure listed above.
LATIN1_RULES = [b"caf\xe9", b"?af\xe9", b"caf?\x80", b"*\x80", b"[\xe9]x", b"[!\xe9]x",
                b"[\xe0-\xef]x", b"[b-\xe9]x", b"caf[\xe9]", b"\\\xe9x", b"caf\xe9*", b"d\xe9/",
                b"*\n!caf\xe9"]


@pytest.mark.parametrize("rules", LATIN1_RULES, ids=lambda rules: rules.hex())
def test_rules_that_are_not_utf8_apply_as_in_git(tmp_path, git_home, rules):
    if shutil.which("git") is None:
        pytest.fail("git is needed: scripts/setup.sh installs it")
    root = tmp_path / "repo"
    subprocess.run(["git", "init", "-q", "--template=", str(root)], check=True)
    for name in LATIN1_NAMES:
        path = os.path.join(bytes(root), name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as handle:
            handle.write(name.hex() + "\n")
    (root / ".gitignore").write_bytes(rules + b"\n")
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--others", "--exclude-standard"],
        cwd=root, capture_output=True, check=True,
    ).stdout
    expected = {path.hex() for path in listed.split(b"\0") if path and path != b".gitignore"}
    hits = vyr_utils.rg_search(str(root), "^[0-9a-f]+$", None)
    found = {hit["content"] for hit in hits if "/.git/" not in hit["file"]}
    assert found == expected
