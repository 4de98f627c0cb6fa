#!/usr/bin/env python3
"""Every page the shell can show and every dialog, sheet, popup and drawer under qml/ is opened by
some state of the screenshot sheet.

What must be opened is read from the QML sources, so a new one is looked for without anyone
listing it:
- each page slot (a `PageSlot` with its `pageKey`), shown;
- each popup (a `Popup`, `Dialog`, `Drawer` or `Menu`, a combo box's list, and every type of the
  module built on one), open; a tooltip opens under the pointer on its control and is none;
- each type of the module named as a drawer, sheet, overlay, dialog, popover, flyout or popup that
  holds no popup of its own, and each object with an id or objectName so named, shown.

What was opened comes from orvix-shots: with `--opened FILE` it writes, for every state and size
it draws, the pages shown, the popups open (a combo box whose list is open too) and the named
items and module types shown. Run as
`overlays_opened.py <source root> SEEN...`; a seen file missing fails (its entry did not run).
With `--fixture DIR` it reads DIR/qml and DIR/seen.txt instead and passes only when it reports
exactly the faults DIR/expected.txt names (one part of a fault's text a line).
"""
import os
import re
import sys

# Types whose object is a popup that opens, and the ones that open under the pointer by themselves.
POPUP_BASES = {"Popup", "Dialog", "Drawer", "Menu", "ComboBox"}
TOOLTIP_BASES = {"ToolTip"}
OVERLAY_NAME = re.compile(r"(Drawer|Sheet|Overlay|Dialog|Popover|Flyout|Popup)$")

TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|`(?:[^`\\]|\\.)*`)
  | (?P<name>[A-Za-z_][\w]*(?:\.[A-Za-z_]\w*)*)
  | (?P<punct>[{}:;])
  | (?P<newline>\n)
  | (?P<other>.)
""", re.S | re.X)


class Decl:
    """One object declared in a QML file."""

    def __init__(self, file, type_name, line, depth, parent, prop):
        self.file = file
        self.parent = parent  # the Decl it is declared in
        self.prop = prop  # the property it is the value of ("popup" in "popup: Popup {"), or ""
        self.type = type_name.split(".")[-1]  # "T.Popup" is a Popup
        self.line = line
        self.depth = depth  # 0 for the file's root object
        self.id = ""
        self.object_name = ""
        self.page_key = ""

    def name(self):
        return self.id or self.object_name


def declarations(path, rel):
    """Every object declared in the file, in order."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    tokens = []
    line = 1
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        value = m.group(kind)
        if kind == "newline":
            line += 1
            continue
        if kind == "comment":
            line += value.count("\n")
            continue
        if kind == "other" and value.isspace():
            continue
        tokens.append((kind, value, line))
        line += value.count("\n")
    out = []
    stack = []  # a Decl for an object's braces, None for a block of script or an object literal
    for i, (kind, value, line) in enumerate(tokens):
        if value == "{" and kind == "punct":
            prev = tokens[i - 1] if i > 0 else ("", "", 0)
            # "Type {" or "Type on property {" opens an object; a script's braces never follow a
            # name that starts with a capital.
            if prev[0] == "name" and prev[1].split(".")[-1][:1].isupper():
                type_name = prev[1]
            elif prev[0] == "name" and i > 2 and tokens[i - 2][1] == "on" and tokens[i - 3][0] == "name" \
                    and tokens[i - 3][1].split(".")[-1][:1].isupper():
                type_name = tokens[i - 3][1]
            else:
                type_name = ""
            objects = [d for d in stack if d is not None]
            inside_script = bool(stack) and stack[-1] is None
            if type_name and not inside_script:
                j = i - (3 if tokens[i - 2][1] == "on" else 1)
                prop = tokens[j - 2][1] if j >= 2 and tokens[j - 1][1] == ":" and tokens[j - 2][0] == "name" else ""
                d = Decl(rel, type_name, line, len(objects), objects[-1] if objects else None, prop)
                out.append(d)
                stack.append(d)
            else:
                stack.append(None)
        elif value == "}" and kind == "punct":
            if stack:
                stack.pop()
        elif kind == "name" and value in ("id", "objectName", "pageKey") and stack and stack[-1] is not None:
            # A member of the object whose braces we are in: "id: x", "objectName: \"x\"".
            if i + 2 < len(tokens) and tokens[i + 1][1] == ":" and (i == 0 or tokens[i - 1][1] in ("{", ";", "}")
                                                                     or tokens[i - 1][2] < line):
                target = tokens[i + 2]
                d = stack[-1]
                if value == "id" and target[0] == "name":
                    d.id = target[1]
                elif value == "objectName" and target[0] == "string":
                    d.object_name = target[1][1:-1]
                elif value == "pageKey" and target[0] == "string":
                    d.page_key = target[1][1:-1]
    return out


def read_tree(qml_root):
    """{file's type name: [Decl, ...]} for every .qml file under qml_root."""
    files = {}
    for dirpath, _, names in os.walk(qml_root):
        for name in sorted(names):
            if name.endswith(".qml"):
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, os.path.dirname(qml_root))
                files[name[:-4]] = declarations(path, rel)
    return files


def kinds(files):
    """The module's types built on a popup, and those built on a tooltip."""
    popup, tooltip = set(POPUP_BASES), set(TOOLTIP_BASES)
    changed = True
    while changed:
        changed = False
        for type_name, decls in files.items():
            root = decls[0].type if decls else ""
            for group in (tooltip, popup):
                if root in group and type_name not in popup | tooltip:
                    group.add(type_name)
                    changed = True
                    break
    return popup, tooltip


def wanted(files):
    """[(key, what, where)]: what must be seen open, keyed as orvix-shots writes it."""
    popup, tooltip = kinds(files)
    out = []
    for type_name in sorted(files):
        decls = files[type_name]
        if not decls:
            continue
        root = decls[0]
        where = "%s:%d" % (root.file, root.line)
        base = os.path.basename(root.file)
        if type_name in popup and type_name not in POPUP_BASES:
            out.append(("open type " + type_name, "the popup " + type_name, where))
        elif OVERLAY_NAME.search(type_name) and type_name not in tooltip \
                and not any(d.type in popup for d in decls[1:]):
            out.append(("shown type " + type_name, "the overlay " + type_name, where))
        for d in decls:
            here = "%s:%d" % (d.file, d.line)
            if d.type == "PageSlot" and d.page_key:
                out.append(("page " + d.page_key, "the page \"%s\"" % d.page_key, here))
                continue
            if d.depth == 0:
                continue
            if d.prop == "popup" and d.parent is not None and d.parent.type in popup:
                continue  # a combo box's own list: opened with it
            if d.type in POPUP_BASES:
                what = "the %s %s in %s" % (d.type, d.name() or "(no id or objectName)", base)
                out.append(("open object %s %s" % (base, d.name() or "line %d" % d.line), what, here))
            elif d.name() and OVERLAY_NAME.search(d.name()[0].upper() + d.name()[1:]) \
                    and d.type not in popup and d.type not in tooltip and not OVERLAY_NAME.search(d.type):
                out.append(("shown object %s %s" % (base, d.name()), "%s in %s" % (d.name(), base), here))
    return out


def seen(paths):
    """The keys every seen file names; missing files are faults."""
    keys, faults = set(), []
    for path in paths:
        if not os.path.exists(path):
            faults.append("%s was not written: the screenshot sheet's entry that writes it did not run" % path)
            continue
        with open(path, encoding="utf-8") as f:
            keys.update(line.rstrip("\n") for line in f if line.strip())
    return keys, faults


def check(qml_root, seen_paths):
    files = read_tree(qml_root)
    keys, faults = seen(seen_paths)
    items = wanted(files)
    for key, what, where in items:
        if key in keys:
            continue
        hint = " (give it an id: the sheet names it by its id or objectName)" if " line " in key else ""
        faults.append("%s (%s) is opened by no state of the screenshot sheet%s" % (what, where, hint))
    return items, faults


def main():
    args = sys.argv[1:]
    if args and args[0] == "--fixture":
        fixture = args[1]
        _, faults = check(os.path.join(fixture, "qml"), [os.path.join(fixture, "seen.txt")])
        with open(os.path.join(fixture, "expected.txt"), encoding="utf-8") as f:
            expected = [line.strip() for line in f if line.strip() and not line.startswith("#")]
        bad = ["unexpected: " + f for f in faults if not any(e in f for e in expected)]
        bad += ["not found: " + e for e in expected if not any(e in f for f in faults)]
        for b in bad:
            print("FAIL " + b)
        print("%d faults in the fixture, %d as expected" % (len(faults), len(faults) - len(bad)))
        return 1 if bad else 0
    root, seen_paths = args[0], args[1:]
    items, faults = check(os.path.join(root, "qml"), seen_paths)
    for f in faults:
        print("FAIL " + f)
    print("%d pages and overlays in qml/, %d opened by no state" % (len(items), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
