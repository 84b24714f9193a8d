#pragma once

// The start of the app reads its stored sign-in from the keychain and its account's snapshot from
// disk; both take a while and need nothing from the window. readSignInAhead() starts them on a
// thread of their own, so that they overlap the window's set-up, and gives back the environment
// with its credential store and snapshot storage in front of what was read: the session's first
// load of the credentials, and of that account's snapshot, wait for and take the result; every
// later call goes to the real ones.

#include "session/Session.h"

namespace quilm {

SessionEnvironment readSignInAhead(SessionEnvironment environment);

} // namespace quilm
