#!/usr/bin/env python3
"""Writes vectors.json: fixed drawings with the trace each must encode to,
the points the thinning keeps, and what each trace decodes to. Written
apart from the pages' code, from the byte layout alone, so the two can be
checked against each other.  Run: python3 vectors.py > vectors.json"""
import base64
import json
import math

W, H = 360, 198
LIMIT = 224


def lcg(seed):
    while True:
        seed = (seed * 1103515245 + 12345) % 2147483648
        yield seed


def seg_dist(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    l2 = dx * dx + dy * dy
    u = min(1.0, max(0.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2)) if l2 > 0 else 0.0
    ex = p[0] - (a[0] + u * dx)
    ey = p[1] - (a[1] + u * dy)
    return math.sqrt(ex * ex + ey * ey)


def span(pts, k, s, e):
    if e - s < 2:
        return None
    pick, far = (s + e) // 2, 0.0
    for i in range(s + 1, e):
        d = seg_dist(pts[i], pts[s], pts[e])
        if d > far:
            far, pick = d, i
    return [k, s, e, pick, far * far + (e - s) * 0.0000001]


def simplify(strokes, limit):
    if sum(len(s['points']) for s in strokes) <= limit:
        return strokes
    keep = []
    for s in strokes:
        n = len(s['points'])
        keep.append({0, n - 1})
    budget = limit - sum(len(k) for k in keep)
    cands = [c for c in (span(s['points'], k, 0, len(s['points']) - 1) for k, s in enumerate(strokes)) if c]
    while budget > 0 and cands:
        best = 0
        for i in range(1, len(cands)):
            if cands[i][4] > cands[best][4]:
                best = i
        c = cands[best]
        last = cands.pop()
        if best < len(cands):
            cands[best] = last
        k, s, e, pick, _ = c
        keep[k].add(pick)
        budget -= 1
        for cc in (span(strokes[k]['points'], k, s, pick), span(strokes[k]['points'], k, pick, e)):
            if cc:
                cands.append(cc)
    return [{'ink': s['ink'], 'points': [p for j, p in enumerate(s['points']) if j in keep[k]]} for k, s in enumerate(strokes)]


def q(v):
    return int(math.floor(min(1.0, max(0.0, v)) * 255 + 0.5))


def encode(strokes):
    thin = simplify(strokes, LIMIT)
    times, clock, first = [], 0.0, True
    for s in thin:
        row = []
        for i, p in enumerate(s['points']):
            if first:
                clock = 0.0
            elif i == 0:
                clock += 125
            else:
                clock += min(170.0, max(10.0, p[2] - s['points'][i - 1][2]))
            first = False
            row.append(clock)
        times.append(row)
    total = clock or 1.0
    out = bytearray([1])
    for s, row in zip(thin, times):
        out += bytes([s['ink'], len(s['points'])])
        for p, t in zip(s['points'], row):
            out += bytes([q(p[0] / W), q(p[1] / H), q(t / total)])
    return base64.urlsafe_b64encode(bytes(out)).decode().rstrip('='), thin


def decode(text):
    b = base64.urlsafe_b64decode(text + '=' * (-len(text) % 4))
    out, at = [], 1
    while at < len(b):
        ink, n = b[at], b[at + 1]
        at += 2
        pts = []
        for _ in range(n):
            pts.append({'x': b[at] * 360 / 255, 'y': b[at + 1] * 198 / 255, 't': b[at + 2] / 255})
            at += 3
        out.append({'ink': ink, 'points': pts})
    return out


def stroke(ink, pts):
    return {'ink': ink, 'points': pts}


def wander(seed, n, t0=0, step=16):
    """A stroke wandering over the whole area, times `step` ms apart."""
    r = lcg(seed)
    x, y, pts = 180.0, 99.0, []
    for i in range(n):
        x = min(359.0, max(1.0, x + (next(r) % 4001 - 2000) / 100))
        y = min(197.0, max(1.0, y + (next(r) % 2401 - 1200) / 100))
        pts.append([x, y, t0 + i * step])
    return pts


cases = []


def case(name, strokes):
    trace, thin = encode(strokes)
    js = lambda ss: [{'ink': s['ink'], 'points': [{'x': p[0], 'y': p[1], 't': p[2]} for p in s['points']]} for s in ss]
    cases.append({'name': name, 'drawing': js(strokes), 'simplified': js(thin), 'trace': trace, 'decoded': decode(trace)})


case('a single point', [stroke(2, [[100, 50, 7]])])
case('gaps held between 10 and 170 ms', [
    stroke(0, [[10, 10, 1000], [20, 12, 1003], [30, 15, 1400], [40, 20, 1450]]),
    stroke(4, [[300, 150, 9000], [310, 160, 9020]]),
])
case('points off the area held at its edges', [stroke(1, [[-20, 250, 0], [400, -5, 40], [180, 99, 80]])])
case('300 points thinned to 224', [stroke(0, wander(1, 120)), stroke(3, wander(2, 100)), stroke(2, wander(3, 80))])
case('a straight line keeps evenly split points', [stroke(4, [[10 + i, 100, i * 10] for i in range(300)])])
case('a full area of 16 strokes', [stroke(k % 5, wander(100 + k, 64, k * 2000)) for k in range(16)])
case('a stroke of 1024 points', [stroke(3, wander(7, 1024, 0, 8))])

print(json.dumps({'cases': cases}, indent=1))
