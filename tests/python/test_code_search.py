"""rg_search and rg_search_files: the walk, its ignore rules, the matching and the errors."""

import os

import pytest
import vyr_utils

search = vyr_utils.rg_search
search_files = vyr_utils.rg_search_files


@pytest.fixture
def tree(tmp_path):
    """Writes files (str or bytes content; a name ending in "/" makes a directory) below a
    fresh folder and gives that folder as text."""

    def make(files):
        for name, content in files.items():
            path = tmp_path / name
            if name.endswith("/"):
                path.mkdir(parents=True, exist_ok=True)
                continue
            path.parent.mkdir(parents=True, exist_ok=True)
            if isinstance(content, bytes):
                path.write_bytes(content)
            else:
                path.write_text(content, encoding="utf-8", newline="")
        return str(tmp_path)

    return make


@pytest.fixture(autouse=True)
def no_global_excludes(monkeypatch, tmp_path_factory):
    """The user's own git configuration plays no part unless a test sets one up."""
    home = tmp_path_factory.mktemp("home")
    monkeypatch.setenv("HOME", str(home))
    monkeypatch.delenv("XDG_CONFIG_HOME", raising=False)
    return home


def lines_of(root, pattern, file_pattern=None):
    return [(hit["line"], hit["content"]) for hit in search(root, pattern, file_pattern)]


def relative(root, paths):
    return sorted(os.path.relpath(path, root) for path in paths)


def test_hits_are_dicts_of_file_line_and_content_in_that_order(tree):
    root = tree({"a.py": "x = 1\nimport os\n"})
    hits = search(root, "import", None)
    assert hits == [{"file": root + "/a.py", "line": 2, "content": "import os"}]
    assert list(hits[0]) == ["file", "line", "content"]
    assert search_files(root, "import", None) == [root + "/a.py"]


def test_hits_of_one_file_share_its_path_str_and_all_hits_the_key_strs(tree):
    root = tree({"a.py": "x\nx\n", "b.py": "x\n"})
    hits = search(root, "x", None)
    first, second = [hit["file"] for hit in hits if hit["file"].endswith("a.py")]
    (other,) = [hit["file"] for hit in hits if hit["file"].endswith("b.py")]
    assert first is second and first is not other
    assert all(key is first_key for hit in hits for key, first_key in zip(hit, hits[0]))


@pytest.mark.parametrize(
    "content, pattern, expected",
    [
        ("a\nb\n", "", [(1, "a"), (2, "b")]),
        ("a\nb", "", [(1, "a"), (2, "b")]),
        ("", "", []),
        ("a\n\nb", "", [(1, "a"), (2, ""), (3, "b")]),
        ("one\r\ntwo\r\n", "", [(1, "one"), (2, "two")]),
        ("one\r\ntwo\r\n", "o$", [(2, "two")]),
        ("last\r", "", [(1, "last\r")]),
        ("foo foo foo\n", "foo", [(1, "foo foo foo")]),
        ("xa\nya\nab\n", "^a", [(3, "ab")]),
        ("x" * 250 + "\n", "x", [(1, "x" * 200)]),
        ("é" * 200 + "\n", "é", [(1, "é" * 200)]),
        ("é" * 201, "é$", [(1, "é" * 200)]),
        ("café\nnaïve\n", r"^\w+$", [(1, "café"), (2, "naïve")]),
        ("ABC\nabc\n", r"^[\u0041-\u005A]+$", [(1, "ABC")]),
        ("aaaaaa\naaaaa\naaaaaaa\n", r"^a{2}{3}$", [(1, "aaaaaa")]),
        ("aaa\naaaa\n", r"^a{0,3}$", [(1, "aaa")]),  # one longer than any match
        ("a" * 2500 + "\n" + "a" * 2501 + "\n\n", r"^a{0,2500}$", [(1, "a" * 200), (3, "")]),
        ("a\n\nb", r"x{0}{4294967295}", [(1, "a"), (2, ""), (3, "b")]),
        ("ab\nb\n", r"^(?:){2000000}a", [(1, "ab")]),
        ("a b\nab\n", "(?x) a b  # blanks and comments do not count", [(2, "ab")]),
        ("αβ\nab\n", r"^[\w&&\p{Greek}]+$", [(1, "αβ")]),
        ("é1\n\n", r"\p{Letter}", [(1, "é1")]),
        # patterns whose matches all hold one of a few strings
        ("Café\r\nCAFÉ\nnone\n", "(?i)é", [(1, "Café"), (2, "CAFÉ")]),
        ("raise KeyError\nTypeErr\n", "ValueError|TypeError|KeyError", [(1, "raise KeyError")]),
        (
            "  #include <sys/a.h>\n// include <b.h>\n#include <c.hpp>\n",
            r"^\s*#\s*include\s*<[\w/]+\.h>",
            [(1, "  #include <sys/a.h>")],
        ),
    ],
)
def test_lines(tree, content, pattern, expected):
    root = tree({"f.txt": content})
    assert lines_of(root, pattern) == expected


