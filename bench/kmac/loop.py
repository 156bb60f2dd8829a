# A million iterations of two arithmetic assignments (named globals, as kmac's variables are).
import time
t0 = time.perf_counter()
x = 0
y = 0
for i in range(1000000):
    x = x + i * 2
    y = y - 1
ms = (time.perf_counter() - t0) * 1000
assert x == 999999000000 and y == -1000000
print("%.3f" % ms)
