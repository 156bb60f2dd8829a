# 100,000 calls of a function with two arguments.
import time


def add(a, b):
    return a + b


t0 = time.perf_counter()
total = 0
for i in range(100000):
    total = add(total, i)
ms = (time.perf_counter() - t0) * 1000
assert total == 4999950000
print("%.3f" % ms)
