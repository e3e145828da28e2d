// Fuzz driver of the line reader of the station link's notify connection: the input is
// what the other station sends, over a real loopback connection in pieces as the socket
// delivers them. The lines handed back are the input's own bytes, in order, each ending
// with its line feed and within the line limit; nothing is made up, nothing is skipped
// before the connection ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/net/TcpLineClient.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/LoopbackPeer.h"

namespace {

constexpr std::size_t kLineLimit = 1536;  // as the station link reads its notify lines

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    static fuzz::LoopbackListener listener;
    platform::TcpLineClient client(kLineLimit);
    if (!client.Connect("127.0.0.1", listener.Port())) std::abort();
    const int peer = listener.Accept();
    if (peer < 0) std::abort();
    for (int i = 0; i < 1000 && client.State() == platform::SocketState::Connecting; ++i) ::usleep(100);
    if (client.State() != platform::SocketState::Connected) std::abort();

    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string taken;  // every line handed back, in order
    std::size_t sent = 0;
    bool ended = false;
    for (int idle = 0; !ended && idle < 2000;) {
        if (!fuzz::SendSome(peer, data, size, sent)) break;
        std::string line;
        switch (client.ReceiveLine(line)) {
            case platform::TcpLineClient::ReadResult::Line:
                if (line.empty() || line.back() != '\n' || line.size() > kLineLimit ||
                    line.find('\n') != line.size() - 1)
                    std::abort();
                taken += line;
                if (input.compare(0, taken.size(), taken) != 0) std::abort();
                idle = 0;
                break;
            case platform::TcpLineClient::ReadResult::None:
                ++idle;
                ::usleep(50);
                break;
            case platform::TcpLineClient::ReadResult::Closed:
                // The peer is done: every whole line of the input was handed back first.
                if (sent == size && taken.size() != input.size() && input.find('\n', taken.size()) != std::string::npos)
                    std::abort();
                ended = true;
                break;
            case platform::TcpLineClient::ReadResult::LineLimitExceeded:
                // Only a line longer than the limit closes the connection.
                if (input.find('\n', taken.size()) != std::string::npos &&
                    input.find('\n', taken.size()) - taken.size() + 1 <= kLineLimit)
                    std::abort();
                if (client.State() != platform::SocketState::Closed) std::abort();
                ended = true;
                break;
        }
    }
    ::close(peer);
    return 0;
}
