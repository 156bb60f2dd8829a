-- 100,000 appends of one character to a text.
local t0 = os.clock()
s = ""
for i = 1, 100000 do
  s = s .. "x"
end
local ms = (os.clock() - t0) * 1000
assert(#s == 100000)
print(string.format("%.3f", ms))
