#!/usr/bin/python3
"""Writes assets/templates/demo.json: the opening position on the board, one lifted piece,
one lit ring, the last-move markers and a dialog, at the geometry the sprites were drawn for
(board 1020 x 1132 px, points 112 px apart from (62, 62); pieces are 76 px discs at scale 1.45
with the character at 0.68 of that).
Usage: /usr/bin/python3 tools/make_demo_template.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SPACE, ORIGIN, BOARD_W, BOARD_H = 112, 62, 1020, 1132
BOARD_Y = -0.26  # board centre 986 px from the top of the 1920 px table, as in the preview


def point(x, y):
    """Board-local world position of file x (0 left) and rank y (0 at red's side)."""
    px, py = ORIGIN + SPACE * x, ORIGIN + SPACE * (9 - y)
    return round((px - BOARD_W / 2) / 100, 3), round((BOARD_H / 2 - py) / 100, 3)


def piece(name, colour, kind, x, y, held=False, ring=False):
    px, py = point(x, y)
    children = [
        {"name": "shadow", "sprite": "shadwo2" if held else "shadow",
         "pos": [-0.093, -0.103, 0.1] if held else [-0.092, -0.012, 0.5]},
        {"name": "char", "sprite": "chess_%s_%s" % (kind, colour),
         "scale": 0.73 if held else 0.68,
         "pos": [-0.013, 0.053, -0.01] if held else [0, 0.006, -0.01]},
    ]
    if ring:
        children.append({"name": "ring", "sprite": "chess_step_green", "pos": [0, 0, -0.02]})
    return {"name": name, "pos": [px, py, -1.3 if held else -1], "scale": 1.45,
            "sprite": ("chess_hold_" if held else "chess_bg_") + colour, "children": children}


def main():
    back = ["che", "ma", "xiang", "shi", "jiang", "shi", "xiang", "ma", "che"]
    placed = []
    for x, k in enumerate(back):
        placed += [("red", k, x, 0), ("black", k, x, 9)]
    for x in (1, 7):
        placed += [("red", "pao", x, 2), ("black", "pao", x, 7)]
    for x in (0, 2, 4, 6, 8):
        placed += [("red", "bing", x, 3), ("black", "bing", x, 6)]
    pieces, seen = [], {}
    for colour, kind, x, y in placed:
        n = seen[(colour, kind)] = seen.get((colour, kind), 0) + 1
        if (colour, kind, x, y) == ("black", "pao", 1, 7):
            x = 4  # black's last move: cannon to the centre
        pieces.append(piece("%s_%s%d" % (colour, kind, n), colour, kind, x, y,
                            held=(colour, kind, x, y) == ("red", "pao", 7, 2),
                            ring=(colour, kind, x, y) == ("black", "ma", 7, 9)))
    cells = []
    for y in range(10):
        for x in range(9):
            px, py = point(x, y)
            cells.append({"name": "c%d%d" % (x, y), "pos": [px, py, 0], "size": [112, 112],
                          "tap": "onCell"})
    marks = [{"name": "dot%d" % y, "sprite": "chess_dot", "pos": list(point(7, y)) + [-0.3]}
             for y in (3, 4, 5, 6)]
    marks += [{"name": "from", "sprite": "chess_step", "pos": list(point(1, 7)) + [-0.3]},
              {"name": "to", "sprite": "chess_step", "pos": list(point(4, 7)) + [-0.3]}]
    dark = "#5a3418"
    dialog = {
        "name": "dialog", "layer": "ui", "pos": [0, 0, -4],
        "children": [
            {"name": "mask", "layer": "ui", "sprite": {"name": "mask", "mode": "sliced"},
             "size": [1080, 1920], "colour": "#00000088", "screenWide": True, "blocks": True},
            {"name": "Content", "layer": "ui", "pos": [0, 0.4, 0], "children": [
                {"name": "bg", "layer": "ui", "sprite": {"name": "panel", "mode": "sliced"},
                 "size": [880, 600]},
                {"name": "title", "layer": "ui", "pos": [0, 2.1, 0],
                 "text": {"value": "对局提示", "size": 64, "colour": dark, "face": "serif"}},
                {"name": "message", "layer": "ui", "pos": [0, 0.85, 0],
                 "text": {"value": "黑方炮二平五，轮到红方走棋", "size": 44, "colour": dark}},
                {"name": "hint", "layer": "ui", "pos": [0, 0.05, 0],
                 "text": {"value": "点击棋子，再点击绿色落点", "size": 36, "colour": "#8a6a4a"}},
                {"name": "close", "layer": "ui", "sprite": "close", "pos": [3.95, 2.55, 0],
                 "size": [84, 84], "tap": "onClose"},
                {"name": "sure", "layer": "ui", "pos": [0, -1.55, 0],
                 "sprite": {"name": "button_green", "mode": "sliced"}, "size": [340, 124],
                 "tap": "onSure", "children": [
                     {"name": "label", "layer": "ui", "pos": [0, 0.04, 0],
                      "text": {"value": "确定", "size": 52, "colour": "#ffffff"}}]},
            ]},
        ]}
    root = {
        "name": "demo",
        "behaviours": [{"type": "PanelDemo"}],
        "children": [
            {"name": "bg", "sprite": "bg_table", "pos": [0, 0, 10]},
            {"name": "logo", "sprite": "title_logo", "pos": [0, 0, 5],
             "anchor": {"edge": "top", "offset": [0, -220]}},
            {"name": "board", "sprite": "board", "pos": [0, BOARD_Y, 1], "children": [
                {"name": "cells", "children": cells},
                {"name": "marks", "children": marks},
                {"name": "pieces", "children": pieces}]},
            {"name": "status", "pos": [0, 0, 0], "anchor": {"edge": "bottom", "offset": [0, 200]},
             "text": {"value": "红方走棋", "size": 48, "colour": "#fff4d8"}},
            dialog,
        ]}
    path = os.path.join(ROOT, "assets", "templates", "demo.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(root, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
