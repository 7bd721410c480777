/*
 * Opens a JACK client that never starts a server, hooks a port-registration callback and activates
 * the client. Each callback, on libjack's thread, appends a Change to a mutex-guarded list that
 * GetChanges copies. When opening, hooking or activating fails, client stays null and IsWatching
 * is false.
 */
#include "Support/Platform/JackPortWatch.h"

#include "Platform/Midi/RtMidiSystem.h"

#include <jack/jack.h>

#include <map>
#include <mutex>

namespace QZ::test {

struct JackPortWatch::State {
  jack_client_t* client = nullptr;
  mutable std::mutex lock;
  std::map<jack_port_id_t, std::string> names; // of the ports that came while watched
  std::vector<Change> changes;

  // libjack's thread of the client. A port that comes is named from the server's port table at once; one that
  // went again before that is noted without a name.
  static void OnPort(jack_port_id_t id, int came, void* user) {
    auto* state = static_cast<State*>(user);
    std::string name;
    if (came) {
      if (const jack_port_t* port = jack_port_by_id(state->client, id))
        name = jack_port_name(port);
    }
    std::lock_guard<std::mutex> guard(state->lock);
    if (came) {
      state->names[id] = name;
    } else if (const auto it = state->names.find(id); it != state->names.end()) {
      name = std::move(it->second);
      state->names.erase(it);
    }
    state->changes.push_back({std::move(name), came != 0});
  }
};

JackPortWatch::JackPortWatch(const std::string& serverName) : mState(std::make_unique<State>()) {
  const auto clients = Platform::LockJackClients();
  jack_status_t status{};
  jack_client_t* client =
      serverName.empty()
          ? jack_client_open("QZ port watch", JackNoStartServer, &status)
          : jack_client_open("QZ port watch", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                             &status, serverName.c_str());
  if (!client)
    return;
  mState->client = client;
  if (jack_set_port_registration_callback(client, &State::OnPort, mState.get()) != 0 ||
      jack_activate(client) != 0) {
    // A half-set-up client is closed and nulled here, so the destructor skips it.
    jack_client_close(client);
    mState->client = nullptr;
  }
}

JackPortWatch::~JackPortWatch() {
  if (!mState->client)
    return;
  const auto clients = Platform::LockJackClients();
  jack_client_close(mState->client);
}

bool JackPortWatch::IsWatching() const { return mState->client != nullptr; }

std::vector<JackPortWatch::Change> JackPortWatch::GetChanges() const {
  std::lock_guard<std::mutex> guard(mState->lock);
  // A copy, so the caller reads without the lock while callbacks keep appending.
  return mState->changes;
}

} // namespace QZ::test
