#include "server/http_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/log.h"
#include "server/record_json.h"
#include "server/request.h"
#include "server/routes.h"

namespace xqs {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// How long an answer may take to leave, and how long a refused sender is read (and ignored)
// before the connection closes, so that it sees the refusal rather than a reset.
constexpr auto WRITE_DEADLINE = std::chrono::seconds(10);
constexpr auto DRAIN_DEADLINE = std::chrono::milliseconds(500);
constexpr size_t DRAIN_BYTES = 1 << 20;

std::string errorBody(const std::string& why) {
    return errorAnswer(why).dump();
}

// Open connections, in all and per peer address.
class ConnectionCount {
public:
    ConnectionCount(int total, int perAddress) : maxTotal_(total), maxPer_(perAddress) {}
    bool admit(const std::string& addr) {
        std::lock_guard lock(mutex_);
        if (total_ >= maxTotal_) return false;
        auto [it, fresh] = per_.try_emplace(addr, 0);
        if (it->second >= maxPer_) return false;
        ++it->second;
        ++total_;
        return true;
    }
    bool full() {
        std::lock_guard lock(mutex_);
        return total_ >= maxTotal_;
    }
    void release(const std::string& addr) {
        std::lock_guard lock(mutex_);
        --total_;
        auto it = per_.find(addr);
        if (it != per_.end() && --it->second <= 0) per_.erase(it);
    }

private:
    std::mutex mutex_;
    int total_ = 0;
    const int maxTotal_;
    const int maxPer_;
    std::unordered_map<std::string, int> per_;
};

class Connection;

// The connections of one I/O context that wait for a request, oldest first. Touched only by
// that context's thread, so it needs no lock.
struct IdleConnections {
    std::list<std::weak_ptr<Connection>> oldestFirst;
};

// How long the acceptor waits when it cannot take a connection (no descriptors, or the cap),
// doubling while the cause lasts, while the oldest idle connections are closed.
constexpr auto FIRST_BACKOFF = std::chrono::milliseconds(10);
constexpr auto LAST_BACKOFF = std::chrono::milliseconds(1000);

}  // namespace

struct HttpServer::Impl {
    Impl(Handlers& h, HttpLimits l, int ioThreads, bool log)
        : handlers(h),
          limits(l),
          accessLog(log),
          ioThreadCount(std::max(1, ioThreads)),
          count(l.connections, l.connectionsPerAddress),
          idle(static_cast<size_t>(ioThreadCount)),
          iocs(makeContexts(ioThreadCount)),
          acceptor(*iocs.front()),
          backoffTimer(*iocs.front()) {
        for (auto& ioc : iocs) keepRunning.push_back(net::make_work_guard(*ioc));
    }

    // One context per I/O thread, each run by its thread alone: no queue shared by all the
    // threads (and its lock), and a connection's handlers never run at once without a strand.
    static std::vector<std::unique_ptr<net::io_context>> makeContexts(int n) {
        std::vector<std::unique_ptr<net::io_context>> out;
        for (int i = 0; i < n; ++i) out.push_back(std::make_unique<net::io_context>(1));
        return out;
    }

    void accept();
    // Waits, closing idle connections meanwhile, then accepts again.
    void backOff();
    // Closes some of the oldest idle connections of every context.
    void shedIdle();

