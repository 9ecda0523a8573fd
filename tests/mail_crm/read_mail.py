#!/usr/bin/python3
"""Prints one saved mail as JSON: decoded headers, text body, attachments
(written beside the mail as <mail>.<n>.<filename>).

The mail is parsed in strict mode (email.policy.strict: any defect the
parser meets raises); besides, every header's own defects list is reported
("defects": header name -> defect texts, empty when all are clean), the
address headers as (display name, address) pairs and the Date with its
offset from UTC."""
import email
import email.policy
import json
import sys

path = sys.argv[1]
with open(path, "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.strict)
out = {k: str(msg[k]) if msg[k] is not None else None
       for k in ("From", "Reply-To", "To", "Subject", "Message-ID", "Date")}
out["raw_message_id"] = msg.get("Message-ID", "", )
out["defects"] = {}
for part in msg.walk():
    for name, value in part.items():
        if getattr(value, "defects", ()):
            out["defects"].setdefault(name, []).extend(str(d) for d in value.defects)
    if part.defects:
        out["defects"].setdefault("(part)", []).extend(str(d) for d in part.defects)
for k in ("From", "Reply-To", "To"):
    if msg[k] is not None:
        out[k + "_addresses"] = [[a.display_name, a.addr_spec] for a in msg[k].addresses]
if msg["Date"] is not None and msg["Date"].datetime is not None:
    d = msg["Date"].datetime
    out["date_iso"] = d.isoformat()
    out["date_utcoffset"] = int(d.utcoffset().total_seconds()) if d.utcoffset() is not None else None
out["body"] = ""
out["attachments"] = []
n = 0
for part in msg.walk():
    if part.is_multipart():
        continue
    if part.get_filename():
        n += 1
        target = "%s.%d.%s" % (path, n, part.get_filename())
        with open(target, "wb") as f:
            f.write(part.get_payload(decode=True))
        out["attachments"].append({"filename": part.get_filename(), "path": target,
                                   "type": part.get_content_type()})
    elif part.get_content_type() == "text/plain":
        out["body"] += part.get_content()
        out["body_charset"] = part.get_content_charset()
        out["body_encoding"] = part.get("Content-Transfer-Encoding")
print(json.dumps(out))
