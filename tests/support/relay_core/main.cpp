// relay_core: a stand-in for the Xray core that carries real IP traffic
// without a proxy protocol. It reads whole packets from the TUN descriptor
// it is given and sends each one as a UDP datagram to a relay peer, which
// writes them to a TUN device of its own; replies come back the same way.
//   relay_core version
//   relay_core run -test -c FILE     exits 0 when FILE is a JSON object
//   relay_core run -c FILE           the core: TUN descriptor from XRAY_TUN_FD,
//                                    the peer from the first outbound's
//                                    settings.vnext[0], the socket mark from
//                                    the outbounds' streamSettings.sockopt.mark
//   relay_core peer IP:PORT TUN_NAME the relay peer: creates TUN_NAME, answers
//                                    the last client it heard from
// NORV_RELAY_CORE_RECEIVED names a file that gets a copy of the configuration
// the core was started with. Ends on SIGTERM or SIGINT. Never installed.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace {

// Set only by the signal handler and read by the loop in Relay::run; volatile sig_atomic_t keeps
// the handler's write visible to that loop.
volatile std::sig_atomic_t g_stopping = 0;

// Every startup or runtime error ends here: the message goes to stderr and the process exits with
// status 23, which differs from the status 2 that main returns for arguments it does not
// recognise.
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "Failed to start: relay_core: %s\n", message.c_str());
    std::exit(23);
}