    Handlers& handlers;
    const HttpLimits limits;
    const bool accessLog;
    const int ioThreadCount;
    // Before the I/O parts: connections still queued there are counted out when they go.
    ConnectionCount count;
    // One per context; before the contexts, whose queued connections leave it when they go.
    std::vector<IdleConnections> idle;
    std::vector<std::unique_ptr<net::io_context>> iocs;
    // Keeps each context running while it has no connection yet.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    size_t nextContext = 0;  // connections are dealt to the contexts in turn
    tcp::acceptor acceptor;
    net::steady_timer backoffTimer;
    std::chrono::milliseconds backoff{0};
    // Requests whose reply has not been handed to their connection's context yet: a grant's
    // comes from a thread of the store's, which must not reach a context that is gone.
    std::atomic<int> unanswered{0};
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, HttpServer::Impl& server, std::string addr,
               IdleConnections& idle)
        : stream_(std::move(socket)), server_(server), addr_(std::move(addr)), idle_(idle) {}
    ~Connection() {
        leaveIdle();
        server_.count.release(addr_);
    }

    // Closes the connection if it still waits for a request: one that is being served is not
    // cut off. On its context's thread.
    void shed() {
        if (!idleListed_) return;
        leaveIdle();
        // Through the stream, which cancels its timer with the read.
        stream_.close();
    }

    void start() {
        net::dispatch(stream_.get_executor(),
                      [self = shared_from_this()] { self->waitForRequest(); });
    }

