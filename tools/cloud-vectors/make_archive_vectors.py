#!/usr/bin/python3 -I
"""Writes pages/cloud/archive/vectors.json: the archive's sealed records
(events, live messages, snapshots), the recovery wrap and proof, and a whole
backup file with its manifest, made by an implementation independent of the
pages' (Debian's python3-cryptography), for the unit tests to check the pages
against: the pages must open each record, seal the same bytes with the same
IV, and import the backup file.

Run once after a change of the formats: /usr/bin/python3 -I tools/cloud-vectors/make_archive_vectors.py
(every input is fixed, so a run gives the same file again)."""
import base64
import hashlib
import hmac
import json
import os
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

SALT = b"nibbo-cloud-v1"


def b64(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def compact(value) -> bytes:
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode()


def label(parts) -> bytes:
    return compact(["nibbo-cloud-v1", *parts])


def hkdf(data: bytes, parts) -> bytes:
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=SALT, info=label(parts)).derive(data)


def seal(key: bytes, plain: bytes, parts, iv: bytes) -> str:
    return b64(iv + AESGCM(key).encrypt(iv, plain, label(parts)))


def iv_of(n: int) -> bytes:
    return bytes((n + i) % 256 for i in range(12))


def main() -> None:
    out_path = os.path.join(os.path.dirname(__file__), "..", "..", "pages", "cloud", "archive", "vectors.json")
    root = bytes(range(32))
    pair = "0b3e6f7a-1c2d-4e5f-8a9b-0c1d2e3f4a5b"
    account = "5d6e7f80-9a1b-4c2d-9e3f-4a5b6c7d8e9f"
    partner = "7a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"
    archive_key = hkdf(root, ["archive", pair])

    def record(key, value, parts, n):
        plain = compact(value)
        return {"context": parts, "plain": b64(plain), "iv": b64(iv_of(n)), "cipher": seal(key, plain, parts, iv_of(n))}

    event_id = "1e2d3c4b-5a69-4788-9a6b-5c4d3e2f1a0b"
    live_id = "2e2d3c4b-5a69-4788-9a6b-5c4d3e2f1a0b"
    snap_id = "3e2d3c4b-5a69-4788-9a6b-5c4d3e2f1a0b"
    event = record(archive_key, {"at": 1767225600000, "message": {"k": "note", "t": "hi ü"}}, ["record", pair, partner, event_id, "event"], 1)
    live = record(archive_key, {"at": 1767225600000, "message": {"k": "beat", "on": True}}, ["record", pair, account, live_id, "live"], 2)
    data = {"nibbo.cfg": {"v": 2, "name": "Pip ü"}, "nibbo.state": {"born": 1700000000000, "pats": 4}, "nibbo.partner": {"mood": "happy"}}
    data_hash = hashlib.sha256(compact(data)).hexdigest()
    snapshot = record(archive_key, {"data": data, "hash": data_hash, "delivered": 0, "v": 1}, ["record", pair, account, snap_id, "snapshot"], 3)

    code_secret = bytes(range(64, 96))
    code = "nibbo-recovery-v1." + b64(code_secret)
    recovery = {
        "code": code,
        "root": b64(root),
        "iv": b64(iv_of(4)),
        "wrapped": seal(hkdf(code_secret, ["recovery-wrap", pair]), root, ["recovery-wrap", pair], iv_of(4)),
        "proof": b64(hkdf(code_secret, ["recovery-proof", pair])),
    }

    # A backup file: a portable root of its own, opened by the export code.
    portable = bytes(range(128, 160))
    export_key = hkdf(portable, ["portable-export", pair])
    portable_archive = hkdf(portable, ["archive", pair])
    state = seal(export_key, compact(data), ["record", pair, account, "00000000-0000-4000-8000-000000000000", "portable-state"], iv_of(5))
    entries = []
    for i, (actor, kind) in enumerate([(account, {"k": "mood", "m": "sad"}), (partner, {"k": "gift", "g": "cake"}), (account, {"k": "note", "t": "first"})]):
        seq = 3 - i
        eid = f"4e2d3c4b-5a69-4788-9a6b-5c4d3e2f1a0{seq}"
        parts = ["record", pair, actor, eid, "event"]
        entries.append({"id": eid, "seq": seq, "actor": actor, "cipher": seal(portable_archive, compact({"at": 1767225600000 + seq, "message": kind}), parts, iv_of(10 + seq))})
    manifest_parts = ["portable-list", pair, account, b64(hashlib.sha256(state.encode()).digest()), [[e["actor"], e["id"], e["seq"]] for e in entries]]
    manifest_key = hkdf(portable, ["portable-manifest", pair])
    manifest = b64(hmac.new(manifest_key, label(manifest_parts), hashlib.sha256).digest())
    wrapped = seal(hkdf(code_secret, ["recovery-wrap", pair]), portable, ["recovery-wrap", pair], iv_of(6))
    backup = {"v": 1, "pair": pair, "account": account, "wrapped": wrapped, "state": state, "data": entries, "manifest": manifest}

    with open(out_path, "w") as f:
        json.dump({
            "made": f"python3-cryptography {__import__('cryptography').__version__}",
            "root": b64(root), "pair": pair, "account": account, "partner": partner,
            "event": {**event, "id": event_id, "actor": partner},
            "live": {**live, "id": live_id, "actor": account},
            "snapshot": {**snapshot, "id": snap_id, "hash": data_hash},
            "recovery": recovery,
            "backup": {"code": code, "portableRoot": b64(portable), "manifestLabel": b64(label(manifest_parts)), "file": compact(backup).decode()},
        }, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print(out_path, file=sys.stderr)


main()
