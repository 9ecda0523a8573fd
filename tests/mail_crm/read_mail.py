#!/usr/bin/python3
"""Prints one saved mail as JSON: decoded headers, text body, attachments
(written beside the mail as <mail>.<n>.<filename>)."""
import email
import email.header
import email.policy
import json
import sys

path = sys.argv[1]
with open(path, "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
out = {k: str(msg[k]) if msg[k] is not None else None
       for k in ("From", "Reply-To", "To", "Subject", "Message-ID", "Date")}
out["raw_message_id"] = msg.get("Message-ID", "", )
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
print(json.dumps(out))
