#!/usr/bin/env python3
# Writes the DXF benchmark file: an R12 drawing of 20,000 entities (lines,
# circles, arcs, texts, polylines and block inserts in turn), made by ezdxf.
#   tools/make_dxf_bench.py <out.dxf> [count]
import sys

import ezdxf

out = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
doc = ezdxf.new('R12')
for name in ('PIPES', 'VALVES', 'TEXTS'):
    doc.layers.new(name)
block = doc.blocks.new('VALVE', base_point=(0, 0))
block.add_line((0, 0), (2, 1))
block.add_line((0, 1), (2, 0))
msp = doc.modelspace()
for i in range(count):
    x, y = (i % 200) * 5.0, (i // 200) * 4.0
    kind = i % 6
    if kind == 0:
        msp.add_line((x, y), (x + 3, y + 2), dxfattribs={'layer': 'PIPES'})
    elif kind == 1:
        msp.add_circle((x, y), 1.5)
    elif kind == 2:
        msp.add_arc((x, y), 2, 15, 200)
    elif kind == 3:
        msp.add_text('P-%d' % i, dxfattribs={'height': 1.2, 'insert': (x, y), 'layer': 'TEXTS'})
    elif kind == 4:
        msp.add_polyline2d([(x, y), (x + 2, y), (x + 2, y + 2), (x + 4, y + 3)])
    else:
        msp.add_blockref('VALVE', (x, y), dxfattribs={'layer': 'VALVES'})
doc.saveas(out)
