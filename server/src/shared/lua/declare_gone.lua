-- Takes a server as gone if it has not said it is alive within its time, in one step with its
-- own return (come_back.lua): either it is back first and stays, or it is marked gone first and
-- learns so when it comes back. Its inbox goes with it.
-- ARGV: the key prefix, the server.
if redis.call('EXISTS', ARGV[1] .. 'alive:' .. ARGV[2]) == 1 then
  return 0
end
redis.call('SET', ARGV[1] .. 'gone:' .. ARGV[2], '1', 'EX', 3600)
redis.call('DEL', ARGV[1] .. 'inbox:' .. ARGV[2])
return 1