@pytest.mark.parametrize(
    "content, pattern, listed",
    [
        ("abc\nend", "end$", True),
        ("abc\nend\n", "end$", False),
        ("abc\nend", "^end", False),
        ("abc\nend", "^abc", True),
        ("", "", True),
        ("a\nb", "a.b", False),
        ("a\nb", r"a\sb", True),
        ("a\nb\n", r"a\z", False),  # the very end of the file, not of a line
        ("b\na", r"a\z", True),
        ("x\nfoo", r"\bfoo", True),
        ("x\nfoo", r"\Bfoo", False),
        ("foo\nx", r"foo\B", False),
        ("foo\nx", r"o\b\s", True),
        ("x\n#include <a.h>", r"^\s*#\s*include\s*<[\w/]+\.h>", False),
        ("#include <a.h>\nx", r"^\s*#\s*include\s*<[\w/]+\.h>", True),
        ("a\nkeyerror", "(?i)ValueError|KeyError", True),
        ("aaaa", r"^a{0,3}$", False),
        ("aaaaa\naa", r"(?m)^a{0,2}$", True),  # a line of it, however long the text
        ("a" * 2500, r"^a{0,2500}$", True),
        ("a" * 2501, r"^a{0,2500}$", False),
    ],
)
def test_files_match_their_whole_text(tree, content, pattern, listed):
    root = tree({"f.txt": content})
    assert search_files(root, pattern, None) == ([root + "/f.txt"] if listed else [])


BOUNDARY_TEXTS = ["foo", "éfoo", "foo中", "٣foo", "(foo)", "foo_bar", "xfoo", "a foo b",
                  "def test_x(", "Foo2", "aéb", " ", ""]


@pytest.mark.parametrize(
    "pattern, matching",
    [
        # Which of BOUNDARY_TEXTS match, as the pinned dialect answers.
        (r"\bfoo\b", [0, 4, 7]),
        (r"\b\w+\b", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]),
        (r"\b[A-Z]\w*\b", [9]),
        (r"\b(?:foo|bar)\b", [0, 4, 7]),
        (r"\bdef\s+test_\w+", [8]),
        (r"\d+\b", [9]),
        (r"\Bfoo", [1, 3, 6]),
        (r"\<foo\>", [0, 4, 7]),
        (r"\b{start}foo\b{end}", [0, 4, 7]),
        (r"x\bfoo", []),
        (r"\b{start-half}foo", [0, 2, 4, 5, 7]),
        (r"foo\b{end-half}", [0, 1, 3, 4, 6, 7]),
        (r"(?-u:\b{start-half})foo", [0, 1, 2, 3, 4, 5, 7]),
        (r"(?-u)\B", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12]),
        (r"(?-u:\B)foo", [6]),
        (r"(?-u)\Bé", [1]),
        (r"\b", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]),
        (r"\B", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]),
        (r"^\bfoo", [0, 2, 5]),
        (r"foo\b$", [0, 1, 3, 6]),
        (r"(?i)\bFOO\b", [0, 4, 7]),
        (r"\bfoo|_bar\b", [0, 2, 4, 5, 7]),
        (r"(?:\bfoo)?2", [9]),
        (r"\bfoo\B", [2, 5]),
        (r"(?:\bfoo|a)\b", [0, 4, 7]),
        (r"\bfoo\b.*", [0, 4, 7]),
        (r"\b\S+\b", [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]),
        (r"\bdef\b.*\btest_\w*\b", [8]),
    ],
)
def test_word_boundaries(tree, pattern, matching):
    """Each text as a line of one file, and as a file of its own."""
    files = {f"files/{i}.txt": text for i, text in enumerate(BOUNDARY_TEXTS)}
    root = tree({"lines/all.txt": "\n".join(BOUNDARY_TEXTS) + "\n", **files})
    assert lines_of(os.path.join(root, "lines"), pattern) == [
        (i + 1, BOUNDARY_TEXTS[i]) for i in matching]
    files_root = os.path.join(root, "files")
    found = relative(files_root, search_files(files_root, pattern, None))
    assert found == sorted(f"{i}.txt" for i in matching)


