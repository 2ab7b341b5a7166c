-- Pairs a ready player with whoever has waited longest on any live server, or queues it.
-- Runs as one step in Redis, so two servers can never take the same waiting player.
-- KEYS[1]: the queue. ARGV: the player's entry ("server|connection|client_id"), its server, its
-- connection and client_id, the key prefix, the bound on an inbox's length.
-- Returns the entry of the rival, who waited and plays white, or false when the player waits.
-- A rival on another server learns of the pairing in its server's inbox, written here in the
-- same step, so no pairing is lost with the reply.
local queue = KEYS[1]
while true do
  local head = redis.call('LPOP', queue)
  if not head then
    redis.call('RPUSH', queue, ARGV[1])
    return false
  end
  local server, connection = string.match(head, '^([^|]*)|([^|]*)|')
  -- Players of a server that has stopped saying it is alive are dropped from the queue.
  if server and redis.call('EXISTS', ARGV[5] .. 'alive:' .. server) == 1 then
    if server ~= ARGV[2] then
      redis.call('XADD', ARGV[5] .. 'inbox:' .. server, 'MAXLEN', '~', ARGV[6], '*',
                 'k', 'pair', 'to', connection, 's', ARGV[2], 'c', ARGV[3], 'id', ARGV[4])
    end
    return head
  end
end
