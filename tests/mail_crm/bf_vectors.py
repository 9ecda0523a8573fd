#!/usr/bin/python3
"""Known-answer vectors of the stored SMTP password, made with
python3-cryptography's Blowfish (ECB driven byte by byte into 8-bit CFB:
key = SHA-1 of the key text, vector = E(0), Windows-1250 bytes, Base64)."""
import base64
import hashlib
import warnings

warnings.simplefilter("ignore")
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402


def bf_cfb8(keytext, data):
    key = hashlib.sha1(keytext.encode("cp1250")).digest()
    enc = Cipher(algorithms.Blowfish(key), modes.ECB()).encryptor()
    reg = enc.update(b"\0" * 8)
    out = bytearray()
    for b in data.encode("cp1250"):
        c = b ^ enc.update(bytes(reg))[0]
        out.append(c)
        reg = reg[1:] + bytes([c])
    return base64.b64encode(bytes(out)).decode()


for k, d in [("/home/jan/.local/share/QZ/qz_notifier.xml", "Hasło-ąę;1"),
             ("C:\\Users\\jan\\AppData\\Local\\QZ\\qz_notifier.xml", "tajne"), ("k", "a"),
             ("/tmp/x/qz_notifier.xml", "Zażółć gęślą jaźń 123")]:
    print(repr(k), repr(d), bf_cfb8(k, d))