private:
    // Between requests the connection may idle; a request, once begun, has its deadline.
    void waitForRequest() {
        if (buffer_.size() > 0) {
            readRequest();
            return;
        }
        stream_.expires_after(server_.limits.idleTimeout);
        idleAt_ = idle_.oldestFirst.insert(idle_.oldestFirst.end(), weak_from_this());
        idleListed_ = true;
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](error_code ec, size_t n) {
                                    self->leaveIdle();
                                    if (ec) return;  // idle time-out, shed, or the peer left
                                    self->buffer_.commit(n);
                                    self->readRequest();
                                });
    }

    void leaveIdle() {
        if (!idleListed_) return;
        idle_.oldestFirst.erase(idleAt_);
        idleListed_ = false;
    }

    void readRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.headerBytes));
        parser_->body_limit(server_.limits.bodyBytes);
        parser_->eager(true);
        started_ = std::chrono::steady_clock::now();
        // A request already whole in the buffer (the usual case: it came in one piece) is
        // parsed here, with no read to wait for and so no deadline to set.
        error_code ec;
        while (buffer_.size() > 0 && !parser_->is_done()) {
            size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec || used == 0) break;
        }
        if (ec == http::error::need_more) ec = {};
        if (ec || parser_->is_done()) return onRead(ec);
        stream_.expires_after(server_.limits.requestDeadline);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](error_code ec, size_t) { self->onRead(ec); });
    }

    // Behind the trusted front the client is the address the front names; anyone else is the
    // socket's peer, whatever its headers say.
    std::string clientAddress(const Request& req) const {
        if (server_.limits.trustedProxy.empty() || addr_ != server_.limits.trustedProxy)
            return addr_;
        const std::string* named = req.header("x-real-ip");
        if (!named) return addr_;
        error_code ec;
        auto address = net::ip::make_address(*named, ec);
        return ec ? addr_ : address.to_string();
    }

    void onRead(error_code ec) {
        if (ec == http::error::end_of_stream || ec == net::error::eof ||
            ec == net::error::connection_reset || ec == net::error::operation_aborted)
            return;
        // A slow sender is dropped: the stream closed itself at the deadline.
        if (ec == beast::error::timeout) return;
        if (ec == http::error::header_limit) return refuse(431, "request header block too large");
        if (ec == http::error::body_limit) return refuse(413, "request too large");
        if (ec) return refuse(400, "bad request");

        auto& msg = parser_->get();
        Request req;
        req.method = std::string(msg.method_string());
        std::string_view target(msg.target().data(), msg.target().size());
        size_t q = target.find('?');
        req.path = std::string(target.substr(0, q));
        bool formOk = true;
        if (q != std::string_view::npos) formOk = parseForm(target.substr(q + 1), req.params);
        for (const auto& field : msg) {
            std::string name(field.name_string());
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            req.headers.emplace(std::move(name), std::string(field.value()));
        }
        const std::string* type = req.header("content-type");
        if (req.method == "POST" && type &&
            type->rfind("application/x-www-form-urlencoded", 0) == 0) {
            formOk = formOk && parseForm(msg.body(), req.params);
        }
        req.remoteAddr = clientAddress(req);
        keepAlive_ = msg.keep_alive();
        method_ = req.method;
        path_ = req.path;
        parser_.reset();
        if (!formOk) return refuse(400, "malformed percent escape");

        // Reads are answered here and now. A grant's reply comes once its batch is durable,
        // from the store's thread, and is written here; the connection holds no thread meanwhile.
        stream_.expires_never();
        server_.unanswered.fetch_add(1, std::memory_order_relaxed);
        serve(server_.handlers, std::move(req), [self = shared_from_this()](Reply reply) mutable {
            auto& server = self->server_;
            auto executor = self->stream_.get_executor();
            // The connection goes along with its reply: this callback may end on the store's
            // thread, which must never be the one to close the connection.
            net::dispatch(executor, [self = std::move(self), reply = std::move(reply)]() mutable {
                self->write(std::move(reply), self->keepAlive_);
            });
            if (server.unanswered.fetch_sub(1, std::memory_order_acq_rel) == 1)
                server.unanswered.notify_all();
        });
    }

    void refuse(int status, const std::string& why) {
        parser_.reset();
        Reply r;
        r.status = status;
        r.body = errorBody(why);
        if (method_.empty()) method_ = "-";
        write(std::move(r), false);
    }

    // The head is written here into a buffer the connection keeps, and goes out with the body
    // in one send: Beast's serializer costs more than the rest of a read's answer.
    void write(Reply reply, bool keepAlive) {
        if (server_.accessLog) logAccess(reply.status);
        method_.clear();
        head_.assign("HTTP/1.1 ");
        appendNumber(head_, reply.status);
        head_.push_back(' ');
        auto reason = http::obsolete_reason(static_cast<http::status>(reply.status));
        head_.append(reason.data(), reason.size());
        head_.append("\r\nContent-Type: ").append(reply.contentType);
        for (const auto& [name, value] : reply.headers)
            head_.append("\r\n").append(name).append(": ").append(value);
        if (!keepAlive) head_.append("\r\nConnection: close");
        head_.append("\r\nContent-Length: ");
        appendNumber(head_, reply.body.size());
        head_.append("\r\n\r\n");
        body_ = std::move(reply.body);
        stream_.expires_after(WRITE_DEADLINE);
        std::array<net::const_buffer, 2> answer{net::buffer(head_), net::buffer(body_)};
        net::async_write(stream_, answer,
                         [self = shared_from_this(), keepAlive](error_code ec, size_t) {
                             if (ec) return;
                             if (keepAlive) return self->waitForRequest();
                             self->closeAfterDrain();
                         });
    }

    template <typename Number>
    static void appendNumber(std::string& out, Number n) {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        out.append(digits, end);
    }

    // Half-closes, then reads what the peer still sends for a moment and drops it.
    void closeAfterDrain() {
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(DRAIN_DEADLINE);
        drain();
    }
    void drain() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(16384),
                                [self = shared_from_this()](error_code ec, size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->drained_ > DRAIN_BYTES) return;
                                    self->drain();
                                });
    }

    // The path only: queries and bodies carry account ids.
    void logAccess(int status) {
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - started_)
                      .count();
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.2fms", static_cast<double>(us) / 1000.0);
        logLine(logSafe(method_.empty() ? "-" : method_, 16) + " " + logSafe(path_) + " " +
                std::to_string(status) + " " + ms);
    }

    beast::tcp_stream stream_;
    HttpServer::Impl& server_;
    const std::string addr_;
    IdleConnections& idle_;
    std::list<std::weak_ptr<Connection>>::iterator idleAt_;
    bool idleListed_ = false;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keepAlive_ = false;
    std::string method_, path_;
    std::string head_, body_;  // the answer being written
    std::chrono::steady_clock::time_point started_;
    size_t drained_ = 0;
};

}  // namespace

