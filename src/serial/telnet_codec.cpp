/*
 * Speaks the client side of Telnet on an RFC 2217 connection. Opening offers binary and Com Port
 * and asks the server for binary. Feed splits the received bytes into data and commands, puts the
 * answers to negotiations into a reply buffer that TakeReplies empties, and records the server's
 * Com Port answers for each command. Escape and ComPortCommand build what goes out, doubling each
 * 0xFF. Feed keeps its parse state between calls, so a command split across two reads is still
 * understood.
 */
#include "serial/telnet_codec.h"

namespace lxa {

using namespace telnet;

namespace {

// What this client does itself (WILL) and what it lets the server do (DO).
bool WeDo(std::uint8_t option) { return option == kBinary || option == kComPort; }
// The server may enable binary and suppress-go-ahead; Opening asks only for binary, and
// suppress-go-ahead is only accepted when offered.
bool ServerMay(std::uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }

}  // namespace

Bytes TelnetCodec::Opening() {
  Bytes out;
  for (const std::uint8_t option : {kBinary, kComPort}) {
    // localAsked marks our WILL as outstanding, so the server's DO is taken as its answer and not
    // replied to.
    options_[option].localAsked = true;
    out.insert(out.end(), {kIac, kWill, option});
  }
  options_[kBinary].remoteAsked = true;
  out.insert(out.end(), {kIac, kDo, kBinary});
  return out;
}

void TelnetCodec::Reply(std::uint8_t verb, std::uint8_t option) {
  replies_.insert(replies_.end(), {kIac, verb, option});
}

// Option negotiation without loops: a reply goes out only when the state changes or a request is
// refused, and an answer to our own request is never answered again.
void TelnetCodec::Negotiate(std::uint8_t verb, std::uint8_t option) {
  Option& o = options_[option];
  switch (verb) {
    case kDo:
      // Example: DO ECHO is refused with WONT ECHO; DO BINARY after our WILL BINARY turns local
      // on, and localAsked keeps a second WILL from going out.
      if (!WeDo(option)) {
        Reply(kWont, option);
      } else if (!o.local) {
        o.local = true;
        if (!o.localAsked) Reply(kWill, option);
      }
      // Any answer clears the outstanding request, so a later DO from the server is treated as a
      // request of its own.
      o.localAsked = false;
      break;
    case kDont:
      if (o.local) {
        o.local = false;
        if (!o.localAsked) Reply(kWont, option);
      }
      // A DONT COM-PORT marks the option refused whether it was on or not, including when it
      // answers our WILL.
      if (option == kComPort) comPortRefused_ = true;
      o.localAsked = false;
      break;
    case kWill:
      if (!ServerMay(option)) {
        Reply(kDont, option);
      } else if (!o.remote) {
        o.remote = true;
        if (!o.remoteAsked) Reply(kDo, option);
      }
      o.remoteAsked = false;
      break;
    case kWont:
      if (o.remote) {
        o.remote = false;
        if (!o.remoteAsked) Reply(kDont, option);
      }
      o.remoteAsked = false;
      break;
    default:
      break;
  }
}

void TelnetCodec::EndSubnegotiation() {
  // Only a Com Port subnegotiation that did not overflow and holds at least a command byte is
  // heard.
  if (sbOverflow_ || sbOption_ != kComPort || sbLength_ == 0) return;
  const std::uint8_t command = sb_[0];
  // Flow-control suspend and resume carry no value and only set suspended_.
  if (command == kServerOffset + kFlowcontrolSuspend) suspended_ = true;
  if (command == kServerOffset + kFlowcontrolResume) suspended_ = false;
  // Only the server's answers from kServerOffset+1 to kServerOffset+kPurgeData are recorded.
  if (command <= kServerOffset || command > kServerOffset + kPurgeData) return;
  // The value: four bytes for the baud rate, one for the others; a short value is no answer.
  const std::size_t width = command == kServerOffset + kSetBaudrate ? 4 : 1;
  // Example: a SET-BAUDRATE answer with the value bytes 00 01 C2 00 gives 115200.
  if (sbLength_ < 1 + width) return;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | sb_[1 + i];
  // Answers are stored under the command number the client sends, with the server's offset
  // removed.
  answers_[command - kServerOffset] = value;
  // The counts are never reset, not even by ForgetAnswers, so the n-th answer still pairs with the
  // n-th request on this connection.
  ++answerCounts_[command - kServerOffset];
  // SET-CONTROL answers are also kept in their order, as far as controlAnswers_ has room; the ones
  // beyond that are still counted.
  if (command == kServerOffset + kSetControl && controlCount_ < controlAnswers_.size())
    controlAnswers_[controlCount_++] = static_cast<std::uint8_t>(value);
}

void TelnetCodec::Feed(const std::uint8_t* bytes, std::size_t count, Bytes& data) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    switch (state_) {
      case State::Data:
        if (b == kIac)
          state_ = State::Iac;
        else
          data.push_back(b);
        break;
      case State::Iac:
        if (b == kIac) {
          data.push_back(kIac);
          state_ = State::Data;
        } else if (b >= kWill && b <= kDont) {
          // sawCommand_ notes that the peer speaks Telnet at all.
          sawCommand_ = true;
          verb_ = b;
          state_ = State::Verb;
        } else if (b == kSb) {
          sawCommand_ = true;
          state_ = State::SbOption;
        } else {
          state_ = State::Data;  // NOP, GA, a stray SE and the like: nothing to do
        }
        break;
      case State::Verb:
        Negotiate(verb_, b);
        state_ = State::Data;
        break;
      case State::SbOption:
        sbOption_ = b;
        sbLength_ = 0;
        sbOverflow_ = false;
        state_ = State::SbData;
        break;
      case State::SbData:
        if (b == kIac) {
          state_ = State::SbIac;
          break;
        }
        // Bytes beyond sb_'s room are dropped and the subnegotiation is marked as overflowed, so
        // EndSubnegotiation ignores all of it.
        if (sbLength_ < sb_.size())
          sb_[sbLength_++] = b;
        else
          sbOverflow_ = true;
        break;
      case State::SbIac:
        if (b == kIac) {  // a doubled 0xFF inside the value
          if (sbLength_ < sb_.size())
            sb_[sbLength_++] = b;
          else
            sbOverflow_ = true;
          state_ = State::SbData;
        } else {
          // SE ends the subnegotiation; anything else is malformed and ends it unheard.
          if (b == kSe) EndSubnegotiation();
          state_ = State::Data;
        }
        break;
    }
  }
}

