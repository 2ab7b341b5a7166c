-- A server (re)joining: 1 if the others have taken it as gone meanwhile (declare_gone.lua), else
-- it says it is alive, in the same step, and gets 0.
-- ARGV: the key prefix, the server, how long its word holds (milliseconds).
if redis.call('EXISTS', ARGV[1] .. 'gone:' .. ARGV[2]) == 1 then
  return 1
end
redis.call('SET', ARGV[1] .. 'alive:' .. ARGV[2], '1', 'PX', ARGV[3])
return 0
