#!/usr/bin/env python3
"""The web build's data: assets/ as the browser gets it, and the fonts it bundles.

    web-assets.py SOURCE_ROOT OUT

OUT/assets is assets/ with the sounds as Ogg Vorbis (a tenth of the WAV files' size; the
sound list names the new files), the pictures with a palette where that looks the same, and OUT/fonts holds Noto Sans and Serif CJK SC cut down to what
the game can show: the UI face to GB2312 (any name a player or the server may give) and the
game's own characters, the piece face to the game's own characters. The game's own characters
are every character of the assets and of the client's and server's sources. Each output is
made again only when what it is made from changed.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

NOTO = '/usr/share/fonts/opentype/noto'
FACES = {'sans': 'NotoSansCJK-Regular.ttc', 'serif': 'NotoSerifCJK-Regular.ttc'}
SC = 2  # the Simplified Chinese face in Noto's collections: JP, KR, SC, TC, HK
# How each kind is made: part of its key, so that a change here makes it again.
SUBSET = ['--no-hinting', '--desubroutinize']  # a plain outline table packs smaller
PNGQUANT = ['--quality=70-95', '--speed=1', '--strip', '--skip-if-larger', '--force']
VORBIS = ['-C', '3']
SOURCES = ['rules', 'ai', 'engine', 'host', 'account', 'shell', 'table', 'menus', 'app', 'server']


def gb2312():
    chars = []
    for hi in range(0xA1, 0xF8):
        for lo in range(0xA1, 0xFF):
            try:
                chars.append(bytes([hi, lo]).decode('gb2312'))
            except UnicodeDecodeError:
                pass
    return chars


def game_chars(root):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for top in ['assets'] + SOURCES:
        for base, _, files in os.walk(os.path.join(root, top)):
            for f in files:
                if f.endswith(('.json', '.txt', '.cpp', '.h', '.html')):
                    with open(os.path.join(base, f), encoding='utf-8', errors='ignore') as fh:
                        chars |= set(fh.read())
    return set(c for c in chars if c >= ' ')


KEYS = None  # OUT/keys: what each output was made from, beside the packed folders


def stamp(out):
    return os.path.join(KEYS, os.path.relpath(out, os.path.dirname(KEYS)))


def stale(out, key):
    s = stamp(out)
    return not (os.path.exists(out) and os.path.exists(s) and open(s).read() == key)


def done(out, key):
    os.makedirs(os.path.dirname(stamp(out)), exist_ok=True)
    open(stamp(out), 'w').write(key)


def subset(face, chars, out):
    key = hashlib.sha256((FACES[face] + str(SUBSET) + ''.join(sorted(chars))).encode()).hexdigest()
    if not stale(out, key):
        return
    text = out + '.chars'
    open(text, 'w', encoding='utf-8').write(''.join(sorted(chars)))
    subprocess.run(['pyftsubset', os.path.join(NOTO, FACES[face]), '--font-number=%d' % SC,
                    '--text-file=' + text, '--output-file=' + out] + SUBSET, check=True)
    os.remove(text)
    done(out, key)


def file_key(path):
    st = os.stat(path)
    return '%d-%d' % (st.st_size, st.st_mtime_ns)


def copy_assets(src, out):
    sounds = os.path.join(src, 'sounds', 'sounds.json')
    listed = json.load(open(sounds, encoding='utf-8'))
    kept = set()
    for base, _, files in os.walk(src):
        rel = os.path.relpath(base, src)
        os.makedirs(os.path.join(out, rel), exist_ok=True)
        for f in files:
            s = os.path.join(base, f)
            d = os.path.normpath(os.path.join(out, rel, f))
            if rel == 'sounds' and f.endswith('.wav'):
                d = d[:-4] + '.ogg'
                if stale(d, file_key(s) + str(VORBIS)):
                    subprocess.run(['sox', s] + VORBIS + [d], check=True)
                    done(d, file_key(s) + str(VORBIS))
                kept.add(d)
                continue
            if rel == 'sounds' and f == 'sounds.json':
                continue
            if f.endswith('.png'):
                # Down to a palette of at most 256 colours with alpha, where that still looks
                # like the original (pngquant's quality floor); else the original as it is.
                if stale(d, file_key(s) + str(PNGQUANT)):
                    shutil.copy2(s, d)
                    r = subprocess.run(['pngquant'] + PNGQUANT + ['--output', d, s])
                    if r.returncode not in (0, 98, 99):  # 98, 99: kept as it was
                        r.check_returncode()
                    done(d, file_key(s) + str(PNGQUANT))
                kept.add(d)
                continue
            if stale(d, file_key(s)):
                shutil.copy2(s, d)
                done(d, file_key(s))
            kept.add(d)
    for entry in listed['sounds'].values():
        if entry['file'].endswith('.wav'):
            entry['file'] = entry['file'][:-4] + '.ogg'
    d = os.path.join(out, 'sounds', 'sounds.json')
    json.dump(listed, open(d, 'w', encoding='utf-8'), ensure_ascii=False, indent=1)
    kept.add(d)
    # What assets/ no longer has goes from the copy too.
    for base, _, files in os.walk(out):
        for f in files:
            if os.path.join(base, f) not in kept:
                os.remove(os.path.join(base, f))


def main():
    global KEYS
    root, out = sys.argv[1], sys.argv[2]
    KEYS = os.path.join(out, 'keys')
    copy_assets(os.path.join(root, 'assets'), os.path.join(out, 'assets'))
    os.makedirs(os.path.join(out, 'fonts'), exist_ok=True)
    own = game_chars(root)
    subset('sans', own | set(gb2312()), os.path.join(out, 'fonts', 'sans.otf'))
    subset('serif', own, os.path.join(out, 'fonts', 'serif.otf'))


if __name__ == '__main__':
    main()