@pytest.mark.parametrize(
    "file_pattern, admitted",
    [
        (None, ["a.py", "apy", "b.pyc", "sub/c.py", "sub/notes.txt"]),
        ("", ["a.py", "apy", "b.pyc", "sub/c.py", "sub/notes.txt"]),
        ("*.py", ["a.py", "sub/c.py"]),
        ("sub", []),
        ("sub*", ["sub/c.py", "sub/notes.txt"]),
        ("*.txt", ["sub/notes.txt"]),
    ],
)
def test_file_pattern_filters_the_whole_path(tree, file_pattern, admitted):
    root = tree({name: "text\n" for name in ["a.py", "apy", "b.pyc", "sub/c.py", "sub/notes.txt"]})
    assert relative(root, search_files(root, "text", file_pattern)) == admitted
    assert relative(root, {hit["file"] for hit in search(root, "text", file_pattern)}) == admitted


@pytest.mark.parametrize(
    "files, visible",
    [
        # .gitignore counts inside a repository only; .ignore everywhere.
        ({".gitignore": "build/\n", "build/x.py": "t"}, ["build/x.py"]),
        ({".git/HEAD": "t", ".gitignore": "build/\n", "build/x.py": "t"}, [".git/HEAD"]),
        ({".ignore": "build/\n", "build/x.py": "t"}, []),
        ({".git/": "", ".ignore": "build/\n", "build/x.py": "t"}, []),
        ({".ignore": "*.py\n!keep.py\n", "a.py": "t", "keep.py": "t"}, ["keep.py"]),
        ({".git/info/exclude": "*.log\n", "a.log": "t", "b.txt": "t"}, ["b.txt"]),
        ({".git/": "", ".gitignore": "a\\/b\n", "a/b": "t", "c": "t"}, ["c"]),
    ],
)
def test_ignore_rules(tree, files, visible):
    root = tree(files)
    found = [path for path in relative(root, search_files(root, "t", None))
             if not os.path.basename(path).startswith((".ignore", ".gitignore"))
             and "info/exclude" not in path]
    assert found == visible


def test_ignore_files_of_parent_directories_apply(tree):
    root = tree({".ignore": "*.log\n", "sub/a.log": "t", "sub/b.py": "t"})
    assert search_files(os.path.join(root, "sub"), "t", None) == [os.path.join(root, "sub/b.py")]


@pytest.mark.parametrize("config", ["gitconfig", "xdg_config", "xdg_default", "both"])
def test_global_excludes_inside_a_repository(tree, monkeypatch, no_global_excludes, config):
    home = no_global_excludes
    root = tree({"repo/.git/HEAD": "ref", "repo/a.bak": "t", "repo/a.py": "t",
                 "plain/a.bak": "t"})
    if config in ("gitconfig", "both"):
        (home / "excludes").write_text("*.bak\n")
        (home / ".gitconfig").write_text("[core]\n\texcludesfile = ~/excludes\n")
    if config in ("xdg_config", "both"):
        xdg = home / "xdg"
        (xdg / "git").mkdir(parents=True)
        (xdg / "git" / "config").write_text("[core]\n  excludesFile = " + str(home / "ex") + "\n")
        # Beside ~/.gitconfig, whose setting wins, it names a file that would hide a.py.
        (home / "ex").write_text("*.py\n" if config == "both" else "*.bak\n")
        monkeypatch.setenv("XDG_CONFIG_HOME", str(xdg))
    if config == "xdg_default":
        (home / ".config" / "git").mkdir(parents=True)
        (home / ".config" / "git" / "ignore").write_text("*.bak\n")
    repo = os.path.join(root, "repo")
    assert relative(root, search_files(repo, "t", None)) == ["repo/a.py"]
    plain = os.path.join(root, "plain")
    assert relative(root, search_files(plain, "t", None)) == ["plain/a.bak"]


