#include "platform/net/TcpLineClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/platform/net/LoopbackPeer.h"

using platform::SocketState;
using platform::TcpLineClient;
using Result = platform::TcpLineClient::ReadResult;

namespace {

// Polls the client until it reports something other than None (or 2 s passed).
Result NextLine(TcpLineClient& client, std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    Result r;
    while ((r = client.ReceiveLine(line)) == Result::None && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return r;
}

SocketState WaitConnected(TcpLineClient& client) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    SocketState s;
    while ((s = client.State()) == SocketState::Connecting && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return s;
}

class TcpLineClientTest : public ::testing::Test {
protected:
    LoopbackTcpServer server;
    TcpLineClient client{64};
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        ASSERT_TRUE(client.Connect("127.0.0.1", server.port())) << client.LastError();
        ASSERT_TRUE(server.Accept());
        ASSERT_EQ(WaitConnected(client), SocketState::Connected);
    }
};

}  // namespace

TEST_F(TcpLineClientTest, LinesAreReturnedWholeWhateverTheSegments) {
    std::string line;
    EXPECT_EQ(client.ReceiveLine(line), Result::None);
    // Two lines in one segment, then one line in three segments.
    ASSERT_TRUE(server.Send("$GPHDT,1.0,T*00\r\n$GPHDT,2.0,T*00\r\n$GPH"));
    EXPECT_EQ(NextLine(client, line), Result::Line);
    EXPECT_EQ(line, "$GPHDT,1.0,T*00\r\n");
    EXPECT_EQ(NextLine(client, line), Result::Line);
    EXPECT_EQ(line, "$GPHDT,2.0,T*00\r\n");
    EXPECT_EQ(client.ReceiveLine(line), Result::None);
    ASSERT_TRUE(server.Send("DT,3.0"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(client.ReceiveLine(line), Result::None);
    ASSERT_TRUE(server.Send(",T*00\r\n"));
    EXPECT_EQ(NextLine(client, line), Result::Line);
    EXPECT_EQ(line, "$GPHDT,3.0,T*00\r\n");
}

TEST_F(TcpLineClientTest, TextReachesThePeer) {
    EXPECT_TRUE(client.SendText("<<>>"));
    EXPECT_EQ(server.Receive(), "<<>>");
}

TEST_F(TcpLineClientTest, PeerGoneClosesTheClient) {
    ASSERT_TRUE(server.Send("$GPHDT,1.0,T*00\r\npartial"));
    server.Stop();
    std::string line;
    // The complete line still arrives; the unfinished one is dropped with the connection.
    EXPECT_EQ(NextLine(client, line), Result::Line);
    EXPECT_EQ(NextLine(client, line), Result::Closed);
    EXPECT_EQ(client.State(), SocketState::Closed);
    EXPECT_FALSE(client.SendText("<<>>"));
}

TEST_F(TcpLineClientTest, LineBeyondTheLimitClosesTheConnection) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The limit is 64 bytes, LF included.
    const Case cases[] = {
        {"no line end at all", std::string(200, 'x')},
        {"line end too late", std::string(64, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (client.State() != SocketState::Connected) {
            ASSERT_TRUE(client.Connect("127.0.0.1", server.port()));
            ASSERT_TRUE(server.Accept());
            ASSERT_EQ(WaitConnected(client), SocketState::Connected);
        }
        ASSERT_TRUE(server.Send(c.text));
        std::string line;
        EXPECT_EQ(NextLine(client, line), Result::LineLimitExceeded);
        EXPECT_EQ(client.State(), SocketState::Closed);
    }
    // A line of exactly the limit is taken.
    ASSERT_TRUE(client.Connect("127.0.0.1", server.port()));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Send(std::string(63, 'y') + "\n"));
    std::string line;
    EXPECT_EQ(NextLine(client, line), Result::Line);
    EXPECT_EQ(line.size(), 64u);
}

TEST(TcpLineClientConnectTest, FailuresLeaveTheClientClosed) {
    TcpLineClient client;
    struct Case {
        const char* name;
        std::string address;
        int port;
    };
    const Case refused[] = {
        {"host name", "localhost", 10110}, {"too many parts", "127.0.0.1.1", 10110},
        {"port zero", "127.0.0.1", 0},     {"port too big", "127.0.0.1", 70000},
        {"empty address", "", 10110},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(client.Connect(c.address, c.port));
        EXPECT_EQ(client.State(), SocketState::Closed);
        EXPECT_FALSE(client.LastError().empty());
    }
    // Nobody listening: the connection fails, at once or when it settles.
    int port;
    {
        LoopbackTcpServer gone;
        port = gone.port();
    }
    client.Connect("127.0.0.1", port);
    EXPECT_EQ(WaitConnected(client), SocketState::Closed);
    std::string line;
    EXPECT_EQ(client.ReceiveLine(line), Result::Closed);
}
