"""ctest run on the entry of one test whose outcome IVS_TEST_OUTCOME picks: it must report what happened."""

import os
import re
import subprocess
import sys
import unittest

CTEST, BUILD_DIR = sys.argv[1], sys.argv[2]
ENTRY = "EnvironmentChosenOutcome"


def run_entry(outcome):
    environment = dict(os.environ)
    environment.pop("IVS_TEST_OUTCOME", None)
    if outcome is not None:
        environment["IVS_TEST_OUTCOME"] = outcome
    result = subprocess.run([CTEST, "-R", f"^{ENTRY}$", "--output-on-failure"], cwd=BUILD_DIR, env=environment,
                            capture_output=True, text=True)
    output = result.stdout + result.stderr
    reported = re.findall(rf"Test +#\d+: {ENTRY} \.+(?:\*\*\*)? *(\w+)", output)
    return result.returncode, reported, output


class CTestCountsEachOutcome(unittest.TestCase):
    def test_each_outcome_is_reported_as_what_it_was(self):
        # (IVS_TEST_OUTCOME, ctest exits 0, what ctest reports the entry as)
        cases = [
            ("fail", False, "Failed"),
            ("skip", True, "Skipped"),
            (None, True, "Passed"),
        ]
        for outcome, succeeds, expected in cases:
            with self.subTest(outcome=outcome):
                status, reported, output = run_entry(outcome)
                self.assertEqual(reported, [expected], output)
                self.assertEqual(status == 0, succeeds, output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
