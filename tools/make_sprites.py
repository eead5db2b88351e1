#!/usr/bin/python3
"""Draws the game's sprite book: assets/sprites/*.png and assets/sprites/book.json.

Needs only Debian's python3-pil and the fonts of fonts-noto-cjk. Output is deterministic
(fixed seeds), so regenerating gives the same files.
Usage: /usr/bin/python3 tools/make_sprites.py [--preview build/preview.png]
"""
import json
import math
import os
import random
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw, ImageEnhance, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "sprites")
SS = 2  # supersampling factor for shapes: draw at 2x, downsample
BOOK = {}

# Board geometry shared with the game table: 112 px between points, first point at (62, 62).
SPACE = 112
ORIGIN = 62
BOARD_W = ORIGIN * 2 + SPACE * 8
BOARD_H = ORIGIN * 2 + SPACE * 9


# ---------------------------------------------------------------- fonts

FONT_FILES = {
    "serif": ("Noto Serif CJK SC:style=Bold", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc"),
    "sans": ("Noto Sans CJK SC:style=Bold", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"),
}
_font_paths = {}
_font_cache = {}


def font_path(kind):
    if kind in _font_paths:
        return _font_paths[kind]
    pattern, fallback = FONT_FILES[kind]
    found = ""
    try:
        found = subprocess.run(["fc-match", "-f", "%{file}", pattern], capture_output=True,
                               text=True, check=False).stdout.strip()
    except FileNotFoundError:
        pass
    # fc-match always answers with some font; only a Noto CJK face has our glyphs.
    for path in (found, fallback):
        if path and "CJK" in os.path.basename(path) and os.path.exists(path):
            _font_paths[kind] = path
            return path
    sys.exit("make_sprites: no Noto CJK font for '%s'; install the Debian package fonts-noto-cjk "
             "(scripts/install-deps)" % pattern)


def font(kind, size):
    key = (kind, size)
    if key in _font_cache:
        return _font_cache[key]
    path = font_path(kind)
    chosen = None
    # The .ttc holds JP/KR/SC/TC/HK faces; the SC face draws simplified forms.
    for index in range(12):
        try:
            f = ImageFont.truetype(path, size, index=index)
        except OSError:
            break
        if f.getname()[0].endswith(" SC"):
            chosen = f
            break
    if chosen is None:
        chosen = ImageFont.truetype(path, size)
    _font_cache[key] = chosen
    return chosen


# ---------------------------------------------------------------- helpers

def new(w, h, ss=SS):
    return Image.new("RGBA", (w * ss, h * ss), (0, 0, 0, 0))


def down(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def over(dst, src, x, y):
    """Composites src onto dst at (x, y); clips at the edges."""
    layer = Image.new("RGBA", dst.size, (0, 0, 0, 0))
    layer.paste(src, (int(round(x)), int(round(y))))
    dst.alpha_composite(layer)


def over_c(dst, src, cx, cy):
    over(dst, src, cx - src.width / 2, cy - src.height / 2)


def solid(size, colour):
    return Image.new("RGBA", size, colour)


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def lgrad(size, c1, c2, horizontal=False):
    g = Image.linear_gradient("L")
    if horizontal:
        g = g.rotate(90, expand=True).transpose(Image.FLIP_LEFT_RIGHT)
    g = g.resize(size, Image.BILINEAR)
    c1 = tuple(c1) + (255,) * (4 - len(c1))
    c2 = tuple(c2) + (255,) * (4 - len(c2))
    return Image.composite(solid(size, c2), solid(size, c1), g)


def rgrad(size, inner, outer):
    g = Image.radial_gradient("L").resize(size, Image.BILINEAR)
    inner = tuple(inner) + (255,) * (4 - len(inner))
    outer = tuple(outer) + (255,) * (4 - len(outer))
    return Image.composite(solid(size, outer), solid(size, inner), g)


def shaped(fill_img, mask):
    """fill_img cut to mask (L), keeping fill_img's own alpha."""
    out = fill_img.copy()
    a = ImageChops.multiply(out.getchannel("A"), mask)
    out.putalpha(a)
    return out


def mask_of(size, draw_fn):
    m = Image.new("L", size, 0)
    draw_fn(ImageDraw.Draw(m))
    return m


def ellipse_mask(size, box):
    return mask_of(size, lambda d: d.ellipse(box, fill=255))


def rrect_mask(size, box, r):
    return mask_of(size, lambda d: d.rounded_rectangle(box, r, fill=255))


def blur(img, radius):
    """Gaussian blur; RGBA is blurred premultiplied so soft edges keep their colour."""
    if img.mode == "RGBA":
        return img.convert("RGBa").filter(ImageFilter.GaussianBlur(radius)).convert("RGBA")
    return img.filter(ImageFilter.GaussianBlur(radius))


def soft_shadow(img, radius, offset=(0, 0), opacity=0.5, colour=(0, 0, 0)):
    """A blurred silhouette of img, returned on a canvas of img's size."""
    a = img.getchannel("A").point(lambda v: int(v * opacity))
    sh = solid(img.size, colour + (0,))
    sh.putalpha(a)
    moved = Image.new("RGBA", img.size, (0, 0, 0, 0))
    moved.paste(sh, offset)
    return blur(moved, radius)


def with_shadow(img, blur, offset, opacity=0.5):
    out = soft_shadow(img, blur, offset, opacity)
    out.alpha_composite(img)
    return out


def text_img(text, fnt, fill, stroke=0, stroke_fill=None):
    l, t, r, b = fnt.getbbox(text, stroke_width=stroke)
    im = Image.new("RGBA", (r - l + 2, b - t + 2), (0, 0, 0, 0))
    ImageDraw.Draw(im).text((1 - l, 1 - t), text, font=fnt, fill=fill, stroke_width=stroke,
                            stroke_fill=stroke_fill)
    return im


def text_fill(text, fnt, fill_img_fn, stroke=0, stroke_fill=None):
    """Text whose face is filled with an image (gradient), with an optional outline."""
    base = text_img(text, fnt, (255, 255, 255, 255), stroke, stroke_fill or (0, 0, 0, 255))
    face = text_img(text, fnt, (255, 255, 255, 255))
    f = fill_img_fn(face.size)
    face_col = shaped(f, face.getchannel("A"))
    out = base.copy()
    if stroke:
        out = text_img(text, fnt, stroke_fill, stroke, stroke_fill)
    else:
        out = Image.new("RGBA", base.size, (0, 0, 0, 0))
    over(out, face_col, (out.width - face.width) / 2, (out.height - face.height) / 2)
    return out


def star_points(cx, cy, r, inner=0.45, rot=-90):
    pts = []
    for i in range(10):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(rot + i * 36)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def noise(w, h, cw, ch, seed):
    r = random.Random(seed)
    im = Image.new("L", (max(2, cw), max(2, ch)))
    im.putdata([r.randrange(256) for _ in range(im.width * im.height)])
    return im.resize((w, h), Image.BICUBIC)


def wood(w, h, light, dark, seed, period=34.0, warp=70.0, vertical=False, strength=0.55):
    """Wood grain: long, gently wavy growth lines plus fine streaks along the grain."""
    if vertical:
        img = wood(h, w, light, dark, seed, period, warp, False, strength)
        return img.transpose(Image.ROTATE_90)
    # the warp varies slowly along the grain and faster across it, so lines stay long
    slow = noise(w, h, w // 400 + 3, h // 70 + 3, seed).getdata()
    wave = noise(w, h, w // 90 + 3, h // 200 + 2, seed + 2).getdata()
    streak = noise(w, h, w // 80 + 2, h // 2 + 2, seed + 1).getdata()
    pal = [lerp(light, dark, t / 255.0) for t in range(256)]
    px = []
    two_pi = 2 * math.pi
    for i in range(w * h):
        y = i // w
        v = (y + warp * (slow[i] - 128) / 128.0 + 0.25 * warp * (wave[i] - 128) / 128.0) / period
        ring = (0.5 + 0.5 * math.cos(two_pi * v)) ** 3
        t = strength * (0.5 * ring + 0.5 * streak[i] / 255.0)
        px.append(pal[int(t * 255)])
    img = Image.new("RGB", (w, h))
    img.putdata(px)
    return img.convert("RGBA")


def save(name, img, slice_=None):
    img = img.convert("RGBA")
    img.save(os.path.join(OUT, name + ".png"), optimize=True)
    entry = {"file": name + ".png", "w": img.width, "h": img.height}
    if slice_:
        entry["slice"] = list(slice_)
    BOOK[name] = entry


# ---------------------------------------------------------------- board

INK = (62, 34, 16, 255)


def point_xy(x, y):
    return ORIGIN + SPACE * x, ORIGIN + SPACE * y


def draw_board():
    w, h = BOARD_W, BOARD_H
    base = wood(w, h, (228, 182, 120), (168, 112, 60), seed=11, period=40, warp=90)
    # warm light in the middle, darker toward the frame
    vign = rgrad((w, h), (255, 236, 200, 0), (60, 30, 10, 90))
    base.alpha_composite(vign)
    img = base.resize((w * SS, h * SS), Image.BICUBIC)
    d = ImageDraw.Draw(img)
    s = SS
    # frame: a darker bevelled band around the edge
    fw = 18 * s
    frame = wood(w, h, (150, 88, 44), (92, 48, 20), seed=12, period=22, warp=40,
                 vertical=True).resize((w * s, h * s), Image.BICUBIC)
    band = mask_of(img.size, lambda m: (m.rectangle((0, 0, w * s, h * s), fill=255),
                                        m.rectangle((fw, fw, w * s - fw - 1, h * s - fw - 1), fill=0)))
    img.paste(frame, (0, 0), band)
    d.rectangle((fw, fw, w * s - fw - 1, h * s - fw - 1), outline=(70, 36, 12, 255), width=3 * s)
    d.rectangle((2, 2, w * s - 3, h * s - 3), outline=(60, 30, 10, 255), width=2 * s)
    d.line((4, 4, w * s - 5, 4), fill=(210, 150, 90, 160), width=s)
    d.line((4, 4, 4, h * s - 5), fill=(210, 150, 90, 160), width=s)

    def P(x, y):
        px, py = point_xy(x, y)
        return px * s, py * s

    lw = 3 * s
    x0, y0 = P(0, 0)
    x8, y9 = P(8, 9)
    # double outer border of the playing field
    m = 9 * s
    d.rectangle((x0 - m, y0 - m, x8 + m, y9 + m), outline=INK, width=4 * s)
    d.rectangle((x0, y0, x8, y9), outline=INK, width=lw)
    for y in range(10):
        d.line((P(0, y), P(8, y)), fill=INK, width=lw)
    for x in range(1, 8):
        d.line((P(x, 0), P(x, 4)), fill=INK, width=lw)
        d.line((P(x, 5), P(x, 9)), fill=INK, width=lw)
    # palaces
    for ya, yb in ((0, 2), (7, 9)):
        d.line((P(3, ya), P(5, yb)), fill=INK, width=lw)
        d.line((P(5, ya), P(3, yb)), fill=INK, width=lw)
    # position marks of soldiers and cannons
    gap, arm = 7 * s, 17 * s
    marks = [(1, 2), (7, 2), (1, 7), (7, 7)] + [(x, y) for x in (0, 2, 4, 6, 8) for y in (3, 6)]
    for mx, my in marks:
        cx, cy = P(mx, my)
        for sx in (-1, 1):
            if (mx == 0 and sx < 0) or (mx == 8 and sx > 0):
                continue
            for sy in (-1, 1):
                ax, ay = cx + sx * gap, cy + sy * gap
                d.line(((ax, ay + sy * arm), (ax, ay), (ax + sx * arm, ay)), fill=INK, width=2 * s)
    # river: 楚河 on the left, 汉界 on the right, in a brush-like serif with soft ink bleed
    ry = (P(0, 4)[1] + P(0, 5)[1]) / 2
    f = font("serif", 66 * s)
    for text, cx in (("楚  河", (P(1, 0)[0] + P(3, 0)[0]) / 2), ("汉  界", (P(5, 0)[0] + P(7, 0)[0]) / 2)):
        t = text_img(text, f, (58, 30, 12, 235))
        bleed = blur(t, 2.5 * s)
        bleed.putalpha(bleed.getchannel("A").point(lambda v: int(v * 0.55)))
        over_c(img, bleed, cx, ry)
        over_c(img, t, cx, ry)
    return down(img, w, h)


# ---------------------------------------------------------------- pieces

PIECE = 76
WORD = 96
RED_INK = (178, 22, 16)
BLACK_INK = (34, 28, 24)
CHARS = {
    "red": {"bing": "兵", "pao": "炮", "che": "车", "ma": "马", "xiang": "相", "shi": "仕", "jiang": "帅"},
    "black": {"bing": "卒", "pao": "炮", "che": "车", "ma": "马", "xiang": "象", "shi": "士", "jiang": "将"},
}


def disc(canvas, diameter, ring, bright=False, glow=None):
    s = 4  # small sprite: finer supersampling
    C = canvas * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    r = diameter * s / 2
    cx = cy = C / 2
    if glow:
        g = Image.new("RGBA", (C, C), (0, 0, 0, 0))
        ImageDraw.Draw(g).ellipse((cx - r - 3 * s, cy - r - 3 * s, cx + r + 3 * s, cy + r + 3 * s),
                                  fill=glow)
        img.alpha_composite(blur(g, 4 * s))
    thick = 3 * s
    # the disc's side, seen below the face: gives the piece its height
    side = ellipse_mask((C, C), (cx - r, cy - r + thick, cx + r, cy + r))
    img.alpha_composite(shaped(solid((C, C), (120, 70, 30, 255)), side))
    face_box = (cx - r, cy - r, cx + r, cy + r - thick)
    face_m = ellipse_mask((C, C), face_box)
    light = (246, 214, 160) if not bright else (255, 232, 184)
    dark = (214, 160, 96) if not bright else (236, 186, 118)
    grain = wood(C // 2, C // 2, light, lerp(light, dark, 0.8), seed=5, period=9, warp=14,
                 strength=0.35).resize((C, C), Image.BICUBIC)
    shade = rgrad((C, C), light + (0,), dark + (170,))
    grain.alpha_composite(shade)
    img.alpha_composite(shaped(grain, face_m))
    # bevel: light rim at the top left, dark rim at the bottom right
    d = ImageDraw.Draw(img)
    inner_m = ellipse_mask((C, C), (cx - r + 3 * s, cy - r + 3 * s, cx + r - 3 * s, cy + r - thick - 3 * s))
    rim = ImageChops.subtract(face_m, inner_m)
    hi = ImageChops.subtract(face_m, ImageChops.offset(face_m, 2 * s, 2 * s))
    lo = ImageChops.subtract(face_m, ImageChops.offset(face_m, -2 * s, -2 * s))
    img.alpha_composite(shaped(solid((C, C), (255, 244, 220, 150)), ImageChops.multiply(rim, hi)))
    img.alpha_composite(shaped(solid((C, C), (110, 60, 24, 140)), ImageChops.multiply(rim, lo)))
    d.ellipse(face_box, outline=(110, 62, 26, 255), width=s)
    # engraved ring in the side's colour
    ri = r * 0.80
    box = (cx - ri, cy - ri - thick / 2, cx + ri, cy + ri - thick / 2)
    d.ellipse((box[0] + s, box[1] + s, box[2] + s, box[3] + s), outline=(255, 240, 210, 170), width=s)
    d.ellipse(box, outline=ring + (255,), width=int(1.6 * s))
    # lacquer gloss
    gl = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    ImageDraw.Draw(gl).ellipse((cx - r * 0.72, cy - r * 0.86, cx + r * 0.2, cy - r * 0.2),
                               fill=(255, 255, 255, 70 if not bright else 95))
    gl = blur(gl, 5 * s)
    img.alpha_composite(shaped(gl, face_m))
    return down(img, canvas, canvas)


def word(ch, ink):
    s = 4
    C = WORD * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    f = font("serif", 66 * s)
    t = text_img(ch, f, ink + (255,))
    # a light copy down-right and a dark one up-left read as a character cut into the wood
    lit = text_img(ch, f, (255, 244, 222, 200))
    deep = text_img(ch, f, lerp(ink, (0, 0, 0), 0.5) + (200,))
    cx, cy = C / 2, C / 2 - 1 * s
    over_c(img, lit, cx + 1.6 * s, cy + 1.6 * s)
    over_c(img, deep, cx - 0.8 * s, cy - 0.8 * s)
    over_c(img, t, cx, cy)
    return down(img, WORD, WORD)


def shadow_sprite(canvas, diameter, radius, alpha, dy=0):
    s = 2
    C = canvas * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    r = diameter * s / 2
    ImageDraw.Draw(img).ellipse((C / 2 - r, C / 2 - r + dy * s, C / 2 + r, C / 2 + r + dy * s),
                                fill=(20, 10, 0, alpha))
    return down(blur(img, radius * s), canvas, canvas)


def ring_sprite(colour):
    s = 4
    N = 86
    C = N * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    r = 38 * s
    g = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    ImageDraw.Draw(g).ellipse((C / 2 - r, C / 2 - r, C / 2 + r, C / 2 + r), outline=colour + (255,),
                              width=6 * s)
    img.alpha_composite(blur(g, 3 * s))
    d = ImageDraw.Draw(img)
    d.ellipse((C / 2 - r, C / 2 - r, C / 2 + r, C / 2 + r), outline=colour + (255,), width=3 * s)
    d.ellipse((C / 2 - r + 3 * s, C / 2 - r + 3 * s, C / 2 + r - 3 * s, C / 2 + r - 3 * s),
              outline=lerp(colour, (255, 255, 255), 0.6) + (200,), width=s)
    return down(img, N, N)


def turn_sprite():
    # The turn indicator around an avatar: a thin gold ring with one bright arc, so that its
    # spin shows; no colour of the threat rings.
    s = 4
    N = 86
    C = N * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    r = 39 * s
    box = (C / 2 - r, C / 2 - r, C / 2 + r, C / 2 + r)
    g = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    ImageDraw.Draw(g).arc(box, -90, 30, fill=(255, 230, 120, 255), width=7 * s)
    img.alpha_composite(blur(g, 3 * s))
    d = ImageDraw.Draw(img)
    d.ellipse(box, outline=(230, 180, 60, 200), width=2 * s)
    d.arc(box, -90, 30, fill=(255, 244, 190, 255), width=4 * s)
    return down(img, N, N)


def dot_sprite():
    s = 4
    N = 34
    C = N * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    r = 12 * s
    g = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    ImageDraw.Draw(g).ellipse((C / 2 - r - 2 * s, C / 2 - r - 2 * s, C / 2 + r + 2 * s, C / 2 + r + 2 * s),
                              fill=(255, 255, 210, 150))
    img.alpha_composite(blur(g, 2 * s))
    body = rgrad((C, C), (120, 240, 130), (20, 140, 60))
    m = ellipse_mask((C, C), (C / 2 - r, C / 2 - r, C / 2 + r, C / 2 + r))
    img.alpha_composite(shaped(body, m))
    ImageDraw.Draw(img).ellipse((C / 2 - r, C / 2 - r, C / 2 + r, C / 2 + r), outline=(10, 90, 40, 255),
                                width=s)
    return down(img, N, N)


def step_sprite():
    s = 2
    N = 112
    C = N * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    a, arm = 8 * s, 26 * s
    col = (40, 120, 215, 255)
    for sx, sy in ((0, 0), (1, 0), (0, 1), (1, 1)):
        x = a if sx == 0 else C - a
        y = a if sy == 0 else C - a
        dx = arm if sx == 0 else -arm
        dy = arm if sy == 0 else -arm
        d.line(((x, y + dy), (x, y), (x + dx, y)), fill=(255, 255, 255, 200), width=8 * s, joint="curve")
        d.line(((x, y + dy), (x, y), (x + dx, y)), fill=col, width=5 * s, joint="curve")
    return down(img, N, N)


def make_pieces():
    ring = {"red": RED_INK, "black": BLACK_INK}
    for colour in ("red", "black"):
        save("chess_bg_" + colour, disc(PIECE, 72, ring[colour]))
        save("chess_hold_" + colour, disc(96, 78, ring[colour], bright=True, glow=(255, 230, 120, 200)))
        for kind, ch in CHARS[colour].items():
            save("chess_%s_%s" % (kind, colour), word(ch, ring[colour]))
    save("shadow", shadow_sprite(88, 70, 4, 120))
    save("shadwo2", shadow_sprite(112, 80, 8, 95))
    save("chess_step_green", ring_sprite((40, 200, 70)))
    save("chess_step_red", ring_sprite((230, 40, 30)))
    save("chess_dot", dot_sprite())
    save("chess_step", step_sprite())
    save("chess_turn", turn_sprite())
    save("blank", Image.new("RGBA", (PIECE, PIECE), (0, 0, 0, 0)))


# ---------------------------------------------------------------- avatars

SKINS = [(250, 214, 180), (236, 190, 150), (210, 160, 120), (255, 224, 196)]


def avatar(spec):
    s = 2
    N = 120
    C = N * s
    kind, bg = spec[0], spec[1]
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    m = rrect_mask((C, C), (0, 0, C - 1, C - 1), 26 * s)
    back = rgrad((C, C), lerp(bg, (255, 255, 255), 0.35), lerp(bg, (0, 0, 0), 0.15))
    img.alpha_composite(shaped(back, m))
    fig = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    d = ImageDraw.Draw(fig)
    if kind == "human":
        human(d, s, *spec[2:])
    else:
        animal(d, s, kind, *spec[2:])
    img.alpha_composite(shaped(fig, m))
    ImageDraw.Draw(img).rounded_rectangle((s, s, C - 1 - s, C - 1 - s), 25 * s,
                                          outline=(255, 246, 220, 230), width=3 * s)
    return down(img, N, N)


def eyes(d, s, cx, cy, gap, r=5, col=(30, 24, 20)):
    for sx in (-1, 1):
        x = cx + sx * gap * s
        d.ellipse((x - r * s, cy - r * s, x + r * s, cy + r * s), fill=col)
        d.ellipse((x - r * 0.2 * s, cy - r * 0.7 * s, x + r * 0.5 * s, cy), fill=(255, 255, 255))


def human(d, s, skin, hair, style, cloth):
    cx, cy, R = 60 * s, 62 * s, 30 * s
    d.pieslice((cx - 44 * s, 96 * s, cx + 44 * s, 170 * s), 180, 360, fill=cloth)
    d.polygon(((cx - 12 * s, 97 * s), (cx, 110 * s), (cx + 12 * s, 97 * s)), fill=lerp(cloth, (255, 255, 255), 0.5))
    if style in ("long", "flower"):
        d.rounded_rectangle((cx - R - 5 * s, cy - R, cx + R + 5 * s, cy + R + 24 * s), 22 * s, fill=hair)
    d.rectangle((cx - 9 * s, cy + 20 * s, cx + 9 * s, cy + 36 * s), fill=lerp(skin, (0, 0, 0), 0.1))
    d.ellipse((cx - R, cy - R, cx + R, cy + R + 4 * s), fill=skin)
    if style in ("short", "glasses", "long", "flower"):
        d.chord((cx - R - 2 * s, cy - R - 6 * s, cx + R + 2 * s, cy + R - 6 * s), 180, 360, fill=hair)
        d.polygon(((cx - R, cy - 6 * s), (cx - 8 * s, cy - 20 * s), (cx + R, cy - 6 * s),
                   (cx + R, cy - 14 * s), (cx - R, cy - 14 * s)), fill=hair)
    elif style == "bun":
        d.chord((cx - R - 2 * s, cy - R - 4 * s, cx + R + 2 * s, cy + R - 8 * s), 180, 360, fill=hair)
        d.ellipse((cx - 13 * s, cy - R - 20 * s, cx + 13 * s, cy - R + 4 * s), fill=hair)
        d.rectangle((cx - 15 * s, cy - R - 6 * s, cx + 15 * s, cy - R - 2 * s), fill=(200, 40, 40))
    elif style == "twin":
        d.chord((cx - R - 2 * s, cy - R - 4 * s, cx + R + 2 * s, cy + R - 8 * s), 180, 360, fill=hair)
        for sx in (-1, 1):
            x = cx + sx * 26 * s
            d.ellipse((x - 12 * s, cy - R - 12 * s, x + 12 * s, cy - R + 12 * s), fill=hair)
    elif style == "scholar":
        d.chord((cx - R - 2 * s, cy - R - 2 * s, cx + R + 2 * s, cy + R - 10 * s), 180, 360, fill=hair)
        d.rounded_rectangle((cx - 22 * s, cy - R - 16 * s, cx + 22 * s, cy - R + 6 * s), 6 * s, fill=(30, 30, 36))
        d.rectangle((cx - 40 * s, cy - R - 2 * s, cx + 40 * s, cy - R + 3 * s), fill=(30, 30, 36))
    elif style == "elder":
        d.chord((cx - R - 2 * s, cy - R - 2 * s, cx + R + 2 * s, cy + R - 18 * s), 180, 360, fill=hair)
        d.polygon(((cx - 18 * s, cy + 14 * s), (cx + 18 * s, cy + 14 * s), (cx, cy + 52 * s)), fill=hair)
        for sx in (-1, 1):
            d.line((cx + sx * 4 * s, cy + 11 * s, cx + sx * 20 * s, cy + 18 * s), fill=hair, width=4 * s)
            d.arc((cx + sx * 12 * s - 8 * s, cy - 16 * s, cx + sx * 12 * s + 8 * s, cy - 4 * s), 200, 340,
                  fill=hair, width=3 * s)
    elif style == "helmet":
        d.chord((cx - R - 6 * s, cy - R - 10 * s, cx + R + 6 * s, cy + R - 6 * s), 180, 360, fill=hair)
        d.rectangle((cx - R - 6 * s, cy - 8 * s, cx + R + 6 * s, cy - 2 * s), fill=(230, 190, 70))
        d.polygon(((cx - 5 * s, cy - R - 8 * s), (cx, cy - R - 30 * s), (cx + 5 * s, cy - R - 8 * s)),
                  fill=(220, 40, 40))
    eyes(d, s, cx, cy + 4 * s, 11, 4)
    if style == "glasses":
        for sx in (-1, 1):
            x = cx + sx * 11 * s
            d.ellipse((x - 9 * s, cy - 5 * s, x + 9 * s, cy + 13 * s), outline=(40, 40, 50), width=2 * s)
        d.line((cx - 2 * s, cy + 3 * s, cx + 2 * s, cy + 3 * s), fill=(40, 40, 50), width=2 * s)
    if style == "flower":
        fx, fy = cx + 24 * s, cy - 18 * s
        for k in range(5):
            a = k * 2 * math.pi / 5
            px, py = fx + 6 * s * math.cos(a), fy + 6 * s * math.sin(a)
            d.ellipse((px - 5 * s, py - 5 * s, px + 5 * s, py + 5 * s), fill=(250, 120, 160))
        d.ellipse((fx - 3 * s, fy - 3 * s, fx + 3 * s, fy + 3 * s), fill=(255, 220, 80))
    for sx in (-1, 1):
        x = cx + sx * 19 * s
        d.ellipse((x - 5 * s, cy + 12 * s, x + 5 * s, cy + 18 * s), fill=(245, 150, 140))
    if style != "elder":
        d.arc((cx - 8 * s, cy + 8 * s, cx + 8 * s, cy + 22 * s), 20, 160, fill=(150, 50, 40), width=2 * s)


def animal(d, s, kind, fur, accent):
    cx, cy, R = 60 * s, 66 * s, 34 * s
    dark = (30, 26, 24)
    if kind in ("cat", "fox", "tiger"):
        for sx in (-1, 1):
            d.polygon(((cx + sx * 10 * s, cy - 26 * s), (cx + sx * 34 * s, cy - 46 * s), (cx + sx * 32 * s, cy - 6 * s)),
                      fill=fur)
            d.polygon(((cx + sx * 16 * s, cy - 24 * s), (cx + sx * 30 * s, cy - 38 * s), (cx + sx * 29 * s, cy - 12 * s)),
                      fill=accent)
    elif kind in ("panda", "bear", "monkey", "pig"):
        for sx in (-1, 1):
            ear = dark if kind == "panda" else fur
            x = cx + sx * 28 * s
            d.ellipse((x - 13 * s, cy - 40 * s, x + 13 * s, cy - 14 * s), fill=ear)
            if kind != "panda":
                d.ellipse((x - 7 * s, cy - 34 * s, x + 7 * s, cy - 20 * s), fill=accent)
    elif kind == "rabbit":
        for sx in (-1, 1):
            x = cx + sx * 14 * s
            d.ellipse((x - 9 * s, cy - 72 * s, x + 9 * s, cy - 12 * s), fill=fur)
            d.ellipse((x - 4 * s, cy - 64 * s, x + 4 * s, cy - 20 * s), fill=accent)
    elif kind == "dog":
        pass
    elif kind == "frog":
        for sx in (-1, 1):
            x = cx + sx * 18 * s
            d.ellipse((x - 14 * s, cy - 44 * s, x + 14 * s, cy - 16 * s), fill=fur)
    if kind == "frog":
        d.ellipse((cx - R - 4 * s, cy - 22 * s, cx + R + 4 * s, cy + R), fill=fur)
    else:
        d.ellipse((cx - R, cy - R, cx + R, cy + R), fill=fur)
    if kind == "dog":
        for sx in (-1, 1):
            x = cx + sx * 32 * s
            d.ellipse((x - 11 * s, cy - 30 * s, x + 11 * s, cy + 12 * s), fill=accent)
    if kind == "monkey":
        d.ellipse((cx - 24 * s, cy - 18 * s, cx + 24 * s, cy + 28 * s), fill=accent)
    if kind == "fox":
        d.polygon(((cx - R + 2 * s, cy + 2 * s), (cx, cy + R), (cx + R - 2 * s, cy + 2 * s), (cx, cy + 10 * s)),
                  fill=accent)
    if kind == "tiger":
        for sx in (-1, 1):
            for k in range(3):
                y = cy - 8 * s + k * 10 * s
                d.line((cx + sx * R, y, cx + sx * (R - 12 * s), y + 3 * s), fill=dark, width=3 * s)
        d.line((cx - 8 * s, cy - 26 * s, cx + 8 * s, cy - 26 * s), fill=dark, width=3 * s)
        d.line((cx - 6 * s, cy - 20 * s, cx + 6 * s, cy - 20 * s), fill=dark, width=3 * s)
        d.line((cx - 8 * s, cy - 14 * s, cx + 8 * s, cy - 14 * s), fill=dark, width=3 * s)
        d.line((cx, cy - 26 * s, cx, cy - 14 * s), fill=dark, width=3 * s)
    if kind == "panda":
        for sx in (-1, 1):
            x = cx + sx * 13 * s
            d.ellipse((x - 9 * s, cy - 10 * s, x + 9 * s, cy + 10 * s), fill=dark)
        eyes(d, s, cx, cy, 13, 4, (250, 250, 250))
        for sx in (-1, 1):
            x = cx + sx * 13 * s
            d.ellipse((x - 2 * s, cy - 2 * s, x + 2 * s, cy + 2 * s), fill=dark)
    elif kind == "frog":
        for sx in (-1, 1):
            x = cx + sx * 18 * s
            d.ellipse((x - 8 * s, cy - 38 * s, x + 8 * s, cy - 22 * s), fill=(255, 255, 255))
            d.ellipse((x - 4 * s, cy - 34 * s, x + 4 * s, cy - 26 * s), fill=dark)
        d.arc((cx - 22 * s, cy - 6 * s, cx + 22 * s, cy + 20 * s), 20, 160, fill=dark, width=3 * s)
    else:
        eyes(d, s, cx, cy - 2 * s, 13, 5)
    if kind in ("bear", "dog", "cat", "tiger", "fox", "rabbit", "panda"):
        muzzle = accent if kind in ("bear", "panda") else lerp(fur, (255, 255, 255), 0.6)
        if kind == "panda":
            muzzle = (255, 255, 255)
        d.ellipse((cx - 12 * s, cy + 6 * s, cx + 12 * s, cy + 24 * s), fill=muzzle)
        d.polygon(((cx - 5 * s, cy + 9 * s), (cx + 5 * s, cy + 9 * s), (cx, cy + 15 * s)), fill=dark)
        d.arc((cx - 6 * s, cy + 12 * s, cx, cy + 20 * s), 0, 180, fill=dark, width=2 * s)
        d.arc((cx, cy + 12 * s, cx + 6 * s, cy + 20 * s), 0, 180, fill=dark, width=2 * s)
    if kind in ("cat", "tiger"):
        for sx in (-1, 1):
            for k in (-1, 1):
                d.line((cx + sx * 12 * s, cy + 15 * s, cx + sx * 30 * s, cy + 15 * s + k * 4 * s), fill=dark, width=s)
    if kind == "pig":
        d.ellipse((cx - 14 * s, cy + 4 * s, cx + 14 * s, cy + 22 * s), fill=accent)
        for sx in (-1, 1):
            d.ellipse((cx + sx * 6 * s - 3 * s, cy + 10 * s, cx + sx * 6 * s + 3 * s, cy + 16 * s), fill=(150, 70, 80))
    if kind == "monkey":
        d.arc((cx - 10 * s, cy + 6 * s, cx + 10 * s, cy + 20 * s), 20, 160, fill=dark, width=2 * s)
    for sx in (-1, 1):
        if kind in ("panda", "frog"):
            continue
        x = cx + sx * 22 * s
        d.ellipse((x - 5 * s, cy + 8 * s, x + 5 * s, cy + 14 * s), fill=(250, 150, 150, 255))


AVATARS = [
    ("human", (220, 80, 70), SKINS[0], (30, 26, 24), "short", (40, 90, 180)),
    ("cat", (120, 180, 230), (250, 170, 70), (255, 210, 200)),
    ("human", (240, 170, 60), SKINS[3], (90, 50, 30), "long", (200, 60, 100)),
    ("panda", (120, 200, 120), (250, 250, 250), (40, 40, 40)),
    ("human", (90, 120, 200), SKINS[1], (40, 36, 34), "bun", (180, 50, 40)),
    ("fox", (60, 170, 160), (240, 120, 40), (255, 250, 240)),
    ("human", (200, 160, 230), SKINS[0], (230, 230, 230), "elder", (110, 80, 50)),
    ("rabbit", (250, 160, 180), (250, 250, 250), (255, 190, 200)),
    ("human", (100, 190, 220), SKINS[2], (30, 26, 24), "scholar", (60, 60, 120)),
    ("tiger", (110, 90, 200), (245, 160, 40), (255, 240, 210)),
    ("human", (250, 200, 80), SKINS[3], (20, 20, 20), "twin", (220, 80, 120)),
    ("bear", (150, 210, 140), (150, 100, 60), (220, 180, 140)),
    ("human", (180, 60, 60), SKINS[1], (60, 60, 70), "helmet", (120, 40, 30)),
    ("monkey", (250, 220, 120), (150, 100, 70), (240, 200, 160)),
    ("human", (90, 200, 170), SKINS[0], (200, 150, 60), "glasses", (60, 120, 70)),
    ("pig", (140, 170, 240), (255, 190, 200), (240, 140, 160)),
    ("human", (240, 140, 100), SKINS[2], (20, 20, 30), "flower", (60, 160, 170)),
    ("frog", (250, 230, 150), (110, 190, 80), (110, 190, 80)),
    ("dog", (200, 110, 170), (240, 210, 160), (160, 100, 60)),
    ("cat", (70, 80, 110), (80, 80, 90), (255, 190, 200)),
]


# ---------------------------------------------------------------- ranks, digits, currencies

RANKS = [("布衣", "bronze", 1), ("秀才", "bronze", 2), ("举人", "silver", 1), ("进士", "silver", 2),
         ("探花", "gold", 1), ("榜眼", "gold", 2), ("状元", "jade", 3)]
METALS = {
    "bronze": ((236, 170, 110), (140, 76, 36), (90, 44, 20)),
    "silver": ((250, 250, 255), (150, 160, 175), (70, 78, 92)),
    "gold": ((255, 240, 150), (215, 150, 30), (120, 70, 10)),
    "jade": ((190, 255, 220), (40, 160, 110), (10, 80, 55)),
}


def rank_badge(title, metal, stars):
    s = 2
    W, H = 150, 60
    img = new(W, H)
    hi, mid, lo = METALS[metal]
    Ws, Hs = W * s, H * s
    # plaque with pointed ends behind the emblem
    plaque = [(30 * s, 12 * s), (140 * s, 12 * s), (148 * s, 30 * s), (140 * s, 48 * s), (30 * s, 48 * s)]
    pm = mask_of((Ws, Hs), lambda d: d.polygon(plaque, fill=255))
    img.alpha_composite(shaped(lgrad((Ws, Hs), lerp(mid, hi, 0.5), lo), pm))
    inner = [(34 * s, 15 * s), (138 * s, 15 * s), (144 * s, 30 * s), (138 * s, 45 * s), (34 * s, 45 * s)]
    ImageDraw.Draw(img).line(inner + [inner[0]], fill=hi + (200,), width=s)
    # emblem
    em = ellipse_mask((Ws, Hs), (2 * s, 2 * s, 58 * s, 58 * s))
    img.alpha_composite(shaped(rgrad((Ws, Hs), hi, lo), em))
    em2 = ellipse_mask((Ws, Hs), (8 * s, 8 * s, 52 * s, 52 * s))
    disc_fill = lgrad((Ws, Hs), mid, lo)
    img.alpha_composite(shaped(disc_fill, em2))
    d = ImageDraw.Draw(img)
    d.ellipse((8 * s, 8 * s, 52 * s, 52 * s), outline=hi + (255,), width=s)
    pos = {1: [(30, 30, 13)], 2: [(21, 31, 10), (39, 31, 10)], 3: [(30, 22, 9), (20, 37, 9), (40, 37, 9)]}[stars]
    for x, y, r in pos:
        d.polygon(star_points(x * s, y * s, r * s), fill=(255, 250, 210), outline=lo + (255,))
    t = text_img(title, font("serif", 26 * s), (255, 252, 240, 255), stroke=2 * s, stroke_fill=lo + (255,))
    over_c(img, t, 94 * s, 30 * s)
    img = with_shadow(img, 2 * s, (0, 2 * s), 0.35)
    return down(img, W, H)


def small_digit(n):
    s = 4
    N = 32
    img = new(N, N, s)
    d = ImageDraw.Draw(img)
    d.ellipse((s, s, N * s - s, N * s - s), fill=(220, 30, 30), outline=(255, 255, 255), width=2 * s)
    t = text_img(str(n), font("sans", 20 * s), (255, 255, 255, 255))
    over_c(img, t, N * s / 2, N * s / 2)
    return down(img, N, N)


def badge():
    # The count badge of a tray: the tool badges' red disc with its white rim, without a digit
    # (the count is a text over it).
    s = 4
    N = 32
    img = new(N, N, s)
    d = ImageDraw.Draw(img)
    d.ellipse((s, s, N * s - s, N * s - s), fill=(220, 30, 30), outline=(255, 255, 255), width=2 * s)
    return down(img, N, N)


def big_digit(n):
    s = 2
    W, H = 110, 150
    img = new(W, H)
    t = text_fill(str(n), font("sans", 140 * s),
                  lambda size: lgrad(size, (255, 250, 200), (240, 150, 20)),
                  stroke=6 * s, stroke_fill=(110, 40, 10, 255))
    over_c(img, t, W * s / 2, H * s / 2)
    img = with_shadow(img, 3 * s, (0, 4 * s), 0.45)
    return down(img, W, H)


def bean(N):
    s = 2
    C = N * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    rim = ellipse_mask((C, C), (C * 0.04, C * 0.04, C * 0.96, C * 0.96))
    img.alpha_composite(shaped(rgrad((C, C), (255, 232, 110), (196, 116, 8)), rim))
    face = ellipse_mask((C, C), (C * 0.14, C * 0.14, C * 0.86, C * 0.86))
    img.alpha_composite(shaped(lgrad((C, C), (255, 226, 96), (226, 150, 20)), face))
    d = ImageDraw.Draw(img)
    d.ellipse((C * 0.14, C * 0.14, C * 0.86, C * 0.86), outline=(170, 96, 6), width=max(2, int(C * 0.025)))
    t = text_img("豆", font("serif", int(C * 0.46)), (176, 92, 4, 255))
    lit = text_img("豆", font("serif", int(C * 0.46)), (255, 246, 190, 255))
    over_c(img, lit, C / 2 + C * 0.012, C / 2 + C * 0.016)
    over_c(img, t, C / 2, C / 2)
    sh = Image.new("RGBA", (C, C), (255, 255, 240, 0))
    ImageDraw.Draw(sh).ellipse((C * 0.2, C * 0.12, C * 0.5, C * 0.3), fill=(255, 255, 240, 170))
    img.alpha_composite(shaped(blur(sh, C * 0.03), rim))
    d.polygon(star_points(C * 0.78, C * 0.22, C * 0.1, 0.3), fill=(255, 255, 240, 240))
    img = with_shadow(img, C * 0.02, (0, int(C * 0.03)), 0.4)
    return down(img, N, N)


def gem(N):
    s = 2
    C = N * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    top, mid, bot = C * 0.2, C * 0.4, C * 0.88
    l, r = C * 0.08, C * 0.92
    a, b = C * 0.3, C * 0.7
    facets = [
        ([(a, top), (b, top), (C * 0.5, mid)], (170, 240, 255)),
        ([(l, mid), (a, top), (C * 0.5, mid)], (120, 210, 250)),
        ([(r, mid), (b, top), (C * 0.5, mid)], (90, 180, 240)),
        ([(l, mid), (C * 0.5, mid), (C * 0.5, bot)], (60, 150, 230)),
        ([(r, mid), (C * 0.5, mid), (C * 0.5, bot)], (30, 100, 200)),
    ]
    for pts, col in facets:
        d.polygon(pts, fill=col + (255,))
    d.line([(l, mid), (a, top), (b, top), (r, mid), (C * 0.5, bot), (l, mid)], fill=(240, 255, 255, 255),
           width=max(2, int(C * 0.02)), joint="curve")
    d.line([(l, mid), (r, mid)], fill=(230, 250, 255, 200), width=max(1, int(C * 0.012)))
    d.polygon(star_points(C * 0.3, C * 0.28, C * 0.08, 0.3), fill=(255, 255, 255, 240))
    img = with_shadow(img, C * 0.02, (0, int(C * 0.03)), 0.4)
    return down(img, N, N)


# ---------------------------------------------------------------- small UI

def gift(opened):
    s = 2
    N = 140
    C = N * s
    img = new(N, N)
    d = ImageDraw.Draw(img)
    red, red_d, gold = (210, 40, 40), (150, 20, 24), (250, 200, 60)
    if opened:
        g = Image.new("RGBA", (C, C), (0, 0, 0, 0))
        gd = ImageDraw.Draw(g)
        for k in range(9):
            a = math.radians(-160 + k * 17.5)
            gd.polygon([(C / 2, C * 0.5), (C / 2 + C * math.cos(a - 0.06), C * 0.5 + C * math.sin(a - 0.06)),
                        (C / 2 + C * math.cos(a + 0.06), C * 0.5 + C * math.sin(a + 0.06))], fill=(255, 240, 150, 150))
        fade = blur(ellipse_mask((C, C), (C * 0.1, C * 0.05, C * 0.9, C * 0.85)), 12 * s)
        img.alpha_composite(shaped(blur(g, 4 * s), fade))
        d = ImageDraw.Draw(img)
    body = (C * 0.18, C * 0.48, C * 0.82, C * 0.92)
    d.rectangle(body, fill=red)
    d.rectangle((body[0], body[1], body[2], body[1] + C * 0.05), fill=red_d)
    d.rectangle((C * 0.45, body[1], C * 0.55, body[3]), fill=gold)
    lid = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    ld = ImageDraw.Draw(lid)
    ld.rectangle((C * 0.12, C * 0.36, C * 0.88, C * 0.5), fill=lerp(red, (255, 255, 255), 0.1))
    ld.rectangle((C * 0.45, C * 0.36, C * 0.55, C * 0.5), fill=gold)
    for sx in (-1, 1):
        ld.ellipse((C * 0.5 + sx * C * 0.14 - C * 0.11, C * 0.2, C * 0.5 + sx * C * 0.14 + C * 0.11, C * 0.37),
                   outline=gold, width=int(C * 0.05))
    ld.ellipse((C * 0.45, C * 0.31, C * 0.55, C * 0.39), fill=gold)
    if opened:
        lid = lid.rotate(18, resample=Image.BICUBIC, center=(C * 0.12, C * 0.5), translate=(C * 0.02, -C * 0.06))
        sp = ImageDraw.Draw(img)
        for x, y, r in ((0.5, 0.38, 0.07), (0.34, 0.3, 0.045), (0.68, 0.28, 0.05)):
            sp.polygon(star_points(C * x, C * y, C * r, 0.35), fill=(255, 250, 200))
    img.alpha_composite(lid)
    img = with_shadow(img, 3 * s, (0, 3 * s), 0.4)
    return down(img, N, N)


def tickbox(on):
    s = 4
    N = 56
    C = N * s
    img = new(N, N, s)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((4 * s, 4 * s, C - 4 * s, C - 4 * s), 10 * s, fill=(252, 244, 224), outline=(140, 90, 50),
                        width=3 * s)
    if on:
        d.line([(14 * s, 28 * s), (24 * s, 39 * s), (44 * s, 14 * s)], fill=(40, 170, 60), width=7 * s, joint="curve")
    return down(img, N, N)


def round_button(N, face_top, face_bot, rim):
    s = 4
    C = N * s
    img = new(N, N, s)
    m = ellipse_mask((C, C), (2 * s, 4 * s, C - 2 * s, C - 2 * s))
    img.alpha_composite(shaped(solid((C, C), lerp(face_bot, (0, 0, 0), 0.35)), m))
    m2 = ellipse_mask((C, C), (2 * s, 2 * s, C - 2 * s, C - 5 * s))
    img.alpha_composite(shaped(lgrad((C, C), face_top, face_bot), m2))
    ImageDraw.Draw(img).ellipse((2 * s, 2 * s, C - 2 * s, C - 5 * s), outline=rim, width=3 * s)
    return img


def speaker_icon(on, music):
    N = 88
    s = 4
    img = round_button(N, (200, 140, 80), (130, 76, 36), (250, 220, 150))
    d = ImageDraw.Draw(img)
    wcol = (255, 250, 235)
    if music:
        d.ellipse((24 * s, 52 * s, 38 * s, 64 * s), fill=wcol)
        d.ellipse((46 * s, 46 * s, 60 * s, 58 * s), fill=wcol)
        d.line((36 * s, 58 * s, 36 * s, 26 * s), fill=wcol, width=4 * s)
        d.line((58 * s, 52 * s, 58 * s, 20 * s), fill=wcol, width=4 * s)
        d.polygon([(34 * s, 24 * s), (60 * s, 17 * s), (60 * s, 26 * s), (34 * s, 33 * s)], fill=wcol)
    else:
        d.rectangle((20 * s, 34 * s, 32 * s, 50 * s), fill=wcol)
        d.polygon([(30 * s, 34 * s), (46 * s, 22 * s), (46 * s, 62 * s), (30 * s, 50 * s)], fill=wcol)
        if on:
            for r in (10, 18):
                d.arc((46 * s - r * s, 42 * s - r * s, 46 * s + r * s, 42 * s + r * s), -50, 50, fill=wcol,
                      width=4 * s)
    if not on:
        d.line((20 * s, 20 * s, 66 * s, 64 * s), fill=(255, 255, 255), width=9 * s)
        d.line((20 * s, 20 * s, 66 * s, 64 * s), fill=(220, 40, 30), width=5 * s)
        img = ImageEnhance.Color(img).enhance(0.55)
    return down(img, N, N)


def medal(place):
    s = 2
    N = 90
    C = N * s
    img = new(N, N)
    d = ImageDraw.Draw(img)
    metal = {1: "gold", 2: "silver", 3: "bronze"}[place]
    hi, mid, lo = METALS[metal]
    for sx, col in ((-1, (200, 40, 40)), (1, (40, 90, 190))):
        x = C / 2 + sx * 14 * s
        d.polygon([(x - 11 * s, 4 * s), (x + 11 * s, 4 * s), (x + 4 * s * sx + 6 * s, 50 * s),
                   (x + 4 * s * sx - 6 * s, 50 * s)], fill=col)
    cm = ellipse_mask((C, C), (14 * s, 24 * s, 76 * s, 86 * s))
    img.alpha_composite(shaped(rgrad((C, C), hi, lo), cm))
    cm2 = ellipse_mask((C, C), (21 * s, 31 * s, 69 * s, 79 * s))
    img.alpha_composite(shaped(lgrad((C, C), hi, mid), cm2))
    d = ImageDraw.Draw(img)
    d.ellipse((21 * s, 31 * s, 69 * s, 79 * s), outline=lo + (255,), width=s)
    t = text_img(str(place), font("sans", 34 * s), (255, 255, 255, 255), stroke=2 * s, stroke_fill=lo + (255,))
    over_c(img, t, C / 2, 55 * s)
    img = with_shadow(img, 2 * s, (0, 2 * s), 0.35)
    return down(img, N, N)


def level_node(unlocked):
    s = 4
    N = 120
    C = N * s
    img = new(N, N, s)
    if unlocked:
        hi, lo, rim = (240, 80, 60), (150, 20, 20), (255, 214, 100)
    else:
        hi, lo, rim = (190, 186, 180), (110, 106, 100), (220, 216, 210)
    m = ellipse_mask((C, C), (6 * s, 10 * s, C - 6 * s, C - 2 * s))
    img.alpha_composite(shaped(solid((C, C), lerp(lo, (0, 0, 0), 0.4)), m))
    m = ellipse_mask((C, C), (6 * s, 4 * s, C - 6 * s, C - 8 * s))
    img.alpha_composite(shaped(rgrad((C, C), hi, lo), m))
    d = ImageDraw.Draw(img)
    d.ellipse((6 * s, 4 * s, C - 6 * s, C - 8 * s), outline=rim, width=5 * s)
    d.ellipse((16 * s, 14 * s, C - 16 * s, C - 18 * s), outline=rim + (150,), width=2 * s)
    if not unlocked:
        # a small lock on the rim, so the level number in the middle stays readable
        lx, ly = C / 2, 14 * s
        d.arc((lx - 8 * s, ly - 12 * s, lx + 8 * s, ly + 6 * s), 180, 360, fill=(80, 76, 72), width=4 * s)
        d.rounded_rectangle((lx - 12 * s, ly - 2 * s, lx + 12 * s, ly + 16 * s), 3 * s, fill=(90, 86, 80),
                            outline=(230, 226, 220), width=2 * s)
    gl = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    ImageDraw.Draw(gl).ellipse((26 * s, 14 * s, 70 * s, 40 * s), fill=(255, 255, 255, 70))
    img.alpha_composite(blur(gl, 5 * s))
    return down(img, N, N)


def result_button(text, top, bot, edge, arrow):
    """A button of the table's summary that says what it does: a wide glossy slab with the words
    in white on a dark outline, and an arrow (on to the next level) or a turning arrow (again)."""
    s = 2
    W, H = 580, 200  # what is drawn fills it: the tap area is the sprite
    img = new(W, H)
    C = img.size
    box = (8 * s, 8 * s, C[0] - 8 * s, C[1] - 26 * s)
    shadow = Image.new("RGBA", C, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rounded_rectangle((box[0], box[1] + 14 * s, box[2], box[3] + 14 * s), 70 * s,
                                             fill=(0, 0, 0, 120))
    img.alpha_composite(blur(shadow, 10 * s))
    img.alpha_composite(shaped(solid(C, edge), rrect_mask(C, (box[0], box[1] + 12 * s, box[2], box[3] + 12 * s), 70 * s)))
    img.alpha_composite(shaped(lgrad(C, top, bot), rrect_mask(C, box, 70 * s)))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((box[0] + 6 * s, box[1] + 6 * s, box[2] - 6 * s, box[3] - 6 * s), 64 * s,
                        outline=lerp(top, (255, 255, 255), 0.6) + (220,), width=3 * s)
    gl = Image.new("RGBA", C, (0, 0, 0, 0))
    ImageDraw.Draw(gl).rounded_rectangle((box[0] + 30 * s, box[1] + 12 * s, box[2] - 30 * s, box[1] + 62 * s), 30 * s,
                                         fill=(255, 255, 255, 80))
    img.alpha_composite(gl)
    dark = tuple(int(c * 0.45) for c in edge[:3]) + (255,)
    size = 96 if len(text) <= 3 else 80  # four characters keep a margin too
    t = text_img(text, font("sans", size * s), (255, 255, 255, 255), stroke=6 * s, stroke_fill=dark)
    t = with_shadow(t, 3 * s, (0, 5 * s), 0.45)
    icon_w = 90 * s
    gap = 24 * s
    x0 = C[0] / 2 - (t.width + gap + icon_w) / 2
    cy = (box[1] + box[3]) / 2
    over_c(img, t, x0 + t.width / 2, cy)
    ic = Image.new("RGBA", (icon_w, icon_w), (0, 0, 0, 0))
    g = ImageDraw.Draw(ic)
    g.ellipse((0, 0, icon_w - 1, icon_w - 1), fill=(255, 255, 255, 255), outline=dark, width=5 * s)
    m = icon_w / 2
    if arrow == "next":
        g.polygon([(m - 16 * s, m - 24 * s), (m + 22 * s, m), (m - 16 * s, m + 24 * s)], fill=dark)
    else:  # again: an open ring with its arrow head
        g.arc((m - 24 * s, m - 24 * s, m + 24 * s, m + 24 * s), 40, 320, fill=dark, width=9 * s)
        a = math.radians(40)
        hx, hy = m + 24 * s * math.cos(a), m + 24 * s * math.sin(a)
        g.polygon([(hx - 14 * s, hy - 4 * s), (hx + 12 * s, hy - 8 * s), (hx + 2 * s, hy + 16 * s)], fill=dark)
    over_c(img, ic, x0 + t.width + gap + icon_w / 2, cy)
    return down(img, W, H)


def seal_stamp(text, N=180, rot=-12):
    s = 2
    C = N * s
    img = new(N, N)
    d = ImageDraw.Draw(img)
    red = (200, 30, 30, 255)
    d.ellipse((10 * s, 10 * s, C - 10 * s, C - 10 * s), outline=red, width=8 * s)
    d.ellipse((22 * s, 22 * s, C - 22 * s, C - 22 * s), outline=red, width=3 * s)
    t = text_img(text, font("serif", 46 * s), red)
    over_c(img, t, C / 2, C / 2)
    # ink that did not take: speckles of the stamp
    holes = noise(C, C, C // 6, C // 6, 99).point(lambda v: 255 if v < 200 else 120)
    img.putalpha(ImageChops.multiply(img.getchannel("A"), holes))
    img = img.rotate(rot, resample=Image.BICUBIC)
    return down(img, N, N)


def sliced_rrect(W, H, r, fill_fn, border=None, bw=0, inset=None):
    s = 4
    C = (W * s, H * s)
    img = Image.new("RGBA", C, (0, 0, 0, 0))
    m = rrect_mask(C, (0, 0, C[0] - 1, C[1] - 1), r * s)
    if border:
        img.alpha_composite(shaped(solid(C, border), m))
        m = rrect_mask(C, (bw * s, bw * s, C[0] - 1 - bw * s, C[1] - 1 - bw * s), (r - bw) * s)
    img.alpha_composite(shaped(fill_fn(C), m))
    if inset:
        inset(img, s)
    return down(img, W, H)


def button(top, bot, edge):
    W, H = 160, 80
    s = 4
    C = (W * s, H * s)
    img = Image.new("RGBA", C, (0, 0, 0, 0))
    img.alpha_composite(shaped(solid(C, edge), rrect_mask(C, (0, 6 * s, C[0] - 1, C[1] - 1), 30 * s)))
    img.alpha_composite(shaped(lgrad(C, top, bot), rrect_mask(C, (0, 0, C[0] - 1, C[1] - 7 * s), 30 * s)))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((3 * s, 3 * s, C[0] - 4 * s, C[1] - 10 * s), 27 * s, outline=lerp(top, (255, 255, 255), 0.5) + (200,),
                        width=2 * s)
    gl = Image.new("RGBA", C, (0, 0, 0, 0))
    ImageDraw.Draw(gl).rounded_rectangle((14 * s, 7 * s, C[0] - 14 * s, 26 * s), 10 * s, fill=(255, 255, 255, 70))
    img.alpha_composite(gl)
    return down(img, W, H)


def panel():
    W = H = 200
    s = 2
    C = (W * s, H * s)
    img = Image.new("RGBA", C, (0, 0, 0, 0))
    frame = wood(C[0], C[1], (170, 104, 54), (104, 56, 24), seed=31, period=16, warp=30, vertical=True)
    img.alpha_composite(shaped(frame, rrect_mask(C, (0, 0, C[0] - 1, C[1] - 1), 34 * s)))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((2 * s, 2 * s, C[0] - 3 * s, C[1] - 3 * s), 32 * s, outline=(230, 170, 100), width=2 * s)
    paper = lgrad(C, (253, 246, 228), (238, 224, 194))
    img.alpha_composite(shaped(paper, rrect_mask(C, (18 * s, 18 * s, C[0] - 19 * s, C[1] - 19 * s), 18 * s)))
    d.rounded_rectangle((18 * s, 18 * s, C[0] - 19 * s, C[1] - 19 * s), 18 * s, outline=(90, 46, 18), width=2 * s)
    d.rounded_rectangle((25 * s, 25 * s, C[0] - 26 * s, C[1] - 26 * s), 13 * s, outline=(200, 150, 70), width=s)
    # corner knots, inside the slice corners so they never stretch
    for cx in (34 * s, C[0] - 34 * s):
        for cy in (34 * s, C[1] - 34 * s):
            d.rectangle((cx - 5 * s, cy - 5 * s, cx + 5 * s, cy + 5 * s), outline=(180, 60, 40), width=2 * s)
            d.rectangle((cx - 2 * s, cy - 2 * s, cx + 2 * s, cy + 2 * s), fill=(180, 60, 40))
    return down(img, W, H)


def cross_button():
    N = 84
    s = 4
    img = round_button(N, (235, 80, 60), (160, 24, 20), (255, 214, 110))
    d = ImageDraw.Draw(img)
    for a, b in (((26, 24), (58, 56)), ((58, 24), (26, 56))):
        d.line((a[0] * s, a[1] * s, b[0] * s, b[1] * s), fill=(255, 255, 255), width=9 * s)
    return down(img, N, N)


def back_button():
    N = 84
    s = 4
    img = round_button(N, (200, 140, 80), (130, 76, 36), (250, 220, 150))
    d = ImageDraw.Draw(img)
    w = (255, 250, 235)
    d.polygon([(20 * s, 40 * s), (40 * s, 22 * s), (40 * s, 32 * s), (62 * s, 32 * s), (62 * s, 48 * s),
               (40 * s, 48 * s), (40 * s, 58 * s)], fill=w)
    return down(img, N, N)


# ---------------------------------------------------------------- wheel, logo

def wheel():
    N = 800
    s = 2
    C = N * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    c = C / 2
    R = 396 * s
    d = ImageDraw.Draw(img)
    d.ellipse((c - R, c - R, c + R, c + R), fill=(150, 30, 24))
    rim = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    rim.alpha_composite(shaped(rgrad((C, C), (255, 230, 120), (190, 120, 20)),
                               ellipse_mask((C, C), (c - R + 8 * s, c - R + 8 * s, c + R - 8 * s, c + R - 8 * s))))
    img.alpha_composite(rim)
    d = ImageDraw.Draw(img)
    Ri = 340 * s
    # slot k is centred k * 45 degrees clockwise from the top
    for k in range(8):
        start = -90 - 22.5 + k * 45
        col = (214, 44, 36) if k % 2 == 0 else (252, 232, 176)
        d.pieslice((c - Ri, c - Ri, c + Ri, c + Ri), start, start + 45, fill=col)
    shade = rgrad((C, C), (0, 0, 0, 0), (80, 20, 0, 110))
    img.alpha_composite(shaped(shade, ellipse_mask((C, C), (c - Ri, c - Ri, c + Ri, c + Ri))))
    d = ImageDraw.Draw(img)
    for k in range(8):
        a = math.radians(-90 - 22.5 + k * 45)
        d.line((c, c, c + Ri * math.cos(a), c + Ri * math.sin(a)), fill=(250, 200, 80), width=6 * s)
    d.ellipse((c - Ri, c - Ri, c + Ri, c + Ri), outline=(120, 60, 10), width=6 * s)
    # lamps on the rim
    for k in range(24):
        a = math.radians(k * 15)
        x, y = c + 368 * s * math.cos(a), c + 368 * s * math.sin(a)
        on = k % 2 == 0
        g = 13 * s
        d.ellipse((x - g, y - g, x + g, y + g), fill=(255, 255, 230) if on else (255, 190, 60),
                  outline=(150, 80, 10), width=2 * s)
    hub = 64 * s
    img.alpha_composite(shaped(rgrad((C, C), (255, 240, 160), (200, 120, 20)),
                               ellipse_mask((C, C), (c - hub, c - hub, c + hub, c + hub))))
    d = ImageDraw.Draw(img)
    d.ellipse((c - hub, c - hub, c + hub, c + hub), outline=(140, 70, 10), width=4 * s)
    return down(img, N, N)


def wheel_pointer():
    W, H = 160, 320
    s = 2
    img = new(W, H)
    C = img.size
    cx, cy = C[0] / 2, C[1] / 2  # the hub sits at the sprite's centre; the tip points up
    body = mask_of(C, lambda d: (d.polygon([(cx, 8 * s), (cx + 34 * s, cy - 40 * s), (cx - 34 * s, cy - 40 * s)],
                                           fill=255),
                                 d.ellipse((cx - 66 * s, cy - 66 * s, cx + 66 * s, cy + 66 * s), fill=255)))
    img.alpha_composite(shaped(lgrad(C, (255, 236, 130), (200, 120, 20)), body))
    d = ImageDraw.Draw(img)
    d.ellipse((cx - 52 * s, cy - 52 * s, cx + 52 * s, cy + 52 * s), fill=(210, 36, 30), outline=(255, 240, 170),
              width=4 * s)
    t = text_img("抽奖", font("serif", 34 * s), (255, 248, 220, 255), stroke=2 * s, stroke_fill=(120, 20, 10, 255))
    over_c(img, t, cx, cy)
    img = with_shadow(img, 4 * s, (0, 5 * s), 0.45)
    return down(img, W, H)


def title_logo():
    W, H = 620, 300
    s = 2
    img = new(W, H)
    C = img.size
    t = text_fill("象棋", font("serif", 220 * s), lambda size: lgrad(size, (255, 246, 190), (220, 140, 20)),
                  stroke=9 * s, stroke_fill=(110, 24, 14, 255))
    halo = soft_shadow(t, 10 * s, (0, 0), 0.5, (255, 240, 200))
    t2 = with_shadow(t, 6 * s, (4 * s, 10 * s), 0.55)
    over_c(img, halo, C[0] / 2 - 20 * s, C[1] / 2)
    over_c(img, t2, C[0] / 2 - 20 * s, C[1] / 2)
    # a square red seal at the side, as on a signed scroll
    seal = new(80, 80)
    sd = ImageDraw.Draw(seal)
    sd.rounded_rectangle((2 * s, 2 * s, 78 * s, 78 * s), 8 * s, fill=(196, 32, 28))
    st = text_img("楚汉", font("serif", 28 * s), (255, 236, 220, 255))
    over_c(seal, st, 40 * s, 40 * s)
    seal = seal.rotate(-6, resample=Image.BICUBIC, expand=True)
    over_c(img, seal, C[0] - 60 * s, C[1] - 80 * s)
    return down(img, W, H)


# ---------------------------------------------------------------- reward dialogs

def light_rays(N=260, rays=12):
    """A soft golden sunburst that turns behind what can be claimed."""
    s = 2
    C = N * s
    c = C / 2
    g = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    d = ImageDraw.Draw(g)
    for k in range(rays):
        a = 2 * math.pi * k / rays
        w = math.pi / rays * 0.55
        d.polygon([(c, c), (c + C * math.cos(a - w), c + C * math.sin(a - w)),
                   (c + C * math.cos(a + w), c + C * math.sin(a + w))], fill=(255, 226, 110, 200))
    d.ellipse((c - C * 0.22, c - C * 0.22, c + C * 0.22, c + C * 0.22), fill=(255, 244, 190, 230))
    # the rays die out before the sprite's edge: a radial fall-off, no square corners
    fade = Image.new("L", (C, C), 0)
    fade.putdata([int(255 * max(0.0, 1 - math.hypot(x - c, y - c) / c) ** 1.3)
                  for y in range(C) for x in range(C)])
    img = shaped(blur(g, 3 * s), fade)
    return down(img, N, N)


def loading_ring(N=96):
    """Twelve dots fading round a circle: the spinner of a dialog that waits for the server."""
    s = 4
    C = N * s
    img = Image.new("RGBA", (C, C), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = C / 2
    for k in range(12):
        a = -math.pi / 2 + 2 * math.pi * k / 12
        r = C * 0.38
        x, y = c + r * math.cos(a), c + r * math.sin(a)
        g = C * (0.05 + 0.04 * k / 11)
        d.ellipse((x - g, y - g, x + g, y + g), fill=(236, 160, 40, int(60 + 195 * k / 11)))
    return down(img, N, N)


def reward_sprites():
    save("sign_light", light_rays())
    save("sign_ed", seal_stamp("已签"))
    save("sign_day", sliced_rrect(120, 140, 22, lambda C: lgrad(C, (255, 250, 236), (246, 226, 190)),
                                  border=(196, 128, 60, 255), bw=4), (30, 30, 30, 30))
    save("loading", loading_ring())
    # the sign-in progress: a thin bar that grows from its left end
    save("sign_bar_bg", sliced_rrect(64, 30, 15, lambda C: lgrad(C, (96, 54, 30), (130, 80, 44)),
                                     border=(60, 30, 14, 255), bw=2), (15, 14, 15, 14))
    save("sign_bar", sliced_rrect(64, 18, 9, lambda C: lgrad(C, (255, 236, 120), (240, 150, 20))),
         (9, 8, 9, 8))


# ---------------------------------------------------------------- backgrounds

def ridge(w, base, amp, seed, rough=0.55):
    r = random.Random(seed)
    n = 1
    pts = [0.0, 0.0]
    a = amp
    while n < 128:
        new_pts = []
        for i in range(len(pts) - 1):
            new_pts += [pts[i], (pts[i] + pts[i + 1]) / 2 + r.uniform(-a, a)]
        new_pts.append(pts[-1])
        pts = new_pts
        n *= 2
        a *= rough
    lo = min(pts)
    return [(w * i / (len(pts) - 1), base + (p - lo) - amp * 0.3) for i, p in enumerate(pts)]


def bg_home():
    W, H = 1080, 1920
    img = lgrad((W, H), (240, 234, 218), (222, 214, 194))
    # a red sun behind the peaks
    sun = Image.new("RGBA", (W, H), (205, 70, 50, 0))
    ImageDraw.Draw(sun).ellipse((700, 420, 880, 600), fill=(205, 70, 50, 200))
    img.alpha_composite(blur(sun, 3))
    layers = [(760, 260, (150, 158, 164), 0.45, 8, 1), (930, 300, (110, 118, 124), 0.6, 5, 2),
              (1150, 260, (70, 76, 80), 0.75, 3, 3), (1420, 220, (36, 40, 42), 0.85, 2, 4)]
    for base, amp, col, op, soft, seed in layers:
        pts = ridge(W, base, amp, seed * 17)
        depth = 420
        m = mask_of((W, H), lambda d: d.polygon(pts + [(W, base + depth), (0, base + depth)], fill=255))
        # ink thick at the ridge, thinning into mist below, with vertical brush streaks
        top = int(min(p[1] for p in pts))
        fade = Image.new("L", (W, H), 0)
        ramp = Image.linear_gradient("L").transpose(Image.FLIP_TOP_BOTTOM).point(lambda v: int(255 * (v / 255) ** 1.6))
        fade.paste(ramp.resize((W, int(depth * 0.8))), (0, top))
        streaks = noise(W, H, W // 6, H // 160 + 2, seed * 5).point(lambda v: 150 + v * 105 // 255)
        a = ImageChops.multiply(ImageChops.multiply(m, fade.point(lambda v: int(v * op))), streaks)
        layer = solid((W, H), col + (255,))
        layer.putalpha(blur(a, soft))
        img.alpha_composite(layer)
        mist = Image.new("RGBA", (W, H), (240, 236, 224, 0))
        ImageDraw.Draw(mist).rectangle((0, base + depth - 160, W, base + depth + 80), fill=(240, 236, 224, 150))
        img.alpha_composite(blur(mist, 60))
    # a boat on the water and a few birds
    d = ImageDraw.Draw(img)
    d.polygon([(240, 1700), (360, 1700), (340, 1716), (262, 1716)], fill=(40, 40, 40, 220))
    d.line((300, 1700, 300, 1650), fill=(40, 40, 40, 220), width=3)
    d.arc((280, 1660, 320, 1700), 180, 270, fill=(40, 40, 40, 200), width=2)
    for x, y, k in ((220, 380, 1.0), (290, 350, 0.8), (330, 410, 0.7), (400, 370, 0.6)):
        d.arc((x - 18 * k, y - 8 * k, x, y + 8 * k), 200, 340, fill=(50, 50, 50, 220), width=3)
        d.arc((x, y - 8 * k, x + 18 * k, y + 8 * k), 200, 340, fill=(50, 50, 50, 220), width=3)
    return img


def bg_table():
    W, H = 1080, 1920
    img = Image.new("RGBA", (W, H), (0, 0, 0, 255))
    plank = 216
    for i in range(5):
        p = wood(plank, H, (140, 72, 38), (84, 38, 18), seed=50 + i, period=48, warp=110, vertical=True,
                 strength=0.5)
        img.paste(p, (i * plank, 0))
    d = ImageDraw.Draw(img)
    for i in range(1, 5):
        d.line((i * plank, 0, i * plank, H), fill=(40, 16, 6, 255), width=4)
        d.line((i * plank + 3, 0, i * plank + 3, H), fill=(170, 100, 60, 120), width=1)
    # warm lamp light from above, darker corners
    img.alpha_composite(rgrad((W, H), (255, 210, 150, 40), (10, 4, 0, 150)))
    return img


# ---------------------------------------------------------------- selection and leaderboard

def map_tile():
    """One screen of the level map, stretched 2x and repeated down the page: rice paper with
    pale ink-wash hills rising from both edges. Drawn a little taller, and the extra rows faded
    into the first ones, so the last row runs on into the first and tiles join without a seam."""
    W, H0 = 540, 960
    SEAM = 64
    H = H0 + SEAM
    img = Image.new("RGBA", (W, H), (238, 230, 208, 255))
    grain = noise(W, H, W // 3, H // 3, 71)
    paper = solid((W, H), (206, 190, 150, 255))
    paper.putalpha(grain.point(lambda v: v * 70 // 255))
    img.alpha_composite(paper)
    for k in range(5):
        # a hill rising from one edge: high at the edge, sloping to the middle, lost in mist below
        side = k % 2
        base = H * (k + 0.6) / 5
        rough = ridge(W // 2 + 1, 0, 26, 40 + k, rough=0.5)
        prof = [(x, base - 150 * max(0.0, 1 - x / (W / 2)) ** 1.4 + y) for x, y in rough]
        if side:
            prof = [(W - x, y) for x, y in prof]
        end_x = W / 2
        edge = W if side else 0
        poly = prof + [(end_x, base + 90), (edge, base + 90)]
        m = mask_of((W, H), lambda d: d.polygon(poly, fill=255))
        top = int(min(y for _, y in prof))
        fade = Image.new("L", (W, H), 0)
        ramp = Image.linear_gradient("L").transpose(Image.FLIP_TOP_BOTTOM)
        fade.paste(ramp.resize((W, int(base + 90 - top))), (0, top))
        a = ImageChops.multiply(m, fade.point(lambda v: int(v * 0.42)))
        # and thinning towards the middle of the page, where the path runs
        across = Image.linear_gradient("L").rotate(90 if side else -90).resize((W, H))
        a = ImageChops.multiply(a, across.point(lambda v: max(0, v - 128) * 2))
        layer = solid((W, H), (90, 100, 96, 255))
        layer.putalpha(blur(a, 3))
        img.alpha_composite(layer)
    extra = img.crop((0, H0, W, H))
    head = img.crop((0, 0, W, SEAM))
    ramp = Image.linear_gradient("L").resize((W, SEAM))
    img.paste(Image.composite(head, extra, ramp), (0, 0))
    return img.crop((0, 0, W, H0))


def map_dot():
    N = 28
    s = 4
    img = new(N, N, s)
    d = ImageDraw.Draw(img)
    d.ellipse((3 * s, 3 * s, (N - 3) * s, (N - 3) * s), fill=(150, 96, 52, 230), outline=(250, 230, 180, 200), width=2 * s)
    return down(img, N, N)


def make_menu_sprites():
    save("room_card", sliced_rrect(160, 160, 36, lambda C: lgrad(C, (255, 252, 244), (236, 226, 204)),
                                   border=(196, 150, 80, 255), bw=5), (48, 48, 48, 48))
    save("toplist_bg1", sliced_rrect(120, 120, 24, lambda C: lgrad(C, (255, 236, 170), (246, 200, 110)),
                                     border=(200, 120, 40, 255), bw=4), (32, 32, 32, 32))
    save("map_bg", map_tile())
    save("map_dot", map_dot())


# ---------------------------------------------------------------- preview

def preview(path):
    """The opening position as the table will show it, for a person to look at."""
    table = Image.open(os.path.join(OUT, "bg_table.png")).convert("RGBA")
    board = Image.open(os.path.join(OUT, "board.png"))
    bx, by = (table.width - board.width) // 2, 420
    table.alpha_composite(board, (bx, by))
    sprite = lambda n: Image.open(os.path.join(OUT, n + ".png")).convert("RGBA")

    def put(name, x, y, scale, dx=0.0, dy=0.0):
        im = sprite(name)
        im = im.resize((max(1, round(im.width * scale)), max(1, round(im.height * scale))), Image.LANCZOS)
        px = bx + ORIGIN + SPACE * x + dx * 100 * 1.45
        py = by + ORIGIN + SPACE * (9 - y) - dy * 100 * 1.45
        over_c(table, im, px, py)

    back = ["che", "ma", "xiang", "shi", "jiang", "shi", "xiang", "ma", "che"]
    pieces = []
    for x, k in enumerate(back):
        pieces += [("red", k, x, 0), ("black", k, x, 9)]
    for x in (1, 7):
        pieces += [("red", "pao", x, 2), ("black", "pao", x, 7)]
    for x in (0, 2, 4, 6, 8):
        pieces += [("red", "bing", x, 3), ("black", "bing", x, 6)]
    held = ("red", "pao", 7, 2)
    for x, y in ((7, 3), (7, 4), (7, 5), (7, 6)):
        put("chess_dot", x, y, 1.0)
    put("chess_step", 1, 7, 1.0)
    put("chess_step", 4, 7, 1.0)
    for colour, kind, x, y in pieces:
        if (colour, kind, x, y) == held:
            continue
        if (colour, kind, x, y) == ("black", "pao", 1, 7):
            x = 4
        put("shadow", x, y, 1.45, -0.092, -0.012)
        put("chess_bg_" + colour, x, y, 1.45)
        put("chess_%s_%s" % (kind, colour), x, y, 1.45 * 0.68, 0, 0.006)
        if (colour, kind, x, y) == ("black", "ma", 7, 9):
            put("chess_step_green", x, y, 1.45)
    colour, kind, x, y = held
    put("shadwo2", x, y, 1.45, -0.093, -0.103)
    put("chess_hold_" + colour, x, y, 1.45)
    put("chess_%s_%s" % (kind, colour), x, y, 1.45 * 0.73, -0.013, 0.053)
    over_c(table, sprite("title_logo"), table.width / 2, 220)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    table.convert("RGB").save(path)


# ---------------------------------------------------------------- main

# ---------------------------------------------------------------- home screen


def home_dot():
    """The red notice dot on a home button."""
    N, s = 40, 4
    img = Image.new("RGBA", (N * s, N * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((2 * s, 2 * s, (N - 2) * s, (N - 2) * s), fill=(255, 255, 255, 255))
    img.alpha_composite(shaped(rgrad(img.size, (255, 110, 90), (200, 20, 16)),
                               ellipse_mask(img.size, (5 * s, 5 * s, (N - 5) * s, (N - 5) * s))))
    return down(img, N, N)


def cadpa_badge():
    """The age-rating badge: a rounded shield with "8+" above "适龄提示"."""
    W, H, s = 96, 124, 3
    C = (W * s, H * s)
    img = Image.new("RGBA", C, (0, 0, 0, 0))
    img.alpha_composite(shaped(solid(C, (255, 255, 255, 255)), rrect_mask(C, (0, 0, C[0] - 1, C[1] - 1), 18 * s)))
    inner = (4 * s, 4 * s, C[0] - 5 * s, C[1] - 5 * s)
    img.alpha_composite(shaped(lgrad(C, (70, 190, 110), (30, 140, 70)), rrect_mask(C, inner, 15 * s)))
    over_c(img, text_img("8+", font("sans", 50 * s), (255, 255, 255, 255)), C[0] / 2, 44 * s)
    over_c(img, text_img("适龄提示", font("sans", 17 * s), (255, 255, 255, 255)), C[0] / 2, 98 * s)
    return down(img, W, H)


def home_tile(top, bot, edge):
    """A mode tile of the home screen: a rounded slab with a light rim (sliced)."""
    W = H = 120
    s = 4
    C = (W * s, H * s)
    img = Image.new("RGBA", C, (0, 0, 0, 0))
    img.alpha_composite(shaped(solid(C, edge), rrect_mask(C, (0, 6 * s, C[0] - 1, C[1] - 1), 30 * s)))
    img.alpha_composite(shaped(lgrad(C, top, bot), rrect_mask(C, (0, 0, C[0] - 1, C[1] - 7 * s), 30 * s)))
    ImageDraw.Draw(img).rounded_rectangle((4 * s, 4 * s, C[0] - 5 * s, C[1] - 11 * s), 26 * s,
                                          outline=lerp(top, (255, 255, 255), 0.55) + (210,), width=2 * s)
    return down(img, W, H)


def make_home():
    save("home_dot", home_dot())
    save("cadpa", cadpa_badge())
    save("home_tile_red", home_tile((236, 96, 64), (170, 40, 26), (110, 22, 14, 255)), (40, 40, 40, 44))
    save("home_tile_blue", home_tile((90, 150, 230), (40, 86, 170), (24, 50, 110, 255)), (40, 40, 40, 44))
    save("home_tile_wood", home_tile((190, 130, 74), (130, 80, 40), (80, 46, 20, 255)), (40, 40, 40, 44))


def main():
    args = sys.argv[1:]
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        if f.endswith(".png"):
            os.remove(os.path.join(OUT, f))
    save("board", draw_board())
    make_pieces()
    for i, spec in enumerate(AVATARS, 1):
        save("head%d" % i, avatar(spec))
    for i, (title, metal, stars) in enumerate(RANKS, 1):
        save("rank%d" % i, rank_badge(title, metal, stars))
    for n in range(10):
        save("__%d" % n, small_digit(n))
        save("_%d" % n, big_digit(n))
    save("badge", badge())
    save("dou1", bean(60))
    save("dou2", gem(60))
    save("dou1_big", bean(180))
    save("dou2_big", gem(180))
    save("sign_box", gift(False))
    save("sign_box2", gift(True))
    save("cbon", tickbox(True))
    save("cboff", tickbox(False))
    save("effect0", speaker_icon(False, False))
    save("effect1", speaker_icon(True, False))
    save("bg0", speaker_icon(False, True))
    save("bg1", speaker_icon(True, True))
    for p in (1, 2, 3):
        save("toplist_%d" % p, medal(p))
    save("toplist_bg2", sliced_rrect(120, 120, 24, lambda C: lgrad(C, (255, 248, 232), (244, 230, 204)),
                                     border=(170, 120, 70, 255), bw=3), (32, 32, 32, 32))
    save("sr", level_node(True))
    save("sl", level_node(False))
    # The summary's "rejoin": on to the next level, another match, the same level again.
    save("res3_cj_w", result_button("下一关", (255, 200, 70), (226, 120, 10), (150, 70, 6, 255), "next"))
    save("res3_cj_l", result_button("再来一局", (110, 210, 90), (36, 146, 48), (18, 90, 28, 255), "again"))
    save("res3_cj_r", result_button("重试", (96, 160, 236), (36, 90, 180), (20, 50, 112, 255), "again"))
    save("7i_06", seal_stamp("已准备"))
    save("mask", solid((8, 8), (255, 255, 255, 255)), (3, 3, 3, 3))
    save("white", solid((8, 8), (255, 255, 255, 255)), (3, 3, 3, 3))
    save("panel", panel(), (64, 64, 64, 64))
    save("button_red", button((240, 90, 70), (180, 30, 24), (120, 16, 12, 255)), (36, 34, 36, 40))
    save("button_green", button((110, 210, 90), (40, 150, 50), (20, 96, 30, 255)), (36, 34, 36, 40))
    save("button_yellow", button((255, 220, 90), (236, 160, 20), (160, 96, 10, 255)), (36, 34, 36, 40))
    save("bar_bg", sliced_rrect(80, 32, 16, lambda C: lgrad(C, (60, 34, 20), (100, 62, 36)),
                                border=(40, 20, 10, 255), bw=2), (16, 15, 16, 15))
    save("bar_fill", sliced_rrect(80, 32, 16, lambda C: lgrad(C, (255, 230, 110), (236, 140, 20))),
         (16, 15, 16, 15))
    save("toast_bg", sliced_rrect(80, 80, 28, lambda C: solid(C, (16, 12, 10, 190))), (30, 30, 30, 30))
    save("bg_home", bg_home())
    save("bg_table", bg_table())
    save("close", cross_button())
    save("back", back_button())
    save("wheel", wheel())
    save("wheel_pointer", wheel_pointer())
    save("title_logo", title_logo())
    make_home()
    reward_sprites()
    make_menu_sprites()
    with open(os.path.join(OUT, "book.json"), "w", encoding="utf-8") as f:
        json.dump({"sprites": dict(sorted(BOOK.items()))}, f, indent=1, ensure_ascii=False)
        f.write("\n")
    total = sum(os.path.getsize(os.path.join(OUT, e["file"])) for e in BOOK.values())
    print("make_sprites: %d sprites, %.1f MB in %s" % (len(BOOK), total / 1e6, OUT))
    if args[:1] == ["--preview"]:
        target = args[1] if len(args) > 1 else os.path.join(ROOT, "build", "preview.png")
        preview(target)
        print("make_sprites: preview in %s" % target)


if __name__ == "__main__":
    main()
