-- Takes every entry of one server out of the queue: its players wait on the server itself
-- while it is cut off from here, and come back as new entries when it returns.
-- KEYS[1]: the queue. ARGV[1]: the server.
local mark = ARGV[1] .. '|'
for _, entry in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  if string.sub(entry, 1, #mark) == mark then
    redis.call('ZREM', KEYS[1], entry)
  end
end
return 0
