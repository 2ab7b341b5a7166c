/*
 * Keeps one asynchronous hiredis connection alive on the Qt event loop and reconnects after each
 * loss. start arms the answer check and makes the first attempt; failed attempts retry on
 * retry_timer_. connect_timer_ drops an attempt that hangs, and answer_timer_ drops a link whose
 * commands go unanswered too long. came_up and went_down report each change of state.
 */
#include <server/shared/redis_link.h>

#include <hiredis/adapters/qt.h>
#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <arpa/inet.h>
#include <netdb.h>

#include <thread>

namespace server {

RedisLink::RedisLink(std::string host, int port, Timing timing, QObject* parent)
    : QObject(parent),
      host_(std::move(host)),
      port_(port),
      timing_(timing),
      adapter_(std::make_unique<RedisQtAdapter>()) {
  retry_timer_.setSingleShot(true);
  retry_timer_.setInterval(timing_.retry);
  connect(&retry_timer_, &QTimer::timeout, this, &RedisLink::connect_now);
  connect_timer_.setSingleShot(true);
  connect_timer_.setInterval(timing_.connect_time);
  connect(&connect_timer_, &QTimer::timeout, this, &RedisLink::drop);
  // The check runs every quarter of the answer time, but at least every 10 ms. With an answer_time
  // of 2000 ms it runs every 500 ms, so a silent link is dropped between 2000 and 2500 ms after
  // its last answer.
  answer_timer_.setInterval(std::max(timing_.answer_time / 4, std::chrono::milliseconds(10)));
  connect(&answer_timer_, &QTimer::timeout, this, &RedisLink::check_answers);
}

RedisLink::~RedisLink() {
  // This is set first, so callbacks hiredis runs while freeing neither call handlers nor start a
  // retry.
  closing_ = true;
  if (context_ != nullptr) {
    redisAsyncContext* context = std::exchange(context_, nullptr);
    redisAsyncFree(context);
  }
  // The adapter forgets a context only by being given another, and writes into its last one when
  // it goes: a blank context, alive until then, takes that write instead of a freed one.
  redisAsyncContext blank{};
  adapter_->setContext(&blank);
  adapter_.reset();
}

void RedisLink::start() {
  answer_timer_.start();
  connect_now();
}

// The Lookup is shared with the resolver thread through shared_ptr. A result arriving after a
// reset, or after the link is gone, lands in the thread's own copy.
struct RedisLink::Lookup {
  std::mutex mutex;
  bool done = false;
  std::string address;  // empty when the name was not found
};

// A numeric address is used at once. For a name, the first call starts a lookup and returns empty,
// and later calls return empty until it finishes; the result is then taken once. A failed lookup
// starts another straight away, so each retry polls again.
std::string RedisLink::address_now() {
  in6_addr numeric{};
  if (::inet_pton(AF_INET, host_.c_str(), &numeric) == 1 ||
      ::inet_pton(AF_INET6, host_.c_str(), &numeric) == 1)
    return host_;
  if (lookup_) {
    std::lock_guard lock(lookup_->mutex);
    if (!lookup_->done) return {};
    std::string found = lookup_->address;
    lookup_.reset();  // the next attempt looks again, as the address may change
    if (!found.empty()) return found;
  }
  lookup_ = std::make_shared<Lookup>();
  std::thread([lookup = lookup_, host = host_] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string address;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
      // IPv4 first, as Redis listens on it by default; IPv6 where the name has nothing else.
      const addrinfo* chosen = found;
      for (const addrinfo* each = found; each != nullptr; each = each->ai_next)
        if (each->ai_family == AF_INET) {
          chosen = each;
          break;
        }
      char text[INET6_ADDRSTRLEN] = {};
      const void* where =
          chosen->ai_family == AF_INET
              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(chosen->ai_addr)->sin_addr)
              : static_cast<const void*>(
                    &reinterpret_cast<sockaddr_in6*>(chosen->ai_addr)->sin6_addr);
      if (::inet_ntop(chosen->ai_family, where, text, sizeof text) != nullptr) address = text;
    }
    if (found != nullptr) ::freeaddrinfo(found);
    std::lock_guard lock(lookup->mutex);
    lookup->address = address;
    lookup->done = true;
  }).detach();
  return {};
}

