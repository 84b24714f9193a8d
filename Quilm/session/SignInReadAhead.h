#pragma once

// The start of the app reads its stored sign-in from the keychain and makes its account's store
// from the snapshot on disk; both take a while and need nothing from the window. readSignInAhead()
// does them on a thread of their own, so that they overlap the window's set-up, and gives back the
// environment with its credential store in front of what was read and a hand-over of the store
// made: the session's first load of the credentials waits for the keychain's answer only, and
// its first store for that account waits for and takes the one made; every later call goes to
// the real ones. A change to the keychain before then outdates both.

#include "session/Session.h"

namespace quilm {

SessionEnvironment readSignInAhead(SessionEnvironment environment);

} // namespace quilm
