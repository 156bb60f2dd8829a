-- A million iterations of two arithmetic assignments (named globals, as kmac's variables are).
local t0 = os.clock()
x = 0
y = 0
for i = 0, 999999 do
  x = x + i * 2
  y = y - 1
end
local ms = (os.clock() - t0) * 1000
assert(x == 999999000000 and y == -1000000)
print(string.format("%.3f", ms))
