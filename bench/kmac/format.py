# 100,000 formats of a real with two decimals.
import time
t0 = time.perf_counter()
for i in range(100000):
    t = "%.2f" % (i * 0.5)
ms = (time.perf_counter() - t0) * 1000
assert t == "49999.50"
print("%.3f" % ms)
