#!/usr/bin/env python3
"""The call checker's rule on small call graphs of its own."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_calls  # noqa: E402


def graph(edges):
    """{"a.cpp": ["b.cpp"], ...} -> the checker's {file: {file: symbols}}."""
    names = set(edges) | {target for targets in edges.values() for target in targets}
    return {name: {target: {"f()"} for target in edges.get(name, [])} for name in names}


class Rule(unittest.TestCase):
    CASES = [
        # name, edges, circles found, faulty (loose), faulty (strict)
        ("one way", {"a.cpp": ["b.cpp"], "b.cpp": ["c.cpp"]}, [], [], []),
        ("two files of one folder", {"t/a.cpp": ["t/b.cpp"], "t/b.cpp": ["t/a.cpp"]},
         [["t/a.cpp", "t/b.cpp"]], [], [["t/a.cpp", "t/b.cpp"]]),
        ("three files of one folder",
         {"t/a.cpp": ["t/b.cpp"], "t/b.cpp": ["t/c.cpp"], "t/c.cpp": ["t/a.cpp"]},
         [["t/a.cpp", "t/b.cpp", "t/c.cpp"]], [], [["t/a.cpp", "t/b.cpp", "t/c.cpp"]]),
        ("four files of one folder",
         {"a.cpp": ["b.cpp"], "b.cpp": ["c.cpp"], "c.cpp": ["d.cpp"], "d.cpp": ["a.cpp"]},
         [["a.cpp", "b.cpp", "c.cpp", "d.cpp"]], [["a.cpp", "b.cpp", "c.cpp", "d.cpp"]],
         [["a.cpp", "b.cpp", "c.cpp", "d.cpp"]]),
        ("two files across folders", {"tree/a.cpp": ["runtime/b.cpp"], "runtime/b.cpp": ["tree/a.cpp"]},
         [["runtime/b.cpp", "tree/a.cpp"]], [["runtime/b.cpp", "tree/a.cpp"]],
         [["runtime/b.cpp", "tree/a.cpp"]]),
        ("a top file and one in a folder", {"a.cpp": ["t/b.cpp"], "t/b.cpp": ["a.cpp"]},
         [["a.cpp", "t/b.cpp"]], [["a.cpp", "t/b.cpp"]], [["a.cpp", "t/b.cpp"]]),
        ("two small circles joined one way",
         {"a.cpp": ["b.cpp", "c.cpp"], "b.cpp": ["a.cpp"], "c.cpp": ["d.cpp"], "d.cpp": ["c.cpp"]},
         [["c.cpp", "d.cpp"], ["a.cpp", "b.cpp"]], [], [["c.cpp", "d.cpp"], ["a.cpp", "b.cpp"]]),
    ]

    def test_circles_and_the_rule(self):
        for name, edges, found, loose, strict in self.CASES:
            with self.subTest(name):
                components = file_calls.circles(graph(edges))
                self.assertEqual(sorted(components), sorted(found))
                self.assertEqual(sorted(c for c in components if file_calls.faulty(c, False)), sorted(loose))
                self.assertEqual(sorted(c for c in components if file_calls.faulty(c, True)), sorted(strict))

    def test_levels_put_a_circle_on_one_level_above_what_it_calls(self):
        calls = graph({"top.cpp": ["a.cpp"], "a.cpp": ["b.cpp"], "b.cpp": ["a.cpp", "leaf.cpp"]})
        level = file_calls.levels(calls, file_calls.circles(calls))
        self.assertEqual(level, {"leaf.cpp": 0, "a.cpp": 1, "b.cpp": 1, "top.cpp": 2})

    def test_file_names_are_read_below_src(self):
        cases = [
            ("/b/libs/vyr-core/CMakeFiles/vyr_core.dir/src/tree/tree.cpp.o", "tree/tree.cpp"),
            ("/b/libs/vyr-core/CMakeFiles/vyr_core.dir/src/log.cpp.o", "log.cpp"),
            ("/b/CMakeFiles/x.dir/other/gen.cpp.o", "gen.cpp"),
        ]
        for path, name in cases:
            with self.subTest(path):
                self.assertEqual(file_calls.file_name(path), name)


if __name__ == "__main__":
    unittest.main()
