-- 100,000 calls of a function with two arguments.
function add(a, b)
  return a + b
end
local t0 = os.clock()
total = 0
for i = 0, 99999 do
  total = add(total, i)
end
local ms = (os.clock() - t0) * 1000
assert(total == 4999950000)
print(string.format("%.3f", ms))
