"""The batch example shows what its variants change under the stand-in
programs: the valve's result follows the valve position that each variant
sets, and the feed pipe's result, which depends on the pipe's own inputs
only, stays the same."""
import os
import sys

import pytest

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "examples")
sys.path.insert(0, os.path.abspath(EXAMPLES))

import batch_variants  # noqa: E402


def test_batch_variants_valve_result_follows_the_position(sample_bin, tmp_path):
    case_path = batch_variants.base_case(sample_bin, str(tmp_path))
    positions = batch_variants.POSITIONS
    results = [batch_variants.run_variant(case_path, sample_bin, p) for p in positions]
    feeds = [feed for feed, _ in results]
    valves = [valve for _, valve in results]
    assert feeds == [feeds[0]] * len(feeds)
    # The stand-in results are float32 values near 2e5, exact to about 0.02.
    for position, valve in zip(positions, valves):
        assert valve - valves[0] == pytest.approx(position - positions[0], abs=0.05)
