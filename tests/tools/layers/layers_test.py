"""scripts/layers on small trees made for each case, and on a copy of the real tree with a fault planted."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("IVS_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../.."))
LAYERS = os.path.join(SOURCE, "scripts/layers")


def run_layers(root):
    result = subprocess.run([sys.executable, LAYERS, "--root", root], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as out:
        out.write(text)


def append(root, path, text):
    with open(os.path.join(root, path), "a", encoding="utf-8") as out:
        out.write(text)


# Three layers, low/deep sits below mid, and an executable in the top folder.
SMALL_TREE = {
    "CMakeLists.txt": "set(IVS_CODE_FOLDERS\n    low low/deep # a comment\n    mid top)\n",
    "low/CMakeLists.txt": "ivs_add_folder_library(ivs_low DEPS ivs_juce)\n",
    "low/deep/CMakeLists.txt": "ivs_add_header_library(ivs_deep DEPS ivs_low)\n",
    "mid/CMakeLists.txt": "# links ivs_top in a comment only\n"
                          "ivs_add_folder_library(ivs_mid UNITY DEPS ivs_deep ivs_juce)\n",
    "top/CMakeLists.txt": "ivs_add_library(ivs_top SOURCES Top.cpp DEPS ivs_mid)\n"
                          "add_executable(program main.cpp)\ntarget_link_libraries(program PRIVATE ivs_top)\n",
    "low/Low.h": "#pragma once\n#include <vector>\n",
    "low/deep/Deep.h": '#pragma once\n#include "low/Low.h"\n',
    "mid/Mid.h": '#pragma once\n#include "low/deep/Deep.h"\n#include "low/Low.h"\n#include "Mid2.h"\n',
    "mid/Mid2.h": "#pragma once\n",
    "top/Top.cpp": '#include "mid/Mid.h"\n#include "low/Low.h"\n',
    "tests/low/LowTest.cpp": '#include "top/Top.h"\n',  # tests are not a layer
    ".clang-tidy": "HeaderFilterRegex: '/((low|low/deep|mid|top)/[^/]+|(tools|tests|bench)/.+)\\.(h|cpp)$'\n",
}


class SmallTrees(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="layers-")
        self.addCleanup(shutil.rmtree, self.root)
        for path, text in SMALL_TREE.items():
            write(self.root, path, text)

    def test_a_tree_in_layers_passes(self):
        status, output = run_layers(self.root)
        self.assertEqual(status, 0, output)

    def test_each_fault_fails_naming_it(self):
        # (the fault, how it is planted, what the report must say)
        cases = [
            ("upward include", lambda r: append(r, "low/Low.h", '#include "mid/Mid.h"\n'),
             "low/Low.h:3: includes mid/Mid.h, from mid/, a folder above low/"),
            ("upward include, relative", lambda r: append(r, "low/deep/Deep.h", '#include "../../mid/Mid.h"\n'),
             "low/deep/Deep.h:3: includes mid/Mid.h"),
            ("upward include of a subfolder", lambda r: append(r, "low/Low.h", '#include "low/deep/Deep.h"\n'),
             "low/Low.h:3: includes low/deep/Deep.h"),
            ("upward link",
             lambda r: append(r, "low/CMakeLists.txt", "target_link_libraries(ivs_low PUBLIC ivs_top)\n"),
             "low/CMakeLists.txt: ivs_low links ivs_top of top/"),
            ("cycle", lambda r: append(r, "top/CMakeLists.txt", "target_link_libraries(ivs_top PUBLIC program)\n"),
             "the link graph has a cycle: "),
            ("include no link backs", lambda r: write(r, "mid/CMakeLists.txt", "ivs_add_folder_library(ivs_mid)\n"),
             "mid/Mid.h:2: includes low/deep/Deep.h, but mid/CMakeLists.txt links no library of low/deep/"),
            ("folder not on the list", lambda r: write(r, "stray/Stray.h", "#pragma once\n"),
             "stray/: sources in a folder IVS_CODE_FOLDERS does not list"),
            ("tidy filter behind the list",
             lambda r: write(r, ".clang-tidy", "HeaderFilterRegex: '/(low|mid)/[^/]+\\.(h|cpp)$'\n"),
             "HeaderFilterRegex: '/((low|low/deep|mid|top)/[^/]+|"),
        ]
        for what, plant, message in cases:
            with self.subTest(what):
                root = tempfile.mkdtemp(prefix="layers-")
                self.addCleanup(shutil.rmtree, root)
                for path, text in SMALL_TREE.items():
                    write(root, path, text)
                plant(root)
                status, output = run_layers(root)
                self.assertEqual(status, 1, output)
                self.assertIn(message, output)


class RealTree(unittest.TestCase):
    """The tree as checked in holds, and a copy with one upward include planted does not."""

    def test_the_source_tree_holds(self):
        status, output = run_layers(SOURCE)
        self.assertEqual(status, 0, output)

    def test_a_planted_upward_include_fails(self):
        root = tempfile.mkdtemp(prefix="layers-copy-")
        self.addCleanup(shutil.rmtree, root)
        folders = subprocess.run([sys.executable, LAYERS, "--root", SOURCE, "--folders"], capture_output=True,
                                 text=True, check=True).stdout.split()
        shutil.copy(os.path.join(SOURCE, "CMakeLists.txt"), root)
        shutil.copy(os.path.join(SOURCE, ".clang-tidy"), root)
        for folder in folders:
            source = os.path.join(SOURCE, folder)
            os.makedirs(os.path.join(root, folder), exist_ok=True)
            for name in os.listdir(source):
                if os.path.isfile(os.path.join(source, name)):
                    shutil.copy(os.path.join(source, name), os.path.join(root, folder, name))
        status, output = run_layers(root)
        self.assertEqual(status, 0, output)

        lowest, highest = folders[0], folders[-1]
        header = sorted(n for n in os.listdir(os.path.join(root, highest)) if n.endswith(".h"))[0]
        victim = sorted(n for n in os.listdir(os.path.join(root, lowest)) if n.endswith(".cpp"))[0]
        append(root, f"{lowest}/{victim}", f'#include "{highest}/{header}"\n')
        status, output = run_layers(root)
        self.assertEqual(status, 1, output)
        self.assertIn(f"{lowest}/{victim}:", output)
        self.assertIn(f"includes {highest}/{header}", output)


if __name__ == "__main__":
    unittest.main()