void HttpServer::Impl::accept() {
    // At the cap, no connection is taken until one goes: the oldest idle ones are made to.
    if (count.full()) return backOff();
    size_t index = nextContext++ % iocs.size();
    net::io_context& target = *iocs[index];
    acceptor.async_accept(target, [this, index](error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted) return;
        if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
            ec.value() == ENFILE || ec == net::error::no_memory) {
            // Out of descriptors: the waiting connection stays queued in the kernel while
            // idle ones are closed to make room. Accepting at once again would only fail again.
            logLimited("accept", "error: accept: " + ec.message() + "; closing idle connections");
            return backOff();
        }
        backoff = std::chrono::milliseconds(0);
        if (!ec) {
            error_code e;
            auto peer = socket.remote_endpoint(e);
            std::string addr = e ? std::string("?") : peer.address().to_string();
            socket.set_option(tcp::no_delay(true), e);
            if (count.admit(addr)) {
                std::make_shared<Connection>(std::move(socket), *this, addr, idle[index])->start();
            } else {
                // Past the cap of its address: a short refusal, written without waiting, and
                // closed.
                std::string body = errorBody("too many connections from this address");
                std::string res =
                    "HTTP/1.1 429 Too Many Requests\r\nContent-Type: " +
                    std::string("application/json; charset=utf-8") +
                    "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body;
                socket.non_blocking(true, e);
                socket.write_some(net::buffer(res), e);
                socket.shutdown(tcp::socket::shutdown_both, e);
                socket.close(e);
            }
        } else {
            logLimited("accept", "error: accept: " + ec.message());
        }
        accept();
    });
}

void HttpServer::Impl::backOff() {
    shedIdle();
    backoff = std::clamp(backoff * 2, FIRST_BACKOFF, LAST_BACKOFF);
    backoffTimer.expires_after(backoff);
    backoffTimer.async_wait([this](error_code ec) {
        if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
        accept();
    });
}

void HttpServer::Impl::shedIdle() {
    for (size_t i = 0; i < iocs.size(); ++i) {
        net::post(*iocs[i], [this, i] {
            // An eighth of the idle ones each round, and at least one: the cause may last.
            auto& list = idle[i].oldestFirst;
            size_t n = std::max<size_t>(1, list.size() / 8);
            while (n-- > 0 && !list.empty()) {
                if (auto c = list.front().lock()) {
                    c->shed();
                } else {
                    list.pop_front();
                }
            }
        });
    }
}

HttpServer::HttpServer(Handlers& handlers, HttpLimits limits, int ioThreads, bool accessLog)
    : impl_(std::make_unique<Impl>(handlers, limits, ioThreads, accessLog)) {}

HttpServer::~HttpServer() {
    stop();
    // Grants still settling hand their replies to the (stopped) contexts, which then drop them.
    for (int n = impl_->unanswered.load(); n != 0; n = impl_->unanswered.load())
        impl_->unanswered.wait(n);
}

int HttpServer::listen(const std::string& address, int port) {
    error_code ec;
    auto addr = net::ip::make_address(address, ec);
    if (ec) return -1;
    tcp::endpoint ep(addr, static_cast<unsigned short>(port));
    auto& a = impl_->acceptor;
    a.open(ep.protocol(), ec);
    if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return -1;
    return a.local_endpoint().port();
}

void HttpServer::run() {
    impl_->accept();
    std::vector<std::thread> threads;
    for (size_t i = 1; i < impl_->iocs.size(); ++i)
        threads.emplace_back([this, i] { impl_->iocs[i]->run(); });
    impl_->iocs.front()->run();
    for (auto& t : threads) t.join();
}

void HttpServer::stop() {
    net::post(impl_->acceptor.get_executor(), [this] {
        error_code ignored;
        impl_->acceptor.close(ignored);
        impl_->backoffTimer.cancel();
    });
    for (auto& ioc : impl_->iocs) ioc->stop();
}

}  // namespace xqs
