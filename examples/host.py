#!/usr/bin/env python3
"""An example host for quorl-computer, standard library only.

It starts quorl-computer as a child process, sends one JSON request per line on its standard
input, reads one JSON response per line from its standard output, and drives a short session: it
reads a window, clicks and types by ref, takes a screenshot, and shows two refusals of the input
guard. It prints each request and a summary of each response, and exits with status 1 when a step
does not behave as expected, so it also serves as a smoke test.

On the simulated desktop of a scene file (the default) it works with the scene's Notes and Mail
applications. With --desktop it works on the real X11 desktop of $DISPLAY, where the GTK form
application of the tests (tests/fixtures/x11/fixture_app.py) and the GTK widget factory run.

    python3 examples/host.py [--binary PATH] [--scene PATH | --desktop] [--screenshot PATH]
"""

import argparse
import base64
import difflib
import json
import queue
import re
import subprocess
import sys
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
ANSWER_TIMEOUT_SEC = 30
LONG_STRING = 100


class Scenario:
    """The applications and the form a session works with."""

    def __init__(self, app, other, field, text):
        self.app = app  # the allowed application with the form
        self.other = other  # an application that is not allowed
        self.field = field  # the label of the text field to type into
        self.text = text


SIMULATED = Scenario("com.example.Notes", "com.example.Mail", "Email", "ana@example.com")
DESKTOP = Scenario("org.quorl.Fixture", "gtk3-widget-factory", "Name", "Zoë Ærø 東京 🎉")
APPS_WAIT_SEC = 20


class StepFailed(Exception):
    pass


class Helper:
    """One quorl-computer child process and the request lines sent to it."""

    def __init__(self, argv):
        # An argument vector, no shell: paths are passed to the child exactly as given.
        self.process = subprocess.Popen(
            argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, encoding="utf-8", bufsize=1)
        self.lines = queue.Queue()
        self.answers = {}  # responses that arrived while another id was awaited
        self.last_id = 0
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)  # end of output: the child has exited

    def request(self, cmd, **params):
        """Sends one request and answers its response object."""
        self.last_id += 1
        request = {"id": self.last_id, "cmd": cmd, **params}
        line = json.dumps(request, ensure_ascii=False, separators=(",", ":"))
        print(f"\n-> {line}")
        try:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            raise StepFailed(f"quorl-computer exited before request {self.last_id}")
        return self._answer(self.last_id)

    def _answer(self, request_id):
        while request_id not in self.answers:
            try:
                line = self.lines.get(timeout=ANSWER_TIMEOUT_SEC)
            except queue.Empty:
                raise StepFailed(f"no answer to request {request_id} in {ANSWER_TIMEOUT_SEC} s")
            if line is None:
                raise StepFailed(f"quorl-computer exited before answering request {request_id}")
            try:
                response = json.loads(line)
                self.answers[response["id"]] = response
            except (ValueError, TypeError, KeyError):
                raise StepFailed(f"not a response line: {line[:200]!r}")
        return self.answers.pop(request_id)

    def close(self):
        """Ends standard input, which ends the process; answers its exit status."""
        self.process.stdin.close()
        try:
            return self.process.wait(timeout=ANSWER_TIMEOUT_SEC)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"quorl-computer still runs {ANSWER_TIMEOUT_SEC} s after the end of its input")


def shortened(value):
    """The value with every long string cut, for printing."""
    if isinstance(value, str) and len(value) > LONG_STRING:
        return f"{value[:60]}… ({len(value)} characters)"
    if isinstance(value, list):
        return [shortened(item) for item in value]
    if isinstance(value, dict):
        return {key: shortened(item) for key, item in value.items()}
    return value


class Printer:
    """Prints responses; facts in full the first time, afterwards only the members that changed."""

    # These tick with the clock on every answer: shown when they appear, not when they change.
    CLOCKS = {"hidIdleSec", "personInputAgoSec", "agentInputAgoSec"}

    def __init__(self):
        self.facts = None

    def show(self, response):
        facts = response.get("facts")
        body = {key: value for key, value in response.items() if key != "facts"}
        print("<- " + json.dumps(shortened(body), indent=2, ensure_ascii=False))
        if facts is None:
            return
        if self.facts is None:
            print("   facts: " + json.dumps(facts, indent=2, ensure_ascii=False).replace("\n", "\n   "))
        else:
            changed = {key: value for key, value in facts.items()
                       if key not in self.facts or (key not in self.CLOCKS and self.facts[key] != value)}
            gone = [key for key in self.facts if key not in facts]
            if changed:
                print("   facts changed: " + json.dumps(changed, ensure_ascii=False))
            if gone:
                print("   facts gone: " + ", ".join(gone))
        self.facts = facts


