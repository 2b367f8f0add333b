"""The saves checker (tools/store-check, kalvor_store_check), run on the stored
data between two lives of the game, and what must hold from one life to the next."""
import json
import subprocess


def check(checker, data_dir):
    out = subprocess.run([checker, data_dir], capture_output=True, text=True)
    if out.returncode not in (0, 1):
        return {"faults": ["the checker could not read the store: " + out.stderr.strip()]}
    return json.loads(out.stdout)


def compare(before, after):
    """Faults between the store before a kill (the game standing still) and
    after it, when the kill fell in a wait: nothing spent, so nothing may be
    lost; and a point once taken stays taken."""
    if not before.get("stored"):
        return []
    if not after.get("stored"):
        return ["the store is gone after the kill"]
    faults = []
    lost = sorted(set(before.get("taken", [])) - set(after.get("taken", [])))
    if lost:
        faults.append("points taken before the kill are not any more: %s" % ", ".join(lost))
    if after.get("stars", 0) < before.get("stars", 0):
        faults.append("stars went from %d to %d" % (before["stars"], after["stars"]))
    for asset, qty in before.get("balance_ids", {}).items():
        was = qty + before.get("pending", {}).get(asset, 0)
        now = after.get("balance_ids", {}).get(asset, 0) + after.get("pending", {}).get(asset, 0)
        if now < was:
            faults.append("asset %s: %d held or waiting before the kill, %d after" %
                          (asset, was, now))
    return faults


def memory_matches(state, stored):
    """After a restart the HUD shows what the store holds."""
    faults = []
    for name, qty in stored.get("balances", {}).items():
        shown = state["hud"].get(name)
        if shown is not None and shown != qty:
            faults.append("%s: the game shows %d, the store holds %d" % (name, shown, qty))
    return faults
