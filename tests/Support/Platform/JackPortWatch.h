#pragma once
// A JACK client of the test's own on a server, that notes the ports which come and go there, by full name, in
// order: how a test sees the MIDI backend's clients come and go from outside. A port listed before the watch
// began is noted with an empty name when it goes. Nothing is noted when no server answers under that name.
//
// Any thread (the notes are made on libjack's thread of the watch's client). The client is opened and closed
// under the backend's lock of JACK clients (Platform::LockJackClients), as every JACK client of the process is.

#include <memory>
#include <string>
#include <vector>

namespace QZ::test {

class JackPortWatch {
public:
  struct Change {
    std::string port;
    bool came = false; // false: went
  };

  // On the server of that name; empty: the default one.
  explicit JackPortWatch(const std::string& serverName = {});
  ~JackPortWatch();
  JackPortWatch(const JackPortWatch&) = delete;
  JackPortWatch& operator=(const JackPortWatch&) = delete;

  bool IsWatching() const;
  std::vector<Change> GetChanges() const;

  struct State; // libjack's client and the notes, kept out of this header

private:
  std::unique_ptr<State> mState;
};

} // namespace QZ::test
