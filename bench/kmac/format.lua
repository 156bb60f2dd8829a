-- 100,000 formats of a real with two decimals.
local t0 = os.clock()
for i = 0, 99999 do
  t = string.format("%.2f", i * 0.5)
end
local ms = (os.clock() - t0) * 1000
assert(t == "49999.50")
print(string.format("%.3f", ms))
