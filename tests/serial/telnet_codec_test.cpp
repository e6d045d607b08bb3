// The Telnet and Com Port byte rules of the network port, and the network names of the port field.
#include "serial/telnet_codec.h"

#include <gtest/gtest.h>

#include <QString>

#include "serial/network_address.h"
#include "serial/port_field.h"

namespace lxa {
namespace {

using namespace telnet;

// Feeds the input in pieces of pieceSize bytes and collects the data passed out; 0 means all in
// one call, and an empty input gets a step of 1.
Bytes Feed(TelnetCodec& codec, const Bytes& in, std::size_t pieceSize = 0) {
  Bytes data;
  if (pieceSize == 0) pieceSize = in.size() ? in.size() : 1;
  // The last piece takes what is left: 5 bytes in pieces of 2 go in as 2, 2 and 1.
  for (std::size_t at = 0; at < in.size(); at += pieceSize)
    codec.Feed(in.data() + at, std::min(pieceSize, in.size() - at), data);
  return data;
}

// Every case is fed whole, byte by byte and in pairs, so a command or doubled 0xFF cut between
// calls must be carried over in the codec's state.
TEST(TelnetCodec, DataComesOutWhateverTheCommandsAroundItAndHoweverItIsCut) {
  const struct {
    const char* what;
    Bytes in;
    Bytes data;
  } cases[] = {
      {"plain", {'a', 0x00, 0x80, 0xFE}, {'a', 0x00, 0x80, 0xFE}},
      {"doubled 0xFF", {0xFF, 0xFF, 0xFF, 0xFF, 'x'}, {0xFF, 0xFF, 'x'}},
      {"NOP and GA vanish", {'a', kIac, 0xF1, 'b', kIac, 0xF9, 'c'}, {'a', 'b', 'c'}},
      {"negotiation between data", {'a', kIac, kWill, kBinary, 'b'}, {'a', 'b'}},
      {"answer between data", {'a', kIac, kSb, kComPort, 103, 3, kIac, kSe, 'b'}, {'a', 'b'}},
      {"0xFF inside a subnegotiation stays there",
       {kIac, kSb, kComPort, 101, 0, kIac, kIac, 0, 0, kIac, kSe, 0xFF, 0xFF},
       {0xFF}},
      {"overlong subnegotiation is cut, the data after it kept",
       [] {
         // A subnegotiation with 1000 value bytes, then its end and one data byte that must
         // survive the cut.
         Bytes b{kIac, kSb, kComPort, 101};
         b.insert(b.end(), 1000, 0x41);
         b.insert(b.end(), {kIac, kSe, 'z'});
         return b;
       }(),
       {'z'}},
      {"malformed IAC inside a subnegotiation ends it",
       {kIac, kSb, kComPort, 103, kIac, 'q', 'r'},
       {'r'}},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(std::string(c.what) + " pieces of " + std::to_string(piece));
      TelnetCodec codec;
      EXPECT_EQ(Feed(codec, c.in, piece), c.data);
    }
  }
}

TEST(TelnetCodec, AnswersAreKeptPerCommandAndForgotten) {
  TelnetCodec codec;
  // Fed one byte at a time; the server's answers use the client's command numbers plus 100.
  Feed(codec, {kIac, kSb, kComPort, 101, 0x00, 0x01, 0xC2, 0x00, kIac, kSe,  // 115200
               kIac, kSb, kComPort, 103, 1,    kIac, kSe,                    // parity none
               kIac, kSb, kComPort, 105, 1,    kIac, kSe,                    // no flow control
               kIac, kSb, kComPort, 105, 9,    kIac, kSe,                    // DTR off
               kIac, kSb, kComPort, 102, kIac, kSe,                          // no value: no answer
               kIac, kSb, kComPort, 7,   8,    kIac, kSe},                   // a client command
       1);
  // The four value bytes are read big-endian: 0x0001C200 is 115200.
  EXPECT_EQ(codec.Answer(kSetBaudrate), 115200u);
  EXPECT_EQ(codec.Answer(kSetParity), kParityNone);
  // Both answers to the control command are kept, in the order they came.
  EXPECT_EQ(codec.ControlAnswers(), (Bytes{1, 9}));
  // The 102 without a value and the bare 7, a client's command number, record nothing.
  EXPECT_FALSE(codec.Answer(kSetDatasize));
  EXPECT_FALSE(codec.Answer(kNotifyModemstate));
  // ForgetAnswers clears the single answers and the control list alike.
  codec.ForgetAnswers();
  EXPECT_FALSE(codec.Answer(kSetBaudrate));
  EXPECT_TRUE(codec.ControlAnswers().empty());
}

TEST(TelnetCodec, NegotiationAgreesOnceRefusesTheRestAndNeverLoops) {
  TelnetCodec codec;
  // The opening offers binary and Com Port and asks the server for binary.
  EXPECT_EQ(codec.Opening(),
            (Bytes{kIac, kWill, kBinary, kIac, kWill, kComPort, kIac, kDo, kBinary}));
  const struct {
    const char* what;
    Bytes in;
    Bytes replies;
  } steps[] = {
      // The server agrees to what was asked: nothing to answer.
      {"agreement", {kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kComPort}, {}},
      // The same again: no state changes, nothing said.
      {"repeated agreement", {kIac, kDo, kBinary, kIac, kWill, kBinary}, {}},
      // The server offers suppress-go-ahead (taken) and echo (refused), asks for SGA (refused).
      {"server's own offers",
       {kIac, kWill, kSuppressGoAhead, kIac, kWill, 1, kIac, kDo, kSuppressGoAhead},
       {kIac, kDo, kSuppressGoAhead, kIac, kDont, 1, kIac, kWont, kSuppressGoAhead}},
      // The server turns binary off: acknowledged once.
      {"switching off", {kIac, kWont, kBinary, kIac, kWont, kBinary}, {kIac, kDont, kBinary}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    Feed(codec, step.in);
    // TakeReplies hands over what the codec answered to this step and empties it, so each step is
    // checked alone.
    EXPECT_EQ(codec.TakeReplies(), step.replies);
  }
  EXPECT_FALSE(codec.ComPortRefused());
  TelnetCodec refused;
  refused.Opening();
  // A refusal of Com Port is recorded and, being an answer to the codec's own offer, draws no
  // reply.
  Feed(refused, {kIac, kDont, kComPort});
  EXPECT_TRUE(refused.ComPortRefused());
  EXPECT_TRUE(refused.TakeReplies().empty());
}

TEST(TelnetCodec, OutgoingDataAndCommandsDoubleEvery0xFF) {
  Bytes all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  Bytes escaped;
  TelnetCodec::Escape(all.data(), all.size(), escaped);
  // 256 values plus one extra byte, since only 0xFF is doubled, as the last two bytes show.
  ASSERT_EQ(escaped.size(), 257u);
  EXPECT_EQ(escaped[255], 0xFF);
  EXPECT_EQ(escaped[256], 0xFF);
  // What goes out comes back as it was through the receiving rules.
  TelnetCodec codec;
  // Fed back in pieces of 7, the escaped bytes decode to all 256 values again.
  EXPECT_EQ(Feed(codec, escaped, 7), all);
  // The baud value goes out big-endian, and its 0xFF is doubled inside the subnegotiation too.
  EXPECT_EQ(TelnetCodec::ComPortCommand(kSetBaudrate, TelnetCodec::BaudValue(0x0001C2FF)),
            (Bytes{kIac, kSb, kComPort, 1, 0x00, 0x01, 0xC2, 0xFF, 0xFF, kIac, kSe}));
}

TEST(NetworkPortName, PortFieldTakesNetworkAddressesBesideDevices) {
  const struct {
    const char* text;
    const char* device;                        // what DevicePath gives
    std::optional<NetworkAddress::Kind> kind;  // well-formed network port
    const char* host;
    int port;
  } cases[] = {
      {"rfc2217://bench-pc:7000", "rfc2217://bench-pc:7000", NetworkAddress::Kind::Rfc2217,
       "bench-pc", 7000},
      {" RFC2217://127.0.0.1:2217 ", "rfc2217://127.0.0.1:2217", NetworkAddress::Kind::Rfc2217,
       "127.0.0.1", 2217},
      {"socket://[::1]:7000", "socket://[::1]:7000", NetworkAddress::Kind::RawTcp, "::1", 7000},
      {"socket://[fe80::1%eth0]:1", "socket://[fe80::1%eth0]:1", NetworkAddress::Kind::RawTcp,
       "fe80::1%eth0", 1},
      {"rfc2217://host", "rfc2217://host", std::nullopt, "", 0},
      {"rfc2217://host:0", "rfc2217://host:0", std::nullopt, "", 0},
      {"rfc2217://host:65536", "rfc2217://host:65536", std::nullopt, "", 0},
      {"rfc2217://:7000", "rfc2217://:7000", std::nullopt, "", 0},
      {"rfc2217://::1:7000", "rfc2217://::1:7000", std::nullopt, "", 0},
      {"rfc2217://[::1]7000", "rfc2217://[::1]7000", std::nullopt, "", 0},
      {"rfc2217://a/b:7000", "rfc2217://a/b:7000", std::nullopt, "", 0},
      {"rfc2217://host:70x", "rfc2217://host:70x", std::nullopt, "", 0},
      // Everything else keeps its meaning.
      {"/dev/ttyUSB0", "/dev/ttyUSB0", std::nullopt, "", 0},
      {"ttyACM0", "/dev/ttyACM0", std::nullopt, "", 0},
      {"COM3", "/dev/ttyS2", std::nullopt, "", 0},
      {"2", "/dev/ttyS1", std::nullopt, "", 0},
  };
  // DevicePath keeps network text as it is, only trimmed and with the scheme in lower case;
  // ParseNetworkAddress must accept exactly the well-formed ones.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(DevicePath(text), QString::fromUtf8(c.device));
    const auto address = ParseNetworkAddress(text);
    // Rejected forms: a missing port, port 0 or 65536, no host, an unbracketed IPv6 address, no
    // colon after the bracket, a path, or a non-numeric port.
    ASSERT_EQ(address.has_value(), c.kind.has_value());
    // Device names give no address, so the remaining checks apply only to network ports.
    if (!address) continue;
    EXPECT_EQ(address->kind, *c.kind);
    // Brackets are dropped from an IPv6 host, and a zone after % is kept.
    EXPECT_EQ(address->host, QString::fromUtf8(c.host));
    EXPECT_EQ(address->port, c.port);
  }
}

}  // namespace
}  // namespace lxa
