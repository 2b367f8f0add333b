"""The saves checker, run on the stored data between two lives of the game."""
import json
import subprocess


def check(checker, data_dir):
    out = subprocess.run([checker, data_dir], capture_output=True, text=True)
    if out.returncode not in (0, 1):
        return {"faults": ["the checker failed: " + out.stderr.strip()]}
    return json.loads(out.stdout)


def compare(before, after):
    return []
