-- Pairs a ready player with whoever has waited longest on any live server, or queues it.
-- Runs as one step in Redis, so two servers can never take the same waiting player.
-- The queue is a sorted set scored by the time each player became ready, so that players who
-- come back to it (their server was cut off from here for a while) keep their places.
-- KEYS[1]: the queue. ARGV: the player's entry ("server|connection|client_id"), its server, its
-- connection, its client_id, the key prefix, the bound on an inbox's length, the time it became
-- ready (milliseconds), the number its server gave this offer.
-- Returns {the rival's entry, the rival's colour ("white" when it waited longer)}, or false when
-- the player waits. A rival on another server learns of the pairing in its server's inbox,
-- written here in the same step. The player's own server finds the pairing in its own inbox as
-- well, should the reply be lost with the link: a stream is read on from where the reader left
-- off after it reconnects, and there the pairing comes before any move the rival sends.
local queue = KEYS[1]
while true do
  local head = redis.call('ZPOPMIN', queue)
  if #head == 0 then
    redis.call('ZADD', queue, ARGV[7], ARGV[1])
    return false
  end
  local entry, since = head[1], tonumber(head[2])
  local server, connection = string.match(entry, '^([^|]*)|([^|]*)|')
  -- Players of a server that has stopped saying it is alive are dropped from the queue.
  if server and redis.call('EXISTS', ARGV[5] .. 'alive:' .. server) == 1 then
    local colour = 'white'
    if tonumber(ARGV[7]) < since then colour = 'black' end
    if server ~= ARGV[2] then
      redis.call('XADD', ARGV[5] .. 'inbox:' .. server, 'MAXLEN', '~', ARGV[6], '*',
                 'k', 'pair', 'to', connection, 'colour', colour,
                 's', ARGV[2], 'c', ARGV[3], 'id', ARGV[4])
      redis.call('XADD', ARGV[5] .. 'inbox:' .. ARGV[2], 'MAXLEN', '~', ARGV[6], '*',
                 'k', 'paired', 'n', ARGV[8], 'rival', entry, 'colour', colour)
    end
    return {entry, colour}
  end
end