Bytes TelnetCodec::TakeReplies() {
  Bytes out;
  out.swap(replies_);
  return out;
}

std::optional<std::uint32_t> TelnetCodec::Answer(std::uint8_t command) const {
  // Commands are looked up as the client sends them; 0 and numbers beyond the table give no
  // answer.
  if (command < 1 || command >= answers_.size()) return std::nullopt;
  return answers_[command];
}

std::uint32_t TelnetCodec::AnswerCount(std::uint8_t command) const {
  if (command < 1 || command >= answerCounts_.size()) return 0;
  return answerCounts_[command];
}

std::vector<std::uint8_t> TelnetCodec::ControlAnswers() const {
  return {controlAnswers_.begin(), controlAnswers_.begin() + controlCount_};
}

// The answer counts stay, so the n-th answer still pairs with the n-th request.
void TelnetCodec::ForgetAnswers() {
  answers_.fill(std::nullopt);
  controlCount_ = 0;
}

void TelnetCodec::Escape(const std::uint8_t* bytes, std::size_t count, Bytes& out) {
  // Leaves room for about one doubled 0xFF in 64 bytes; more doublings only make the vector grow.
  out.reserve(out.size() + count + count / 64);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == kIac) out.push_back(kIac);
  }
}

Bytes TelnetCodec::ComPortCommand(std::uint8_t command, const Bytes& value) {
  Bytes out{kIac, kSb, kComPort, command};
  // The value is escaped so that an 0xFF in it is not taken for IAC, which would end the
  // subnegotiation early.
  Escape(value.data(), value.size(), out);
  out.insert(out.end(), {kIac, kSe});
  return out;
}

// Most significant byte first, as EndSubnegotiation reads it back: 115200 gives 00 01 C2 00.
Bytes TelnetCodec::BaudValue(std::uint32_t baud) {
  return {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
          static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
}

}  // namespace lxa
