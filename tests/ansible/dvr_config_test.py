#!/usr/bin/env python3
"""The dvr_config Ansible module against three real recorder agents on loopback.

  dvr_config_test.py DVRCTL DVR-RECORDERD

Exits 77 (skipped) when ansible-playbook is not installed. Runs itself inside
scripts/fleet-agents, which starts the agents and stops them at the end.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
MODULES = os.path.join(SOURCE, "contrib", "ansible", "library")
PLAYBOOK = os.path.join(HERE, "apply.yml")
# Changed on every recorder by the settings copy: camera 1's brightness and title.
RECAP = re.compile(r"^(\S+)\s+: ok=\d+\s+changed=(\d+)\s+unreachable=\d+\s+failed=(\d+)", re.MULTILINE)
CHANGED = {("800000", 0): "61", ("000004", 0): "Gate"}


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def dvrctl(*args):
    command = [sys.argv[1], "--json", "--known", os.environ["FLEET_KNOWN"],
               "--password-file", os.environ["FLEET_PASSWORD_FILE"]] + list(args)
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, check=False)


def make_settings_copy(host, path):
    exported = path + ".exported"
    result = dvrctl("export", host, "-o", exported)
    check(result.returncode == 0, f"dvrctl export failed: {result.stderr.decode(errors='replace')}")
    with open(exported, encoding="utf-8") as f:
        copy = json.load(f)
    rows = [r for r in copy["settings"] if (r["code"], r["index"]) not in CHANGED]
    rows += [{"code": code, "index": index, "value": value} for (code, index), value in CHANGED.items()]
    copy["settings"] = rows
    with open(path, "w", encoding="utf-8") as f:
        json.dump(copy, f)


def would_change(path, hosts):
    """Per host, whether dvrctl diff says the copy would change it."""
    result = dvrctl("diff", path, *hosts)
    check(result.returncode in (0, 1), f"dvrctl diff failed ({result.returncode}): {result.stderr.decode(errors='replace')}")
    return {r["host"]: r["changed"] for r in json.loads(result.stdout)["recorders"]}


class Playbook:
    def __init__(self, folder, names, extra_vars):
        self.folder = folder
        self.names = names
        self.inventory = os.path.join(folder, "inventory")
        with open(self.inventory, "w", encoding="utf-8") as f:
            f.write("[recorders]\n")
            f.writelines(f"{name} recorder={host}\n" for name, host in names.items())
            f.write(f"[recorders:vars]\nansible_connection=local\nansible_python_interpreter={sys.executable}\n")
        self.vars = os.path.join(folder, "vars.json")
        with open(self.vars, "w", encoding="utf-8") as f:
            json.dump(extra_vars, f)
        config = os.path.join(folder, "ansible.cfg")
        open(config, "w", encoding="utf-8").close()
        self.env = dict(os.environ, ANSIBLE_CONFIG=config, ANSIBLE_HOME=os.path.join(folder, "ansible-home"),
                        ANSIBLE_LIBRARY=MODULES, ANSIBLE_CALLBACKS_ENABLED="tree", ANSIBLE_NOCOLOR="1",
                        ANSIBLE_RETRY_FILES_ENABLED="0", ANSIBLE_LOCAL_TEMP=os.path.join(folder, "ansible-tmp"),
                        ANSIBLE_REMOTE_TEMP=os.path.join(folder, "ansible-remote-tmp"))
        with open(os.environ["FLEET_PASSWORD_FILE"], encoding="utf-8") as f:
            self.password = f.read().strip()
        self.runs = 0
        self.output = ""

    def run(self, *flags):
        """The exit code, the recap's counts (changed, failed) and the task's results, by inventory name."""
        self.runs += 1
        tree = os.path.join(self.folder, f"results{self.runs}")
        env = dict(self.env, ANSIBLE_CALLBACK_TREE_DIR=tree)
        result = subprocess.run(["ansible-playbook", "-i", self.inventory, "-e", "@" + self.vars, *flags, PLAYBOOK],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=120, check=False)
        out = self.output = result.stdout.decode(errors="replace")
        check(self.password not in out and self.password not in self.read_tree(tree),
              "the password shows in Ansible's output")
        try:
            results = {name: json.loads(self.read_tree(tree, name)) for name in self.names}
            recap = {m[1]: {"changed": int(m[2]), "failed": int(m[3])} for m in RECAP.finditer(out)}
            check(set(recap) == set(self.names), "no recap of every recorder")
        except (OSError, ValueError, Failure) as error:
            raise Failure(f"no result from ansible-playbook {' '.join(flags)} ({error}): {out}") from None
        return result.returncode, recap, results

    @staticmethod
    def read_tree(tree, name=None):
        names = [name] if name else (os.listdir(tree) if os.path.isdir(tree) else [])
        text = ""
        for n in names:
            with open(os.path.join(tree, n), encoding="utf-8") as f:
                text += f.read()
        return text


def stop_agent(folder, host):
    with open(os.path.join(folder, "agents"), encoding="utf-8") as f:
        pid = next(int(line.split()[1]) for line in f if line.split()[0] == host)
    os.kill(pid, signal.SIGTERM)
    address, port = host.rsplit(":", 1)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection((address, int(port)), timeout=1).close()
        except OSError:
            return
        time.sleep(0.05)
    raise Failure(f"the agent on {host} did not stop")


def with_agents():
    folder = os.environ["FLEET_DIR"]
    hosts = os.environ["FLEET_HOSTS"].split()
    names = {f"rec{k}": host for k, host in enumerate(hosts, 1)}
    settings = os.path.join(folder, "settings.json")
    make_settings_copy(hosts[0], settings)
    book = Playbook(folder, names, {"settings_file": settings, "known_file": os.environ["FLEET_KNOWN"],
                                    "password_file": os.environ["FLEET_PASSWORD_FILE"], "dvrctl_path": sys.argv[1]})

    # Check mode with a diff: each would change, shows what, and nothing changes.
    rc, recap, results = book.run("--check", "--diff")
    check(rc == 0 and all(recap[n]["changed"] for n in names), f"check run: not every recorder would change: {book.output}")
    # The diff as Ansible shows it: per recorder, the values after the change.
    added = "".join(line for line in book.output.splitlines(keepends=True) if line.startswith("+"))
    for name, host in names.items():
        check(f"+++ after: {host}\n" in added, f"check run: no diff of {name}: {book.output}")
    check("61" in added and "Gate" in added, f"check run: the diff lacks the new values: {book.output}")
    check(all(would_change(settings, hosts).values()), "the check run changed a recorder")

    rc, recap, results = book.run()
    check(rc == 0 and all(recap[n]["changed"] for n in names), f"first run did not change every recorder: {book.output}")
    check(not any(would_change(settings, hosts).values()), "after the first run a recorder still differs")

    for flags in ((), ("--check",)):
        rc, recap, results = book.run(*flags)
        check(rc == 0 and not any(recap[n]["changed"] for n in names), f"run {flags} after the first changed: {book.output}")

    stop_agent(folder, names["rec2"])
    rc, recap, results = book.run()
    check(rc != 0 and recap["rec2"]["failed"], f"a run with a stopped recorder did not fail it: {book.output}")
    check(names["rec2"] in results["rec2"].get("msg", ""), f"the failure does not name the recorder: {results['rec2']}")
    for name in ("rec1", "rec3"):
        check(not recap[name]["failed"] and not recap[name]["changed"], f"{name} was not left alone: {book.output}")
    print("dvr_config: check, apply, unchanged re-run and a stopped recorder as expected")
    return 0


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    if "FLEET_DIR" in os.environ:
        try:
            return with_agents()
        except Failure as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    if not shutil.which("ansible-playbook"):
        print("ansible-playbook is not installed (Debian: ansible-core): skipped")
        return SKIPPED
    scratch = tempfile.mkdtemp(prefix="ansible-dvr-config-")
    try:
        programs = [os.path.abspath(p) for p in sys.argv[1:]]
        harness = [os.path.join(SOURCE, "scripts", "fleet-agents"), "--agent", programs[1], "--count", "3",
                   "--dir", os.path.join(scratch, "fleet"), "--", sys.executable, os.path.abspath(__file__), *programs]
        return subprocess.run(harness, check=False).returncode
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
