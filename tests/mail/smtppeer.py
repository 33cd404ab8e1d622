#!/usr/bin/env python3
"""A real SMTP server on loopback for the mail client's tests.

Serves with aiosmtpd on 127.0.0.1 and a free port, which it prints as
"PORT <n>" once it listens. Every message it accepts is parsed with the
standard library's MIME parser and written to <outdir>/message<N>.json; every
login attempt is appended to <outdir>/auth.jsonl (user name and outcome, never
the password). It runs until it is terminated.
"""

import argparse
import asyncio
import base64
import json
import os
import ssl
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def write_json(path, record):
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(record, f)
    os.replace(path + ".tmp", path)


class Handler:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        msg = BytesParser(policy=policy.default).parsebytes(envelope.original_content)
        parts = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            parts.append({
                "content_type": part.get_content_type(),
                "filename": part.get_filename(),
                "data": base64.b64encode(payload).decode("ascii"),
                "defects": [type(d).__name__ for d in part.defects],
            })
        login = None
        if session.authenticated and isinstance(session.auth_data, LoginPassword):
            login = session.auth_data.login.decode("utf-8")
        self.count += 1
        write_json(os.path.join(self.outdir, "message%d.json" % self.count), {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login,
            "tls": session.ssl is not None,
            "headers": {name: str(value) for name, value in msg.items()},
            "multipart": msg.get_content_type(),
            "defects": [type(d).__name__ for d in msg.defects],
            "parts": parts,
        })
        return "250 Message accepted for delivery"


def make_authenticator(outdir, user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == user.encode("utf-8")
              and auth_data.password == password.encode("utf-8"))
        with open(os.path.join(outdir, "auth.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps({
                "mechanism": mechanism,
                "login": auth_data.login.decode("utf-8", "replace") if isinstance(auth_data, LoginPassword) else None,
                "ok": ok,
                "tls": session.ssl is not None,
            }) + "\n")
        if ok:
            return AuthResult(success=True, auth_data=auth_data)
        return AuthResult(success=False, handled=False)
    return authenticate


async def serve(args):
    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)
    handler = Handler(args.outdir)
    authenticator = None
    if args.user:
        authenticator = make_authenticator(args.outdir, args.user, os.environ.get("SMTPPEER_PASSWORD", ""))
    loop = asyncio.get_running_loop()

    def factory():
        return SMTP(handler,
                    hostname="peer.test",
                    tls_context=tls,
                    require_starttls=tls is not None,
                    authenticator=authenticator,
                    auth_required=authenticator is not None,
                    auth_require_tls=tls is not None,
                    loop=loop)

    server = await loop.create_server(factory, host="127.0.0.1", port=0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--user", help="require AUTH with this user; password from SMTPPEER_PASSWORD")
    parser.add_argument("--cert", help="offer STARTTLS with this certificate chain")
    parser.add_argument("--key")
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
