#!/usr/bin/python3 -I
"""Writes pages/cloud/seal/vectors.json: the cloud sealing operations worked
out by an implementation independent of the pages' (Debian's
python3-cryptography), for the unit tests to check the pages against.

Run once after a change of the operations: /usr/bin/python3 -I tools/cloud-vectors/make_vectors.py
(the stored vectors use fixed inputs, so a run gives the same file again,
except the key pairs, which are made fresh)."""
import base64
import json
import os
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

SALT = b"nibbo-cloud-v1"


def b64(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def label(parts) -> bytes:
    return json.dumps(["nibbo-cloud-v1", *parts], separators=(",", ":"), ensure_ascii=False).encode()


def hkdf(data: bytes, parts) -> bytes:
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=SALT, info=label(parts)).derive(data)


def seal(key: bytes, plain: bytes, parts, iv: bytes) -> str:
    return b64(iv + AESGCM(key).encrypt(iv, plain, label(parts)))


def raw_public(key) -> bytes:
    return key.public_key().public_bytes(serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)


def pkcs8(key) -> bytes:
    return key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8, serialization.NoEncryption())


def main() -> None:
    out_path = os.path.join(os.path.dirname(__file__), "..", "..", "pages", "cloud", "seal", "vectors.json")
    secret = bytes(range(32))
    iv = bytes(range(100, 112))

    derive = []
    for parts in (["archive", "0b3e6f7a-1c2d-4e5f-8a9b-0c1d2e3f4a5b"], ["record", "p", "a", "e", "event"], ["list", ["x", "y"], "ü"]):
        key = hkdf(secret, parts)
        plain = json.dumps({"at": 1, "message": {"k": "note", "t": "hi ü"}}, separators=(",", ":"), ensure_ascii=False).encode()
        derive.append({
            "input": b64(secret),
            "context": parts,
            "label": b64(label(parts)),
            "iv": b64(iv),
            "plain": b64(plain),
            "sealed": seal(key, plain, parts, iv),
            "proof": b64(hkdf(secret, parts)),
        })

    pair = "0b3e6f7a-1c2d-4e5f-8a9b-0c1d2e3f4a5b"
    account = "5d6e7f80-9a1b-4c2d-9e3f-4a5b6c7d8e9f"
    device = "9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a"
    target = ec.generate_private_key(ec.SECP256R1())
    ephemeral = ec.generate_private_key(ec.SECP256R1())
    target_pub = b64(raw_public(target))
    eph_pub = b64(raw_public(ephemeral))
    parts = ["device-wrap", pair, account, device, target_pub, eph_pub]
    shared = ephemeral.exchange(ec.ECDH(), target.public_key())
    root = bytes(range(200, 232))
    wrap = {
        "pair": pair,
        "account": account,
        "device": device,
        "targetPrivate": b64(pkcs8(target)),
        "targetPublic": target_pub,
        "ephemeralPublic": eph_pub,
        "cipher": seal(hkdf(shared, parts), root, parts, iv),
        "root": b64(root),
    }

    thirty_two = bytes([7] * 31 + [0x41])
    decode = {
        "canonical": [b64(bytes([1, 2, 3])), b64(thirty_two), b64(bytes(65))],
        # The same bytes written with stray bits, with padding, in the other alphabet.
        "refused": [b64(thirty_two)[:-1] + "B", b64(bytes([1, 2, 3])) + "=", base64.b64encode(bytes([251, 255])).decode(), "", "A", "a b", "AA==="],
    }

    with open(out_path, "w") as f:
        json.dump({"made": f"python3-cryptography {__import__('cryptography').__version__}", "derive": derive, "wrap": wrap, "decode": decode}, f, indent=1)
        f.write("\n")
    print(out_path, file=sys.stderr)


main()
