#include "platform/net/UdpListener.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "tests/platform/net/LoopbackPeer.h"

namespace {

bool WaitDatagram(platform::UdpListener& udp, std::string& data, std::size_t maxBytes, std::string* sender,
                  bool* truncated = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (udp.ReceiveFrom(data, maxBytes, sender, truncated)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

TEST(UdpListenerTest, DatagramsArriveWholeWithTheirSender) {
    platform::UdpListener udp;
    const int port = FreeUdpPort();
    ASSERT_TRUE(udp.Listen("127.0.0.1", port)) << udp.LastError();
    EXPECT_EQ(udp.Port(), port);
    std::string data, sender;
    EXPECT_FALSE(udp.ReceiveFrom(data, 1536, &sender)) << "nothing waiting must not block";

    LoopbackUdpSender peer;
    ASSERT_TRUE(peer.Send(port, "$GPHDT,1.0,T*00\r\n"));
    ASSERT_TRUE(peer.Send(port, "$GPHDT,2.0,T*00\r\n"));
    ASSERT_TRUE(WaitDatagram(udp, data, 1536, &sender));
    EXPECT_EQ(data, "$GPHDT,1.0,T*00\r\n");
    EXPECT_EQ(sender, "127.0.0.1");
    ASSERT_TRUE(WaitDatagram(udp, data, 1536, &sender));
    EXPECT_EQ(data, "$GPHDT,2.0,T*00\r\n");
}

TEST(UdpListenerTest, LongDatagramIsCutAtTheLimitAndFlagged) {
    platform::UdpListener udp;
    const int port = FreeUdpPort();
    ASSERT_TRUE(udp.Listen("127.0.0.1", port));
    LoopbackUdpSender peer;
    ASSERT_TRUE(peer.Send(port, std::string(2000, 'a')));
    ASSERT_TRUE(peer.Send(port, std::string(1536, 'b')));
    std::string data;
    bool truncated = false;
    ASSERT_TRUE(WaitDatagram(udp, data, 1536, nullptr, &truncated));
    EXPECT_EQ(data.size(), 1536u);
    EXPECT_TRUE(truncated);
    // The rest of the long datagram is gone, not read as the next one.
    ASSERT_TRUE(WaitDatagram(udp, data, 1536, nullptr, &truncated));
    EXPECT_EQ(data, std::string(1536, 'b'));
    EXPECT_FALSE(truncated);
}

TEST(UdpListenerTest, BadAddressOrBusyPortFails) {
    platform::UdpListener first, second;
    EXPECT_FALSE(first.Listen("any", 10110));
    EXPECT_FALSE(first.Listen("127.0.0.1", 0));
    EXPECT_FALSE(first.IsListening());
    const int port = FreeUdpPort();
    ASSERT_TRUE(first.Listen("127.0.0.1", port));
    EXPECT_FALSE(second.Listen("127.0.0.1", port));
    EXPECT_FALSE(second.LastError().empty());
    first.Close();
    EXPECT_TRUE(second.Listen("127.0.0.1", port));
}