def quoted(text):
    """The outline's quoted form of a name."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


REF = re.compile(r"\[ref=(\d+)\]")


def control_line(outline, label):
    """The outline line of the control named `label`, or None."""
    name = quoted(label)
    return next((line for line in outline.splitlines() if f" {name} [ref=" in line), None)


def ref_for(outline, label):
    """The ref of the control labelled `label`: the control named so, or else the first control
    after a text line of that label (a field labelled by the text in front of it)."""
    line = control_line(outline, label)
    if line is not None:
        return int(REF.search(line).group(1))
    lines = outline.splitlines()
    for index, line in enumerate(lines):
        if line.strip() == f"- text {quoted(label)}":
            for after in lines[index + 1:]:
                found = REF.search(after)
                if found:
                    return int(found.group(1))
    raise StepFailed(f"no control labelled {quoted(label)} in the outline")


def is_checked(outline, label):
    """Whether the outline shows the toggle named `label` checked."""
    line = control_line(outline, label) or ""
    states = re.search(r"\] \(([^)]*)\)", line)
    return states is not None and "checked" in states.group(1).split(", ")


def expect(condition, what):
    if not condition:
        raise StepFailed(what)


def expect_ok(response):
    expect(response.get("ok") is True, f"expected ok, got error {response.get('error')}")
    return response["result"]


def expect_refusal(response, code):
    error = response.get("error") or {}
    refusal = error.get("refusal") or {}
    expect(response.get("ok") is False and error.get("code") == "refused" and refusal.get("code") == code,
           f"expected refusal {code!r}, got {json.dumps(response.get('error') or response.get('result'))}")
    return refusal


def session(helper, printer, scenario, screenshot):
    def ask(title, cmd, **params):
        print(f"\n== {title}")
        response = helper.request(cmd, **params)
        printer.show(response)
        return response

    result = expect_ok(ask("hello: protocol version, system, computer name", "hello"))
    expect(result.get("protocol") == 1, "hello should report protocol 1")

    apps = []
    deadline = time.monotonic() + APPS_WAIT_SEC
    while scenario.app not in apps or scenario.other not in apps:
        expect(time.monotonic() < deadline, f"{scenario.app} and {scenario.other} should be running")
        result = expect_ok(ask("apps: the running applications", "apps"))
        apps = [app["bundleId"] for app in result["apps"]]
        if scenario.app not in apps or scenario.other not in apps:
            time.sleep(0.5)

    app, other = scenario.app, scenario.other
    allowed = {"allowedBundleIds": [app]}
    expect_ok(ask(f"activate: bring {app} to the front", "activate", bundleId=app))
    result = expect_ok(ask(f"read: the outline of the window of {app}", "read", **allowed))
    before = result["outline"]
    print("\n" + before)
    remember = ref_for(before, "Remember me")
    field = ref_for(before, scenario.field)
    print(f"\n   'Remember me' is [ref={remember}], the field '{scenario.field}' is [ref={field}]")

    result = expect_ok(ask("click: the 'Remember me' check box by its ref", "click", ref=remember, **allowed))
    expect(result.get("kind") == "toggle", "the check box should be clicked as a toggle")

    text = scenario.text
    result = expect_ok(ask(f"type: into the field '{scenario.field}' by its ref", "type", ref=field, text=text,
                           **allowed))
    expect(result.get("chars") == len(text), f"{len(text)} characters should be typed")

    after = expect_ok(ask("read: the same window again", "read", **allowed))["outline"]
    print("\n   changed lines:")
    for line in difflib.unified_diff(before.splitlines(), after.splitlines(), lineterm="", n=0):
        if not line.startswith(("---", "+++", "@@")):
            print("   " + line)
    expect(is_checked(after, "Remember me"), "'Remember me' should now be checked")
    expect(quoted(text) in after, "the field should hold the typed text")

    result = expect_ok(ask(f"capture: a screenshot of the display that shows {app}", "capture", **allowed))
    png = base64.b64decode(result["png"], validate=True)
    expect(png.startswith(b"\x89PNG\r\n\x1a\n"), "the screenshot should be a PNG")
    screenshot.write_bytes(png)
    print(f"\n   wrote {len(png)} bytes of PNG to {screenshot}")

    print("\n-- the guard refuses input that must not happen --")
    password = ref_for(after, "Password")
    expect_refusal(ask("type: into the password field", "type", ref=password, text="secret", **allowed),
                   "secure_field")

    result = expect_ok(ask(f"activate: bring {other} to the front", "activate", bundleId=other))
    expect(result == {"running": True, "front": True}, f"{other} should come to the front")
    refusal = expect_refusal(
        ask(f"click: 'Remember me' while {other} is in front", "click", ref=ref_for(after, "Remember me"), **allowed),
        "app_in_the_way")
    expect(refusal.get("app", {}).get("bundleId") == other, f"the refusal should name {other}")

    expect_ok(ask(f"activate: bring {app} back", "activate", bundleId=app))
    final = expect_ok(ask("read: the refused input changed nothing", "read", **allowed))["outline"]
    expect(is_checked(final, "Remember me"), "'Remember me' should still be checked")
    expect("secret" not in final, "nothing should have been typed into the password field")


def main():
    parser = argparse.ArgumentParser(description="Drive quorl-computer on a simulated or the real desktop.")
    parser.add_argument("--binary", type=Path, default=REPO / "build/release/quorl-computer",
                        help="the quorl-computer executable (default: %(default)s)")
    parser.add_argument("--scene", type=Path, default=REPO / "tests/fixtures/scenes/form.json",
                        help="the scene file of the simulated desktop (default: %(default)s)")
    parser.add_argument("--desktop", action="store_true",
                        help="work on the real X11 desktop of $DISPLAY instead of a scene")
    parser.add_argument("--screenshot", type=Path, default=Path("demo-screenshot.png"),
                        help="where to write the screenshot (default: %(default)s)")
    args = parser.parse_args()

    try:
        argv = [str(args.binary)] if args.desktop else [str(args.binary), "--simulate", str(args.scene)]
        helper = Helper(argv)
    except OSError as error:
        print(f"demo: cannot start {args.binary}: {error.strerror}", file=sys.stderr)
        return 1
    try:
        session(helper, Printer(), DESKTOP if args.desktop else SIMULATED, args.screenshot)
        status = helper.close()
        expect(status == 0, f"quorl-computer should exit with status 0 at end of input, not {status}")
    except StepFailed as failure:
        print(f"\ndemo: FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        if helper.process.poll() is None:
            helper.process.kill()
            helper.process.wait()
    print("\ndemo: every step behaved as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