// Called before any command runs, so SIGTERM or SIGINT only sets the flag and the relay loop stops
// at its next check. SIGPIPE is ignored, so writing to a closed socket returns an error and does
// not end the process.
void stopOnSignals()
{
    struct sigaction action {};
    action.sa_handler = [](int) { g_stopping = 1; };
    // No SA_RESTART: poll() returns at once.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// Accepts only numeric hosts and ports, so no name lookup happens and a host such as "localhost"
// fails. The first result is copied into a sockaddr_storage, which fits IPv4 and IPv6, and its
// real size is returned through `length`.
sockaddr_storage endpoint(const std::string& host, const std::string& port, socklen_t& length)
{
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        fail("not a numeric address: " + host + " port " + port);
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    length = found->ai_addrlen;
    freeaddrinfo(found);
    return address;
}

// "IP:PORT" or "[IPv6]:PORT".
sockaddr_storage endpoint(const std::string& text, socklen_t& length)
{
    // The last colon splits off the port: "[::1]:1080" gives host "[::1]", which the brackets step
    // turns into "::1", and port "1080".
    const auto colon = text.rfind(':');
    if (colon == std::string::npos)
        fail("expected IP:PORT, got " + text);
    std::string host = text.substr(0, colon);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return endpoint(host, text.substr(colon + 1), length);
}

// Reads the bytes unchanged, so the same text can be parsed and also copied to
// NORV_RELAY_CORE_RECEIVED. A file that cannot be opened fails.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        fail("cannot read " + path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Moves packets between a TUN descriptor and a UDP socket until stopped.
class Relay {
public:
    // Relay does not close either descriptor; it has no destructor.
    Relay(int tun, int udp) : m_tun(tun), m_udp(udp) {}

    // Where packets from the TUN side go; without one they are dropped.
    void setPeer(const sockaddr_storage& peer, socklen_t length)
    {
        m_peer = peer;
        // A length of 0 means there is no peer yet, and run() drops packets from the TUN side
        // until one is set.
        m_peerLength = length;
    }
    // Called with the listening socket of the metrics endpoint, when there is one.
    void setMetrics(int listener, std::string tunTag)
    {
        m_metrics = listener;
        m_tunTag = std::move(tunTag);
    }
    // The peer answers whoever sent the last datagram.
    void answerLastSender() { m_answerLastSender = true; }

    // The buffer holds 65536 bytes, which is large enough for any IP packet or UDP datagram. poll
    // waits at most 500 ms, so g_stopping is checked at least twice a second even when there is no
    // traffic.
    void run()
    {
        std::vector<char> packet(65536);
        while (!g_stopping) {
            pollfd fds[3] = {{m_tun, POLLIN, 0}, {m_udp, POLLIN, 0}, {m_metrics, POLLIN, 0}};
            if (poll(fds, m_metrics >= 0 ? 3 : 2, 500) < 0) {
                // A signal interrupts poll with EINTR. continue goes back to the while condition,
                // which then sees g_stopping.
                if (errno == EINTR)
                    continue;
                fail(std::string("poll: ") + std::strerror(errno));
            }
            // A TUN device opened with IFF_NO_PI returns one bare IP packet per read, so each
            // datagram carries exactly one packet. A failed or short send drops the packet and is
            // not counted.
            if (fds[0].revents & POLLIN) {
                const ssize_t size = read(m_tun, packet.data(), packet.size());
                if (size > 0 && m_peerLength > 0
                    && sendto(m_udp, packet.data(), size, 0, reinterpret_cast<sockaddr*>(&m_peer), m_peerLength)
                           == size) {
                    ++m_packetsOut;
                    m_bytesOut += size;
                }
            }
            if (fds[1].revents & POLLIN) {
                sockaddr_storage sender{};
                socklen_t senderLength = sizeof sender;
                const ssize_t size = recvfrom(m_udp, packet.data(), packet.size(), 0,
                                              reinterpret_cast<sockaddr*>(&sender), &senderLength);
                if (size > 0) {
                    // In peer mode every datagram that arrives becomes the new reply address.
                    // Until the first datagram arrives, the peer has no address and drops its TUN
                    // packets.
                    if (m_answerLastSender)
                        setPeer(sender, senderLength);
                    if (write(m_tun, packet.data(), size) == size) {
                        ++m_packetsIn;
                        m_bytesIn += size;
                    }
                }
            }
            if (m_metrics >= 0 && (fds[2].revents & POLLIN))
                serveMetrics();
        }
    }

private:
    // Serves one request per accepted connection, inside the relay loop. The 1 s receive timeout
    // limits how long a slow client can hold up packet forwarding. Reading stops at the blank line
    // that ends the headers or at 16384 bytes.
    void serveMetrics()
    {
        const int client = accept(m_metrics, nullptr, nullptr);
        if (client < 0)
            return;
        const timeval timeout{1, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string request;
        char chunk[2048];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            const ssize_t size = recv(client, chunk, sizeof chunk, 0);
            if (size <= 0)
                break;
            request.append(chunk, size);
        }
        // A prefix test: only "GET /debug/vars " gets the JSON reply, and any other request gets a
        // 404. uplink counts bytes read from TUN and sent to the peer; downlink counts bytes
        // written into TUN. Both sit under the tun inbound's tag.
        const bool found = request.rfind("GET /debug/vars ", 0) == 0;
        const Json vars = {
            {"cmdline", {"xray"}},
            {"stats", {{"inbound", {{m_tunTag, {{"uplink", m_bytesOut}, {"downlink", m_bytesIn}}}}}}},
            {"relay", {{"packetsOut", m_packetsOut}, {"packetsIn", m_packetsIn}}},
        };
        const std::string body = found ? vars.dump() : "404 page not found\n";
        const std::string reply = std::string(found ? "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                    : "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n")
                                  + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"
                                  + body;
        // The reply states its Content-Length and "Connection: close", and the socket is closed
        // after this single send.
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(client);
    }

    int m_tun;
    int m_udp;
    int m_metrics = -1;
    std::string m_tunTag;
    bool m_answerLastSender = false;
    sockaddr_storage m_peer{};
    socklen_t m_peerLength = 0;
    // These counters add up from the start of run() and are read only by serveMetrics.
    long long m_packetsOut = 0, m_packetsIn = 0, m_bytesOut = 0, m_bytesIn = 0;
};

// Returns a pointer into `config`, so it is valid only while `config` lives. Non-object entries
// are skipped and the first inbound whose protocol is "tun" wins.
const Json* findTunInbound(const Json& config)
{
    if (config.contains("inbounds") && config["inbounds"].is_array())
        for (const Json& inbound : config["inbounds"])
            if (inbound.is_object() && inbound.value("protocol", "") == "tun")
                return &inbound;
    return nullptr;
}

// TUNGETIFF asks the kernel for the name and flags of the device behind the descriptor. Both
// IFF_TUN and IFF_NO_PI are required, because Relay expects bare IP packets.
std::string tunDeviceName(int fd)
{
    ifreq request{};
    if (ioctl(fd, TUNGETIFF, &request) < 0)
        fail("XRAY_TUN_FD is not a TUN device: " + std::string(std::strerror(errno)));
    if ((request.ifr_flags & (IFF_TUN | IFF_NO_PI)) != (IFF_TUN | IFF_NO_PI))
        fail("the TUN device must be IFF_TUN | IFF_NO_PI");
    return request.ifr_name;
}

// Checks run in this order: the JSON, the copy, the TUN descriptor, the inbound name, a mark on
// every outbound, and the first outbound's peer. Only then are the marked socket, the optional
// metrics listener and the start line set up before relaying.
int runCore(const std::string& configFile)
{
    const std::string text = readFile(configFile);
    const Json config = Json::parse(text, nullptr, false);
    if (!config.is_object())
        fail("the configuration is not a JSON object");
    // The copy is written before the later checks, so a test can read the configuration even when
    // the start then fails.
    if (const char* copy = std::getenv("NORV_RELAY_CORE_RECEIVED"); copy && *copy)
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << text;

    const char* fdText = std::getenv("XRAY_TUN_FD");
    if (!fdText || !*fdText)
        fail("XRAY_TUN_FD is not set");
    // atoi gives 0 for text that is not a number, and tunDeviceName then rejects descriptor 0
    // unless it is a TUN device.
    const int tun = std::atoi(fdText);
    const std::string device = tunDeviceName(tun);
    const Json* inbound = findTunInbound(config);
    if (!inbound)
        fail("no tun inbound");
    // For example, settings {"name":"norv0"} must match a device named "norv0". A missing name
    // becomes "" and fails.
    const std::string name = inbound->value("settings", Json::object()).value("name", "");
    if (name != device)
        fail("the tun inbound names \"" + name + "\" but XRAY_TUN_FD is " + device);

    const Json outbounds = config.value("outbounds", Json::array());
    if (!outbounds.is_array() || outbounds.empty())
        fail("no outbound");
    // Every outbound needs an integer mark, but only the first outbound's mark is applied to the
    // socket.
    for (const Json& outbound : outbounds) {
        const Json mark
            = outbound.value("streamSettings", Json::object()).value("sockopt", Json::object()).value("mark", Json());
        if (!mark.is_number_integer())
            fail("outbound \"" + outbound.value("tag", "") + "\" has no streamSettings.sockopt.mark");
    }
    const int mark = outbounds[0]["streamSettings"]["sockopt"]["mark"].get<int>();
    const Json vnext = outbounds[0].value("settings", Json::object()).value("vnext", Json::array());
    if (!vnext.is_array() || vnext.empty() || !vnext[0].is_object())
        fail("the first outbound has no settings.vnext");
    socklen_t peerLength = 0;
    // A missing port becomes "0" and a missing address becomes "", which getaddrinfo rejects.
    const sockaddr_storage peer = endpoint(vnext[0].value("address", ""), std::to_string(vnext[0].value("port", 0)),
                                           peerLength);

    // The socket family follows the peer's address. Setting SO_MARK needs CAP_NET_ADMIN, so a lack
    // of privilege also fails here.
    const int udp = socket(peer.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (udp < 0 || setsockopt(udp, SOL_SOCKET, SO_MARK, &mark, sizeof mark) < 0)
        fail(std::string("cannot mark the relay socket: ") + std::strerror(errno));

    Relay relay(tun, udp);
    relay.setPeer(peer, peerLength);
    if (const std::string metrics = config.value("metrics", Json::object()).value("listen", ""); !metrics.empty()) {
        socklen_t length = 0;
        const sockaddr_storage address = endpoint(metrics, length);
        const int listener = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) < 0 || listen(listener, 16) < 0)
            fail("app/metrics: failed to listen on " + metrics + ": " + std::strerror(errno));
        // The inbound's tag, or "tun-in" if it has none, becomes the key under stats.inbound in
        // the metrics reply.
        relay.setMetrics(listener, inbound->value("tag", "tun-in"));
    }
    std::printf("Xray 26.6.27 (relay core for tests) started, relaying %s to %s:%d\n", device.c_str(),
                vnext[0].value("address", "").c_str(), vnext[0].value("port", 0));
    // stdout is fully buffered when it is not a terminal, so the flush lets a reader on a pipe see
    // the start line before the loop blocks.
    std::fflush(stdout);
    relay.run();
    return 0;
}

// The peer creates its own TUN device, which needs /dev/net/tun and the right privileges; snprintf
// cuts the name to IFNAMSIZ-1 characters. The UDP socket gets no mark, and the peer has no metrics
// endpoint.
int runPeer(const std::string& listenAt, const std::string& name)
{
    const int tun = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::snprintf(request.ifr_name, IFNAMSIZ, "%s", name.c_str());
    if (tun < 0 || ioctl(tun, TUNSETIFF, &request) < 0)
        fail("cannot create the TUN device " + name + ": " + std::strerror(errno));
    socklen_t length = 0;
    const sockaddr_storage address = endpoint(listenAt, length);
    const int udp = socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (udp < 0 || bind(udp, reinterpret_cast<const sockaddr*>(&address), length) < 0)
        fail("cannot listen on " + listenAt + ": " + std::strerror(errno));
    Relay relay(tun, udp);
    relay.answerLastSender();
    relay.run();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // args leaves out the program name. Each command is matched by its exact words and argument
    // count.
    const std::vector<std::string> args(argv + 1, argv + argc);
    stopOnSignals();
    if (args.size() == 1 && args[0] == "version") {
        std::printf("Xray 26.6.27 (relay core for tests)\n");
        return 0;
    }
    if (args.size() == 3 && args[0] == "peer")
        return runPeer(args[1], args[2]);
    if (args.size() == 4 && args[0] == "run" && args[1] == "-test" && args[2] == "-c") {
        // The -test form checks only that the file holds a JSON object, not the tun inbound or the
        // outbounds that runCore requires.
        if (!Json::parse(readFile(args[3]), nullptr, false).is_object())
            fail("the configuration is not a JSON object");
        std::printf("Configuration OK.\n");
        return 0;
    }
    if (args.size() == 3 && args[0] == "run" && args[1] == "-c")
        return runCore(args[2]);
    std::fprintf(stderr, "usage: relay_core version | run [-test] -c FILE | peer IP:PORT TUN_NAME\n");
    return 2;
}
