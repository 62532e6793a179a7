// What a polling logger costs the terminal: the loggers' door served by the shown window while
// a client asks 100 requests a second, the mix TLF sends (mostly text.get_rx_length, now and
// then text.get_rx and log.get_call), with a day's text in the receive window and characters
// arriving. The cost is the window thread's CPU time with the requests less the same time
// without them, in percent of one core; first over one kept-open connection (as TLF's client
// keeps it), then a connection per request (as Python's xmlrpc.client makes them). Prints the
// requests' round trips too. Exits 1 when a request fails, or when the cost over a kept-open
// connection (a polling logger's way) reaches 2% of one core.
//   bench-logger-door [SECONDS_PER_PHASE]
#include "BenchWindow.h"
#include "terminal/WindowDoor.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string request(const std::string &method, const std::string &parameters = {})
{
    const std::string body = "<?xml version=\"1.0\"?><methodCall><methodName>" + method +
                             "</methodName><params>" + parameters + "</params></methodCall>";
    return "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

int connectTo(quint16 port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Reads one whole response: its headers, then as many bytes as they announce.
bool readResponse(int s)
{
    std::string got;
    char buffer[4096];
    for (;;) {
        const std::size_t end = got.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::size_t at = got.find("Content-Length: ");
            const std::size_t length =
                at == std::string::npos ? 0 : std::stoul(got.substr(at + 16));
            if (got.size() >= end + 4 + length)
                return got.compare(0, 12, "HTTP/1.1 200") == 0;
        }
        const ssize_t n = ::read(s, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        got.append(buffer, std::size_t(n));
    }
}

struct Polling {
    int answered = 0, failed = 0;
    std::vector<double> roundTripsMs;
};

// 100 requests a second for `seconds`, in TLF's mix; one connection, or one per request.
Polling poll(quint16 port, double seconds, bool keepOpen)
{
    Polling result;
    const std::string length = request("text.get_rx_length");
    const std::string text = request(
        "text.get_rx", "<param><value><i4>0</i4></value></param><param><value><i4>1</i4></value>"
                       "</param>");
    const std::string call = request("log.get_call");
    int s = keepOpen ? connectTo(port) : -1;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < int(seconds * 100); ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
        const std::string &r = i % 10 == 5 ? text : i % 10 == 9 ? call : length;
        const auto sent = std::chrono::steady_clock::now();
        if (!keepOpen)
            s = connectTo(port);
        const bool ok =
            s >= 0 && ::write(s, r.data(), r.size()) == ssize_t(r.size()) && readResponse(s);
        result.roundTripsMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                .count());
        (ok ? result.answered : result.failed)++;
        if (!keepOpen && s >= 0) {
            ::close(s);
            s = -1;
        }
    }
    if (s >= 0)
        ::close(s);
    return result;
}

// The window thread's share of one core, in percent, over `seconds` of its event loop alone, or
// while `polling` runs beside it on a thread of its own (its result into *polled).
double windowCpuPercent(double seconds, Polling *polled, const std::function<Polling()> &polling)
{
    std::thread worker;
    std::atomic<bool> done{false};
    if (polling)
        worker = std::thread([&] {
            *polled = polling();
            done = true;
        });
    const double cpu = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (polling ? done.load() : wall.elapsed() >= seconds * 1000)
            loop.quit();
    });
    check.start(50);
    loop.exec();
    const double used = threadCpuSeconds() - cpu;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    if (worker.joinable())
        worker.join();
    return 100.0 * used / elapsed;
}

void report(const char *what, double percent, const Polling &p)
{
    std::vector<double> trips = p.roundTripsMs;
    std::sort(trips.begin(), trips.end());
    const double median = trips.empty() ? 0 : trips[trips.size() / 2];
    const double worst = trips.empty() ? 0 : trips.back();
    std::printf("  %-36s %5.2f %% of one core; %d answered, %d failed; round trip median "
                "%.2f ms, worst %.2f ms\n",
                what, percent, p.answered, p.failed, median, worst);
}

} // namespace

int main(int argc, char *argv[])
{
    BenchWindow window(argc, argv);
    const double seconds = BenchWindow::count(argc, argv, 10);
    TForm1 &form = window.form;
    WindowDoor door(form);
    if (!door.open(0)) {
        std::fprintf(stderr, "bench-logger-door: %s\n", qPrintable(door.door().error()));
        return 2;
    }
    // A day's text in the receive window, and RTTY arriving at six characters a second.
    const QString line =
        QStringLiteral("RYRYRY CQ CQ DE ZZ9ZZZ THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 73\n");
    form.Text->setPlainText(line.repeated(500000 / int(line.size())));
    const QByteArray incoming = "CQ CQ DE ZZ9ZZZ ZZ9ZZZ PSE K\r\n";
    int next = 0;
    QTimer arriving;
    QObject::connect(&arriving, &QTimer::timeout,
                     [&] { window.engine.raiseChar(incoming[next++ % incoming.size()]); });
    arriving.start(165);

    const quint16 port = door.door().port();
    std::printf("loggers' door: 100 requests a second (TLF's mix) for %.0f s per phase, with "
                "%lld characters in the receive window\n",
                seconds, qlonglong(form.Text->document()->characterCount()));
    Polling none;
    const double idle = windowCpuPercent(seconds, &none, {});
    std::printf("  %-36s %5.2f %% of one core\n", "window alone (characters arriving)", idle);
    Polling kept, fresh;
    const double keptCpu =
        windowCpuPercent(seconds, &kept, [&] { return poll(port, seconds, true); });
    const double freshCpu =
        windowCpuPercent(seconds, &fresh, [&] { return poll(port, seconds, false); });
    report("one connection kept open", keptCpu, kept);
    report("a connection per request", freshCpu, fresh);
    const double keptCost = keptCpu - idle, freshCost = freshCpu - idle;
    std::printf("  the door's cost: %.2f %% (kept open), %.2f %% (per request); target under "
                "2 %%\n",
                keptCost, freshCost);
    // The target is a polling logger's: TLF's client keeps its connection open.
    const bool ok = kept.failed == 0 && fresh.failed == 0 && keptCost < 2;
    return ok ? 0 : 1;
}