def test_links_below_the_root_are_not_followed(tree, tmp_path_factory):
    outside = tmp_path_factory.mktemp("outside")
    (outside / "target.py").write_text("t\n")
    (outside / "dir").mkdir()
    (outside / "dir" / "inner.py").write_text("t\n")
    root = tree({"real.py": "t\n"})
    os.symlink(outside / "target.py", os.path.join(root, "file_link.py"))
    os.symlink(outside / "dir", os.path.join(root, "dir_link"))
    assert search_files(root, "t", None) == [root + "/real.py"]
    # A root that is a link is followed, and a root that is a file is searched as it is.
    assert search(root + "/file_link.py", "t", None) == [
        {"file": root + "/file_link.py", "line": 1, "content": "t"}]
    assert search_files(root + "/dir_link", "t", None) == [root + "/dir_link/inner.py"]


def test_relative_root_is_taken_from_the_working_directory(tree, monkeypatch):
    root = tree({"pkg/a.py": "t\n"})
    monkeypatch.chdir(root)
    assert search_files(".", "t", None) == ["./pkg/a.py"]
    assert search_files("pkg/", "t", None) == ["pkg/a.py"]


def test_invalid_utf8_content_is_skipped_and_names_are_replaced(tree):
    root = tree({"binary.bin": b"match\n\xff\xfe", "good.txt": "match\n"})
    os.makedirs(os.fsencode(root) + b"/caf\xe9", exist_ok=True)
    with open(os.fsencode(root) + b"/caf\xe9/n\xff.py", "wb") as odd:
        odd.write(b"match\n")
    assert sorted(search_files(root, "match", None)) == sorted(
        [root + "/good.txt", root + "/caf\ufffd/n\ufffd.py"])
    assert search_files(root, "match", "*\ufffd.py") == [root + "/caf\ufffd/n\ufffd.py"]


@pytest.mark.parametrize("root", ["-", "/nonexistent/vyr", "", "/usr\0/lib"])
def test_roots_that_walk_nothing(root):
    assert search(root, "", None) == []
    assert search_files(root, "", None) == []


def test_unreadable_ignore_file_is_skipped(tree):
    root = tree({".ignore/": "", "a.py": "t"})
    os.mkfifo(os.path.join(root, ".gitignore"))
    os.mkdir(os.path.join(root, ".git"))
    assert search_files(root, "t", None) == [root + "/a.py"]


@pytest.mark.parametrize(
    "pattern, file_pattern, message",
    [
        ("(", None, "regex parse error:\n    (\n    ^\nerror: unclosed group"),
        ("(", "[", "regex parse error:\n    (\n    ^\nerror: unclosed group"),
        ("ok", "a(", "regex parse error:\n    a($\n     ^\nerror: unclosed group"),
        ("ok", "?x", "regex parse error:\n    ?x$\n    ^\n"
                     "error: repetition operator missing expression"),
        ("foo {", None, "regex parse error:\n    foo {\n        ^\n"
                        "error: unclosed counted repetition"),
        ("ok", "*.{py", "regex parse error:\n    .*\\.{py$\n         ^\n"
                        "error: repetition quantifier expects a valid decimal"),
        ("ab" * 700000, None, "Compiled regex exceeds size limit of 10485760 bytes."),
        (r"foo|\B", None, "regex parse error:\n    foo|\\B\n        ^^\nerror: a \\B at which "
                           "the whole match can be empty is not supported by this search in a "
                           "pattern that can also match text"),
        ("(?:a?){1000}{1000}{1000}", None, "Compiled regex exceeds size limit of 10485760 bytes."),
        ("ok", "a{0,400000}", "Compiled regex exceeds size limit of 10485760 bytes."),
    ],
    ids=["search", "both", "file", "file repetition", "count", "file count", "size", "boundary",
         "nested counts", "file counts"],
)
def test_invalid_patterns_raise_runtime_error(tree, pattern, file_pattern, message):
    root = tree({"a.py": "ok\n"})
    for function in (search, search_files):
        with pytest.raises(RuntimeError) as raised:
            function(root, pattern, file_pattern)
        assert str(raised.value) == message


