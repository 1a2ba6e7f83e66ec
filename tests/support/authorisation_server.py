#!/usr/bin/env python3
"""A small OAuth2 authorisation server for tests, on 127.0.0.1.

It signs every visitor in as one user at once (no login page) and speaks
what a provider speaks to a mail program and what Dovecot's oauth2 passdb
asks of it:

  GET  /authorize   response_type=code, client_id, redirect_uri, state,
                    code_challenge (S256), scope -> 302 to redirect_uri with
                    code and state
  POST /token       grant_type=authorization_code (code, redirect_uri,
                    client_id, code_verifier checked against the challenge)
                    or grant_type=refresh_token -> JSON tokens, or 400
                    {"error": "invalid_grant"}
  POST /introspect  token -> {"active": true, "username": USER} while the
                    access token is valid, else {"active": false}
  POST /revoke      token -> the refresh token (and its access tokens) end

and, for the test that runs it:

  POST /control/issue    user -> {"access_token": ...} without a sign-in
  POST /control/expire   every access token expires now
  POST /control/revoke   every refresh token is revoked
  GET  /control/stats    {"refreshes": n, "refused": n, "authorised": n}

Usage: authorisation_server.py --port-file FILE [--user alice]
       [--client-id ID] [--lifetime SECONDS]
The chosen port is written to FILE once the server listens.
"""

import argparse
import base64
import hashlib
import http.server
import json
import os
import secrets
import sys
import threading
import time
import urllib.parse

STATE = {
    "codes": {},     # code -> dict(challenge, redirect_uri, client_id, user)
    "refresh": {},   # refresh token -> user (absent once revoked)
    "access": {},    # access token -> (user, expiry, refresh token or None)
    "stats": {"refreshes": 0, "refused": 0, "authorised": 0},
}
LOCK = threading.Lock()
OPTIONS = None


def s256(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


def new_access(user, refresh):
    token = "at-" + secrets.token_urlsafe(24)
    STATE["access"][token] = (user, time.time() + OPTIONS.lifetime, refresh)
    return token


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, fmt, *args):
        # Requests carry tokens: nothing is written anywhere.
        pass

    def reply(self, status, body=None, headers=None):
        data = b"" if body is None else json.dumps(body).encode("utf-8")
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if body is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def form(self):
        length = int(self.headers.get("Content-Length", "0"))
        if length > 65536:
            return {}
        text = self.rfile.read(length).decode("utf-8", "replace")
        return {k: v[0] for k, v in urllib.parse.parse_qs(text).items()}

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        if url.path == "/authorize":
            return self.authorize(query)
        if url.path == "/control/stats":
            with LOCK:
                return self.reply(200, dict(STATE["stats"]))
        return self.reply(404, {"error": "not_found"})

    def authorize(self, q):
        redirect = q.get("redirect_uri", "")
        target = urllib.parse.urlsplit(redirect)
        # Only a loopback redirect, as for a desktop program.
        if target.scheme != "http" or target.hostname != "127.0.0.1":
            return self.reply(400, {"error": "invalid_request", "why": "redirect_uri"})
        if q.get("response_type") != "code" or q.get("code_challenge_method") != "S256" \
                or not q.get("code_challenge") or not q.get("state"):
            return self.reply(400, {"error": "invalid_request"})
        if OPTIONS.client_id and q.get("client_id") != OPTIONS.client_id:
            return self.reply(400, {"error": "unauthorized_client"})
        code = "code-" + secrets.token_urlsafe(16)
        with LOCK:
            STATE["codes"][code] = {
                "challenge": q["code_challenge"], "redirect_uri": redirect,
                "client_id": q.get("client_id", ""), "user": OPTIONS.user,
            }
        location = redirect + ("&" if "?" in redirect else "?") + urllib.parse.urlencode(
            {"code": code, "state": q["state"]})
        self.reply(302, None, {"Location": location})

    def do_POST(self):
        path = urllib.parse.urlsplit(self.path).path
        f = self.form()
        with LOCK:
            if path == "/token":
                return self.token(f)
            if path == "/introspect":
                entry = STATE["access"].get(f.get("token", ""))
                if entry and entry[1] > time.time() and \
                        (entry[2] is None or entry[2] in STATE["refresh"]):
                    return self.reply(200, {"active": True, "username": entry[0]})
                return self.reply(200, {"active": False})
            if path == "/revoke":
                STATE["refresh"].pop(f.get("token", ""), None)
                return self.reply(200, {})
            if path == "/control/issue":
                return self.reply(200, {"access_token": new_access(f.get("user", OPTIONS.user),
                                                                   None)})
            if path == "/control/expire":
                for token, (user, _, refresh) in list(STATE["access"].items()):
                    STATE["access"][token] = (user, 0, refresh)
                return self.reply(200, {})
            if path == "/control/revoke":
                STATE["refresh"].clear()
                return self.reply(200, {})
        return self.reply(404, {"error": "not_found"})

    def token(self, f):
        grant = f.get("grant_type")
        if grant == "authorization_code":
            entry = STATE["codes"].pop(f.get("code", ""), None)
            why = None
            if not entry:
                why = "unknown code"
            elif entry["redirect_uri"] != f.get("redirect_uri"):
                why = "redirect_uri differs"
            elif entry["client_id"] != f.get("client_id", ""):
                why = "client_id differs"
            elif s256(f.get("code_verifier", "")) != entry["challenge"]:
                why = "code_verifier does not match the challenge"
            if why:
                STATE["stats"]["refused"] += 1
                return self.reply(400, {"error": "invalid_grant", "error_description": why})
            refresh = "rt-" + secrets.token_urlsafe(24)
            STATE["refresh"][refresh] = entry["user"]
            STATE["stats"]["authorised"] += 1
            return self.reply(200, {
                "access_token": new_access(entry["user"], refresh), "token_type": "Bearer",
                "expires_in": OPTIONS.lifetime, "refresh_token": refresh})
        if grant == "refresh_token":
            refresh = f.get("refresh_token", "")
            user = STATE["refresh"].get(refresh)
            if user is None:
                STATE["stats"]["refused"] += 1
                return self.reply(400, {"error": "invalid_grant",
                                        "error_description": "Token has been revoked."})
            STATE["stats"]["refreshes"] += 1
            return self.reply(200, {"access_token": new_access(user, refresh),
                                    "token_type": "Bearer", "expires_in": OPTIONS.lifetime})
        return self.reply(400, {"error": "unsupported_grant_type"})


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--user", default="alice")
    parser.add_argument("--client-id", default="")
    parser.add_argument("--lifetime", type=int, default=3600)
    OPTIONS = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    temp = OPTIONS.port_file + ".new"
    with open(temp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(temp, OPTIONS.port_file)
    # Ends with the test that started it: stdin is a pipe the test holds.
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
