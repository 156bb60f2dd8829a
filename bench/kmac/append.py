# 100,000 appends of one character to a text.
import time
t0 = time.perf_counter()
s = ""
for i in range(100000):
    s = s + "x"
ms = (time.perf_counter() - t0) * 1000
assert len(s) == 100000
print("%.3f" % ms)
