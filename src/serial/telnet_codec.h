#pragma once
// The Telnet framing and the Com Port Control option of a network serial port, as pure byte rules:
// the port feeds the server's bytes in and gets the data bytes, the replies it owes the server and
// the server's answers to its settings out. Nothing here touches a socket.
//
// Every byte from the server is untrusted: any sequence is taken without growing beyond a small
// fixed amount of state (a subnegotiation longer than any answer is cut and ignored).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace lxa {

namespace telnet {
constexpr std::uint8_t kIac = 0xFF;
constexpr std::uint8_t kDont = 0xFE;
constexpr std::uint8_t kDo = 0xFD;
constexpr std::uint8_t kWont = 0xFC;
constexpr std::uint8_t kWill = 0xFB;
constexpr std::uint8_t kSb = 0xFA;
constexpr std::uint8_t kSe = 0xF0;

constexpr std::uint8_t kBinary = 0x00;
constexpr std::uint8_t kSuppressGoAhead = 0x03;
constexpr std::uint8_t kComPort = 0x2C;

// Com Port commands, client to server; the server answers with the number plus kServerOffset.
constexpr std::uint8_t kSetBaudrate = 1;
constexpr std::uint8_t kSetDatasize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopsize = 4;
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kNotifyLinestate = 6;
constexpr std::uint8_t kNotifyModemstate = 7;
constexpr std::uint8_t kFlowcontrolSuspend = 8;
constexpr std::uint8_t kFlowcontrolResume = 9;
constexpr std::uint8_t kSetLinestateMask = 10;
constexpr std::uint8_t kSetModemstateMask = 11;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kServerOffset = 100;

// Values of SET-PARITY, SET-STOPSIZE, SET-CONTROL and PURGE-DATA.
constexpr std::uint8_t kParityNone = 1;
constexpr std::uint8_t kParityOdd = 2;
constexpr std::uint8_t kParityEven = 3;
constexpr std::uint8_t kStopOne = 1;
constexpr std::uint8_t kControlNoFlow = 1;
constexpr std::uint8_t kControlXonXoff = 2;
constexpr std::uint8_t kControlHardwareFlow = 3;
constexpr std::uint8_t kControlDtrOn = 8;
constexpr std::uint8_t kControlDtrOff = 9;
constexpr std::uint8_t kControlRtsOn = 11;
constexpr std::uint8_t kControlRtsOff = 12;
constexpr std::uint8_t kPurgeReceive = 1;
}  // namespace telnet

using Bytes = std::vector<std::uint8_t>;

class TelnetCodec {
 public:
  // What the client asks for when the connection opens: binary both ways and the Com Port option.
  // The requests are noted, so that the server's agreement is not answered again.
  Bytes Opening();

  // Takes bytes from the server. Data bytes (0xFF 0xFF as one 0xFF) are appended to data; replies
  // owed to the server pile up for TakeReplies; Com Port answers are kept for Answer.
  void Feed(const std::uint8_t* bytes, std::size_t count, Bytes& data);
  // The replies the fed bytes asked for (option agreements and refusals), once.
  Bytes TakeReplies();

  // The server's last answer to a Com Port command (1..12) since ForgetAnswers, or none.
  std::optional<std::uint32_t> Answer(std::uint8_t command) const;
  // How many answers to a Com Port command (1..12) the server has sent since the connection
  // opened; the n-th answer belongs to the n-th request (a server answers in order).
  std::uint32_t AnswerCount(std::uint8_t command) const;
  // The answers to SET-CONTROL since ForgetAnswers, in order (one command, several requests).
  std::vector<std::uint8_t> ControlAnswers() const;
  void ForgetAnswers();
  // True once the server has refused the Com Port option (WONT/DONT after our request).
  bool ComPortRefused() const { return comPortRefused_; }
  // True once anything of Telnet came from the server (an option request or answer, any command).
  bool SawCommand() const { return sawCommand_; }
  // True while the server has asked the client to hold its data (FLOWCONTROL-SUSPEND).
  bool Suspended() const { return suspended_; }

  // Appends count data bytes to out, each 0xFF doubled.
  static void Escape(const std::uint8_t* bytes, std::size_t count, Bytes& out);
  // IAC SB COM-PORT-OPTION command value… IAC SE, with 0xFF in the value doubled.
  static Bytes ComPortCommand(std::uint8_t command, const Bytes& value);
  // SET-BAUDRATE's value: four bytes in network order.
  static Bytes BaudValue(std::uint32_t baud);

  // The longest subnegotiation kept; anything longer is cut and ignored.
  static constexpr std::size_t kMostSubnegotiation = 16;

 private:
  enum class State { Data, Iac, Verb, SbOption, SbData, SbIac };
  struct Option {
    bool local = false;        // we WILL it (the server said DO)
    bool remote = false;       // the server WILLs it (we said DO)
    bool localAsked = false;   // we sent WILL and wait for DO or DONT
    bool remoteAsked = false;  // we sent DO and wait for WILL or WONT
  };

  void Negotiate(std::uint8_t verb, std::uint8_t option);
  void Reply(std::uint8_t verb, std::uint8_t option);
  void EndSubnegotiation();

  State state_ = State::Data;
  std::uint8_t verb_ = 0;
  std::uint8_t sbOption_ = 0;
  std::array<std::uint8_t, kMostSubnegotiation> sb_{};
  std::size_t sbLength_ = 0;
  bool sbOverflow_ = false;
  std::array<Option, 256> options_{};
  std::array<std::optional<std::uint32_t>, 13> answers_{};
  std::array<std::uint32_t, 13> answerCounts_{};
  std::array<std::uint8_t, 8> controlAnswers_{};
  std::size_t controlCount_ = 0;
  bool comPortRefused_ = false;
  bool sawCommand_ = false;
  bool suspended_ = false;
  Bytes replies_;
};

}  // namespace lxa