@pytest.mark.parametrize(
    "args, message",
    [
        ((".", "x"), "missing 1 required positional argument: 'file_pattern'"),
        ((".", "x", ["*.py"]), "argument 'file_pattern': 'list' object cannot be cast as 'str'"),
        ((1, "x", None), "argument 'root': 'int' object cannot be cast as 'str'"),
        ((".", None, 1), "argument 'pattern': 'NoneType' object cannot be cast as 'str'"),
    ],
)
def test_argument_errors(args, message):
    for function in (search, search_files):
        with pytest.raises(TypeError) as raised:
            function(*args)
        assert str(raised.value).endswith(message)


def test_no_pattern_backtracks(tree):
    # A backtracking engine would take exponential time on these lines.
    root = tree({"long.txt": "a" * 30000 + "\n" + "x" * 40 + "\n"})
    assert lines_of(root, "(a*)*b") == []
    assert lines_of(root, "(x+x+)+y") == []
    assert search_files(root, "(a|aa)+$", None) == []
    # Nor does plain text that overlaps itself.
    root = tree({"overlap.txt": "ab" * 50000 + "\n"})
    assert lines_of(root, "ab" * 40000 + "c") == []
    assert len(search_files(root, "ab" * 40000, None)) == 1


def test_plain_text_patterns_across_lines(tree):
    root = tree({"f.txt": "one\ntwo\n"})
    assert search(root, "one\ntwo", None) == []
    assert search_files(root, "one\ntwo", None) == [root + "/f.txt"]


# One character a line: U+0390 and U+1FD3 (case pairs since Unicode 16), a Garay letter and
# digit (16.0), U+0221 (4.0), U+0237 (4.1), U+02B0 (Other_Lowercase), U+0345 (Other_Alphabetic
# and Other_Lowercase).
UNICODE_LINES = "\u0390\n\u1fd3\n\U00010d4a\n\U00010d40\n\u0221\n\u0237\n\u02b0\n\u0345\n"


@pytest.mark.parametrize(
    "pattern, lines",
    [
        (r"(?i)\x{1FD3}", [1, 2]),
        (r"(?i)\x{390}", [1, 2]),
        (r"\p{Garay}", [3, 4]),
        (r"^\w$", [1, 2, 3, 4, 5, 6, 7, 8]),
        (r"\d", [4]),
        (r"^\p{age=V4_0}$", [1, 2, 5, 7, 8]),
        (r"^\p{age:v40}$", [1, 2, 5, 7, 8]),
        (r"\p{Other_Lowercase}", [7, 8]),
        (r"\p{Other_Alphabetic}", [8]),
        (r"\p{gc!=L}", [4, 8]),  # a negation here, unlike the pinned library
    ],
)
def test_unicode_16_classes(tree, pattern, lines):
    root = tree({"f.txt": UNICODE_LINES})
    assert [line for line, _ in lines_of(root, pattern)] == lines


@pytest.mark.parametrize(
    "pattern, reason",
    [
        (r"\p{compex}", "Unicode property not found"),
        (r"\p{gc=Cs}", "Unicode property value not found"),
        (r"\p{wb=E_Base}", "Unicode property value not found"),
        (r"\p{sc=Hrkt}", "Unicode property value not found"),
        (r"\p{age=Unassigned}", "Unicode property value not found"),
        (r"\p{Block=Greek}", "Unicode property value not found"),
        (r"\p{WSpace=L}", "Unicode property value not found"),
        (r"\p{age=4}", "Unicode property value not found"),
        (r"\p{age=Foo}", "Unicode property value not found"),
        (r"x\P{Zzzz}", "Unicode property value not found"),
    ],
)
def test_unicode_names_the_pinned_library_refuses(tree, pattern, reason):
    root = tree({"f.txt": "x\n"})
    start = 1 if pattern.startswith("x") else 0
    marker = " " * start + "^" * (len(pattern) - start)
    with pytest.raises(RuntimeError) as raised:
        search(root, pattern, None)
    assert str(raised.value) == f"regex parse error:\n    {pattern}\n    {marker}\nerror: {reason}"