void RedisLink::connect_now() {
  if (closing_ || context_ != nullptr) return;
  const std::string address = address_now();
  if (address.empty()) {
    retry_timer_.start();
    return;
  }
  redisAsyncContext* context = redisAsyncConnect(address.c_str(), port_);
  if (context == nullptr || context->err != 0) {
    if (context != nullptr) redisAsyncFree(context);
    retry_timer_.start();
    return;
  }
  context->data = this;
  adapter_->setContext(context);
  context_ = context;
  // Set after the adapter: setting it asks the event loop to watch for the connect's end.
  redisAsyncSetConnectCallback(context, &RedisLink::on_connect);
  redisAsyncSetDisconnectCallback(context, &RedisLink::on_disconnect);
  // If on_connect has not come within connect_time, drop frees the half-open context and schedules
  // a retry.
  connect_timer_.start();
}

void RedisLink::on_connect(const redisAsyncContext* context, int status) {
  auto* link = static_cast<RedisLink*>(context->data);
  link->connect_timer_.stop();
  if (status != REDIS_OK) {
    // hiredis frees the context after this call.
    link->context_ = nullptr;
    link->lost();
    return;
  }
  link->up_ = true;
  link->outstanding_ = 0;
  emit link->came_up();
}

void RedisLink::on_disconnect(const redisAsyncContext* context, int /*status*/) {
  auto* link = static_cast<RedisLink*>(context->data);
  // drop clears context_ before freeing, so a disconnect it causes leaves the field alone. lost
  // then runs twice, which still starts only one retry and emits went_down only once.
  if (link->context_ == context) link->context_ = nullptr;
  link->lost();
}

void RedisLink::lost() {
  // Commands on a dead link will never be answered, so the answer check must not count them.
  outstanding_ = 0;
  if (closing_) return;
  if (!retry_timer_.isActive()) retry_timer_.start();
  if (std::exchange(up_, false)) emit went_down();
}

void RedisLink::drop() {
  if (context_ == nullptr) return;
  redisAsyncContext* context = std::exchange(context_, nullptr);
  connect_timer_.stop();
  redisAsyncFree(context);  // outstanding callbacks get no reply; a connected one says goodbye
  lost();
}

void RedisLink::check_answers() {
  if (up_ && outstanding_ > 0 &&
      std::chrono::steady_clock::now() - last_answer_ > timing_.answer_time)
    drop();
}

bool RedisLink::command(const std::vector<std::string>& arguments, OnReply on_reply) {
  // Returns false when the link is down or hiredis refuses the command; the callback then never
  // runs.
  if (!up_ || context_ == nullptr) return false;
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  argv.reserve(arguments.size());
  lengths.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    argv.push_back(argument.data());
    lengths.push_back(argument.size());
  }
  auto data = std::make_unique<OnReply>(std::move(on_reply));
  if (redisAsyncCommandArgv(context_, &RedisLink::on_reply, data.get(),
                            static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
    return false;
  data.release();  // on_reply takes it back
  // Timing starts at the first command after an idle spell, so a busy link measures silence since
  // its last answer rather than since each send.
  if (outstanding_++ == 0) last_answer_ = std::chrono::steady_clock::now();
  return true;
}

void RedisLink::on_reply(redisAsyncContext* context, void* reply, void* data) {
  // The handler is freed on every path. A null reply, given to commands cut off by a lost link,
  // does not count as an answer but still reaches the handler.
  std::unique_ptr<OnReply> handler(static_cast<OnReply*>(data));
  auto* link = static_cast<RedisLink*>(context->data);
  if (link->closing_) return;
  if (reply != nullptr) {
    if (link->outstanding_ > 0) --link->outstanding_;
    link->last_answer_ = std::chrono::steady_clock::now();
  }
  if (*handler) (*handler)(static_cast<const redisReply*>(reply));
}

}  // namespace server
