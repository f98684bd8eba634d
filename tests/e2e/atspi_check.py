#!/usr/bin/python3
"""The program's windows as a screen reader sees them, through the AT-SPI registry.

    atspi_check.py desktop          the registry answers (the bus is up)
    atspi_check.py names            every control of the main window has its role, name and
                                    description, in Chinese; the keys are indicators
    atspi_check.py focus            the control with the focus: ROLE|NAME|CARD
    atspi_check.py pressed PORT     the keys of card PORT shown pressed, by number, or none
    atspi_check.py centre TITLE PANEL NAME
                                    the screen point at the middle of the push button NAME in
                                    the panel PANEL of the window TITLE

Prints what it finds; on a mismatch it says what and exits 1. Run by tests/e2e/run.sh with
a bounded time.
"""
import re
import sys

import pyatspi

MAIN_TITLE = "Vantrel VT441x Tester V1.1"
CARDS = ("接口1", "接口2")
KEY_NAME = re.compile(r"^按键 (\d+)：(松开|按下)$")
RATE = re.compile(r"^SPI 位速率，现为 \d+ kbps（24 至 128 kbps）$")

# Per card: (role, name a screen reader reads) of every control; a list is read by its label.
CARD_CONTROLS = [
    ("combo box", "型号"),
    ("combo box", "演示程序"),
    ("spin button", "最低位位置"),
    ("spin button", "显示宽度"),
    ("push button", "开始"),
    ("push button", "停止"),
    ("combo box", "目标寄存器"),
    ("text", "数据"),
    ("radio button", "二进制"),
    ("radio button", "十进制"),
    ("radio button", "十六进制"),
    ("push button", "发送"),
]


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def window(title):
    for app in children(pyatspi.Registry.getDesktop(0)):
        for top in children(app):
            if top.name == title:
                return top
    return None


def labels(node):
    """The labels that name `node`, its card's title left out."""
    found = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                name = relation.getTarget(i).name
                if name not in CARDS:
                    found.append(name)
    return found


def read_name(node):
    """What a screen reader reads as the control's name: a list's label, else its name."""
    if node.getRoleName() == "combo box":
        return (labels(node) or [""])[0]
    return node.name


def card_of(node):
    while node is not None:
        if node.getRoleName() == "panel" and node.name in CARDS and node.parent.name not in CARDS:
            return node
        node = node.parent
    return None


def cards(main):
    return {c.name: c for c in walk(main) if c.getRoleName() == "panel" and c.name in CARDS
            and c.parent.name not in CARDS}


def check_names(main):
    faults = []
    sliders = [n for n in walk(main) if n.getRoleName() == "slider"]
    if len(sliders) != 1 or sliders[0].name != "接口速率" or not RATE.match(sliders[0].description):
        faults.append("the track bar: %s" % [(s.name, s.description) for s in sliders])
    found = cards(main)
    if sorted(found) != sorted(CARDS):
        faults.append("cards %s" % sorted(found))
    for title, card in found.items():
        controls = [n for n in walk(card)
                    if n.getRoleName() in {"combo box", "spin button", "push button", "text",
                                           "radio button"}]
        seen = sorted((n.getRoleName(), read_name(n)) for n in controls)
        if seen != sorted(CARD_CONTROLS):
            faults.append("%s: controls %s" % (title, seen))
        for n in controls:
            if not n.description:
                faults.append("%s: %s %s has no description" % (title, n.getRoleName(), n.name))
        faults += check_keys(title, card)
    return faults


def check_keys(title, card):
    faults = []
    keys = [n for n in walk(card) if KEY_NAME.match(n.name or "")]
    numbers = sorted(int(KEY_NAME.match(n.name).group(1)) for n in keys)
    if numbers != list(range(16)):
        faults.append("%s: keys %s" % (title, numbers))
    for n in keys:
        checked = n.getState().contains(pyatspi.STATE_CHECKED)
        # Qt names the role itself, in the window's language once Qt's own texts are loaded.
        if n.getLocalizedRoleName() not in {"indicator", "指示器"} or n.getRoleName() in {
                "check box", "push button", "toggle button"}:
            faults.append("%s: %s is a %s" % (title, n.name, n.getLocalizedRoleName()))
        if checked != n.name.endswith("按下"):
            faults.append("%s: %s is %schecked" % (title, n.name, "" if checked else "not "))
        if not n.description:
            faults.append("%s: %s has no description" % (title, n.name))
    return faults


def controls_of(node):
    """`node` and what lies in it, but not the entries inside a list: a closed list's popup
    keeps its entry's focus."""
    yield node
    if node.getRoleName() != "combo box":
        for child in children(node):
            yield from controls_of(child)


def focused(main):
    for n in controls_of(main):
        if n.getState().contains(pyatspi.STATE_FOCUSED):
            card = card_of(n)
            return "%s|%s|%s" % (n.getRoleName(), read_name(n), card.name if card else "")
    return None


def main(args):
    if args == ["desktop"]:
        pyatspi.Registry.getDesktop(0).childCount
        return 0
    main_window = window(MAIN_TITLE)
    if main_window is None:
        print("no window titled %r" % MAIN_TITLE)
        return 1
    if args == ["names"]:
        faults = check_names(main_window)
        for fault in faults:
            print(fault)
        if not faults:
            print("every control named, two cards of %d controls and 16 keys" % len(CARD_CONTROLS))
        return 1 if faults else 0
    if args == ["focus"]:
        now = focused(main_window)
        print(now or "nothing focused")
        return 0 if now else 1
    if len(args) == 2 and args[0] == "pressed":
        card = cards(main_window).get("接口" + args[1])
        pressed = sorted(int(KEY_NAME.match(n.name).group(1)) for n in walk(card)
                         if KEY_NAME.match(n.name or "") and n.name.endswith("按下"))
        print(" ".join(str(k) for k in pressed) or "none")
        return 0
    if len(args) == 4 and args[0] == "centre":
        top = window(args[1])
        for n in walk(top) if top else []:
            if n.getRoleName() == "push button" and n.name == args[3] and n.parent is not None \
                    and any(a.name == args[2] for a in ancestors(n)):
                box = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                print(box.x + box.width // 2, box.y + box.height // 2)
                return 0
        print("no push button %r in %r of %r" % (args[3], args[2], args[1]))
        return 1
    print(__doc__)
    return 2


def ancestors(node):
    node = node.parent
    while node is not None:
        yield node
        node = node.parent


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
