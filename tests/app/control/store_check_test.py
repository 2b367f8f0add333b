#!/usr/bin/env python3
"""kalvor_store_check on prepared stores: what holds passes, each broken
invariant is named, and the store is only read.

usage: store_check_test.py STORE_CHECK PREFS_SET WORK_DIR
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

checker, prefs_set, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
failures = []


def inventory(stars, coins=0):
    return json.dumps({"data": [
        {"PlayerAsset": {"id": 6946, "name": "Star"}, "Quantity": stars},
        {"PlayerAsset": {"id": 6947, "name": "Coin"}, "Quantity": coins}]})


def store(name, **records):
    d = os.path.join(work, name)
    subprocess.run([prefs_set, d] + ["%s=%s" % kv for kv in records.items()], check=True)
    return d


def run(d):
    out = subprocess.run([checker, d], capture_output=True, text=True)
    return out.returncode, json.loads(out.stdout) if out.stdout else None


progress = json.dumps({"StairsProgressDatas": [{"StairNumber": 1, "TotalStar": 3,
                                                "ClaimedStar": 2}],
                       "CurrentTowerIndex": 0, "CurrentStairIndex": 0, "CurrentStairNumber": 1})
maps = json.dumps({"MapData": [{"mapId": 1, "lastActivePoint": 3, "maxStars": 3,
                                "requireStars": 2, "claimedStars": 2, "walkSteps": 0,
                                "pointConditions": [{"condition": 0, "checkPoint": True},
                                                    {"condition": 2, "checkPoint": True}]}]})
ok_dir = store("good", inventoryData=inventory(2, 40), ProgressData=progress,
               MapsAndTowersData=maps)
db = os.path.join(ok_dir, "prefs.sqlite3")
digest = hashlib.sha256(open(db, "rb").read()).hexdigest()
status, out = run(ok_dir)
if status != 0 or out["faults"] or out["taken"] != ["1:1"] or out["stars"] != 2:
    failures.append("a sound store passes: %s %s" % (status, out))
if hashlib.sha256(open(db, "rb").read()).hexdigest() != digest:
    failures.append("the checker changed the store")

cases = [
    ("a star with no booking", dict(inventoryData=inventory(3), ProgressData=progress,
                                    MapsAndTowersData=maps), "3 stars held"),
    ("a negative balance", dict(inventoryData=inventory(2, -5), ProgressData=progress,
                                MapsAndTowersData=maps), "Coin is negative"),
    ("a batch stored twice", dict(inventoryData=inventory(2), ProgressData=progress,
                                  MapsAndTowersData=maps, PendingRewards=json.dumps(
                                      {"nextId": 3, "batches": [
                                          {"id": 1, "source": "Map", "items": [], "chests": []},
                                          {"id": 1, "source": "Map", "items": [],
                                           "chests": []}]})), "stored twice"),
    ("a ledger that disagrees", dict(inventoryData=inventory(2, 40), ProgressData=progress,
                                     MapsAndTowersData=maps, UnbalancedData=json.dumps(
                                         {"data": [{"user_id": 1, "asset_id": 6947, "qty": 90,
                                                    "qty_used": 0}],
                                          "next_service": None, "user_id": 1})),
     "the ledger of asset 6947"),
]
for i, (what, records, fault) in enumerate(cases):
    status, out = run(store("case%d" % i, **records))
    if status != 1 or not any(fault in f for f in out["faults"]):
        failures.append("%s is named (%s): %s %s" % (what, fault, status, out))

status, out = run(os.path.join(work, "nothing-yet"))
if status != 0 or out["stored"]:
    failures.append("a folder with no store yet has nothing to check: %s %s" % (status, out))

for f in failures:
    print("FAILED:", f, file=sys.stderr)
print("store checker: %d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
